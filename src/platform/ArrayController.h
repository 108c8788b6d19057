// A list of objects for a view: content from a source, narrowed by a filter
// predicate, put in order by sort descriptors (the arranged objects), with
// a selection. Main thread only.
//
// Content comes from one source at a time:
// - a list given by the caller (setContent; addObject and removeObject);
// - another controller's arranged objects (setContentController): a chain,
//   each link filtering what the one before it arranged;
// - every record of an entity in a context (setEntity): fetched on the
//   first pass and by fetch(); records the context inserts later join;
// - a to-many key of a record (setContentObject): read again whenever the
//   record's change notice names the key; addObject and removeObject change
//   the relationship.
//
// Passes. Setting the content, the filter or the sort descriptors marks the
// controller and posts one pass for the end of the turn (and a look for the
// links after it), so whatever is set in one turn costs one pass per link. Reading the arranged objects, the selection or
// anything made from them runs a pending pass at once (first the passes of
// the controllers before it in a chain). A pass
// - loads what the sort descriptors read through relationships for all the
//   records it sorts at once (ManagedObjectContext::prefetchKeyPaths);
// - sorts only what it has not sorted before: it keeps every object it
//   sorted, in order (the sorted cache), and takes the new content's order
//   from there, merging a few newcomers in; so a pass whose content is part
//   of what was sorted (a narrower search in the link before) never sorts,
//   and the cache is dropped only by new sort descriptors, rearrangeObjects()
//   or a change of a value the sort reads; new sort descriptors that put a
//   key before the old ones, or turn the first key around (header clicks),
//   keep it and sort it by that one key, and so does a later key put
//   before the same old order;
// - tests the filter only on objects the last pass did not test with the
//   same filter, or whose values changed since (after a narrower filter,
//   also on those it let through);
// - keeps the selected objects selected, by identity, as long as they are
//   arranged; an empty selection stays empty (nothing selects itself).
//
// Records. The controller observes no arranged object: what it learns of
// records comes from the change notices of its context
// (setManagedObjectContext; the entity and to-many sources set it too).
// Deleted records leave the content, the arranged objects and the selection
// at once. A changed record is tested and placed again by the next pass;
// the controller does not move it by itself (rearrangeObjects() does).
//
// Announcements, as Qt signals and as key-value changes of the keys
// "content", "filterPredicate", "sortDescriptors", "arrangedObjects" and
// "selectionIndexes" (also "selectedObjects", which follows the last two):
// each when its value changed, except "sortDescriptors", announced on every
// set, also of an equal list. Observe "arrangedObjects" itself, never a path
// through it: a path through a list observes every element.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/IndexSet.h"
#include "platform/KeyValue.h"
#include "platform/NotificationCenter.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

namespace vlm {

class ManagedObject;
class ManagedObjectContext;
struct Notification;

class ArrayController : public QObject, public KeyValueCoding {
    Q_OBJECT
public:
    enum class ContentSource { List, Controller, Entity, ToManyKey };

    explicit ArrayController(QObject* parent = nullptr);
    ~ArrayController() override;

    // --- Content -------------------------------------------------------
    ContentSource contentSource() const { return source_; }
    // A list of objects (ObjectRefs).
    void setContent(const QVariantList& objects);
    // The arranged objects of `controller` (null: no content).
    void setContentController(ArrayController* controller);
    ArrayController* contentController() const { return upstream_; }
    // Every record of `entityName` (with its sub-entities) in `context`.
    void setEntity(ManagedObjectContext* context, const QString& entityName);
    QString entityName() const { return entityName_; }
    // Fetches the entity's records again (entity source only).
    void fetch();
    // The records of `object`'s to-many `key`.
    void setContentObject(ManagedObject* object, const QString& key);
    ManagedObject* contentObject() const { return contentObject_; }
    // The content as the next pass takes it.
    QVariantList content() const;
    // Adds to or removes from a list or to-many content; false for other
    // sources and for an object the relationship refuses.
    bool addObject(const QVariant& object);
    bool removeObject(const QVariant& object);

    // The context whose change notices the controller follows (null: none).
    void setManagedObjectContext(ManagedObjectContext* context);
    ManagedObjectContext* managedObjectContext() const { return context_; }

    // --- Filter and order ------------------------------------------------
    PredicatePtr filterPredicate() const { return filter_; }
    void setFilterPredicate(PredicatePtr predicate);
    // The same for a filter that lets through only objects the current one
    // lets through (the caller vouches for it: a search text that grew):
    // the next pass tests it only on the objects arranged now, newcomers and
    // changed ones; the rest stay out untested.
    void setNarrowerFilterPredicate(PredicatePtr predicate);
    const QVector<SortDescriptor>& sortDescriptors() const { return sort_; }
    void setSortDescriptors(const QVector<SortDescriptor>& descriptors);
    // Tests and sorts the whole content again at the next pass.
    void rearrangeObjects();
    // Called before the filter is tested on objects it has not seen, with
    // those objects: the place to load in one go what the filter reads.
    void setPrefetchHook(std::function<void(const QVariantList& objects, const Predicate& filter)> hook) {
        prefetch_ = std::move(hook);
    }
    // Asked before the filter is tested on an object: an answer it gives
    // stands for the filter's (the hook vouches that it is the same, from
    // what it knows of the object); none, and the filter is tested.
    void setFilterAnswerHook(std::function<std::optional<bool>(const QVariant& object, const Predicate& filter)> hook) {
        answer_ = std::move(hook);
    }

