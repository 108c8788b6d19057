// A scratch pad of records over a coordinator's store.
//
// A context is used on the thread that made it and nowhere else; other
// threads make their own contexts on the same coordinator. It holds one
// object per record (its identity map), registers every change, keeps
// inverse relationships in step as the change is made, applies delete rules
// when a record is deleted, and writes all changes in one transaction on
// save. Fetches read the store and then apply the context's own unsaved
// inserts, changes and deletions before filtering, sorting and limiting in
// memory.
//
// Notices: processPendingChanges() posts ObjectsDidChange with the records
// inserted, updated and deleted since the previous notice and each updated
// record's changed keys; a save posts DidSave with what was written. Both go
// through the default NotificationCenter with the context as the object.
// Save and fetch process pending changes first, and a context made on the
// main thread also does so at the end of every turn of the main loop in
// which it changed (a zero timer posted by the turn's first change), so its
// observers hear of every change before the loop waits for the next event.
// Contexts of other threads notify only when asked.
//
// Bulk loading: reading a key path through a relationship of one record
// loads what that record leads to, one query at a time. Over many records
// (a filter or sort of the whole library) prefetchKeyPaths() loads the same
// for all of them at once: along each path, the faults of the records
// reached so far, the members of a to-many relationship and the destinations
// of a to-one, with one query per step and entity (a few for very many
// records). Fetches do this by themselves for the key paths of their
// predicate and sort descriptors. It answers exactly what loading record by
// record answers (unsaved changes included); it only does that work sooner.
// countOfToMany() answers the size of a to-many relationship without
// loading its members, from one grouped count for all records.
//
// Undo: with an undo manager attached, every insert, delete and change
// registers its opposite; inverse upkeep and delete rules are undone with
// the change that caused them. The manager survives saves: undoing a saved
// insert deletes the record, undoing a saved deletion inserts it again.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QThread>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/UndoManager.h"

namespace vlm {

inline constexpr char ManagedObjectContextObjectsDidChangeNotification[] =
    "NSManagedObjectContextObjectsDidChangeNotification";
inline constexpr char ManagedObjectContextDidSaveNotification[] = "NSManagedObjectContextDidSaveNotification";
// User-info keys: QVariantLists of ObjectRefs; "changedKeys" is parallel to
// "updated" and holds one QStringList per updated record.
inline constexpr char InsertedObjectsKey[] = "inserted";
inline constexpr char UpdatedObjectsKey[] = "updated";
inline constexpr char DeletedObjectsKey[] = "deleted";
inline constexpr char ChangedKeysKey[] = "changedKeys";

// The values of one attribute of the members of a to-many relationship,
// read from the store for many records at once without loading the members
// (see ManagedObjectContext::toManyAttributeValues). Each distinct value is
// kept once; a record's members give indexes into values().
class ToManyAttributeValues {
public:
    const std::vector<QVariant>& values() const { return values_; }

private:
    friend class ManagedObjectContext;
    struct Span {
        quint32 begin = 0, count = 0;
        bool read = false;
    };
    // The span of a source read, or null.
    const Span* spanOf(qint64 source) const;
    // Primary keys are mostly dense: a vector by key up to a bound, a map beyond.
    Span& addSpan(qint64 source, size_t denseBound);
    const EntityDescription* entity_ = nullptr;
    int index_ = -1;  // the relationship's property index
    QString attribute_;
    qint64 generation_ = 0;
    quint64 lastAsked_ = 0;  // a fingerprint of the records asked for last, all read
    std::vector<Span> spans_;                  // by the source's primary key
    std::unordered_map<qint64, Span> sparse_;  // sources with keys beyond spans_
    std::vector<qint64> members_;               // member primary keys, by span
    std::vector<quint32> indexes_;              // the members' values, by span
    std::vector<QVariant> values_;
    QHash<QString, quint32> interned_;
    // Sources read from themselves: a member of theirs was in memory with
    // another value when the store was read, or has an unsaved change now.
    std::unordered_set<qint64> inMemory_, changed_;
};

class ManagedObjectContext {
public:
    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    PersistentStoreCoordinator* persistentStoreCoordinator() const { return coordinator_.get(); }
    const ManagedObjectModel& model() const { return coordinator_->model(); }

