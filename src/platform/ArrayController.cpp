// Passes, the sorted cache, the filter memo and the context's notices.
//
// Invariants:
// - Every set of raw pointers (contentSet_, cacheSet_, baseSet_, stale_,
//   rows_) names only objects that a list of this controller holds strongly:
//   contentSet_ and stale_ those of lastContent_, cacheSet_ those of cache_,
//   baseSet_ those of baseCache_, rows_ those
//   of arranged_. So an address is never met again as another object while
//   it is in a set.
// - While cacheValid_, cache_ holds each object once, in the order of
//   cacheOrder_, and cacheSet_ is exactly its objects; after a pass with
//   sort descriptors it holds every object of the content and cacheOrder_
//   is sort_. Between passes sort_ may differ from cacheOrder_ only as
//   followsFromByFirstKey allows, so that the cache's keys are among sort_'s.
// - While baseValid_, baseCache_ holds each object once in the order of
//   baseOrder_ (an order the cache had before a header click re-sorted it),
//   baseSet_ is exactly its objects, and no value that order reads has
//   changed since.
// - Unless filterChanged_, the last pass tested the current filter on every
//   object of its content (contentSet_ until the next pass rebuilds it): an
//   object passed exactly when it is arranged, and that answer holds while
//   it is not in stale_ (changed since, as the notices said). While
//   filterNarrowed_, the filter was replaced since by narrower ones only:
//   the refusals hold, the arranged objects are to be tested again.
// - selection_ holds rows of arranged_ only.
// - arranging_ is set while a pass runs or announces; reading the arranged
//   objects then answers what is there and starts no pass.
#include "platform/ArrayController.h"

#include <QTimer>
#include <algorithm>

#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

const QString kContent = QStringLiteral("content");
const QString kFilterPredicate = QStringLiteral("filterPredicate");
const QString kSortDescriptors = QStringLiteral("sortDescriptors");
const QString kArrangedObjects = QStringLiteral("arrangedObjects");
const QString kSelectionIndexes = QStringLiteral("selectionIndexes");
const QString kSelectedObjects = QStringLiteral("selectedObjects");

// Whether two lists hold the same objects (or equal plain values) in the same order.
bool sameObjects(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const KeyValueCoding* x = objectFromValue(a[i]);
        const KeyValueCoding* y = objectFromValue(b[i]);
        if (x != y || (!x && a[i] != b[i])) return false;
    }
    return true;
}

bool samePredicate(const PredicatePtr& a, const PredicatePtr& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->format() == b->format();
}

// The ascending rows as an index set.
IndexSet indexSetOf(std::vector<int>& rows) {
    std::sort(rows.begin(), rows.end());
    IndexSet set;
    for (int row : rows) set.add(row);
    return set;
}

}  // namespace

ArrayController::ArrayController(QObject* parent) : QObject(parent) {}

ArrayController::~ArrayController() = default;

// ---------------------------------------------------------------------------
// Content

void ArrayController::changeContent(const std::function<void()>& change) {
    willChangeValueForKey(kContent);
    change();
    didChangeValueForKey(kContent);
    emit contentChanged();
    markDirty(true);
}

void ArrayController::useSource(ContentSource source) {
    if (upstreamConnection_) disconnect(upstreamConnection_);
    if (upstream_) upstream_->downstream_.removeAll(this);
    upstream_ = nullptr;
    source_ = source;
    contentObject_ = nullptr;
    entityName_.clear();
    content_.clear();
}

void ArrayController::setContent(const QVariantList& objects) {
    changeContent([&] {
        useSource(ContentSource::List);
        content_ = objects;
    });
}

void ArrayController::setContentController(ArrayController* controller) {
    changeContent([&] {
        useSource(ContentSource::Controller);
        upstream_ = controller;
        if (controller) {
            upstreamConnection_ = connect(controller, &ArrayController::arrangedObjectsChanged, this,
                                          [this] { changeContent([] {}); });
            controller->downstream_.append(this);
        }
    });
}