    // --- Arranged objects --------------------------------------------------
    const QVariantList& arrangedObjects();
    int count() { return int(arrangedObjects().size()); }
    // Null outside the list.
    KeyValueCoding* objectAt(int row);
    // The object's row, or -1.
    int rowOfObject(const KeyValueCoding* object);
    // Whether a pass is waiting here or before this link.
    bool hasPendingPass() const;

    // --- Selection ---------------------------------------------------------
    IndexSet selectionIndexes();
    // Rows past the end are dropped. False when nothing changed.
    bool setSelectionIndexes(const IndexSet& rows);
    // The selected objects in row order.
    QVariantList selectedObjects();
    // Objects that are not arranged are left out.
    bool setSelectedObjects(const QVariantList& objects);

    // --- Key-value access ----------------------------------------------------
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

signals:
    void contentChanged();
    void filterPredicateChanged();
    void sortDescriptorsChanged();
    void arrangedObjectsChanged();
    void selectionIndexesChanged();

private:
    using ObjectSet = std::unordered_set<const KeyValueCoding*>;

    // Announces a change of the content made by `change`, and marks the controller.
    void changeContent(const std::function<void()>& change);
    // Leaves the current source for `source`, with no content yet.
    void useSource(ContentSource source);
    void markDirty(bool contentChanged);
    // Posts a look at the end of the turn, here and in the links after this one.
    void postPass();
    void ensureArranged();
    void arrange();
    QVariantList currentContent();
    void readContentObject();
    void coverContentInCache(const QVariantList& content, const ObjectSet& contentSet);
    // Whether a list in `sorted` order comes into `wanted` order by a stable
    // sort by `wanted`'s first key alone.
    void dropBase();
    static bool followsFromByFirstKey(const QVector<SortDescriptor>& sorted, const QVector<SortDescriptor>& wanted);
    // Loads what the sort descriptors read of the records among `objects`, in one go.
    void prefetchForSort(const QVariantList& objects);
    QVariantList filtered(const QVariantList& candidates, const ObjectSet* members);
    bool passesFilter(const QVariant& object);
    bool remembered(const KeyValueCoding* object) const;
    // Puts the new arranged objects (null: unchanged) and selection in place and announces them.
    // rowsBuilt: rows_ already index *arranged (built for it before).
    void commit(QVariantList* arranged, const IndexSet& selection, bool rowsBuilt = false);
    IndexSet rowsOf(const QVariantList& objects);
    IndexSet rowsOf(const std::vector<const KeyValueCoding*>& records, const QVariantList& values);
    void rebuildRows();
    void contextChanged(const Notification& notice);
    void removeRecords(const ObjectSet& gone);
    // `sortPaths`: the sort descriptors' key paths, split into keys;
    // `answers`: what was found for this record's keys so far.
    bool sortReadsChangedKeys(const KeyValueCoding* record, const QStringList& keys, bool isContent,
                              const std::vector<QStringList>& sortPaths,
                              std::vector<std::pair<QString, bool>>& answers) const;

    ContentSource source_ = ContentSource::List;
    QVariantList content_;  // list, entity and to-many sources
    QPointer<ArrayController> upstream_;
    QMetaObject::Connection upstreamConnection_;
    QList<QPointer<ArrayController>> downstream_;
    QString entityName_;
    bool fetched_ = false;
    ManagedObject* contentObject_ = nullptr;
    QString contentKey_;

    ManagedObjectContext* context_ = nullptr;
    ScopedObservers observers_;

    PredicatePtr filter_;
    QVector<SortDescriptor> sort_;
    std::function<void(const QVariantList&, const Predicate&)> prefetch_;
    std::function<std::optional<bool>(const QVariant&, const Predicate&)> answer_;

    // The last pass's content, each object once, and its objects; the sorted cache.
    QVariantList lastContent_;
    ObjectSet contentSet_;
    bool contentSetValid_ = false;
    QVariantList cache_;
    QVector<SortDescriptor> cacheOrder_;  // what cache_ is sorted by
    ObjectSet cacheSet_;
    // The cache as it was before a header click put a key before its order.
    QVariantList baseCache_;
    QVector<SortDescriptor> baseOrder_;
    ObjectSet baseSet_;
    bool baseValid_ = false;
    bool cacheValid_ = false;
    // Set while a pass tests its filter: the objects whose answer the last pass knew.
    const ObjectSet* tested_ = nullptr;
    ObjectSet stale_;  // values changed since the last pass
    bool filterChanged_ = true;
    bool filterNarrowed_ = false;  // since the last pass, only by narrower filters
    bool orderChanged_ = false;    // new sort descriptors or a rearrangement since the last pass

    QVariantList arranged_;
    // Rows by record, made in one go for a whole arrangement: open
    // addressing in one block (a node per row cost an allocation each).
    class RowTable {
    public:
        void clear();
        void reserve(size_t count);
        void emplace(const KeyValueCoding* object, int row);  // keeps an earlier row
        int rowOf(const KeyValueCoding* object) const;         // -1: none
        size_t count(const KeyValueCoding* object) const { return rowOf(object) >= 0 ? 1 : 0; }

    private:
        struct Slot {
            const KeyValueCoding* object = nullptr;
            int row = -1;
        };
        size_t indexOf(const KeyValueCoding* object) const;
        std::vector<Slot> slots_;
        size_t size_ = 0;
    };
    RowTable rows_;
    bool rowsValid_ = false;
    IndexSet selection_;

    bool dirty_ = false;
    bool contentDirty_ = true;
    bool passPosted_ = false;
    bool arranging_ = false;
};

}  // namespace vlm
