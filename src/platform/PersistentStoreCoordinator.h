// The link between contexts and one store file (SQLite, or SQLite in memory).
//
// Crash safety and transactions, kept here and nowhere else:
// - Every save is one SQLite transaction in rollback-journal mode with full
//   synchronisation: a crash or kill at any moment leaves the state of the
//   last completed save (SQLite rolls a hot journal back on the next open).
// - The journal is never WAL, so reading a store's metadata through a
//   read-only connection creates no file and leaves none behind.
// - The metadata (model version hashes, the store's identifier and the keys
//   callers set) is one row written in the same transaction as the records.
// - A file that SQLite cannot read, that holds no store, or whose version
//   hashes differ from the model's is refused when the store is added.
// All database access is serialised by one lock, so contexts on different
// threads may share a coordinator.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/ManagedObjectModel.h"

struct sqlite3;

namespace vlm {

class PersistentStoreCoordinator {
public:
    static QString SQLiteStoreType() { return QStringLiteral("SQLite"); }
    static QString InMemoryStoreType() { return QStringLiteral("InMemory"); }
    // Keys the store itself keeps in its metadata.
    static QString StoreTypeKey() { return QStringLiteral("VLMStoreType"); }
    static QString StoreUUIDKey() { return QStringLiteral("VLMStoreUUID"); }
    static QString VersionHashesKey() { return QStringLiteral("VLMStoreModelVersionHashes"); }

    enum ErrorCode {
        OpenFailed = 256,         // the file cannot be opened or created
        NotAStore = 259,          // not a store file, or damaged
        IncompatibleModel = 134100,  // made with another model
        StoreAlreadyAdded = 260,
        NoStore = 261,
        SaveFailed = 1570,
        FetchFailed = 1571,
    };

    explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
    PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

    const ManagedObjectModel& model() const { return *model_; }
    std::shared_ptr<const ManagedObjectModel> sharedModel() const { return model_; }

    // Opens the store at `path` (creating an empty one when nothing is
    // there), or an in-memory store (path ignored). One store per coordinator.
    bool addPersistentStore(const QString& type, const QString& path, Error* error = nullptr);
    bool hasStore() const;
    QString storePath() const;
    QString storeType() const;
    QString storeIdentifier() const;

    // The store's metadata; changes reach the file with the next save.
    // Values are text, numbers, booleans, and lists and dictionaries of them.
    QVariantMap metadata() const;
    void setMetadata(const QVariantMap& metadata);

    // Reads a store file's metadata without adding it: a read-only
    // connection, no file created, nothing left behind.
    static std::optional<QVariantMap> metadataForPersistentStore(const QString& path,
                                                                 Error* error = nullptr);

    // --- Used by contexts -------------------------------------------------
    // A stored row: attribute values and to-one keys (qint64, null for none)
    // by property index; to-many slots are left invalid.
    struct Row {
        const EntityDescription* entity = nullptr;
        qint64 primaryKey = 0;
        std::vector<QVariant> values;
    };
    // Rows of the entity (and its descendants), narrowed to those whose
    // attribute at each given property index equals the given number.
    using Equality = std::pair<int, QVariant>;
    std::optional<std::vector<Row>> fetchRows(const EntityDescription* entity, bool includeSubentities,
                                              Error* error, const std::vector<Equality>& equalities = {});
    std::optional<Row> fetchRow(const EntityDescription* entity, qint64 primaryKey, Error* error);
    // The entity of the record `primaryKey` in `entity`'s hierarchy.
    const EntityDescription* entityOfRecord(const EntityDescription* entity, qint64 primaryKey);
    // Members of a to-many relationship: their entities and primary keys.
    std::optional<std::vector<std::pair<const EntityDescription*, qint64>>> fetchToMany(
        const EntityDescription* entity, qint64 primaryKey, const RelationshipDescription& r, Error* error);

    // Rows read straight into records, for reads of many rows: each row, as
    // it is read, asks the sink for the value slots of its record, which are
    // filled in place as a Row's values are (sized to the row's entity), or
    // for none when the record needs no values; rowRead follows every row,
    // filled or not. The sink runs under the coordinator's lock and must not
    // call it.
    class RowSink {
    public:
        virtual std::vector<QVariant>* slotsForRow(const EntityDescription* entity, qint64 primaryKey) = 0;
        virtual void rowRead() = 0;
        // How many rows are coming, when that is known before the first.
        virtual void expectRows(size_t /*count*/) {}

    protected:
        ~RowSink() = default;
    };
    // As fetchRows and fetchRowsWithKeys. A read of a table of one entity
    // with at least parallelReadMinimum rows (40,000 unless set) is split
    // over threads, each with a read-only connection of its own, within one
    // read transaction of the store's connection; the rows reach the sink in
    // the same order, on the calling thread.
    static void setParallelReadMinimum(qint64 rows);
    bool readRows(const EntityDescription* entity, bool includeSubentities, const std::vector<Equality>& equalities,
                  RowSink& sink, Error* error);
    bool readRowsWithKeys(const EntityDescription* entity, const std::vector<qint64>& primaryKeys, RowSink& sink,
                          Error* error);