void ArrayController::setEntity(ManagedObjectContext* context, const QString& entityName) {
    setManagedObjectContext(context);
    changeContent([&] {
        useSource(ContentSource::Entity);
        entityName_ = entityName;
        fetched_ = false;
    });
}

void ArrayController::fetch() {
    if (source_ != ContentSource::Entity) return;
    changeContent([this] {
        fetched_ = false;
        currentContent();
    });
}

void ArrayController::setContentObject(ManagedObject* object, const QString& key) {
    if (object) setManagedObjectContext(object->managedObjectContext());
    changeContent([&] {
        useSource(ContentSource::ToManyKey);
        contentObject_ = object;
        contentKey_ = key;
        readContentObject();
    });
}

void ArrayController::readContentObject() {
    content_ = contentObject_ ? contentObject_->valueForKey(contentKey_).toList() : QVariantList();
}

QVariantList ArrayController::content() const {
    return const_cast<ArrayController*>(this)->currentContent();
}

QVariantList ArrayController::currentContent() {
    switch (source_) {
    case ContentSource::Controller:
        return upstream_ ? upstream_->arrangedObjects() : QVariantList();
    case ContentSource::Entity:
        if (!fetched_) {
            fetched_ = true;
            content_.clear();
            if (context_)
                if (auto records = context_->executeFetchRequest(FetchRequest(entityName_)))
                    content_ = ManagedObjectContext::values(*records);
        }
        return content_;
    case ContentSource::List:
    case ContentSource::ToManyKey:
        return content_;
    }
    return {};
}

bool ArrayController::addObject(const QVariant& object) {
    if (source_ == ContentSource::ToManyKey) {
        auto* record = objectFromValue<ManagedObject>(object);
        if (!contentObject_ || !record || !contentObject_->addObject(contentKey_, record)) return false;
        changeContent([this] { readContentObject(); });
        return true;
    }
    if (source_ != ContentSource::List) return false;
    if (!content_.contains(object)) changeContent([&] { content_.append(object); });
    return true;
}

bool ArrayController::removeObject(const QVariant& object) {
    if (source_ == ContentSource::ToManyKey) {
        auto* record = objectFromValue<ManagedObject>(object);
        if (!contentObject_ || !record || !contentObject_->removeObject(contentKey_, record)) return false;
        changeContent([this] { readContentObject(); });
        return true;
    }
    if (source_ != ContentSource::List) return false;
    if (content_.contains(object)) changeContent([&] { content_.removeAll(object); });
    return true;
}

void ArrayController::setManagedObjectContext(ManagedObjectContext* context) {
    if (context == context_) return;
    observers_.clear();
    context_ = context;
    if (context_)
        observers_.add(ManagedObjectContextObjectsDidChangeNotification, context_,
                       [this](const Notification& notice) { contextChanged(notice); });
}

// ---------------------------------------------------------------------------
// Filter and order

void ArrayController::setFilterPredicate(PredicatePtr predicate) {
    if (samePredicate(predicate, filter_)) return;
    willChangeValueForKey(kFilterPredicate);
    filter_ = std::move(predicate);
    filterChanged_ = true;
    filterNarrowed_ = false;
    didChangeValueForKey(kFilterPredicate);
    emit filterPredicateChanged();
    markDirty(false);
}

void ArrayController::setNarrowerFilterPredicate(PredicatePtr predicate) {
    // Without a filter now, or with answers already void, every object is tested anyway.
    const bool narrows = filter_ && predicate && !filterChanged_;
    setFilterPredicate(std::move(predicate));
    if (narrows && filterChanged_) {
        filterChanged_ = false;
        filterNarrowed_ = true;
    }
}