    // A new record of a concrete entity, with its defaults, after its
    // awakeFromInsert hook; null for an unknown or abstract entity.
    ManagedObject* insertNewObject(const QString& entityName);
    template <typename T>
    T* insertNewObject(const QString& entityName) {
        return dynamic_cast<T*>(insertNewObject(entityName));
    }
    // Marks the record deleted and applies the delete rules at once.
    void deleteObject(ManagedObject* object);

    // The registered object for the identifier, else a fault for it (loaded
    // on first access); null for a null or unknown identifier.
    ManagedObject* objectWithID(const ManagedObjectID& id);
    // The same, loaded now; null with an error when the record does not exist.
    ManagedObject* existingObjectWithID(const ManagedObjectID& id, Error* error = nullptr);
    // The registered object only: never loads or creates anything.
    ManagedObject* objectRegisteredForID(const ManagedObjectID& id) const;
    bool isRegistered(const ManagedObject* object) const;
    // Reading a record without registering it, for long lists that look at
    // one value of each related record once. The identifier of the record
    // a to-one relationship names (null for none or another key), without
    // loading that record; and one stored attribute of a record: the
    // registered object's value when there is one, else the store's (null
    // when the record or attribute is not there).
    ManagedObjectID objectIDForToOne(const ManagedObject* object, const QString& key) const;
    QVariant storedValueOfRecord(const ManagedObjectID& id, const QString& attribute) const;

    std::vector<ManagedObject*> registeredObjects() const;
    std::vector<ManagedObject*> insertedObjects() const;
    std::vector<ManagedObject*> updatedObjects() const;
    std::vector<ManagedObject*> deletedObjects() const;
    bool hasChanges() const;

    std::optional<std::vector<ManagedObject*>> executeFetchRequest(const FetchRequest& request,
                                                                   Error* error = nullptr);
    std::optional<qint64> countForFetchRequest(const FetchRequest& request, Error* error = nullptr);
    // Fetches as values (ObjectRefs), for key paths and sorting.
    static QVariantList values(const std::vector<ManagedObject*>& objects);

    // Loads, for all the records at once, what reading each key path from
    // each of them would load (see the top). Objects that are not records of
    // this context are skipped; a step that is not a stored relationship
    // (an attribute, a derived key, an "@" operator's result) ends the walk.
    // False with an error when the store cannot be read; what was loaded
    // before stays loaded, and later reads load the rest one by one. Asking
    // again for the same records and paths with nothing unloaded or relinked
    // since costs one pass over the records given, so a filter may call it
    // before every pass; Predicate::keyPaths() names what a predicate reads.
    // Example, before filtering the library's comics in memory:
    //   context->prefetchKeyPaths(comics, predicate->keyPaths());
    bool prefetchKeyPaths(const std::vector<ManagedObject*>& objects, const QStringList& keyPaths,
                          Error* error = nullptr);
    bool prefetchKeyPaths(const QVariantList& objects, const QStringList& keyPaths, Error* error = nullptr);
    // The number of members of the to-many relationship `key` of `object`:
    // the size of its value when the members are in memory (an unsaved
    // change to them always brings them there), else the stored count. The
    // first stored count asked for reads the counts of every record of the
    // entity in one grouped query and keeps them; this context's saves keep
    // them current, and a save through another context that writes the
    // relationship's records makes the next question read them again.
    // Nullopt when `key` is not a to-many relationship of a record of this context.
    std::optional<qint64> countOfToMany(const ManagedObject* object, const QString& key);
    // The values of `attribute` of the members of the to-many relationship
    // `key` of many records, read from the store without loading the members
    // (a search of the whole library through credits or tags), for each
    // record it speaks for exactly what reading record.key.attribute from it
    // gives. It speaks for saved records of the first record's entity whose
    // relationship is not in memory and none of whose members has an unsaved
    // change or was in memory with another value when the store was read;
    // toManyAttributeIndexes() says which. Kept between calls: asking again
    // reads only records not read before, and all of them again after a save
    // (of any context) that wrote the members' or the records' table. The
    // attribute is read as stored, not through a record class's own
    // valueForKey. Null on a store error, or when `key` is not a to-many
    // relationship to records with that attribute. Call it before each use:
    // it also takes in the changes made since the last call.
    std::shared_ptr<const ToManyAttributeValues> toManyAttributeValues(const std::vector<ManagedObject*>& records,
                                                                       const QString& key, const QString& attribute,
                                                                       Error* error = nullptr);
    // The indexes into values.values() of `record`'s members' values (a
    // member without a value is a null value); false when `values` does not
    // speak for the record and it is to be read from itself.
    bool toManyAttributeIndexes(const ToManyAttributeValues& values, const ManagedObject* record,
                                const quint32** begin, const quint32** end) const;
    // The primary key that the to-one relationship `key` of a record in
    // memory holds while its destination is not looked up yet; nullopt once
    // it leads to a record or to none (or for a fault, or another key).
    // Records holding the same key lead to the same record once looked up.
    std::optional<qint64> unresolvedToOneKey(const ManagedObject* record, const QString& key) const;
    // The same by the key's property index in the record's entity.
    std::optional<qint64> unresolvedToOneKey(const ManagedObject* record, int index) const;
    // Whether `object`'s value for the relationship `key` is held in memory
    // (the members of a to-many read, a to-one resolved), so that reading it
    // asks the store nothing; true for a record that is not in the store.
    // False for another key or a record of another context.
    bool holdsRelationship(const ManagedObject* object, const QString& key) const;