    // --- Bulk reads, for a context that loads the same for many records ---
    // Rows of the records with these primary keys that are of the entity (or
    // a descendant), in no particular order; unknown keys are left out.
    std::optional<std::vector<Row>> fetchRowsWithKeys(const EntityDescription* entity,
                                                      const std::vector<qint64>& primaryKeys, Error* error);
    // The members of a to-many relationship of many sources at once: each
    // member's row with the key of its source, grouped by source and, within
    // one source, in the order fetchToMany gives.
    std::optional<std::vector<std::pair<qint64, Row>>> fetchToManyRows(const EntityDescription* entity,
                                                                       const RelationshipDescription& r,
                                                                       const std::vector<qint64>& sourceKeys,
                                                                       Error* error);
    // The number of members of a to-many relationship of every source that
    // has any, by the source's primary key, in one grouped query (split as
    // a large read is when the sources' keys span parallelReadMinimum).
    std::optional<std::unordered_map<qint64, qint64>> countToMany(const EntityDescription* entity,
                                                                   const RelationshipDescription& r, Error* error);
    // How many saves have written records of the entity's hierarchy since
    // the store was added: what a context reads and keeps stays current
    // while this number stays the same (or moves by its own saves only).
    qint64 generationOfEntity(const EntityDescription* entity) const;

    // --- Answers from the stored values alone ---------------------------
    // The primary keys, in ascending order, of the records of `entity` (and
    // its descendants) that reach a value passing `passes` along
    // `relationships` (names, followed in order; at most one of them
    // to-many) and then the stored attribute `attribute`: what an ANY
    // comparison reading that key path from each record finds, over the rows
    // as stored (a context's unsaved changes are not seen). Past the to-many,
    // a missing record on the way and a missing value count as the null
    // value; before it, or with no to-many, they pass nothing. `passes` is
    // asked once per distinct stored value (and once for null). No record is
    // made. Absent, with an error, for another kind of path or a failed read.
    std::optional<std::vector<qint64>> keysReachingValue(const EntityDescription* entity,
                                                         const QStringList& relationships, const QString& attribute,
                                                         const std::function<bool(const QVariant&)>& passes,
                                                         Error* error);

    // The stored value of `attribute` reached from each record of `entity`
    // (and its descendants) along the to-one `relationships`, by primary
    // key: null where a record on the way is missing or the value is. No
    // record is made. Absent, with an error, for another kind of path or a
    // failed read.
    std::optional<std::vector<std::pair<qint64, QVariant>>> valuesAlongToOnes(const EntityDescription* entity,
                                                                            const QStringList& relationships,
                                                                            const QString& attribute, Error* error);

    // One save. A reference to a record being inserted in the same save is
    // given by its index in `inserts` (primaryKey 0).
    struct Ref {
        qint64 primaryKey = 0;
        int insertIndex = -1;
        bool isNull() const { return primaryKey == 0 && insertIndex < 0; }
    };
    struct RecordWrite {
        const EntityDescription* entity = nullptr;
        qint64 primaryKey = 0;     // 0 for an insert
        std::vector<int> changed;  // property indexes to write (all for an insert)
        std::vector<QVariant> values;  // attribute values by property index
        std::vector<Ref> toOne;        // by property index (only to-one slots used)
        std::vector<std::vector<Ref>> toMany;  // by property index, for join-table relationships
    };
    struct SaveRequest {
        std::vector<RecordWrite> inserts;
        std::vector<RecordWrite> updates;
        std::vector<std::pair<const EntityDescription*, qint64>> deletes;
    };
    // Writes everything in one transaction; the primary keys given to the
    // inserts, in order, or nothing (and no change at all) on failure.
    std::optional<std::vector<qint64>> save(const SaveRequest& request, Error* error);

    // True when a to-many relationship is stored in a join table (it has no
    // to-one inverse) rather than as the inverse's column.
    static bool usesJoinTable(const EntityDescription* entity, const RelationshipDescription& r);

private:
    struct Store;
    bool hasStoreLocked(Error* error) const;
    // readRows for a table of one entity with many rows, in key order (the
    // order of the single query). False when it does not apply or cannot
    // start, with nothing handed over; else true, and readFailed_ says
    // whether a chunk could not be read at all.
    bool readRowsInParallel(const EntityDescription* entity, RowSink& sink);
    // countToMany in parts of the sources' keys, on as many threads in the
    // same way; false when it does not apply or fails, `counts` left empty.
    bool countInParallel(const EntityDescription* entity, const RelationshipDescription& r,
                         std::unordered_map<qint64, qint64>& counts);
    static qint64 parallelReadMinimum_;
    bool readFailed_ = false;  // how the last readRowsInParallel that read ended
    bool openStore(const QString& path, bool inMemory, Error* error);
    static bool writeMetadataLocked(Store& store, Error* error);

    std::shared_ptr<const ManagedObjectModel> model_;
    mutable std::mutex mutex_;
    std::unique_ptr<Store> store_;
};

}  // namespace vlm