void ArrayController::setSortDescriptors(const QVector<SortDescriptor>& descriptors) {
    // Announced also when equal: observers take a set as the moment a new
    // order is in force.
    const bool changed = descriptors != sort_;
    willChangeValueForKey(kSortDescriptors);
    sort_ = descriptors;
    if (changed) orderChanged_ = true;
    if (changed && !(cacheValid_ && followsFromByFirstKey(cacheOrder_, sort_))) {
        cacheValid_ = false;
        if (baseValid_ && followsFromByFirstKey(baseOrder_, sort_)) {
            // Another header click over the same order: start from the list in that order.
            cache_ = baseCache_;
            cacheSet_ = baseSet_;
            cacheOrder_ = baseOrder_;
            cacheValid_ = true;
        }
    }
    didChangeValueForKey(kSortDescriptors);
    emit sortDescriptorsChanged();
    if (changed) markDirty(false);
}

void ArrayController::rearrangeObjects() {
    filterChanged_ = true;
    orderChanged_ = true;
    filterNarrowed_ = false;
    cacheValid_ = false;
    dropBase();
    if (source_ == ContentSource::ToManyKey) readContentObject();
    markDirty(true);
}

void ArrayController::markDirty(bool contentChanged) {
    dirty_ = true;
    if (contentChanged) contentDirty_ = true;
    postPass();
}

void ArrayController::postPass() {
    if (passPosted_) return;
    passPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        passPosted_ = false;
        ensureArranged();
    });
    // The links after this one look at the end of the same turn whether
    // this link's pass changed their content.
    for (const QPointer<ArrayController>& next : downstream_)
        if (next) next->postPass();
}

// ---------------------------------------------------------------------------
// Passes

void ArrayController::ensureArranged() {
    if (arranging_) return;
    // A pass waiting before this link changes this link's content.
    if (source_ == ContentSource::Controller && upstream_) upstream_->ensureArranged();
    if (dirty_) arrange();
}

bool ArrayController::hasPendingPass() const {
    return dirty_ || (source_ == ContentSource::Controller && upstream_ && upstream_->hasPendingPass());
}

const QVariantList& ArrayController::arrangedObjects() {
    ensureArranged();
    return arranged_;
}

KeyValueCoding* ArrayController::objectAt(int row) {
    ensureArranged();
    return row >= 0 && row < arranged_.size() ? objectFromValue(arranged_[row]) : nullptr;
}