    void processPendingChanges();
    // Writes every change in one transaction. On failure nothing is written,
    // the context keeps its changes and `error` says why.
    bool save(Error* error = nullptr);
    // Throws away every unsaved change (and the undo actions).
    void rollback();
    // Forgets every record: registered objects are cut loose.
    void reset();
    // Makes the record a fault again; its unsaved changes are dropped unless
    // `mergeChanges`, in which case it keeps them and only reloads the rest.
    void refreshObject(ManagedObject* object, bool mergeChanges);
    // Lets saved records go, for long runs of inserts that need not stay in
    // memory: each of these records that is saved, unchanged and unobserved
    // becomes a fault, and is forgotten when nothing outside the context
    // holds it (another record's loaded to-many, an undo action, a caller's
    // reference). A later fetch or objectWithID makes it afresh. The caller's
    // pointers to them are not to be used afterwards.
    void releaseSavedObjects(const std::vector<ManagedObject*>& objects);

    UndoManager* undoManager() const { return undo_.get(); }
    // The manager itself, to put it back after a stretch with another one.
    std::shared_ptr<UndoManager> sharedUndoManager() const { return undo_; }
    void setUndoManager(std::shared_ptr<UndoManager> undoManager) { undo_ = std::move(undoManager); }

    // --- Used by records ---------------------------------------------------
    QVariant valueForKey(const ManagedObject* object, int index) const;
    // The same in place (good until the record changes).
    const QVariant& storedValue(const ManagedObject* object, int index) const;
    bool setValue(ManagedObject* object, int index, const QVariant& value, bool registerUndo);
    bool addToMany(ManagedObject* object, int index, ManagedObject* member, bool registerUndo);
    bool removeFromToMany(ManagedObject* object, int index, ManagedObject* member, bool registerUndo);
    void fireFault(const ManagedObject* object) const;

private:
    struct Key {
        const EntityDescription* root = nullptr;
        qint64 number = 0;  // primary key, or the temporary number for root == nullptr
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        // noexcept: the map then keeps no hash in each of its nodes, a
        // sixth of what registering a record takes.
        size_t operator()(const Key& k) const noexcept {
            return std::hash<const void*>()(k.root) ^ (std::hash<qint64>()(k.number) * 31u);
        }
    };
    static Key keyOf(const ManagedObjectID& id);
    static Key keyOf(const ManagedObject* object);
    const QString* storeIdentifier() const;

    ManagedObject* registerFault(const EntityDescription* entity, qint64 primaryKey);
    ManagedObject* objectForRow(PersistentStoreCoordinator::Row& row);
    void applyRow(ManagedObject* object, PersistentStoreCoordinator::Row& row) const;
    // Rows read straight into records (see RowsIntoRecords in the source):
    // the registered record of a row, made (as a fault) when there is none,
    // and what makes a filled fault a loaded record.
    ManagedObject* recordForRow(const EntityDescription* entity, qint64 primaryKey, const QString* storeIdentifier);
    void finishFilledRecord(ManagedObject* object) const;
    struct RowsIntoRecords;
    void loadToMany(const ManagedObject* object, int index) const;
    QVariant resolveToOne(const ManagedObject* object, int index) const;
    void ensureLoaded(const ManagedObject* object, int index) const;

