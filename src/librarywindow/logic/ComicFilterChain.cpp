// Invariants:
// - Column c is loaded only while the browser is active and, for c > 0,
//   column c - 1 has a choice; a column that is not loaded has no rows and
//   no choice.
// - comicsFilterPredicate_ is the AND of browserFilters_ (none when empty)
//   and is oComicsController's filter.
// - group_ is the applied list while its record lives (groupHold_).
#include "librarywindow/logic/ComicFilterChain.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "library/ComicBook.h"
#include "library/Group.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicDisplayOrders.h"
#include "librarywindow/logic/ComicSearchEvaluation.h"
#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/logic/SmartGroupPredicate.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/CompiledKeyPath.h"
#include "platform/DelayedCall.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

const QString kComicBook = QStringLiteral("ComicBook");
const QString kMembers = QStringLiteral("members");
const QString kComicsFilterPredicate = QStringLiteral("comicsFilterPredicate");
const QString kBrowserVisibleFlag = QStringLiteral("browserVisibleFlag");
const QString kSearchUpdate = QStringLiteral("updateLibraryPredicateFromSearchField");
constexpr double kTypingPause = 0.2;

}  // namespace

// The comics pass through linked controllers, each taking the one before as its content:
// allComics_ supplies the library's comics, source_ applies the list, library_ the search, and
// comics_ the browser's choices and the sorting. The three column controllers stand beside this
// chain and are filled by loadColumn from library_'s result.
ComicFilterChain::ComicFilterChain(ManagedObjectContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      allComics_(std::make_unique<ArrayController>()),
      source_(std::make_unique<ArrayController>()),
      library_(std::make_unique<ArrayController>()),
      comics_(std::make_unique<ArrayController>()),
      genres_(std::make_unique<ArrayController>()),
      publishers_(std::make_unique<ArrayController>()),
      series_(std::make_unique<ArrayController>()) {
    allComics_->setEntity(&context_, kComicBook);
    source_->setManagedObjectContext(&context_);
    source_->setContentController(allComics_.get());
    library_->setManagedObjectContext(&context_);
    library_->setContentController(source_.get());
    comics_->setManagedObjectContext(&context_);
    comics_->setContentController(library_.get());
    comics_->setSortDescriptors(BuiltInGroups::defaultComicSortDescriptors());
    for (ArrayController* c : {source_.get(), library_.get()}) c->setPrefetchHook(prefetchForFilter);
    library_->setPrefetchHook([this](const QVariantList& comics, const Predicate& filter) {
        if (searchEvaluation_ && searchEvaluation_->isFilter(filter))
            searchEvaluation_->prepare(comics);
        else
            prefetchForFilter(comics, filter);
    });
    comics_->setPrefetchHook([this](const QVariantList& comics, const Predicate& filter) {
        // The browser's filters read what the table read already.
        if (!filterReadsTableOnly(filter)) prefetchForFilter(comics, filter);
    });
    comics_->setFilterAnswerHook(
        [this](const QVariant& comic, const Predicate& filter) { return browserAnswer(comic, filter); });

    const QString keys[] = {QStringLiteral("genre"), QStringLiteral("publisher"), QStringLiteral("series")};
    ArrayController* controllers[] = {genres_.get(), publishers_.get(), series_.get()};
    for (int c = 0; c < 3; ++c) {
        columns_[c].controller = controllers[c];
        columns_[c].key = keys[c];
        controllers[c]->setManagedObjectContext(&context_);
        controllers[c]->setSortDescriptors({SortDescriptor(QStringLiteral("name"), true,
                                                           QStringLiteral("compareNumerically:"))});
    }
    // table_ holds one entry per row of library_'s list, so a new list makes it useless at once,
    // whether or not the browser is open.
    connect(library_.get(), &ArrayController::arrangedObjectsChanged, this, [this] {
        table_ = {};
        if (browserActive_) refreshBrowserColumns();
    });
    observers_.add(ManagedObjectContextObjectsDidChangeNotification, &context_,
                   [this](const Notification& notice) { contextChanged(notice); });
}

// A search waiting for its pause captures this, so it must not outlive the object.
ComicFilterChain::~ComicFilterChain() { DelayedCall::cancelAll(this); }

void ComicFilterChain::prefetchForFilter(const QVariantList& comics, const Predicate& filter) {
    // What the filter reads (credits, tags, list memberships, pages of every
    // comic) loaded in one go; the filter would load the same comic by comic.
    auto* first = comics.isEmpty() ? nullptr : objectFromValue<ManagedObject>(comics.front());
    if (ManagedObjectContext* context = first ? first->managedObjectContext() : nullptr)
        context->prefetchKeyPaths(comics, filter.keyPaths());
}

// ---------------------------------------------------------------------------
// Lists

void ComicFilterChain::userSelectedGroup(Group* list) {
    // The emptied search is applied before the list changes, so that text typed for the old list
    // doesn't narrow the new one.
    DelayedCall::cancel(this, kSearchUpdate);
    searchText_.clear();
    updateLibraryPredicateFromSearchField();
    applyPredicateFromGroup(list);
}

// The comics of a hand-made list in the order of their members' displayOrder, ties in the members'
// own order. Any other group, or none, gives an empty list, and a member without a comic gives no
// row.
QVariantList ComicFilterChain::readingListComics() const {
    auto* list = dynamic_cast<ManualGroup*>(group_);
    if (!list) return {};
    std::vector<ManagedObject*> members = list->members();
    std::stable_sort(members.begin(), members.end(), [](const ManagedObject* a, const ManagedObject* b) {
        return a->valueForKey(QStringLiteral("displayOrder")).toLongLong() <
               b->valueForKey(QStringLiteral("displayOrder")).toLongLong();
    });
    QVariantList comics;
    comics.reserve(qsizetype(members.size()));
    for (ManagedObject* member : members) {
        const QVariant comic = member->valueForKey(QStringLiteral("comicBook"));
        if (objectFromValue(comic)) comics.append(comic);
    }
    return comics;
}

// Makes list the applied group: source_ gets its content and filter, then comics_ the stored
// sorting, then the remembered selection, and last the display orders are renumbered or the status
// column is told to show the status again. Null, like a group that is neither a reading list nor a
// smart list, shows the whole library. The selection comes after the sorting so that one pass of
// the chain serves both.
void ComicFilterChain::applyPredicateFromGroup(Group* list) {
    // What applying stores (a smart list's refreshed rules) is no edit of the user's.
    const UndoRegistrationPause noUndo(context_);
    group_ = list;
    // The weak hold tells contextChanged when the record is gone, without keeping it alive; group_
    // must not be followed once it has expired.
    groupHold_ = list ? list->weak_from_this() : std::weak_ptr<KeyValueCoding>();
    const bool readingList = isShowingReadingList();

    if (readingList) {
        source_->setContent(readingListComics());
        source_->setFilterPredicate({});
        StatusColumnLayout::copyDisplayOrdersToComics(*list);
        // A reading list is shown whole, whatever was searched before.
        applySearchFilter({});
    } else {
        // Every comic of the library, kept up to date by the context's
        // notices, so that coming back to it fetches nothing.
        auto* smart = dynamic_cast<SmartGroup*>(list);
        source_->setContentController(allComics_.get());
        if (smart) {
            // A smart list's rule is used in two forms, one for testing a single comic and one for
            // filtering the whole library; applySmartListFilter arranges for comics to be
            // rechecked where the two can come to differ.
            const PredicatePtr rule = SmartGroupPredicate::predicateToApply(*smart);
            applySmartListFilter(SmartGroupPredicate::predicateForTesting(rule),
                                 SmartGroupPredicate::predicateForFiltering(rule, context_, &storedAnswers_));
        } else {
            applySmartListFilter({}, {});
        }
    }
    // The other branch resets it in applySmartListFilter. Left set here, the old smart list's rule
    // would be rechecked on a later change and could put its filter on this reading list.
    if (readingList) answered_.reset();

    QVariantList remembered;
    // Comics deleted since are skipped; those not shown are left out by the selection.
    if (list)
        for (ManagedObject* comic : GroupCommands::takeRememberedSelection(*list, context_, {}))
            remembered.append(comic->selfValue());
    const auto stored = list ? list->sortDescriptors() : std::nullopt;
    comics_->setSortDescriptors(stored && !stored->isEmpty() ? *stored : BuiltInGroups::defaultComicSortDescriptors());
    // The first of these reads runs the chain's one pass for the new list.
    if (!remembered.isEmpty()) comics_->setSelectedObjects(remembered);
    if (readingList)
        setIncreasingDisplayOrderForComics(comics_->arrangedObjects());
    else
        emit displayOrdersChanged();  // the status column shows the status again
}

bool ComicFilterChain::isShowingReadingList() const { return StatusColumnLayout::isOrderedByHand(group_); }

// Values that are no records are skipped without using up a number. The comics' own values change
// here, not the members', and the signal goes out even if no value did.
void ComicFilterChain::setIncreasingDisplayOrderForComics(const QVariantList& comics) {
    QList<ManagedObject*> records;
    records.reserve(comics.size());
    for (const QVariant& v : comics)
        if (auto* comic = objectFromValue<ManagedObject>(v)) records.append(comic);
    ComicDisplayOrders::setIncreasingDisplayOrderForComics(records);
    emit displayOrdersChanged();
}

// Renumbers after sorting so that the shown places follow the new sorting, but just for a
// hand-made list that isn't the default one and can be edited.
void ComicFilterChain::sortComics() {
    comics_->rearrangeObjects();
    auto* list = dynamic_cast<ManualGroup*>(group_);
    if (list && !list->isDefault() && list->isEditable())
        setIncreasingDisplayOrderForComics(comics_->arrangedObjects());
}

// group_ must be set and alive: it is followed without a test, and contextChanged checks both
// before calling. The content is rebuilt first, then the comics take their members' numbers.
void ComicFilterChain::readingListMembersChanged() {
    source_->setContent(readingListComics());
    StatusColumnLayout::copyDisplayOrdersToComics(*group_);
    emit displayOrdersChanged();
}

// A path such as docInfo.url counts as docInfo, because recheckAnsweredRule compares these keys
// with the changed properties of the comic itself, not with what lies behind them.
static QSet<QString> firstKeysOf(const Predicate& p) {
    QSet<QString> keys;
    for (const QString& path : p.keyPaths()) keys.insert(path.section(u'.', 0, 0));
    return keys;
}

// answered_ is set just when the filtering form leaves out a property the rule reads. If the rule
// reads a and b and the filtering form only a, firstKeys is b: a change of b can alter what the
// rule says without altering what the filter reads. With nothing left out, no recheck is arranged.
void ComicFilterChain::applySmartListFilter(PredicatePtr rule, PredicatePtr filtering) {
    answered_.reset();
    if (rule && filtering && rule != filtering) {
        QSet<QString> keys = firstKeysOf(*rule);
        keys.subtract(firstKeysOf(*filtering));
        if (!keys.isEmpty()) answered_ = AnsweredRule{rule, filtering, keys, {}, {}};
    }
    source_->setFilterPredicate(std::move(filtering));
}

// Corrects the filter for comics whose stored answers may be out of date. Comics that were
// inserted or had a watched property changed are tested with both forms of the rule; where these
// disagree, the comic goes into passing or failing, and the two lists are joined to the filter as
// exceptions. answered_ must be set.
void ComicFilterChain::recheckAnsweredRule(const Notification& notice) {
    AnsweredRule& a = *answered_;
    const QVariantList inserted = notice.userInfo.value(InsertedObjectsKey).toList();
    const QVariantList updated = notice.userInfo.value(UpdatedObjectsKey).toList();
    const QVariantList deleted = notice.userInfo.value(DeletedObjectsKey).toList();
    const QVariantList keys = notice.userInfo.value(ChangedKeysKey).toList();
    QVariantList again;
    auto isComic = [](const QVariant& v) { return dynamic_cast<ComicBook*>(objectFromValue(v)) != nullptr; };
    for (const QVariant& v : inserted)
        if (isComic(v)) again.append(v);
    for (qsizetype i = 0; i < updated.size(); ++i) {
        if (!isComic(updated[i])) continue;
        const QStringList changed = keys.value(i).toStringList();
        if (std::any_of(changed.begin(), changed.end(), [&](const QString& k) { return a.firstKeys.contains(k); }))
            again.append(updated[i]);
    }
    if (again.isEmpty() && deleted.isEmpty()) return;
    bool patched = false;
    auto drop = [&](QVariantList& list, const KeyValueCoding* o) {
        const auto at = std::find_if(list.begin(), list.end(), [&](const QVariant& v) { return objectFromValue(v) == o; });
        if (at == list.end()) return;
        list.erase(at);
        patched = true;
    };
    for (const QVariant& v : deleted) {
        drop(a.passing, objectFromValue(v));
        drop(a.failing, objectFromValue(v));
    }
    for (const QVariant& v : again) {
        // Taken out of both lists before the new test, so a comic is in at most one of them and an
        // old verdict doesn't linger.
        drop(a.passing, objectFromValue(v));
        drop(a.failing, objectFromValue(v));
        const bool passes = a.rule->evaluate(v);
        // A comic on which both forms agree needs no exception. If the rule says yes and the
        // filter no, it joins passing; the other way round it joins failing.
        if (passes != a.filtering->evaluate(v)) {
            (passes ? a.passing : a.failing).append(v);
            patched = true;
        }
    }
    if (!patched) return;
    // (filtering AND NOT SELF IN failing) OR SELF IN passing
    auto in = [](const QVariantList& comics) {
        return Predicate::comparison(PredicateExpression::evaluatedObject(), Predicate::Operator::In,
                                     PredicateExpression::constant(QVariant(comics)));
    };
    // Built from the plain filtering form each time, so exceptions from earlier notices aren't
    // wrapped in one another.
    PredicatePtr filter = a.filtering;
    if (!a.failing.isEmpty()) filter = Predicate::andPredicate({filter, Predicate::notPredicate(in(a.failing))});
    if (!a.passing.isEmpty()) filter = Predicate::orPredicate({filter, in(a.passing)});
    source_->setFilterPredicate(filter);
}

// Brings the smart list's exceptions, the browser's cached records and group_ itself up to date,
// in that order. The caches come before the early returns for a missing group, since the browser
// works with no group as well.
void ComicFilterChain::contextChanged(const Notification& notice) {
    if (answered_ && group_ && !groupHold_.expired()) recheckAnsweredRule(notice);
    // Records may have changed what a choice's filter answers for them (a genre's name).
    for (const Predicate*& of : table_.answersOf) of = nullptr;
    if (std::any_of(std::begin(table_.filled), std::end(table_.filled), [](bool f) { return f; })) {
        const QVariantList updated = notice.userInfo.value(UpdatedObjectsKey).toList();
        const QVariantList keys = notice.userInfo.value(ChangedKeysKey).toList();
        for (qsizetype i = 0; i < updated.size(); ++i) {
            const QStringList changed = keys.value(i).toStringList();
            // A comic moved to another genre makes the whole genre column stale, and tableColumn
            // reads it again when next asked; the other columns keep their records.
            for (int c = 0; c < 3; ++c)
                if (changed.contains(columns_[c].key) && dynamic_cast<ComicBook*>(objectFromValue(updated[i])))
                    table_.filled[c] = false;
        }
    }
    if (!group_) return;
    // The record is already destroyed, so the pointer is dropped without being followed.
    if (groupHold_.expired()) {
        group_ = nullptr;
        return;
    }
    for (const QVariant& v : notice.userInfo.value(DeletedObjectsKey).toList())
        if (objectFromValue(v) == group_) {
            group_ = nullptr;
            if (source_->contentSource() == ArrayController::ContentSource::List) source_->setContent({});
            return;
        }
    if (!isShowingReadingList()) return;
    const QVariantList updated = notice.userInfo.value(UpdatedObjectsKey).toList();
    const QVariantList keys = notice.userInfo.value(ChangedKeysKey).toList();
    for (qsizetype i = 0; i < updated.size(); ++i)
        if (objectFromValue(updated[i]) == group_ && keys.value(i).toStringList().contains(kMembers)) {
            readingListMembersChanged();
            return;
        }
}

// ---------------------------------------------------------------------------
// Search

void ComicFilterChain::setSearchText(const QString& text) {
    // The text is kept at once and the search waits, so quick typing runs one search, with the
    // text as it is when the pause ends.
    searchText_ = text;
    DelayedCall::performCoalesced(this, kSearchUpdate, {}, kTypingPause,
                                  [this] { updateLibraryPredicateFromSearchField(); });
}

void ComicFilterChain::setSearchScope(SearchScope scope) {
    scope_ = scope;
    updateLibraryPredicateFromSearchField();
}

void ComicFilterChain::updateLibraryPredicateFromSearchField() {
    DelayedCall::cancel(this, kSearchUpdate);
    PredicatePtr predicate = predicateFromScopeBar(searchText_, searchScopeItem(scope_).identifier);
    // The predicate in force is recognised by its format, so typing a letter and deleting it again
    // within the pause filters nothing anew. An absent predicate goes on, to clear the filter.
    if (predicate && lastSearchFormat_ && predicate->format() == *lastSearchFormat_) return;
    // Every scope matches names that contain the text (a pattern "*text*"
    // for LIKE), so a text that contains the one searched before finds only
    // comics found before. A backslash could change how the old pattern's
    // escapes read, so such texts are searched afresh.
    const bool narrower = predicate && lastSearch_ && lastSearch_->scope == scope_ &&
                          searchText_.contains(lastSearch_->text) && !searchText_.contains(u'\\');
    // Typing man after bat gives batman, which contains bat, so the comics found for bat are
    // enough to look through. Going back to bat, or changing the scope, searches the whole list.
    applySearchFilter(predicate, narrower);
    if (predicate) lastSearch_ = {searchText_, scope_};
}

void ComicFilterChain::applySearchFilter(PredicatePtr predicate, bool narrower) {
    // The format is taken before make replaces the predicate, because later searches are compared
    // in the form the scope bar builds.
    lastSearchFormat_ = predicate ? std::optional<QString>(predicate->format()) : std::nullopt;
    if (!predicate) lastSearch_.reset();
    // The filter set answers as the search predicate does, from values read
    // for the whole list at once.
    std::tie(predicate, searchEvaluation_) = ComicSearchEvaluation::make(context_, std::move(predicate), searchTexts_);
    // searchEvaluation_ is already the one for this filter, as library_'s prefetch hook asks it
    // isFilter when the filter runs.
    if (narrower)
        library_->setNarrowerFilterPredicate(std::move(predicate));
    else
        library_->setFilterPredicate(std::move(predicate));
}

// ---------------------------------------------------------------------------
// Browser

void ComicFilterChain::activateBrowserPane() {
    // Once only: a second activation would choose row 0 again over the
    // user's choice.
    if (browserActive_) return;
    // The column is loaded first because browserSelectRow refuses a row of a column that isn't.
    // Choosing the Undefined row then filters the table and loads the publishers.
    loadColumn(GenreColumn);
    browserSelectRow(GenreColumn, UndefinedRow);
    setBrowserVisibleFlag(true);
}

// Empties the columns and takes the browser's filter off, so comics_ shows what the search lets
// through. The choices aren't kept; the next activation starts again at the genre column.
void ComicFilterChain::deactivateBrowserPane() {
    for (Column& column : columns_) {
        column.loaded = false;
        column.choice = -1;
        column.chosen = QVariant();
        column.controller->setContent({});
    }
    browserFilters_.clear();
    setComicsFilterPredicate({});
    setBrowserVisibleFlag(false);
    emit browserColumnsChanged();
}

bool ComicFilterChain::tableIsCurrent() const {
    // Held, the list cannot be another one at the same place.
    const QVariantList& comics = library_->arrangedObjects();
    // Lists share their data until one is written to. As table_ holds a share, a write to the
    // controller's list moves that list to other memory, so an equal address and size mean equal
    // rows without comparing them.
    return table_.comics.constData() == comics.constData() && table_.comics.size() == comics.size();
}

// The record each comic of the table leads to in this column, one entry per row and null where
// there is none. One call reads every column not yet filled, so a later call for another column
// finds it ready. The reference points into table_ and is good until the table is reset or the
// column read again.
const std::vector<const KeyValueCoding*>& ComicFilterChain::tableColumn(int column) {
    if (!tableIsCurrent()) {
        table_ = {};
        table_.comics = library_->arrangedObjects();
    }
    const QVariantList& comics = table_.comics;
    if (!table_.filled[column]) {
        // The columns not read yet, all in one pass: a comic's three records
        // lie side by side.
        std::vector<int> reading;
        std::vector<CompiledKeyPath> paths;  // read in place
        for (int c = 0; c < 3; ++c)
            if (!table_.filled[c]) {
                reading.push_back(c);
                paths.emplace_back(columns_[c].key);
                table_.records[c].clear();
                table_.records[c].reserve(size_t(comics.size()));
            }
        // Comics still holding the same stored key of a record lead to the
        // same record: it is looked up once, on the first of them.
        std::vector<std::unordered_map<qint64, const KeyValueCoding*>> byKey(reading.size());
        const EntityDescription* entity = nullptr;
        std::vector<int> indexes(reading.size(), -1);
        QVariant buffer;
        for (const QVariant& comic : comics) {
            const auto* record = dynamic_cast<const ManagedObject*>(objectFromValue(comic));
            if (record && record->entity() != entity) {
                entity = record->entity();
                for (size_t k = 0; k < reading.size(); ++k) indexes[k] = entity->propertyIndex(columns_[reading[k]].key);
            }
            for (size_t k = 0; k < reading.size(); ++k) {
                const int c = reading[k];
                const std::optional<qint64> key =
                    record ? context_.unresolvedToOneKey(record, indexes[k]) : std::nullopt;
                if (key) {
                    auto [it, added] = byKey[k].try_emplace(*key, nullptr);
                    // With 500 comics holding the unresolved key 7, valueFrom runs for the first
                    // and the other 499 take its record from the map.
                    if (added) it->second = objectFromValue(paths[k].valueFrom(comic, buffer));
                    table_.records[c].push_back(it->second);
                } else {
                    table_.records[c].push_back(objectFromValue(paths[k].valueFrom(comic, buffer)));
                }
            }
        }
        for (int c : reading) table_.filled[c] = true;
    }
    return table_.records[column];
}

// True when each key path is a filled column's record or that record's name, which tells comics_'s
// hook that no prefetch is needed. genre.name loses its last five characters and is looked up as
// genre; a path such as genre.code matches no column and gives false.
bool ComicFilterChain::filterReadsTableOnly(const Predicate& filter) const {
    if (!tableIsCurrent()) return false;
    for (const QString& path : filter.keyPaths()) {
        const QString key = path.endsWith(QLatin1String(".name")) ? path.chopped(5) : path;
        bool read = false;
        for (int c = 0; c < 3; ++c) read = read || (table_.filled[c] && columns_[c].key == key);
        if (!read) return false;
    }
    return true;
}

// Answers for a comic from results cached per record. No answer means the filter itself has to be
// evaluated: for a filter other than the one in force, an outdated table, a column not read or a
// comic not in the table.
std::optional<bool> ComicFilterChain::browserAnswer(const QVariant& comic, const Predicate& filter) {
    // The comics link's filter is the AND of the choices' filters, each
    // reading only the comic's record for its column.
    if (&filter != comicsFilterPredicate_.get() || !tableIsCurrent()) return std::nullopt;
    int chosen[3];
    int n = 0;
    for (int c = 0; c < 3; ++c) {
        const PredicatePtr p = browserFilters_.value(columns_[c].key);
        if (!p) continue;
        if (!table_.filled[c]) return std::nullopt;
        // Cached answers belong to one predicate object. A new choice brings another address, and
        // contextChanged sets the address to null, so in both cases the old answers are thrown
        // away here.
        if (table_.answersOf[c] != p.get()) {
            table_.answersOf[c] = p.get();
            table_.answers[c].clear();
        }
        chosen[n++] = c;
    }
    if (n == 0) return std::nullopt;
    if (table_.rowOf.empty()) {
        table_.rowOf.reserve(size_t(table_.comics.size()));
        const QVariantList& comics = table_.comics;  // read only: a copy made here would be another list
        for (qsizetype i = 0; i < comics.size(); ++i) table_.rowOf.emplace(objectFromValue(comics[i]), i);
    }
    const auto row = table_.rowOf.find(objectFromValue(comic));
    if (row == table_.rowOf.end()) return std::nullopt;
    for (int k = 0; k < n; ++k) {
        const int c = chosen[k];
        // Comics without a record share the null key and so one answer. 5000 comics over 20 genres
        // need at most 21 evaluations for the genre column.
        auto [answer, added] = table_.answers[c].try_emplace(table_.records[c][size_t(row->second)], false);
        if (added) answer->second = browserFilters_.value(columns_[c].key)->evaluate(comic);
        if (!answer->second) return false;
    }
    return true;
}

void ComicFilterChain::loadColumn(int column) {
    // Genres come from every comic of the search; publishers from the comics
    // of the chosen genre (from every comic for the "Undefined" and "All"
    // rows); series from those of the chosen genre and publisher.
    // A filter of a column's choice asks only about the comic's record for
    // that column: it is tested once per record, on the first comic that has it.
    struct Narrowing {
        PredicatePtr filter;
        const std::vector<const KeyValueCoding*>* records;
        std::unordered_map<const KeyValueCoding*, bool> answers;
    };
    std::vector<Narrowing> narrowing;
    auto narrowBy = [&](int chosen) {
        if (const PredicatePtr p = browserFilters_.value(columns_[chosen].key))
            narrowing.push_back({p, &tableColumn(chosen), {}});
    };
    if (column == PublisherColumn && columns_[GenreColumn].choice >= FirstNamedRow) narrowBy(GenreColumn);
    // Unlike the publishers, the series are narrowed by whatever row is chosen, so the All row of
    // the genres leaves out the comics without a genre.
    if (column == SeriesColumn) {
        narrowBy(GenreColumn);
        narrowBy(PublisherColumn);
    }

    const std::vector<const KeyValueCoding*>& records = tableColumn(column);
    const QVariantList& comics = table_.comics;
    std::unordered_set<const KeyValueCoding*> seen;
    QVariantList distinct;
    const CompiledKeyPath path(columns_[column].key);
    QVariant buffer;
    for (qsizetype i = 0; i < comics.size(); ++i) {
        bool passes = true;
        for (Narrowing& n : narrowing) {
            auto [answer, added] = n.answers.try_emplace((*n.records)[size_t(i)], false);
            if (added) answer->second = n.filter->evaluate(comics[i]);
            if (!(passes = answer->second)) break;
        }
        const KeyValueCoding* record = records[size_t(i)];
        // Comics without a record add no row; they are reached through the Undefined row. The set
        // keeps each record to one row, and the controller sorts the rows by name.
        if (passes && record && seen.insert(record).second) distinct.append(path.valueFrom(comics[i], buffer));
    }
    Column& c = columns_[column];
    c.controller->setContent(distinct);
    c.loaded = true;
}

// Reloads the columns from left to right after the list changed, each choice carried over by its
// record, and stops at the first column without a choice. Stopping there also keeps a later column
// from being loaded with the filter of a choice that is gone, as browserFilters_ is rebuilt after
// the loop.
void ComicFilterChain::refreshBrowserColumns() {
    for (int column = GenreColumn; column <= SeriesColumn; ++column) {
        Column& c = columns_[column];
        if (!c.loaded) break;
        loadColumn(column);
        if (c.choice >= FirstNamedRow) {
            // The chosen record keeps its choice while it is still listed.
            const int row = c.controller->rowOfObject(objectFromValue(c.chosen));
            // Row numbers shift when records come or go: a genre third among the named rows
            // becomes second when one before it disappears. Its filter compares with the record
            // and so still fits.
            c.choice = row < 0 ? -1 : row + FirstNamedRow;
        }
        if (c.choice < 0) {
            for (int later = column + 1; later <= SeriesColumn; ++later) {
                columns_[later].loaded = false;
                columns_[later].choice = -1;
                columns_[later].controller->setContent({});
            }
            break;
        }
    }
    // The filters follow what the columns show as chosen, so a choice that
    // left its column takes its filter with it.
    rebuildBrowserFilters();
    emit browserColumnsChanged();
}

void ComicFilterChain::rebuildBrowserFilters() {
    browserFilters_.clear();
    for (int column = GenreColumn; column <= SeriesColumn; ++column) {
        const Column& c = columns_[column];
        if (c.loaded && c.choice >= 0) browserFilters_.insert(c.key, predicateForRow(column, c.choice));
    }
    const PredicatePtr now = predicateFromBrowserFilters();
    // Compared by format, so that a refresh which ends in the same filter neither sets it on the
    // table again nor tells observers of a change.
    const bool same = (!now && !comicsFilterPredicate_) ||
                      (now && comicsFilterPredicate_ && now->format() == comicsFilterPredicate_->format());
    if (!same) setComicsFilterPredicate(now);
}

// The column itself keeps its rows and loses just its choice; the later columns, which were drawn
// from that choice, are emptied. A column without a choice is left as it is.
void ComicFilterChain::browserDeselectColumn(int column) {
    if (column < GenreColumn || column > SeriesColumn || columns_[column].choice < 0) return;
    for (int later = column; later <= SeriesColumn; ++later) {
        columns_[later].choice = -1;
        columns_[later].chosen = QVariant();
        if (later > column) {
            columns_[later].loaded = false;
            columns_[later].controller->setContent({});
        }
    }
    rebuildBrowserFilters();
    emit browserColumnsChanged();
}

int ComicFilterChain::browserNumberOfRowsInColumn(int column) {
    if (column < GenreColumn || column > SeriesColumn || !columns_[column].loaded) return 0;
    return columns_[column].controller->count() + FirstNamedRow;
}

QString ComicFilterChain::browserTitleOfColumn(int column) const {
    switch (column) {
    case GenreColumn: return L("Genre");
    case PublisherColumn: return L("Publisher");
    case SeriesColumn: return L("Series");
    default: return {};
    }
}

// Twelve genres give "--- All (12 Genres) ---" for the All row, before translation. A row out of
// range, which includes any row of a column not loaded, has an empty title.
QString ComicFilterChain::browserTitleOfRow(int column, int row) {
    if (row < 0 || row >= browserNumberOfRowsInColumn(column)) return {};
    if (row == UndefinedRow) return QStringLiteral("%1 %2").arg(L("Undefined"), browserTitleOfColumn(column));
    ArrayController& c = *columns_[column].controller;
    if (row == AllRow) {
        static const char* const plurals[] = {"Genres", "Publishers", "Series"};
        return QStringLiteral("--- %1 (%2 %3) ---").arg(L("All"), QString::number(c.count()), L(plurals[column]));
    }
    return vlm::valueForKeyPath(c.arrangedObjects().value(row - FirstNamedRow), QStringLiteral("name")).toString();
}

PredicatePtr ComicFilterChain::predicateForRow(int column, int row) {
    const QString path = columns_[column].key + QStringLiteral(".name");
    // Row 0: comics without such a record ("***" matches any name, none included).
    if (row == UndefinedRow) return Predicate::parse(QStringLiteral("NOT (%K LIKE[c] %@)"), {path, "***"});
    if (row == AllRow) return Predicate::parse(QStringLiteral("(%K LIKE[c] %@)"), {path, "***"});
    // The record itself, not its name: a record without a name must not
    // match the comics that have none.
    const QVariant record = columns_[column].controller->arrangedObjects().value(row - FirstNamedRow);
    return Predicate::parse(QStringLiteral("(%K == %@)"), {columns_[column].key, record});
}

bool ComicFilterChain::browserSelectRow(int column, int row) {
    if (row < 0 || row >= browserNumberOfRowsInColumn(column)) return false;
    Column& c = columns_[column];
    c.choice = row;
    c.chosen = row >= FirstNamedRow ? c.controller->arrangedObjects().value(row - FirstNamedRow) : QVariant();
    // A choice drops the filters of this column and the later ones.
    for (int later = column; later <= SeriesColumn; ++later) browserFilters_.remove(columns_[later].key);
    for (int later = column + 1; later <= SeriesColumn; ++later) {
        columns_[later].loaded = false;
        columns_[later].choice = -1;
        columns_[later].chosen = QVariant();
        columns_[later].controller->setContent({});
    }
    browserFilters_.insert(c.key, predicateForRow(column, row));
    setComicsFilterPredicate(predicateFromBrowserFilters());
    // loadColumn reads browserFilters_, so the new choice's filter has to be in it by now.
    if (column < SeriesColumn) loadColumn(column + 1);
    emit browserColumnsChanged();
    return true;
}

int ComicFilterChain::browserSelectedRow(int column) {
    return column >= GenreColumn && column <= SeriesColumn ? columns_[column].choice : -1;
}

// Looks at the named rows alone, so the titles of the fixed rows aren't found. Of equal names the
// first row wins, and -1 means none.
int ComicFilterChain::browserRowNamed(int column, const QString& name) {
    const int rows = browserNumberOfRowsInColumn(column);
    for (int row = FirstNamedRow; row < rows; ++row)
        if (browserTitleOfRow(column, row) == name) return row;
    return -1;
}

PredicatePtr ComicFilterChain::predicateFromBrowserFilters() const {
    QVector<PredicatePtr> parts;
    for (const PredicatePtr& p : browserFilters_)
        if (p) parts.append(p);
    if (parts.isEmpty()) return nullptr;
    return parts.size() == 1 ? parts.front() : Predicate::andPredicate(parts);
}

void ComicFilterChain::setComicsFilterPredicate(PredicatePtr predicate) {
    willChangeValueForKey(kComicsFilterPredicate);
    comicsFilterPredicate_ = std::move(predicate);
    // comicsFilterPredicate_ is set before comics_ gets the filter: browserAnswer compares
    // addresses with it and would otherwise give no answers for the new one.
    comics_->setFilterPredicate(comicsFilterPredicate_);
    didChangeValueForKey(kComicsFilterPredicate);
    emit comicsFilterPredicateChanged();
}

void ComicFilterChain::setBrowserVisibleFlag(bool flag) {
    willChangeValueForKey(kBrowserVisibleFlag);
    browserActive_ = flag;
    didChangeValueForKey(kBrowserVisibleFlag);
    emit browserVisibleFlagChanged();
}

// Observers of the two keys read their values here. No filter is an empty QVariant, as is the
// value of an unknown key.
QVariant ComicFilterChain::valueForKey(const QString& key) const {
    if (key == kBrowserVisibleFlag) return browserActive_;
    if (key == kComicsFilterPredicate)
        return comicsFilterPredicate_ ? QVariant::fromValue(comicsFilterPredicate_) : QVariant();
    return {};
}

}  // namespace vlm