void ArrayController::arrange() {
    arranging_ = true;
    QVariantList content = currentContent();  // runs the passes before this link
    const bool contentChanged = contentDirty_ || !contentSetValid_;
    const bool lastPassHadObjects = contentSetValid_;
    dirty_ = contentDirty_ = false;

    // The selection by record, not copied (the arranged objects hold the
    // records until the commit), and plain values as themselves.
    std::vector<const KeyValueCoding*> selectedRecords;
    QVariantList selectedValues;
    for (const auto& [first, length] : selection_.runs())
        for (qint64 i = first; i < first + length && i < arranged_.size(); ++i) {
            if (const KeyValueCoding* o = objectFromValue(arranged_[i]))
                selectedRecords.push_back(o);
            else
                selectedValues.append(arranged_[i]);
        }
    ObjectSet previousContent;
    bool objectsOnly = true;
    if (contentChanged) {
        previousContent.swap(contentSet_);
        contentSet_.reserve(size_t(content.size()));
        bool duplicates = false;
        for (const QVariant& v : content) {
            const KeyValueCoding* o = objectFromValue(v);
            if (!o)
                objectsOnly = false;
            else if (!contentSet_.insert(o).second)
                duplicates = true;
        }
        if (duplicates) {
            // Each object once, where it first appears.
            ObjectSet seen;
            QVariantList once;
            for (const QVariant& v : content)
                if (seen.insert(objectFromValue(v)).second) once.append(v);
            content = once;
        }
        contentSetValid_ = objectsOnly;
        if (!objectsOnly) contentSet_.clear();
    } else {
        objectsOnly = contentSetValid_;
    }
    const QVariantList heldUntilTheEnd = std::exchange(lastContent_, content);

    // The last pass's answers serve for the objects it tested (the arranged
    // ones passed), so a new content with the same filter tests only newcomers.
    // Only narrower filters since a pass over the same content in the same
    // order, and no object changed: what passes is among the arranged
    // objects, in their order, and nothing else needs a look.
    const bool withinArranged = filterNarrowed_ && !filterChanged_ && !contentChanged && !orderChanged_ &&
                                stale_.empty() && lastPassHadObjects && objectsOnly;
    tested_ = !withinArranged && filter_ && !filterChanged_ && lastPassHadObjects && objectsOnly
                  ? (contentChanged ? &previousContent : &contentSet_)
                  : nullptr;
    if (tested_) rebuildRows();

    QVariantList result;
    if (withinArranged) {
        if (prefetch_) prefetch_(content, *filter_);  // the objects the hook was given before
        for (const QVariant& v : arranged_)
            if (filter_->evaluate(v)) result.append(v);
    } else if (!objectsOnly) {
        // Plain values: tested and sorted whole every time.
        cache_.clear();
        cacheSet_.clear();
        cacheValid_ = false;
        dropBase();
        for (const QVariant& v : content)
            if (!filter_ || filter_->evaluate(v)) result.append(v);
        SortDescriptor::sort(result, sort_);
    } else if (sort_.isEmpty()) {
        cache_.clear();
        cacheSet_.clear();
        cacheValid_ = false;
        dropBase();
        result = filtered(content, nullptr);
    } else {
        coverContentInCache(content, contentSet_);
        const bool exact = size_t(cache_.size()) == contentSet_.size();
        result = filtered(cache_, exact ? nullptr : &contentSet_);
    }
    tested_ = nullptr;
    filterChanged_ = false;
    filterNarrowed_ = false;
    orderChanged_ = false;
    stale_.clear();

    IndexSet selection;
    if (!selectedRecords.empty() || !selectedValues.isEmpty()) {
        arranged_.swap(result);
        rowsValid_ = false;
        selection = rowsOf(selectedRecords, selectedValues);
        arranged_.swap(result);
        commit(&result, selection, true);  // the rows were built for the new list above
    } else {
        commit(&result, selection);
    }
    arranging_ = false;
}

void ArrayController::prefetchForSort(const QVariantList& objects) {
    // What the sort reads through relationships (a series' name) loaded for
    // every record at once; the comparisons would load it one record at a time.
    if (objects.isEmpty() || sort_.isEmpty()) return;
    ManagedObjectContext* context = context_;
    if (!context)
        if (auto* first = objectFromValue<ManagedObject>(objects.front())) context = first->managedObjectContext();
    if (!context) return;
    QStringList paths;
    for (const SortDescriptor& d : sort_) paths << d.keyPath();
    context->prefetchKeyPaths(objects, paths);
}

bool ArrayController::followsFromByFirstKey(const QVector<SortDescriptor>& sorted, const QVector<SortDescriptor>& wanted) {
    if (wanted.isEmpty()) return false;
    const QVector<SortDescriptor> tail = wanted.mid(1);
    // A stable sort by the first key of a list in `sorted` order puts each
    // run of ties in the order of the rest: exactly `wanted` when the rest
    // is `sorted`, or when `wanted` only turns `sorted`'s first key around
    // (or is `sorted`).
    return wanted == sorted || tail == sorted ||
           (!sorted.isEmpty() && wanted.first() == sorted.first().reversed() && sorted.mid(1) == tail);
}

void ArrayController::dropBase() {
    baseValid_ = false;
    baseCache_.clear();
    baseSet_.clear();
    baseOrder_.clear();
}