    void willChange(ManagedObject* object, int index);
    void didChange(ManagedObject* object, int index);
    void markUpdated(ManagedObject* object, int index);
    void setSlot(ManagedObject* object, int index, QVariant value);
    void setToOneSlot(ManagedObject* object, int index, ManagedObject* target);
    void listInsert(ManagedObject* object, int index, ManagedObject* member);
    void listRemove(ManagedObject* object, int index, ManagedObject* member);
    void linkInverse(ManagedObject* object, const RelationshipDescription& r, ManagedObject* target);
    void unlinkInverse(ManagedObject* object, const RelationshipDescription& r, ManagedObject* target);

    // Bulk loading.
    bool prefetchRecords(const std::vector<ManagedObject*>& records, const QStringList& keyPaths, Error* error);
    bool prefetchPath(const std::vector<ManagedObject*>& records, const QStringList& keys, Error* error);
    bool fireFaults(const std::vector<ManagedObject*>& objects, Error* error);
    bool loadToManyOfAll(const EntityDescription* entity, int index, const std::vector<ManagedObject*>& objects,
                         Error* error);
    bool resolveToOneOfAll(const EntityDescription* entity, int index, const std::vector<ManagedObject*>& objects,
                           Error* error);
    bool isMemberInMemory(const ManagedObject* member, const RelationshipDescription* inverse,
                          const ManagedObject* object) const;
    // Stored to-many counts, by entity and property index.
    struct ToManyCounts {
        qint64 generation = 0;
        std::unordered_map<qint64, qint64> counts;
    };
    qint64 toManyGeneration(const EntityDescription* entity, const RelationshipDescription& r) const;
    void updateCountsAfterSave(const std::vector<ManagedObject*>& inserts, const std::vector<ManagedObject*>& updates,
                               const std::vector<ManagedObject*>& deletes,
                               const std::map<std::pair<const EntityDescription*, int>, qint64>& expected);

    void deleteRecursively(ManagedObject* object, std::vector<ManagedObject*>& deleted);
    void undeleteObject(const std::shared_ptr<ManagedObject>& object);
    void cutLoose(ManagedObject* object);
    void forgetChanges();
    std::shared_ptr<ManagedObject> strong(const ManagedObject* object) const;
    void registerUndo(std::function<void()> action);
    bool undoEnabled() const;
    // Called whenever a record joins the next notice.
    void scheduleEndOfTurnNotice();

    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::shared_ptr<UndoManager> undo_;
    QThread* thread_ = nullptr;
    mutable std::unordered_map<Key, std::shared_ptr<ManagedObject>, KeyHash> registered_;
    std::vector<std::shared_ptr<ManagedObject>> retired_;  // deleted and saved: kept for undo
    QSet<ManagedObject*> inserted_, updated_, deleted_;
    std::vector<ManagedObject*> insertedOrder_;  // insertion order; filtered by inserted_
    // Since the last ObjectsDidChange notice.
    QSet<ManagedObject*> noticeInserted_, noticeUpdated_, noticeDeleted_;
    std::vector<ManagedObject*> noticeOrder_;
    std::map<std::pair<const EntityDescription*, int>, ToManyCounts> toManyCounts_;
    quint32 walkMark_ = 0;
    mutable const QString* storeIdentifier_ = nullptr;
    // Moves whenever something a finished bulk load loaded may need loading
    // again (a new fault, a changed link, a refresh); with it, the paths
    // walked for a set of records (by a fingerprint of the set).
    mutable quint64 loadState_ = 0;
    QHash<QString, std::pair<quint64, quint64>> prefetched_;
    // toManyAttributeValues(), by entity, relationship and attribute.
    std::map<std::tuple<const EntityDescription*, int, QString>, std::shared_ptr<ToManyAttributeValues>>
        attributeValues_;
    std::shared_ptr<char> life_;  // undo actions run only while the context lives
    // Set on the main thread only: the end-of-turn timer's receiver, which
    // takes a pending timer with it when the context goes.
    std::unique_ptr<QObject> turnGuard_;
    bool endOfTurnPending_ = false;
};

}  // namespace vlm