void ArrayController::coverContentInCache(const QVariantList& content, const ObjectSet& contentSet) {
    auto sortWhole = [&] {
        prefetchForSort(content);
        cache_ = SortDescriptor::sorted(content, sort_);
        cacheSet_ = contentSet;
        cacheOrder_ = sort_;
        cacheValid_ = true;
    };
    if (cacheValid_ && cacheOrder_ != sort_) {
        // A header click: only the new first key is compared (its tail is
        // the order the cache has). Other clicks are likely to put their
        // keys before the same order: the list in that order is kept (the
        // one a key was put before, else the first one turned around).
        if (!baseValid_ || (cacheOrder_ == sort_.mid(1) && baseOrder_ != cacheOrder_)) {
            baseCache_ = cache_;
            baseSet_ = cacheSet_;
            baseOrder_ = cacheOrder_;
            baseValid_ = true;
        }
        prefetchForSort(cache_);
        SortDescriptor::sort(cache_, {sort_.first()});
        cacheOrder_ = sort_;
    }
    if (!cacheValid_) {
        sortWhole();
        return;
    }
    QVariantList newcomers;
    for (const QVariant& v : content)
        if (!cacheSet_.count(objectFromValue(v))) newcomers.append(v);
    if (newcomers.isEmpty()) return;
    dropBase();  // it lacks them
    if (newcomers.size() * 8 > cache_.size()) {
        sortWhole();
        return;
    }
    // A few newcomers: each placed after the cached objects it ties with.
    prefetchForSort(newcomers);
    SortDescriptor::sort(newcomers, sort_);
    auto compare = [this](const QVariant& a, const QVariant& b) {
        for (const SortDescriptor& d : sort_)
            if (const int c = d.compareObjects(a, b)) return c;
        return 0;
    };
    std::vector<qsizetype> places;
    places.reserve(size_t(newcomers.size()));
    qsizetype from = 0;
    for (const QVariant& v : newcomers) {
        const auto it = std::upper_bound(cache_.cbegin() + from, cache_.cend(), v,
                                         [&](const QVariant& x, const QVariant& y) { return compare(x, y) < 0; });
        from = it - cache_.cbegin();
        places.push_back(from);
    }
    QVariantList merged;
    merged.reserve(cache_.size() + newcomers.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < newcomers.size(); ++i) {
        for (; next < places[size_t(i)]; ++next) merged.append(cache_[next]);
        merged.append(newcomers[i]);
        cacheSet_.insert(objectFromValue(newcomers[i]));
    }
    for (; next < cache_.size(); ++next) merged.append(cache_[next]);
    cache_ = std::move(merged);
}

QVariantList ArrayController::filtered(const QVariantList& candidates, const ObjectSet* members) {
    auto isMember = [members](const QVariant& v) { return !members || members->count(objectFromValue(v)); };
    if (!filter_) {
        if (!members) return candidates;
        QVariantList out;
        out.reserve(qsizetype(members->size()));
        for (const QVariant& v : candidates)
            if (isMember(v)) out.append(v);
        return out;
    }
    if (prefetch_) {
        // After a narrower filter the hook gets every object, as for the
        // filter before it: a loader that remembers what it loaded for a
        // list then has nothing to do, where a part of the list is new to it.
        QVariantList untested;
        for (const QVariant& v : candidates)
            if (isMember(v) && (filterNarrowed_ || !remembered(objectFromValue(v)))) untested.append(v);
        if (!untested.isEmpty()) prefetch_(untested, *filter_);
    }
    QVariantList out;
    for (const QVariant& v : candidates)
        if (isMember(v) && passesFilter(v)) out.append(v);
    return out;
}

bool ArrayController::remembered(const KeyValueCoding* object) const {
    // After narrower filters only a refusal still holds.
    return tested_ && tested_->count(object) && !stale_.count(object) && !(filterNarrowed_ && rows_.count(object));
}

bool ArrayController::passesFilter(const QVariant& object) {
    const KeyValueCoding* o = objectFromValue(object);
    if (remembered(o)) return rows_.count(o) > 0;
    if (answer_)
        if (const std::optional<bool> answer = answer_(object, *filter_)) return *answer;
    return filter_->evaluate(object);
}

void ArrayController::commit(QVariantList* arranged, const IndexSet& selection, bool rowsBuilt) {
    const bool wasArranging = arranging_;
    arranging_ = true;
    const bool arrangedChanged = arranged && !sameObjects(*arranged, arranged_);
    const bool selectionChanged = selection != selection_;
    if (arrangedChanged) willChangeValueForKey(kArrangedObjects);
    if (selectionChanged) willChangeValueForKey(kSelectionIndexes);
    if (arrangedChanged) {
        arranged_ = std::move(*arranged);
        rowsValid_ = rowsBuilt;
    }
    selection_ = selection;
    if (selectionChanged) didChangeValueForKey(kSelectionIndexes);
    if (arrangedChanged) didChangeValueForKey(kArrangedObjects);
    arranging_ = wasArranging;
    if (arrangedChanged) emit arrangedObjectsChanged();
    if (selectionChanged) emit selectionIndexesChanged();
}

// ---------------------------------------------------------------------------
// Selection

void ArrayController::rebuildRows() {
    if (rowsValid_) return;
    rows_.clear();
    rows_.reserve(size_t(arranged_.size()));
    for (qsizetype i = 0; i < arranged_.size(); ++i)
        if (const KeyValueCoding* o = objectFromValue(arranged_[i])) rows_.emplace(o, int(i));
    rowsValid_ = true;
}

void ArrayController::RowTable::clear() {
    // The block is kept for the next arrangement, which is mostly as long.
    std::fill(slots_.begin(), slots_.end(), Slot());
    size_ = 0;
}

void ArrayController::RowTable::reserve(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    if (capacity <= slots_.size()) return;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    size_ = 0;
    for (const Slot& slot : old)
        if (slot.object) emplace(slot.object, slot.row);
}

size_t ArrayController::RowTable::indexOf(const KeyValueCoding* object) const {
    // Addresses differ mostly in their middle bits: mixed before masking.
    quint64 x = quint64(quintptr(object));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(x) & mask;
    while (slots_[i].object && slots_[i].object != object) i = (i + 1) & mask;
    return i;
}

void ArrayController::RowTable::emplace(const KeyValueCoding* object, int row) {
    if (!object) return;
    if ((size_ + 1) * 2 > slots_.size()) reserve(size_ + 1);
    Slot& slot = slots_[indexOf(object)];
    if (slot.object) return;
    slot = {object, row};
    ++size_;
}

int ArrayController::RowTable::rowOf(const KeyValueCoding* object) const {
    if (!object || slots_.empty()) return -1;
    return slots_[indexOf(object)].row;
}

IndexSet ArrayController::rowsOf(const QVariantList& objects) {
    std::vector<const KeyValueCoding*> records;
    QVariantList values;
    records.reserve(size_t(objects.size()));
    for (const QVariant& v : objects) {
        if (const KeyValueCoding* o = objectFromValue(v))
            records.push_back(o);
        else
            values.append(v);
    }
    return rowsOf(records, values);
}

IndexSet ArrayController::rowsOf(const std::vector<const KeyValueCoding*>& records, const QVariantList& values) {
    std::vector<int> rows;
    rows.reserve(records.size() + size_t(values.size()));
    rebuildRows();
    for (const KeyValueCoding* o : records)
        if (const int row = rows_.rowOf(o); row >= 0) rows.push_back(row);
    for (const QVariant& v : values)
        if (const qsizetype i = arranged_.indexOf(v); i >= 0) rows.push_back(int(i));
    return indexSetOf(rows);
}

int ArrayController::rowOfObject(const KeyValueCoding* object) {
    ensureArranged();
    if (!object) return -1;
    rebuildRows();
    return rows_.rowOf(object);
}

IndexSet ArrayController::selectionIndexes() {
    ensureArranged();
    return selection_;
}

bool ArrayController::setSelectionIndexes(const IndexSet& rows) {
    ensureArranged();
    IndexSet clipped;
    const qint64 n = arranged_.size();
    for (const auto& [first, length] : rows.runs()) {
        if (first >= n) break;
        clipped.addRange(first, std::min(length, n - first));
    }
    if (clipped == selection_) return false;
    commit(nullptr, clipped);
    return true;
}

QVariantList ArrayController::selectedObjects() {
    ensureArranged();
    QVariantList out;
    for (const auto& [first, length] : selection_.runs())
        for (qint64 i = first; i < first + length && i < arranged_.size(); ++i) out.append(arranged_[i]);
    return out;
}

bool ArrayController::setSelectedObjects(const QVariantList& objects) {
    ensureArranged();
    return setSelectionIndexes(rowsOf(objects));
}

// ---------------------------------------------------------------------------
// The context's notices

void ArrayController::contextChanged(const Notification& notice) {
    const QVariantList deleted = notice.userInfo.value(DeletedObjectsKey).toList();
    if (!deleted.isEmpty()) {
        ObjectSet gone;
        for (const QVariant& v : deleted) gone.insert(objectFromValue(v));
        removeRecords(gone);
    }

    const QVariantList updated = notice.userInfo.value(UpdatedObjectsKey).toList();
    const QVariantList changedKeys = notice.userInfo.value(ChangedKeysKey).toList();
    bool reread = false;
    std::vector<QStringList> sortPaths, basePaths;
    for (const SortDescriptor& d : sort_) sortPaths.push_back(d.keyPath().split(QLatin1Char('.')));
    for (const SortDescriptor& d : baseOrder_) basePaths.push_back(d.keyPath().split(QLatin1Char('.')));
    std::vector<std::pair<QString, bool>> answers;
    for (qsizetype i = 0; i < updated.size(); ++i) {
        const KeyValueCoding* o = objectFromValue(updated[i]);
        const QStringList keys = i < changedKeys.size() ? changedKeys[i].toStringList() : QStringList();
        // Without a filter there is no answer to forget: a filter set later tests everything.
        if (filter_ && contentSet_.count(o)) stale_.insert(o);
        if (o == contentObject_ && keys.contains(contentKey_)) reread = true;
        answers.clear();  // per record: the order and the kept order mostly read the same keys
        if (cacheValid_ && sortReadsChangedKeys(o, keys, cacheSet_.count(o) > 0, sortPaths, answers))
            cacheValid_ = false;
        if (baseValid_ && sortReadsChangedKeys(o, keys, baseSet_.count(o) > 0, basePaths, answers)) dropBase();
    }
    if (reread) changeContent([this] { readContentObject(); });

    if (source_ == ContentSource::Entity && fetched_ && context_) {
        const EntityDescription* entity = context_->model().entity(entityName_);
        QVariantList joining;
        ObjectSet present;
        for (const QVariant& v : notice.userInfo.value(InsertedObjectsKey).toList()) {
            auto* record = objectFromValue<ManagedObject>(v);
            if (!record || !entity || !record->entity()->isKindOfEntity(entity)) continue;
            // A fetch since the insert may have taken it in already.
            if (present.empty())
                for (const QVariant& c : content_) present.insert(objectFromValue(c));
            if (present.insert(record).second) joining.append(v);
        }
        if (!joining.isEmpty()) changeContent([&] { content_ += joining; });
    }
}

bool ArrayController::sortReadsChangedKeys(const KeyValueCoding* record, const QStringList& keys, bool isContent,
                                           const std::vector<QStringList>& sortPaths,
                                           std::vector<std::pair<QString, bool>>& answers) const {
    // Whether the record's value for `key` follows from a changed key.
    auto changes = [&](const QString& key) {
        for (const auto& [asked, answer] : answers)
            if (asked == key) return answer;
        bool answer = keys.contains(key);
        if (!answer)
            for (const QString& derived : record->keyPathsForValuesAffectingValueForKey(key))
                if (keys.contains(derived.section(QLatin1Char('.'), 0, 0))) {
                    answer = true;
                    break;
                }
        answers.emplace_back(key, answer);
        return answer;
    };
    for (const QStringList& path : sortPaths) {
        if (isContent) {
            if (changes(path.first())) return true;
        } else {
            // A record the sort reaches through a relationship (a series whose name changed).
            for (qsizetype i = 1; i < path.size(); ++i)
                if (keys.contains(path[i])) return true;
        }
    }
    return false;
}

void ArrayController::removeRecords(const ObjectSet& gone) {
    auto isGone = [&gone](const QVariant& v) { return gone.count(objectFromValue(v)) > 0; };
    bool contentShrank = false;
    if (contentObject_ && gone.count(contentObject_)) {
        contentObject_ = nullptr;
        contentShrank = !content_.isEmpty();
        if (contentShrank) willChangeValueForKey(kContent);
        content_.clear();
    } else if (std::any_of(content_.cbegin(), content_.cend(), isGone)) {
        contentShrank = true;
        willChangeValueForKey(kContent);
        content_.removeIf(isGone);
    }
    if (contentShrank) didChangeValueForKey(kContent);

    lastContent_.removeIf(isGone);
    cache_.removeIf(isGone);
    baseCache_.removeIf(isGone);
    for (const KeyValueCoding* o : gone) {
        contentSet_.erase(o);
        cacheSet_.erase(o);
        baseSet_.erase(o);
        stale_.erase(o);
    }
    if (std::any_of(arranged_.cbegin(), arranged_.cend(), isGone)) {
        QVariantList kept;
        IndexSet selection;
        kept.reserve(arranged_.size());
        for (qsizetype i = 0; i < arranged_.size(); ++i) {
            if (isGone(arranged_[i])) continue;
            if (selection_.contains(i)) selection.add(kept.size());
            kept.append(arranged_[i]);
        }
        commit(&kept, selection);
    }
    if (contentShrank) emit contentChanged();
}

// ---------------------------------------------------------------------------
// Key-value access

QVariant ArrayController::valueForKey(const QString& key) const {
    auto* self = const_cast<ArrayController*>(this);
    if (key == kArrangedObjects) return self->arrangedObjects();
    if (key == kSelectionIndexes) return QVariant::fromValue(self->selectionIndexes());
    if (key == kSelectedObjects) return self->selectedObjects();
    if (key == kContent) return content();
    if (key == kFilterPredicate) return filter_ ? QVariant::fromValue(filter_) : QVariant();
    if (key == kSortDescriptors) {
        QVariantList list;
        for (const SortDescriptor& d : sort_) list.append(QVariant::fromValue(d));
        return list;
    }
    return {};
}

bool ArrayController::setValueForKey(const QString& key, const QVariant& value) {
    if (key == kFilterPredicate) {
        if (!isNullValue(value) && !value.canConvert<PredicatePtr>()) return false;
        setFilterPredicate(isNullValue(value) ? PredicatePtr() : value.value<PredicatePtr>());
        return true;
    }
    if (key == kSortDescriptors) {
        QVector<SortDescriptor> descriptors;
        for (const QVariant& v : value.toList()) {
            if (!v.canConvert<SortDescriptor>()) return false;
            descriptors.append(v.value<SortDescriptor>());
        }
        setSortDescriptors(descriptors);
        return true;
    }
    if (key == kContent) {
        setContent(value.toList());
        return true;
    }
    if (key == kSelectionIndexes) {
        if (!value.canConvert<IndexSet>()) return false;
        setSelectionIndexes(value.value<IndexSet>());
        return true;
    }
    if (key == kSelectedObjects) {
        setSelectedObjects(value.toList());
        return true;
    }
    return false;
}

QStringList ArrayController::keyPathsForValuesAffectingValueForKey(const QString& key) const {
    if (key == kSelectedObjects) return {kSelectionIndexes, kArrangedObjects};
    return {};
}

}  // namespace vlm
