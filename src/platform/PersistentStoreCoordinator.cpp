// SQLite schema, reads and transactional writes of one store.
//
// Layout: one table per entity hierarchy ("Z_<root>": Z_PK, Z_ENT, one
// column per stored attribute "A_<key>" and per to-one "R_<key>"), one join
// table per to-many relationship without a to-one inverse ("J_<root>_<key>":
// Z_SRC, Z_DST, Z_ORDER; a pair of to-many inverses shares the table of the
// side whose names sort first), the key counters Z_PRIMARYKEY and the one
// metadata row Z_METADATA (JSON). Identifiers in SQL come from the model
// only, are double-quoted, and every value is bound, never spliced.
#include "platform/PersistentStoreCoordinator.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <malloc.h>
#include <set>
#include <string>
#include <string_view>
#include <sqlite3.h>
#include <thread>

#include "platform/Localized.h"

namespace vlm {

namespace {

QString quoted(const QString& identifier) {
    QString s = identifier;
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

QString errorDomain() { return ManagedObjectModel::errorDomain(); }

// The text belongs to the connection and the next call on it may replace it, so it is copied at
// once; callers ask for it before they roll back or close. A null handle is what SQLite leaves
// when it could not even allocate a connection.
QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(sqlite3* db, const QString& sql, int* rc) {
        const QByteArray utf8 = sql.toUtf8();
        *rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// A use of a cached statement: reset, its bindings cleared, when done.
struct CachedStatementUse {
    // Resetting ends the read even when the caller stopped before the last row, as fetchRow does
    // after its single step; without it the statement would keep the file's shared lock. Bindings
    // survive a reset, so they are cleared separately and the next use starts from NULLs.
    sqlite3_stmt* stmt = nullptr;
    ~CachedStatementUse() {
        if (!stmt) return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

double dateToSeconds(const QDateTime& dt) { return double(dt.toMSecsSinceEpoch()) / 1000.0; }

QDateTime secondsToDate(double seconds) {
    // UTC as a time spec, not as a zone: such a date is held in place, where
    // one with a zone takes a block of its own and a zone look-up to make.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

}  // namespace

// ---------------------------------------------------------------------------

struct PersistentStoreCoordinator::Store {
    sqlite3* db = nullptr;
    QString path;
    QString type;
    QString identifier;
    QVariantMap metadata;
    // Set by setMetadata and cleared after a commit. It lets save() run when no record changed,
    // and it stays set after a failed save so that the next one writes the metadata again.
    bool metadataDirty = false;

    // Column names carry a prefix, A_ for an attribute and R_ for a to-one, so an attribute and a
    // relationship with the same key in two entities of a hierarchy get separate columns.
    struct Column {
        QString name;
        bool isToOne = false;
        AttributeType type = AttributeType::Undefined;
    };
    struct Table {
        QString name;
        int entityNumber = 0;  // of the root, the key-counter row
        std::vector<Column> columns;
    };
    // How one entity sees its hierarchy's table. columnProperty and propertyColumn mirror each
    // other: if property 4 is in column 1, then propertyColumn[4] is 1 and columnProperty[1] is 4.
    // A -1 marks a column of another entity, or a property without a column such as a transient
    // attribute.
    struct EntityInfo {
        int number = 0;
        const Table* table = nullptr;
        std::vector<int> columnProperty;  // per table column: property index or -1
        std::vector<int> propertyColumn;  // per property: column index or -1
        QString entityList;               // "(n, m, ...)" of this entity and its descendants
        bool wholeTable = false;          // ... which are all the entities of its table
        // " AND <column> IN (n, m, ...)", or nothing when every row of the
        // table is of this entity or a descendant. The "+" keeps SQLite from
        // reading the rows through the entity index, a poor choice when
        // another condition or the order picks them.
        QString entityCondition(const QString& column) const {
            return wholeTable ? QString() : " AND +" + column + " IN " + entityList;
        }
    };
    // Keys are pointers into the model, which the coordinator keeps alive through model_. A
    // std::map does not move its nodes, so the Table pointers held by EntityInfo stay valid while
    // more tables are added.
    std::map<const EntityDescription*, Table> tables;  // by root
    std::map<const EntityDescription*, EntityInfo> entities;
    std::map<int, const EntityDescription*> byNumber;

    // The statements of the reads made once per record (a record's row, a
    // to-many's members): prepared on first use, reset after each.
    QHash<QString, sqlite3_stmt*> cachedStatements;

    ~Store() {
        for (sqlite3_stmt* st : std::as_const(cachedStatements)) sqlite3_finalize(st);
        if (db) sqlite3_close_v2(db);
    }

    // Looks statements up by their full SQL text. Callers bind keys as parameters and do not put
    // them into the text, so the cache grows with the entities and relationships in use and not
    // with the records read. On failure the result is null, *rc holds the code and nothing is
    // cached. The store keeps ownership; a use is wrapped in CachedStatementUse, which resets it.
    sqlite3_stmt* cachedStatement(const QString& sql, int* rc) {
        if (sqlite3_stmt* st = cachedStatements.value(sql)) {
            *rc = SQLITE_OK;
            return st;
        }
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        *rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
        if (*rc != SQLITE_OK) {
            sqlite3_finalize(st);
            return nullptr;
        }
        cachedStatements.insert(sql, st);
        return st;
    }

    // The columns readRow expects, each qualified by `alias` when one is given.
    static QString columnList(const Table& table, const QString& alias = {}) {
        const QString prefix = alias.isEmpty() ? QString() : alias + '.';
        QStringList cols{prefix + "Z_PK", prefix + "Z_ENT"};
        for (const auto& c : table.columns) cols << prefix + quoted(c.name);
        return cols.join(", ");
    }
    static QString selectAll(const Table& table) { return "SELECT " + columnList(table) + " FROM " + quoted(table.name); }
    // The row whose columns start at result column `first`.
    static std::optional<Row> readRow(const Store& store, const Table& table, sqlite3_stmt* st,
                                      const EntityDescription* entity, int first = 0);
    // The entity of that row, if it is `entity` or one of its descendants.
    const EntityDescription* entityOfRow(sqlite3_stmt* st, const EntityDescription* entity, int first) const {
        auto e = byNumber.find(int(sqlite3_column_int64(st, first + 1)));
        return e == byNumber.end() || !e->second->isKindOfEntity(entity) ? nullptr : e->second;
    }
    // Its values, in property order, into `values` (replacing what they held).
    void readSlots(const Table& table, sqlite3_stmt* st, const EntityDescription* rowEntity, int first,
                   std::vector<QVariant>& values) const;
    // Hands every row of a stepped statement that is of `entity` and whose
    // key `wanted` accepts to the sink; the last step's result.
    template <typename Wanted>
    int stepInto(const Table& table, sqlite3_stmt* st, const EntityDescription* entity, RowSink& sink,
                 Wanted wanted) const {
        // Expects Z_PK as result column 0. The key is tested before any value is decoded, which
        // keeps the rows of a range that nobody asked for cheap. The sink may decline the values
        // of a row by returning null, and is still told of the row through rowRead. The caller
        // compares the result with SQLITE_DONE; anything else is an error code.
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 primaryKey = sqlite3_column_int64(st, 0);
            if (!wanted(primaryKey)) continue;
            const EntityDescription* e = entityOfRow(st, entity, 0);
            if (!e) continue;
            if (std::vector<QVariant>* values = sink.slotsForRow(e, primaryKey)) readSlots(table, st, e, 0, *values);
            sink.rowRead();
        }
        return rc;
    }

    // Saves that wrote records of each hierarchy, by root.
    std::map<const EntityDescription*, qint64> generations;

    // Derives tables, numbers and column maps from the model alone; nothing is read back from the
    // file. Entities come sorted by name and are numbered from 1, so the same model gives the same
    // Z_ENT numbers at every opening. With A, C and D numbered 1 to 3, a new entity B would move C
    // to 3, which is why openStore insists on equal version hashes.
    void build(const ManagedObjectModel& model) {
        const auto all = model.entities();
        int n = 1;
        for (const EntityDescription* e : all) {
            entities[e].number = n;
            byNumber[n] = e;
            ++n;
        }
        for (const EntityDescription* e : all) {
            const EntityDescription* root = e->rootEntity();
            Table& t = tables[root];
            t.name = "Z_" + root->name();
            t.entityNumber = entities[root].number;
        }
        // Columns: the union over each hierarchy, by name.
        for (const EntityDescription* e : all) {
            Table& t = tables[e->rootEntity()];
            for (const auto& a : e->attributes()) {
                if (a.isTransient) continue;
                const QString name = "A_" + a.name;
                if (std::none_of(t.columns.begin(), t.columns.end(), [&](const Column& c) { return c.name == name; }))
                    t.columns.push_back({name, false, a.type});
            }
            for (const auto& r : e->relationships()) {
                if (r.isToMany) continue;
                const QString name = "R_" + r.name;
                if (std::none_of(t.columns.begin(), t.columns.end(), [&](const Column& c) { return c.name == name; }))
                    t.columns.push_back({name, true, AttributeType::Integer64});
            }
        }
        for (const EntityDescription* e : all) {
            EntityInfo& info = entities[e];
            info.table = &tables[e->rootEntity()];
            info.columnProperty.assign(info.table->columns.size(), -1);
            info.propertyColumn.assign(size_t(e->propertyCount()), -1);
            for (size_t c = 0; c < info.table->columns.size(); ++c) {
                const Column& col = info.table->columns[c];
                // Cutting off the two prefix characters gives the property key back, A_title
                // giving title. The column counts as this entity's when the kind and, for an
                // attribute, the type agree, so that a value is not read or bound as something
                // other than its column holds.
                const QString key = col.name.mid(2);
                const int p = e->propertyIndex(key);
                if (p < 0) continue;
                const bool isAttr = p < int(e->attributes().size());
                if (isAttr == col.isToOne) continue;
                if (isAttr && (e->attributes()[size_t(p)].isTransient || e->attributes()[size_t(p)].type != col.type))
                    continue;
                info.columnProperty[c] = p;
                info.propertyColumn[size_t(p)] = int(c);
            }
            QStringList numbers;
            info.wholeTable = true;
            // For a root numbered 1 with children 2 and 3, the root's list is (1, 2, 3) and
            // wholeTable stays true; for child 2 the list is (2), and the relatives 1 and 3 make
            // wholeTable false. Entities of other hierarchies matter to neither.
            for (const EntityDescription* d : all) {
                if (d->isKindOfEntity(e))
                    numbers << QString::number(entities[d].number);
                else if (d->rootEntity() == e->rootEntity())
                    info.wholeTable = false;
            }
            info.entityList = '(' + numbers.join(", ") + ')';
        }
    }

    // The column of a stored attribute of the entity; null, with an error, when it has none.
    const Column* valueColumn(const EntityDescription* e, const QString& attribute, Error* error) const {
        const EntityInfo& info = entities.at(e);
        const int index = e->propertyIndex(attribute);
        const int c = index >= 0 ? info.propertyColumn[size_t(index)] : -1;
        if (c >= 0 && !info.table->columns[size_t(c)].isToOne) return &info.table->columns[size_t(c)];
        setError(error, ManagedObjectModel::errorDomain(), FetchFailed,
                 L("The attribute %1 of %2 is not stored.").arg(attribute, e->name()), path);
        return nullptr;
    }

    // The join table of a to-many relationship and whether `r` is its source side.
    static std::pair<QString, bool> joinTable(const EntityDescription* e, const RelationshipDescription& r) {
        // Both sides of a to-many pair must arrive at the same table. For A_tags with the inverse
        // T_items, A_tags sorts first: the A side gets J_A_tags as source, and the T side, seeing
        // theirs < mine, gets J_A_tags as well but not as source. Without a to-many inverse the
        // relationship is its own source.
        const QString mine = e->rootEntity()->name() + '_' + r.name;
        const RelationshipDescription* inv = e->inverseRelationship(r);
        if (inv && inv->isToMany) {
            const EntityDescription* dest = e->destinationEntity(r);
            const QString theirs = dest->rootEntity()->name() + '_' + inv->name;
            if (theirs < mine) return {"J_" + theirs, false};
        }
        return {"J_" + mine, true};
    }

    // How the members of a to-many relationship are read: the FROM clause
    // (the destination's table as d, a join table as j), the column holding
    // the source's key, and the members' order within one source.
    struct ToManyLayout {
        QString from, source, order;
        const EntityInfo* dest = nullptr;
    };
    ToManyLayout toManyLayout(const EntityDescription* e, const RelationshipDescription& r) const {
        const EntityInfo& dinfo = entities.at(e->destinationEntity(r));
        const QString destTable = quoted(dinfo.table->name);
        // Without a join table the link lives in the members: a member row holds its source's key
        // in the to-one column of the inverse, and the order is that of the members' keys, because
        // a saved order exists in join tables alone.
        if (!usesJoinTable(e, r))
            return {" FROM " + destTable + " d", "d." + quoted("R_" + r.inverseName), "d.Z_PK", &dinfo};
        auto [join, isSource] = joinTable(e, r);
        const QString mine = isSource ? "j.Z_SRC" : "j.Z_DST";
        const QString theirs = isSource ? "j.Z_DST" : "j.Z_SRC";
        // CROSS JOIN: the links first, found by their source, then each
        // member by its key (SQLite would rather start from the members).
        return {" FROM " + quoted(join) + " j CROSS JOIN " + destTable + " d ON d.Z_PK = " + theirs, mine,
                "j.Z_ORDER, j.rowid", &dinfo};
    }

    // Gives the whole schema in the order it has to be run: the two bookkeeping tables, then per
    // hierarchy its table, indexes and counter row, then the join tables. Nothing is executed
    // here; openStore runs the list inside one transaction.
    QStringList schemaStatements(const ManagedObjectModel& model) const {
        QStringList sql;
        sql << "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID TEXT, Z_PLIST BLOB)";
        sql << "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME TEXT, Z_MAX INTEGER)";
        for (const auto& [root, t] : tables) {
            QStringList cols{"Z_PK INTEGER PRIMARY KEY", "Z_ENT INTEGER NOT NULL"};
            for (const Column& c : t.columns) {
                QString kind = "INTEGER";
                switch (c.type) {
                case AttributeType::Double:
                case AttributeType::Float:
                case AttributeType::Date:
                    kind = "REAL";
                    break;
                case AttributeType::String:
                    kind = "TEXT";
                    break;
                case AttributeType::Binary:
                    kind = "BLOB";
                    break;
                default:
                    break;
                }
                cols << quoted(c.name) + ' ' + kind;
            }
            sql << "CREATE TABLE " + quoted(t.name) + " (" + cols.join(", ") + ')';
            sql << "CREATE INDEX " + quoted(t.name + "_ENT") + " ON " + quoted(t.name) + " (Z_ENT)";
            for (const Column& c : t.columns)
                if (c.isToOne)
                    sql << "CREATE INDEX " + quoted(t.name + '_' + c.name) + " ON " + quoted(t.name) + " (" +
                               quoted(c.name) + ')';
            // The counter starts at 0 and save() raises it before use, so the first record gets
            // key 1 and 0 stays free to mean no record. The name is a string literal in the
            // statement, with single quotes doubled.
            sql << QStringLiteral("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_MAX) VALUES (%1, '%2', 0)")
                       .arg(t.entityNumber)
                       .arg(QString(root->name()).replace('\'', "''"));
        }
        // A relationship inherited by several entities leads to the same join table, since its
        // name is built from the root; the set keeps the CREATE from appearing twice. The
        // non-source side of a pair is passed over because the source side creates the shared
        // table.
        QSet<QString> joins;
        for (const EntityDescription* e : model.entities()) {
            for (const auto& r : e->relationships()) {
                if (!usesJoinTable(e, r)) continue;
                auto [name, isSource] = joinTable(e, r);
                if (!isSource || joins.contains(name)) continue;
                joins.insert(name);
                sql << "CREATE TABLE " + quoted(name) + " (Z_SRC INTEGER NOT NULL, Z_DST INTEGER NOT NULL, Z_ORDER INTEGER)";
                sql << "CREATE INDEX " + quoted(name + "_SRC") + " ON " + quoted(name) + " (Z_SRC)";
                sql << "CREATE INDEX " + quoted(name + "_DST") + " ON " + quoted(name) + " (Z_DST)";
            }
        }
        return sql;
    }

    bool exec(const QString& sql, Error* error, qint64 code) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return true;
        const QString text = message ? QString::fromUtf8(message) : sqliteMessage(db);
        sqlite3_free(message);
        setError(error, errorDomain(), code, text, path);
        return false;
    }
};

// ---------------------------------------------------------------------------

bool PersistentStoreCoordinator::usesJoinTable(const EntityDescription* entity,
                                               const RelationshipDescription& r) {
    if (!r.isToMany) return false;
    const RelationshipDescription* inv = entity->inverseRelationship(r);
    return !inv || inv->isToMany;
}

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

bool PersistentStoreCoordinator::hasStoreLocked(Error* error) const {
    if (store_) return true;
    setError(error, errorDomain(), NoStore, L("The coordinator has no store."));
    return false;
}

bool PersistentStoreCoordinator::hasStore() const {
    std::lock_guard lock(mutex_);
    return store_ != nullptr;
}

QString PersistentStoreCoordinator::storePath() const {
    std::lock_guard lock(mutex_);
    return store_ ? store_->path : QString();
}

QString PersistentStoreCoordinator::storeType() const {
    std::lock_guard lock(mutex_);
    return store_ ? store_->type : QString();
}

QString PersistentStoreCoordinator::storeIdentifier() const {
    std::lock_guard lock(mutex_);
    return store_ ? store_->identifier : QString();
}

QVariantMap PersistentStoreCoordinator::metadata() const {
    std::lock_guard lock(mutex_);
    return store_ ? store_->metadata : QVariantMap();
}

// Changes the metadata in memory; the file gets it with the next save(), which metadataDirty
// triggers even without record changes. Without a store the call does nothing.
void PersistentStoreCoordinator::setMetadata(const QVariantMap& metadata) {
    std::lock_guard lock(mutex_);
    if (!store_) return;
    QVariantMap m = metadata;
    // The store's own keys cannot be replaced from outside.
    m.insert(StoreTypeKey(), store_->metadata.value(StoreTypeKey()));
    m.insert(StoreUUIDKey(), store_->metadata.value(StoreUUIDKey()));
    // Losing the version hashes here would make the next opening fail the comparison in openStore.
    m.insert(VersionHashesKey(), store_->metadata.value(VersionHashesKey()));
    store_->metadata = m;
    store_->metadataDirty = true;
}

namespace {

// Base64 turns the raw digests into text that survives the trip through JSON. openStore compares
// the saved map with a freshly made one, so both have to come from this function.
QVariantMap hashesAsMetadata(const ManagedObjectModel& model) {
    QVariantMap out;
    const auto hashes = model.entityVersionHashes();
    for (auto it = hashes.begin(); it != hashes.end(); ++it)
        out.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return out;
}

// Any failure is reported as NotAStore: a missing table shows when preparing, a missing row when
// stepping, and damaged JSON when parsing. The blob's memory belongs to the statement, so
// QByteArray copies it while st is alive.
std::optional<QVariantMap> readMetadataRow(sqlite3* db, Error* error, const QString& path) {
    int rc = 0;
    Statement st(db, "SELECT Z_PLIST FROM Z_METADATA WHERE Z_VERSION = 1", &rc);
    if (rc != SQLITE_OK) {
        setError(error, errorDomain(), PersistentStoreCoordinator::NotAStore,
                 L("The file is not a library store or it is damaged."), path);
        return std::nullopt;
    }
    rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_ROW) {
        setError(error, errorDomain(), PersistentStoreCoordinator::NotAStore,
                 L("The file is not a library store or it is damaged."), path);
        return std::nullopt;
    }
    const QByteArray json(static_cast<const char*>(sqlite3_column_blob(st.stmt, 0)),
                          sqlite3_column_bytes(st.stmt, 0));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        setError(error, errorDomain(), PersistentStoreCoordinator::NotAStore,
                 L("The store's metadata is damaged."), path);
        return std::nullopt;
    }
    return doc.object().toVariantMap();
}

}  // namespace

// Looks into a file without adding it as a store: it opens a read-only connection of its own,
// touches no member and does not compare version hashes, so the metadata of a store made with a
// different model can be read as well.
std::optional<QVariantMap> PersistentStoreCoordinator::metadataForPersistentStore(const QString& path,
                                                                                  Error* error) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        setError(error, errorDomain(), OpenFailed, L("There is no store at this path."), path);
        return std::nullopt;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, errorDomain(), OpenFailed, sqliteMessage(db), path);
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    auto result = readMetadataRow(db, error, path);
    sqlite3_close_v2(db);
    return result;
}

bool PersistentStoreCoordinator::addPersistentStore(const QString& type, const QString& path, Error* error) {
    std::lock_guard lock(mutex_);
    if (store_) {
        setError(error, errorDomain(), StoreAlreadyAdded, L("The coordinator already has a store."), path);
        return false;
    }
    if (type != SQLiteStoreType() && type != InMemoryStoreType()) {
        setError(error, errorDomain(), OpenFailed, L("Unknown store type %1.").arg(type), path);
        return false;
    }
    return openStore(path, type == InMemoryStoreType(), error);
}

// Called with mutex_ held. Everything is prepared in a local Store and moved into store_ at the
// very end, so a failure at any step leaves the coordinator without a store and free to try again.
bool PersistentStoreCoordinator::openStore(const QString& path, bool inMemory, Error* error) {
    auto store = std::make_unique<Store>();
    store->path = inMemory ? QString() : path;
    store->type = inMemory ? InMemoryStoreType() : SQLiteStoreType();
    store->build(*model_);

    const QFileInfo info(path);
    // Whether the file was there decides two later things: SQLITE_OPEN_CREATE is left out for an
    // existing file, and failOpen does not delete a file that was there before this call.
    const bool existed = !inMemory && info.exists();
    if (!inMemory) {
        if (path.isEmpty() || (existed && !info.isFile())) {
            setError(error, errorDomain(), OpenFailed, L("The store path is not a file."), path);
            return false;
        }
    }
    // The coordinator's lock serialises every use of the connection.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!existed) flags |= SQLITE_OPEN_CREATE;
    const QByteArray name = inMemory ? QByteArray(":memory:") : path.toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &store->db, flags, nullptr);
    // The message is made by the caller before the connection closes. sqlite3_close_v2 also copes
    // with the statement of the table listing below, which is still open when a failure returns
    // from its block; it is finalized right after.
    auto failOpen = [&](qint64 code, const QString& message) {
        setError(error, errorDomain(), code, message, path);
        sqlite3_close_v2(store->db);
        store->db = nullptr;
        if (!inMemory && !existed) QFile::remove(path);
        return false;
    };
    if (rc != SQLITE_OK) return failOpen(OpenFailed, sqliteMessage(store->db));
    sqlite3_extended_result_codes(store->db, 1);
    sqlite3_busy_timeout(store->db, 5000);

    // Reading the schema is the first access to the file: a file that is not
    // a database fails here.
    QStringList tables;
    {
        Statement st(store->db, "SELECT name FROM sqlite_master WHERE type = 'table'", &rc);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)));
        }
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            return failOpen(NotAStore, L("The file is not a library store or it is damaged."));
    }
    // Connection settings only: nothing here writes to a file that may turn
    // out to belong to someone else.
    if (!store->exec("PRAGMA synchronous = FULL", nullptr, 0))
        return failOpen(NotAStore, L("The file is not a library store or it is damaged."));

    if (tables.isEmpty()) {
        if (!store->exec("PRAGMA journal_mode = DELETE", nullptr, 0))
            return failOpen(OpenFailed, sqliteMessage(store->db));
        store->identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        store->metadata.insert(StoreTypeKey(), store->type);
        store->metadata.insert(StoreUUIDKey(), store->identifier);
        store->metadata.insert(VersionHashesKey(), hashesAsMetadata(*model_));
        Error e;
        // Schema and metadata row go into one transaction, so the file holds either a complete
        // store or no tables at all. After the first failing step ok stays false, the rest is
        // skipped and e keeps that step's message, which the ROLLBACK does not disturb.
        bool ok = store->exec("BEGIN IMMEDIATE", &e, OpenFailed);
        for (const QString& sql : store->schemaStatements(*model_)) {
            if (!ok) break;
            ok = store->exec(sql, &e, OpenFailed);
        }
        if (ok) ok = writeMetadataLocked(*store, &e);
        if (ok) ok = store->exec("COMMIT", &e, OpenFailed);
        if (!ok) {
            store->exec("ROLLBACK", nullptr, 0);
            return failOpen(OpenFailed, e.message);
        }
        store->metadataDirty = false;
    } else {
        if (!tables.contains("Z_METADATA"))
            return failOpen(NotAStore, L("The file is not a library store or it is damaged."));
        Error e;
        auto metadata = readMetadataRow(store->db, &e, path);
        if (!metadata) return failOpen(NotAStore, e.message);
        // The maps compare as a whole, so an entity added, removed or changed refuses the file.
        // The check has to be strict because the columns and entity numbers that later reads use
        // come from the model and not from the file.
        if (metadata->value(VersionHashesKey()).toMap() != hashesAsMetadata(*model_))
            return failOpen(IncompatibleModel,
                            L("The store was made with another version of the data model (%1).")
                                .arg(model_->name()));
        store->metadata = *metadata;
        store->identifier = metadata->value(StoreUUIDKey()).toString();
    }
    store_ = std::move(store);
    return true;
}

// Writes the single metadata row, whose key is fixed at 1, so a later write replaces it. The
// caller holds the lock and an open transaction, which makes the metadata commit or roll back
// together with the rest.
bool PersistentStoreCoordinator::writeMetadataLocked(Store& store, Error* error) {
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(store.metadata)).toJson(QJsonDocument::Compact);
    int rc = 0;
    Statement st(store.db, "INSERT OR REPLACE INTO Z_METADATA (Z_VERSION, Z_UUID, Z_PLIST) VALUES (1, ?, ?)", &rc);
    if (rc == SQLITE_OK) {
        const QByteArray uuid = store.identifier.toUtf8();
        sqlite3_bind_text(st.stmt, 1, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st.stmt, 2, json.constData(), int(json.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st.stmt);
    }
    if (rc != SQLITE_DONE) {
        setError(error, errorDomain(), SaveFailed, sqliteMessage(store.db), store.path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reads

namespace {

// The value of result column `i`: a to-one key as qint64 (null for none), an
// attribute as its type's value.
QVariant readColumn(sqlite3_stmt* st, int i, bool isToOne, AttributeType type) {
    // NULL becomes an invalid QVariant for every type. Integers of all three widths come back as
    // qint64 and Float as double, so code that compares values need not expect narrower types. A
    // to-one key of 0 is read as no record too, matching the key counters, whose first key is 1.
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return {};
    if (isToOne) {
        const qint64 key = sqlite3_column_int64(st, i);
        return key ? QVariant(key) : QVariant();
    }
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case AttributeType::Double:
    case AttributeType::Float:
        return QVariant(sqlite3_column_double(st, i));
    case AttributeType::Boolean:
        return QVariant(sqlite3_column_int64(st, i) != 0);
    case AttributeType::String:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case AttributeType::Date:
        return QVariant(secondsToDate(sqlite3_column_double(st, i)));
    case AttributeType::Binary: {
        const void* data = sqlite3_column_blob(st, i);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(st, i)));
    }
    case AttributeType::Undefined:
        break;
    }
    return {};
}

// The counterpart of readColumn: what one writes for a type the other reads back. Parameters count
// from 1. Text and blobs are bound with SQLITE_TRANSIENT because the byte arrays are local and
// gone before the caller steps the statement.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v, AttributeType type) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case AttributeType::Boolean:
        sqlite3_bind_int64(st, i, v.toBool() ? 1 : 0);
        break;
    case AttributeType::Double:
    case AttributeType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case AttributeType::String: {
        const QByteArray s = v.toString().toUtf8();
        sqlite3_bind_text(st, i, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case AttributeType::Date:
        sqlite3_bind_double(st, i, dateToSeconds(v.toDateTime()));
        break;
    case AttributeType::Binary: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case AttributeType::Undefined:
        sqlite3_bind_null(st, i);
        break;
    }
}

}  // namespace

void PersistentStoreCoordinator::Store::readSlots(const Table& table, sqlite3_stmt* st,
                                                  const EntityDescription* rowEntity, int first,
                                                  std::vector<QVariant>& values) const {
    // Uses the map of the row's own entity, which may be a descendant with more properties than
    // the one asked for. The result has one slot per property, in property order; a property
    // without a column gets an empty QVariant so that later slots do not shift. Column 0 of the
    // table sits at result column first + 2, after Z_PK and Z_ENT.
    const EntityInfo& info = entities.at(rowEntity);
    const size_t count = size_t(rowEntity->propertyCount());
    values.clear();
    values.reserve(count);
    for (size_t p = 0; p < count; ++p) {
        const int c = info.propertyColumn[p];
        if (c < 0) {
            values.emplace_back();
            continue;
        }
        const Column& column = table.columns[size_t(c)];
        values.emplace_back(readColumn(st, first + c + 2, column.isToOne, column.type));
    }
}

// The row under the statement's cursor (Z_PK, Z_ENT, then the table's
// columns), if its entity is `entity` or one of its descendants.
std::optional<PersistentStoreCoordinator::Row> PersistentStoreCoordinator::Store::readRow(
    const Store& store, const Table& table, sqlite3_stmt* st, const EntityDescription* entity, int first) {
    const EntityDescription* e = store.entityOfRow(st, entity, first);
    if (!e) return std::nullopt;
    Row row;
    row.primaryKey = sqlite3_column_int64(st, first);
    row.entity = e;
    store.readSlots(table, st, e, first, row.values);
    return row;
}

namespace {

// What fetchRows and fetchRowsWithKeys give: the rows the sink is handed.
class RowCollector final : public PersistentStoreCoordinator::RowSink {
public:
    std::vector<PersistentStoreCoordinator::Row> rows;
    // The pointer handed out is good until the next row is added, as the vector may move its
    // elements. stepInto fills the slots before it asks for another row, which is within that
    // limit.
    std::vector<QVariant>* slotsForRow(const EntityDescription* entity, qint64 primaryKey) override {
        rows.push_back({entity, primaryKey, {}});
        return &rows.back().values;
    }
    void rowRead() override {}
};

}  // namespace

namespace {

// Keys asked for in one go are read in pieces: a stretch of keys that lie
// close together as one range (the rows between them that were not asked
// for are skipped), the rest as lists of bound keys, so that neither SQLite's
// limit on bound values nor a scan of the whole table gets in the way.
struct KeyPiece {
    bool isRange = false;
    std::vector<qint64> keys;  // sorted
};

// Sorts and removes duplicates first, so a key given twice is read once, and no keys give no
// pieces and no query. Keys 1 to 300 make one stretch and become a range. Keys 1, 2 and 1000 break
// after 2, because 999 is not below 2 * 3 + 64 = 70; both stretches are short and end up in one
// list of three.
std::vector<KeyPiece> keyPieces(std::vector<qint64> keys) {
    constexpr size_t kMinRange = 256;
    constexpr size_t kListSize = 500;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<KeyPiece> pieces;
    KeyPiece list;
    for (size_t i = 0; i < keys.size();) {
        // The spread allowed grows with the stretch: j + 2 - i is the number of keys including the
        // next one, so the first and last of 300 keys must lie less than 664 apart. The 64 lets
        // short stretches bridge small gaps.
        size_t j = i;
        // At most about half of a range's rows are rows nobody asked for.
        while (j + 1 < keys.size() && keys[j + 1] - keys[i] < qint64(2 * (j + 2 - i) + 64)) ++j;
        if (j + 1 - i >= kMinRange) {
            pieces.push_back({true, std::vector<qint64>(keys.begin() + qsizetype(i), keys.begin() + qsizetype(j) + 1)});
        } else {
            for (size_t k = i; k <= j; ++k) {
                list.keys.push_back(keys[k]);
                // A full list is handed over and an empty one started, so 1200 scattered keys make
                // lists of 500, 500 and 200.
                if (list.keys.size() == kListSize) pieces.push_back(std::exchange(list, {}));
            }
        }
        i = j + 1;
    }
    if (!list.keys.empty()) pieces.push_back(std::move(list));
    return pieces;
}

// The condition on `column` that selects a piece's keys (a range may select more).
QString pieceCondition(const QString& column, const KeyPiece& piece) {
    if (piece.isRange) return column + " BETWEEN ? AND ?";
    QStringList marks;
    for (size_t i = 0; i < piece.keys.size(); ++i) marks << QStringLiteral("?");
    return column + " IN (" + marks.join(", ") + ')';
}

void bindPiece(sqlite3_stmt* st, const KeyPiece& piece) {
    if (piece.isRange) {
        sqlite3_bind_int64(st, 1, piece.keys.front());
        sqlite3_bind_int64(st, 2, piece.keys.back());
        return;
    }
    for (size_t i = 0; i < piece.keys.size(); ++i) sqlite3_bind_int64(st, int(i) + 1, piece.keys[i]);
}

bool pieceHas(const KeyPiece& piece, qint64 key) {
    return !piece.isRange || std::binary_search(piece.keys.begin(), piece.keys.end(), key);
}

}  // namespace

std::optional<std::vector<PersistentStoreCoordinator::Row>> PersistentStoreCoordinator::fetchRows(
    const EntityDescription* entity, bool includeSubentities, Error* error, const std::vector<Equality>& equalities) {
    RowCollector collector;
    if (!readRows(entity, includeSubentities, equalities, collector, error)) return std::nullopt;
    return std::move(collector.rows);
}

// Reads the rows of an entity into a sink, either on several connections or with one statement. An
// equality names a property by index; one for a property without a column, or for a to-one, is
// left out of the SQL, and the rows are then not narrowed by it.
bool PersistentStoreCoordinator::readRows(const EntityDescription* entity, bool includeSubentities,
                                          const std::vector<Equality>& equalities, RowSink& sink, Error* error) {
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return false;
    const Store::EntityInfo& info = store_->entities.at(entity);
    const Store::Table& table = *info.table;
    QString sql = Store::selectAll(table);
    if (includeSubentities)
        sql += " WHERE Z_ENT IN " + info.entityList;
    else
        sql += " WHERE Z_ENT = " + QString::number(info.number);
    std::vector<std::pair<const QVariant*, AttributeType>> bound;
    for (const auto& [index, value] : equalities) {
        const int c = index >= 0 && index < int(info.propertyColumn.size()) ? info.propertyColumn[size_t(index)] : -1;
        if (c < 0 || table.columns[size_t(c)].isToOne) continue;
        sql += " AND " + quoted(table.columns[size_t(c)].name) + " = ?";
        bound.emplace_back(&value, table.columns[size_t(c)].type);
    }
    // The parallel read takes whole tables: no condition, and an entity that is alone in its
    // table. When it returns false it has handed nothing to the sink, so the ordinary read below
    // can start from the beginning; when it returns true the work is done and readFailed_ tells
    // how it went.
    if (bound.empty() && info.wholeTable && entity->subentities().empty() && readRowsInParallel(entity, sink)) {
        if (!readFailed_) return true;
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
        return false;
    }
    int rc = 0;
    Statement st(store_->db, sql, &rc);
    if (rc == SQLITE_OK) {
        for (size_t i = 0; i < bound.size(); ++i) bindValue(st.stmt, int(i) + 1, *bound[i].first, bound[i].second);
        rc = store_->stepInto(table, st.stmt, entity, sink, [](qint64) { return true; });
    }
    if (rc != SQLITE_DONE) {
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
        return false;
    }
    return true;
}

// The Row is a full copy, made before st resets the statement on return. A row whose entity is in
// another branch of the hierarchy is treated like a missing one and gives the same error.
std::optional<PersistentStoreCoordinator::Row> PersistentStoreCoordinator::fetchRow(
    const EntityDescription* entity, qint64 primaryKey, Error* error) {
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    const Store::Table& table = *store_->entities.at(entity).table;
    const QString sql = Store::selectAll(table) + " WHERE Z_PK = ?";
    int rc = 0;
    CachedStatementUse st{store_->cachedStatement(sql, &rc)};
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(st.stmt, 1, primaryKey);
        rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_ROW) {
            if (auto row = Store::readRow(*store_, table, st.stmt, entity)) return row;
            rc = SQLITE_DONE;
        }
    }
    if (rc == SQLITE_DONE)
        setError(error, errorDomain(), FetchFailed, L("The record no longer exists."), store_->path);
    else
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
    return std::nullopt;
}

// An entity without descendants is answered at once, without the lock and without checking that
// the record exists. Otherwise null stands for no store, a failed query, a missing row or a row of
// another branch.
const EntityDescription* PersistentStoreCoordinator::entityOfRecord(const EntityDescription* entity,
                                                                    qint64 primaryKey) {
    if (entity->subentities().empty()) return entity;
    std::lock_guard lock(mutex_);
    if (!store_) return nullptr;
    const Store::EntityInfo& info = store_->entities.at(entity);
    int rc = 0;
    Statement st(store_->db, "SELECT Z_ENT FROM " + quoted(info.table->name) + " WHERE Z_PK = ?", &rc);
    if (rc != SQLITE_OK) return nullptr;
    sqlite3_bind_int64(st.stmt, 1, primaryKey);
    if (sqlite3_step(st.stmt) != SQLITE_ROW) return nullptr;
    auto e = store_->byNumber.find(int(sqlite3_column_int64(st.stmt, 0)));
    return e != store_->byNumber.end() && e->second->isKindOfEntity(entity) ? e->second : nullptr;
}

std::optional<std::vector<std::pair<const EntityDescription*, qint64>>> PersistentStoreCoordinator::fetchToMany(
    const EntityDescription* entity, qint64 primaryKey, const RelationshipDescription& r, Error* error) {
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    // For a link kept in the member's column the query selects from the member table where the
    // inverse's R_ column equals the key, ordered by Z_PK; with a join table the source's links
    // come in their saved order. Either way the member table takes part, so a link to a row that
    // is gone gives no entry.
    const Store::ToManyLayout layout = store_->toManyLayout(entity, r);
    const QString sql = "SELECT d.Z_PK, d.Z_ENT" + layout.from + " WHERE " + layout.source + " = ?" +
                        layout.dest->entityCondition("d.Z_ENT") + " ORDER BY " + layout.order;
    int rc = 0;
    CachedStatementUse st{store_->cachedStatement(sql, &rc)};
    std::vector<std::pair<const EntityDescription*, qint64>> out;
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(st.stmt, 1, primaryKey);
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            auto e = store_->byNumber.find(int(sqlite3_column_int64(st.stmt, 1)));
            if (e != store_->byNumber.end()) out.emplace_back(e->second, sqlite3_column_int64(st.stmt, 0));
        }
    }
    if (rc != SQLITE_DONE) {
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
        return std::nullopt;
    }
    return out;
}

// The smallest number of rows for which readRowsInParallel starts threads; countInParallel
// compares the span of source keys with it. It is one plain static shared by all coordinators, so
// it is to be set while no read is running.
qint64 PersistentStoreCoordinator::parallelReadMinimum_ = 40000;

void PersistentStoreCoordinator::setParallelReadMinimum(qint64 rows) { parallelReadMinimum_ = rows; }

namespace {

// What a record read takes in memory, about: its values and its object.
constexpr size_t kBytesPerRowGuess = 1536;

// The heap of a thread other than the main one grows one page at a time,
// each step a system call that waits for the page faults of every other
// thread of the process: reading many rows on several threads spent a third
// of its time there. Taking about what the thread will need at once in
// blocks below the size that malloc maps on its own, and giving it back,
// grows the heap in a few large steps; what is given back stays reserved
// for the thread's later blocks (its pages are returned to the system).
void growThreadHeap(size_t bytes) {
    constexpr size_t kBlock = 96 * 1024;
    // The blocks are held until the last one is taken. Freeing each at once would let malloc hand
    // the same block out again, and the heap would not grow. For 10,000 rows at 1536 bytes,
    // 15,360,000 bytes make 157 blocks of 98,304.
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (size_t taken = 0; taken < bytes; taken += kBlock)
        if (void* block = std::malloc(kBlock)) blocks.push_back(block);
    for (void* block : blocks) std::free(block);
}

}  // namespace

// Called with mutex_ held. False means the read was not taken on and the sink is untouched; true
// means it ran, with readFailed_ set if some chunk could not be read even on the second try.
// Workers decode rows on connections of their own, while the sink is called on the calling thread
// alone and in key order.
bool PersistentStoreCoordinator::readRowsInParallel(const EntityDescription* entity, RowSink& sink) {
    constexpr int kMaxThreads = 4;
    constexpr int kChunksPerThread = 8;
    Store& s = *store_;
    // A memory database cannot be reached from a second connection, and a transaction already open
    // on this one would make BEGIN fail.
    if (s.type != SQLiteStoreType() || s.path.isEmpty() || !sqlite3_get_autocommit(s.db)) return false;
    const Store::Table& table = *s.entities.at(entity).table;
    // The read transaction holds the file's shared lock until every chunk
    // is read: no other process can commit in between, and a hot journal
    // has been rolled back before the other connections look.
    if (sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Ends the transaction on every way out. It is declared before the statement own, which is
    // therefore finalized first, before COMMIT runs.
    struct EndRead {
        sqlite3* db;
        ~EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } endRead{s.db};
    qint64 low = 0, high = 0, count = 0;
    {
        int rc = 0;
        // A plain BEGIN takes no lock; this query is the first read, and with it the shared lock
        // is taken that the workers depend on.
        Statement st(s.db, "SELECT MIN(Z_PK), MAX(Z_PK), COUNT(*) FROM " + quoted(table.name), &rc);
        if (rc != SQLITE_OK || sqlite3_step(st.stmt) != SQLITE_ROW) return false;
        low = sqlite3_column_int64(st.stmt, 0);
        high = sqlite3_column_int64(st.stmt, 1);
        count = sqlite3_column_int64(st.stmt, 2);
    }
    // At least two rows are needed whatever the setting, so high is above low from here on and the
    // division into chunks has a positive divisor.
    if (count < std::max<qint64>(2, parallelReadMinimum_)) return false;
    const int threads = int(std::clamp<qint64>(std::thread::hardware_concurrency(), 1, kMaxThreads));

    // Chunks of keys, read by the workers in order and handed over by this
    // thread as each is done, so that the records of the first chunks are
    // made while the later ones are read. A chunk a worker could not read
    // is read here, through the store's connection.
    enum State { Pending, Read, Failed };
    // A chunk's rows belong to whichever thread took it until state leaves Pending, and to the
    // calling thread after that. The atomic store in readChunk makes the finished rows visible to
    // the thread that then loads the state.
    struct Chunk {
        qint64 from = 0, to = 0;
        std::vector<Row> rows;
        std::atomic<int> state{Pending};
    };
    const qint64 chunkCount = std::min<qint64>(qint64(threads) * kChunksPerThread, high - low + 1);
    std::vector<Chunk> chunks(static_cast<size_t>(chunkCount));
    // With four threads and keys 1 to 100,000 there are 32 chunks of 3125 keys: 1 to 3125, then on
    // to 96,876 to 100,000. Rounding span up can put the last chunks of a short key range beyond
    // high; they select nothing, and no key is left out.
    const qint64 span = (high - low) / chunkCount + 1;
    for (qint64 i = 0; i < chunkCount; ++i) {
        chunks[size_t(i)].from = low + i * span;
        chunks[size_t(i)].to = i + 1 == chunkCount ? high : low + (i + 1) * span - 1;
    }
    const QByteArray path = s.path.toUtf8();
    const QString sql = Store::selectAll(table) + " WHERE Z_PK BETWEEN ? AND ? ORDER BY Z_PK";
    auto prepare = [&](sqlite3* db, Statement& st) {
        const QByteArray utf8 = sql.toUtf8();
        return sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st.stmt, nullptr) == SQLITE_OK;
    };
    // Marks the chunk Failed when there is no statement or a step breaks off; rows read until then
    // are ignored by the loop below, which reads the chunk again. The state has to change in every
    // case, or the calling thread would wait for this chunk for ever. The threads can share the
    // store's maps because nothing changes them during the read.
    auto readChunk = [&](Chunk& chunk, sqlite3_stmt* st) {
        bool ok = st != nullptr;
        if (ok) {
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, chunk.from);
            sqlite3_bind_int64(st, 2, chunk.to);
            chunk.rows.reserve(size_t(count / chunkCount + 16));
            int step;
            while ((step = sqlite3_step(st)) == SQLITE_ROW) {
                if (auto row = Store::readRow(s, table, st, entity)) chunk.rows.push_back(std::move(*row));
            }
            ok = step == SQLITE_DONE;
            sqlite3_reset(st);
        }
        chunk.state.store(ok ? Read : Failed);
        chunk.state.notify_all();
    };
    std::atomic<size_t> next{0};
    auto work = [&] {
        growThreadHeap(size_t(count / threads) * kBytesPerRowGuess);
        sqlite3* db = nullptr;
        Statement st;
        // If the file cannot be opened, st stays empty and the chunks this worker takes are marked
        // Failed, for the calling thread to read.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            prepare(db, st);
        }
        for (size_t i; (i = next.fetch_add(1)) < chunks.size();) readChunk(chunks[i], st.stmt);
        sqlite3_finalize(std::exchange(st.stmt, nullptr));
        sqlite3_close_v2(db);
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) workers.emplace_back(work);
    sink.expectRows(size_t(count));
    // This thread reads chunks too (through the store's connection) while
    // the next one to hand over is not read yet.
    Statement own;
    bool ok = true;
    for (Chunk& chunk : chunks) {
        // While the chunk next in line is pending, this thread takes other chunks itself. When
        // none are left to take, a worker holds the awaited chunk, and wait() sleeps until its
        // state changes.
        while (chunk.state.load() == Pending) {
            const size_t i = next.fetch_add(1);
            if (i >= chunks.size()) {
                chunk.state.wait(Pending);
                break;
            }
            if (!own.stmt) prepare(s.db, own);
            readChunk(chunks[i], own.stmt);
        }
        // The second try goes through the store's connection. If it fails too, ok stays false:
        // later chunks are still waited for but no longer handed over. The sink may have received
        // part of the rows by then, so a caller that gets an error has to discard them.
        if (ok && chunk.state.load() == Failed) {
            // Read again here, straight into the records.
            if (!own.stmt) prepare(s.db, own);
            sqlite3_stmt* st = own.stmt;
            int rc = SQLITE_ERROR;
            if (st) {
                sqlite3_reset(st);
                sqlite3_bind_int64(st, 1, chunk.from);
                sqlite3_bind_int64(st, 2, chunk.to);
                rc = s.stepInto(table, st, entity, sink, [](qint64) { return true; });
                sqlite3_reset(st);
            }
            ok = rc == SQLITE_DONE;
            continue;
        }
        if (ok) {
            for (Row& row : chunk.rows) {
                if (std::vector<QVariant>* values = sink.slotsForRow(row.entity, row.primaryKey))
                    *values = std::move(row.values);
                sink.rowRead();
            }
        }
        // Swapping with an empty vector frees the memory at once, where clear() would keep it; the
        // lists of rows already handed over then do not pile up beside the records made from them.
        std::vector<Row>().swap(chunk.rows);
    }
    for (std::thread& w : workers) w.join();
    // The readers' connections and the chunks' lists leave free blocks
    // between the records in the readers' heaps: given back to the system,
    // they do not count as resident.
    malloc_trim(0);
    readFailed_ = !ok;
    return true;
}

std::optional<std::vector<PersistentStoreCoordinator::Row>> PersistentStoreCoordinator::fetchRowsWithKeys(
    const EntityDescription* entity, const std::vector<qint64>& primaryKeys, Error* error) {
    RowCollector collector;
    if (!readRowsWithKeys(entity, primaryKeys, collector, error)) return std::nullopt;
    return std::move(collector.rows);
}

// Rows come piece by piece and not in the order of primaryKeys. A key without a row, or with a row
// of another branch, is left out without an error, so a caller that needs to know has to compare.
bool PersistentStoreCoordinator::readRowsWithKeys(const EntityDescription* entity,
                                                  const std::vector<qint64>& primaryKeys, RowSink& sink,
                                                  Error* error) {
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return false;
    const Store::EntityInfo& info = store_->entities.at(entity);
    const Store::Table& table = *info.table;
    for (const KeyPiece& piece : keyPieces(primaryKeys)) {
        int rc = 0;
        Statement st(store_->db, Store::selectAll(table) + " WHERE " + pieceCondition("Z_PK", piece), &rc);
        if (rc == SQLITE_OK) {
            bindPiece(st.stmt, piece);
            rc = store_->stepInto(table, st.stmt, entity, sink, [&](qint64 key) { return pieceHas(piece, key); });
        }
        if (rc != SQLITE_DONE) {
            setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
            return false;
        }
    }
    return true;
}

std::optional<std::vector<std::pair<qint64, PersistentStoreCoordinator::Row>>>
PersistentStoreCoordinator::fetchToManyRows(const EntityDescription* entity, const RelationshipDescription& r,
                                            const std::vector<qint64>& sourceKeys, Error* error) {
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    const EntityDescription* dest = entity->destinationEntity(r);
    // The same members in the same order as fetchToMany gives for each
    // source. Links in a join table come in any order and are put in order
    // here: SQLite would sort them in a temporary tree, which costs more.
    const Store::ToManyLayout layout = store_->toManyLayout(entity, r);
    const bool joined = usesJoinTable(entity, r);
    const QString orderColumns = joined ? QStringLiteral("j.Z_ORDER, j.rowid, ") : QString();
    // Result columns before the member's row: the source key, and with a join table also Z_ORDER
    // and the link's rowid.
    const int first = joined ? 3 : 1;
    const Store::Table& table = *layout.dest->table;
    std::vector<std::pair<qint64, Row>> out;
    // Where a row belongs: sorted by source, then by saved order, then by link. index is the row's
    // position in out, so the small Places can be sorted while the rows stay put.
    struct Place {
        qint64 source, order, link;
        size_t index;
    };
    std::vector<Place> places;
    for (const KeyPiece& piece : keyPieces(sourceKeys)) {
        QString sql = "SELECT " + layout.source + ", " + orderColumns + Store::columnList(table, "d") + layout.from +
                      " WHERE " + pieceCondition(layout.source, piece) + layout.dest->entityCondition("d.Z_ENT");
        if (!joined) sql += " ORDER BY " + layout.source + ", " + layout.order;
        int rc = 0;
        Statement st(store_->db, sql, &rc);
        if (rc == SQLITE_OK) {
            bindPiece(st.stmt, piece);
            while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
                const qint64 source = sqlite3_column_int64(st.stmt, 0);
                if (!pieceHas(piece, source)) continue;
                auto row = Store::readRow(*store_, table, st.stmt, dest, first);
                if (!row) continue;
                if (joined) {
                    // As SQLite orders them: a link without an order first.
                    const qint64 order = sqlite3_column_type(st.stmt, 1) == SQLITE_NULL
                                             ? std::numeric_limits<qint64>::min()
                                             : sqlite3_column_int64(st.stmt, 1);
                    places.push_back({source, order, sqlite3_column_int64(st.stmt, 2), out.size()});
                }
                out.emplace_back(source, std::move(*row));
            }
        }
        if (rc != SQLITE_DONE) {
            setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
            return std::nullopt;
        }
    }
    if (joined) {
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            return std::tie(a.source, a.order, a.link) < std::tie(b.source, b.order, b.link);
        });
        // Put in that order in place, one cycle of the permutation at a
        // time: a second list of rows would be a large read's largest part.
        constexpr size_t kPlaced = std::numeric_limits<size_t>::max();
        // Worked through: out holds B, C, A and the sorted indexes are 2, 0, 1. B is set aside, A
        // moves from 2 to 0, C from 1 to 2, and then the index equals start, so B goes to 1. A
        // used index is overwritten with kPlaced, so a later start skips the positions already
        // filled.
        for (size_t start = 0; start < places.size(); ++start) {
            if (places[start].index == kPlaced) continue;
            std::pair<qint64, Row> first = std::move(out[start]);
            for (size_t k = start;;) {
                const size_t from = std::exchange(places[k].index, kPlaced);
                if (from == start) {
                    out[k] = std::move(first);
                    break;
                }
                out[k] = std::move(out[from]);
                k = from;
            }
        }
    }
    return out;
}

std::optional<std::unordered_map<qint64, qint64>> PersistentStoreCoordinator::countToMany(
    const EntityDescription* entity, const RelationshipDescription& r, Error* error) {
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    const Store::ToManyLayout layout = store_->toManyLayout(entity, r);
    std::unordered_map<qint64, qint64> counts;
    if (countInParallel(entity, r, counts)) return counts;
    // Member rows without a source would form a group of their own under NULL, hence the
    // condition. A source without members gets no entry in the map, so a missing key stands for 0.
    const QString sql = "SELECT " + layout.source + ", COUNT(*)" + layout.from + " WHERE " + layout.source +
                        " IS NOT NULL" + layout.dest->entityCondition("d.Z_ENT") + " GROUP BY " + layout.source;
    int rc = 0;
    Statement st(store_->db, sql, &rc);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
            counts.emplace(sqlite3_column_int64(st.stmt, 0), sqlite3_column_int64(st.stmt, 1));
    }
    if (rc != SQLITE_DONE) {
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
        return std::nullopt;
    }
    return counts;
}

// Cuts the range of source keys into parts and counts them on several connections. All members of
// one source fall into the same part, so the partial results can be put together without adding
// anything up.
bool PersistentStoreCoordinator::countInParallel(const EntityDescription* entity, const RelationshipDescription& r,
                                                 std::unordered_map<qint64, qint64>& counts) {
    constexpr int kMaxThreads = 4;
    Store& s = *store_;
    if (s.type != SQLiteStoreType() || s.path.isEmpty() || !sqlite3_get_autocommit(s.db)) return false;
    const Store::ToManyLayout layout = s.toManyLayout(entity, r);
    // The same read transaction as readRowsInParallel's keeps the parts one snapshot.
    if (sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    struct EndRead {
        sqlite3* db;
        ~EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } endRead{s.db};
    // The sources' keys, each end found through the source column's index.
    const QString sourceTable = usesJoinTable(entity, r) ? quoted(Store::joinTable(entity, r).first) + " j"
                                                         : quoted(layout.dest->table->name) + " d";
    // MIN and MAX are asked for in separate queries, as SQLite takes the short way through an
    // index for a single one of them but not for both together. NULL comes back when there are no
    // links at all, and the parallel count is then not used. sourceTable carries the aliases j and
    // d because layout.source is written with them.
    auto bound = [&](const char* end, qint64* out) {
        int rc = 0;
        Statement st(s.db, QStringLiteral("SELECT %1(%2) FROM %3").arg(end, layout.source, sourceTable), &rc);
        if (rc != SQLITE_OK || sqlite3_step(st.stmt) != SQLITE_ROW || sqlite3_column_type(st.stmt, 0) == SQLITE_NULL)
            return false;
        *out = sqlite3_column_int64(st.stmt, 0);
        return true;
    };
    qint64 low = 0, high = 0;
    if (!bound("MIN", &low) || !bound("MAX", &high) || high - low + 1 < std::max<qint64>(2, parallelReadMinimum_))
        return false;
    const int threads = int(std::clamp<qint64>(std::thread::hardware_concurrency(), 2, kMaxThreads));
    const int parts = threads * 4;
    const QString sql = "SELECT " + layout.source + ", COUNT(*)" + layout.from + " WHERE " + layout.source +
                        " BETWEEN ? AND ?" + layout.dest->entityCondition("d.Z_ENT") + " GROUP BY " + layout.source;
    struct Part {
        qint64 from = 0, to = 0;
        std::vector<std::pair<qint64, qint64>> counts;
        bool ok = false;
    };
    std::vector<Part> results(static_cast<size_t>(parts));
    // Four threads make 16 parts; source keys 1 to 80,000 give a span of 5000, with the first part
    // 1 to 5000 and the last 75,001 to 80,000.
    const qint64 span = (high - low) / parts + 1;
    for (int i = 0; i < parts; ++i) {
        results[size_t(i)].from = low + i * span;
        results[size_t(i)].to = i + 1 == parts ? high : low + (i + 1) * span - 1;
    }
    auto count = [&](Part& part, sqlite3* db) {
        int rc = 0;
        Statement st(db, sql, &rc);
        if (rc != SQLITE_OK) return;
        sqlite3_bind_int64(st.stmt, 1, part.from);
        sqlite3_bind_int64(st.stmt, 2, part.to);
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
            part.counts.emplace_back(sqlite3_column_int64(st.stmt, 0), sqlite3_column_int64(st.stmt, 1));
        part.ok = rc == SQLITE_DONE;
    };
    // Parts taken in turn by the readers and by this thread, so that none
    // waits while parts are left.
    std::atomic<size_t> next{0};
    auto countParts = [&](sqlite3* db) {
        for (size_t i; (i = next.fetch_add(1)) < results.size();) count(results[i], db);
    };
    const QByteArray path = s.path.toUtf8();
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([&] {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                countParts(db);
            }
            sqlite3_close_v2(db);
        });
    countParts(s.db);
    for (std::thread& w : workers) w.join();
    size_t total = 0;
    for (Part& part : results) {
        // The readers have been joined by now, so the store's connection is free. Clearing first
        // removes the groups that a broken read had already added.
        if (!part.ok) {  // a part a reader could not count, counted here
            part.counts.clear();
            count(part, s.db);
        }
        if (!part.ok) return false;
        total += part.counts.size();
    }
    counts.reserve(total);
    for (const Part& part : results)
        for (const auto& [source, n] : part.counts) counts.emplace(source, n);
    return true;
}

// A counter that callers can compare with a remembered value to see whether a save has written
// records of the hierarchy since. It is shared by all entities of the hierarchy, lives in memory
// and starts at 0 with a newly opened store; 0 also stands for no store.
qint64 PersistentStoreCoordinator::generationOfEntity(const EntityDescription* entity) const {
    std::lock_guard lock(mutex_);
    if (!store_) return 0;
    auto it = store_->generations.find(entity->rootEntity());
    return it == store_->generations.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Writes

std::optional<std::vector<qint64>> PersistentStoreCoordinator::save(const SaveRequest& request, Error* error) {
    // The whole request is one transaction: keys first, then inserts, links, updates, deletes and
    // metadata. On success the result holds the new keys in the order of request.inserts, and is
    // empty, not absent, when there was nothing to write.
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    Store& s = *store_;
    if (request.inserts.empty() && request.updates.empty() && request.deletes.empty() && !s.metadataDirty)
        return std::vector<qint64>();

    sqlite3* db = s.db;
    // Errors are collected here and copied to the caller after the rollback. sqlFailed reads the
    // connection's message right away, before ROLLBACK can replace it.
    Error failure;
    auto sqlFailed = [&]() {
        setError(&failure, errorDomain(), SaveFailed, L("The store could not be saved: %1").arg(sqliteMessage(db)),
                 s.path);
        return false;
    };
    std::vector<qint64> keys(request.inserts.size(), 0);
    // A reference names a record of this request by its position among the inserts, or a stored
    // one by its key. All new keys are assigned before the first row is written, so inserts can
    // refer to one another in any order, even in a circle. 0 means no target.
    auto resolve = [&](const Ref& ref) -> qint64 {
        if (ref.insertIndex >= 0) return keys[size_t(ref.insertIndex)];
        return ref.primaryKey;
    };

    auto bindProperty = [&](sqlite3_stmt* st, int b, const RecordWrite& w, int p, const Store::Column& column) {
        if (column.isToOne) {
            const qint64 target = size_t(p) < w.toOne.size() ? resolve(w.toOne[size_t(p)]) : 0;
            if (target)
                sqlite3_bind_int64(st, b, target);
            else
                sqlite3_bind_null(st, b);
        } else {
            bindValue(st, b, size_t(p) < w.values.size() ? w.values[size_t(p)] : QVariant(), column.type);
        }
    };

    auto run = [&]() -> bool {
        // IMMEDIATE takes the write lock up front, so a second writer is met here, where nothing
        // has been done yet, and not half way through the save.
        if (!s.exec("BEGIN IMMEDIATE", &failure, SaveFailed)) return false;
        int rc = 0;
        // Primary keys, one counter per hierarchy.
        std::map<const Store::Table*, std::vector<size_t>> byTable;
        for (size_t i = 0; i < request.inserts.size(); ++i)
            byTable[s.entities.at(request.inserts[i].entity).table].push_back(i);
        for (auto& [table, indexes] : byTable) {
            // With Z_MAX at 41, three inserts get 42, 43 and 44, and 44 is stored back in the same
            // transaction. The counter is not lowered by deletes, so the key of a deleted record
            // is not given to a new one. A hierarchy without a counter row makes the save fail.
            Statement sel(db, "SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_ENT = ?", &rc);
            if (rc != SQLITE_OK) return sqlFailed();
            sqlite3_bind_int64(sel.stmt, 1, table->entityNumber);
            if (sqlite3_step(sel.stmt) != SQLITE_ROW) return sqlFailed();
            qint64 next = sqlite3_column_int64(sel.stmt, 0);
            for (size_t i : indexes) keys[i] = ++next;
            Statement upd(db, "UPDATE Z_PRIMARYKEY SET Z_MAX = ? WHERE Z_ENT = ?", &rc);
            if (rc != SQLITE_OK) return sqlFailed();
            sqlite3_bind_int64(upd.stmt, 1, next);
            sqlite3_bind_int64(upd.stmt, 2, table->entityNumber);
            if (sqlite3_step(upd.stmt) != SQLITE_DONE) return sqlFailed();
        }

        // One prepared insert per join table for the whole save: a large
        // save (an import, a generated library) writes many rows to each.
        std::map<QString, std::unique_ptr<Statement>> joinInserts;
        // Writes the links of one record into the join tables it is the source of. toMany is
        // indexed by property, and subtracting the number of attributes gives the relationship:
        // with 5 attributes, p = 7 is relationship 2. For an update, replace is true and
        // relationships not named in changed keep their rows.
        auto writeJoins = [&](const RecordWrite& w, qint64 pk, bool replace) -> bool {
            for (size_t p = 0; p < w.toMany.size(); ++p) {
                if (p >= w.entity->relationships().size() + w.entity->attributes().size()) break;
                const int rel = int(p) - int(w.entity->attributes().size());
                if (rel < 0) continue;
                const RelationshipDescription& r = w.entity->relationships()[size_t(rel)];
                if (!usesJoinTable(w.entity, r)) continue;
                if (replace && std::find(w.changed.begin(), w.changed.end(), int(p)) == w.changed.end()) continue;
                auto [join, isSource] = Store::joinTable(w.entity, r);
                if (!isSource) continue;  // the other side writes the shared table
                // An update deletes the source's links and writes the full list again, so toMany
                // has to hold all members and not just new ones. An empty list is complete after
                // the delete.
                if (replace) {
                    Statement del(db, "DELETE FROM " + quoted(join) + " WHERE Z_SRC = ?", &rc);
                    if (rc != SQLITE_OK) return sqlFailed();
                    sqlite3_bind_int64(del.stmt, 1, pk);
                    if (sqlite3_step(del.stmt) != SQLITE_DONE) return sqlFailed();
                }
                if (w.toMany[p].empty()) continue;
                auto& ins = joinInserts[join];
                if (!ins) {
                    ins = std::make_unique<Statement>(
                        db, "INSERT INTO " + quoted(join) + " (Z_SRC, Z_DST, Z_ORDER) VALUES (?, ?, ?)", &rc);
                    if (rc != SQLITE_OK) return sqlFailed();
                }
                // Positions count the links written, so a reference that resolves to 0 leaves no
                // gap. The reads sort by this number.
                int order = 0;
                for (const Ref& ref : w.toMany[p]) {
                    const qint64 dst = resolve(ref);
                    if (dst == 0) continue;
                    sqlite3_reset(ins->stmt);
                    sqlite3_bind_int64(ins->stmt, 1, pk);
                    sqlite3_bind_int64(ins->stmt, 2, dst);
                    sqlite3_bind_int64(ins->stmt, 3, order++);
                    if (sqlite3_step(ins->stmt) != SQLITE_DONE) return sqlFailed();
                }
            }
            return true;
        };

        // Inserts: one prepared statement per entity.
        std::map<const EntityDescription*, std::unique_ptr<Statement>> insertStatements;
        for (size_t i = 0; i < request.inserts.size(); ++i) {
            const RecordWrite& w = request.inserts[i];
            const Store::EntityInfo& info = s.entities.at(w.entity);
            const Store::Table& table = *info.table;
            // The column list depends on the entity and not on the table, since siblings share a
            // table but not all its columns; the statement is made for the first record of an
            // entity and reused for the others.
            auto& st = insertStatements[w.entity];
            if (!st) {
                QStringList cols{"Z_PK", "Z_ENT"}, marks{"?", "?"};
                for (size_t c = 0; c < table.columns.size(); ++c) {
                    if (info.columnProperty[c] < 0) continue;
                    cols << quoted(table.columns[c].name);
                    marks << "?";
                }
                st = std::make_unique<Statement>(db, "INSERT INTO " + quoted(table.name) + " (" + cols.join(", ") +
                                                         ") VALUES (" + marks.join(", ") + ')', &rc);
                if (rc != SQLITE_OK) return sqlFailed();
            }
            sqlite3_reset(st->stmt);
            sqlite3_clear_bindings(st->stmt);
            sqlite3_bind_int64(st->stmt, 1, keys[i]);
            sqlite3_bind_int64(st->stmt, 2, info.number);
            // Parameters 1 and 2 are the key and the entity number. The loop has to skip the same
            // columns, in the same order, as the one that wrote the column list, or values would
            // land in the wrong columns.
            int b = 3;
            for (size_t c = 0; c < table.columns.size(); ++c) {
                const int p = info.columnProperty[c];
                if (p < 0) continue;
                bindProperty(st->stmt, b++, w, p, table.columns[c]);
            }
            if (sqlite3_step(st->stmt) != SQLITE_DONE) return sqlFailed();
        }
        for (size_t i = 0; i < request.inserts.size(); ++i)
            if (!writeJoins(request.inserts[i], keys[i], false)) return false;

        for (const RecordWrite& w : request.updates) {
            const Store::EntityInfo& info = s.entities.at(w.entity);
            const Store::Table& table = *info.table;
            QStringList sets;
            std::vector<int> cols;
            // Changed properties without a column drop out here; to-manys kept in join tables are
            // then dealt with by writeJoins. If no column is left there is no UPDATE, but the
            // links are still written.
            for (int p : w.changed) {
                const int c = p < int(info.propertyColumn.size()) ? info.propertyColumn[size_t(p)] : -1;
                if (c < 0) continue;
                sets << quoted(table.columns[size_t(c)].name) + " = ?";
                cols.push_back(c);
            }
            if (!sets.isEmpty()) {
                Statement st(db, "UPDATE " + quoted(table.name) + " SET " + sets.join(", ") + " WHERE Z_PK = ?", &rc);
                if (rc != SQLITE_OK) return sqlFailed();
                int b = 1;
                for (int c : cols) {
                    const int p = info.columnProperty[size_t(c)];
                    bindProperty(st.stmt, b++, w, p, table.columns[size_t(c)]);
                }
                sqlite3_bind_int64(st.stmt, b, w.primaryKey);
                if (sqlite3_step(st.stmt) != SQLITE_DONE) return sqlFailed();
            }
            if (!writeJoins(w, w.primaryKey, true)) return false;
        }

        for (const auto& [entity, pk] : request.deletes) {
            const Store::EntityInfo& info = s.entities.at(entity);
            Statement st(db, "DELETE FROM " + quoted(info.table->name) + " WHERE Z_PK = ?", &rc);
            if (rc != SQLITE_OK) return sqlFailed();
            sqlite3_bind_int64(st.stmt, 1, pk);
            if (sqlite3_step(st.stmt) != SQLITE_DONE) return sqlFailed();
            // Links of the record's own relationships are removed on whichever side of the join
            // table it stands. A one-way link from another record, or a to-one column that holds
            // the key, is not touched here; fetchToMany leaves out a link whose member row is
            // gone.
            for (const auto& r : entity->relationships()) {
                if (!usesJoinTable(entity, r)) continue;
                auto [join, isSource] = Store::joinTable(entity, r);
                Statement del(db, "DELETE FROM " + quoted(join) + (isSource ? " WHERE Z_SRC = ?" : " WHERE Z_DST = ?"), &rc);
                if (rc != SQLITE_OK) return sqlFailed();
                sqlite3_bind_int64(del.stmt, 1, pk);
                if (sqlite3_step(del.stmt) != SQLITE_DONE) return sqlFailed();
            }
        }
        if (s.metadataDirty && !writeMetadataLocked(s, &failure)) return false;
        insertStatements.clear();
        joinInserts.clear();
        if (!s.exec("COMMIT", &failure, SaveFailed)) return false;
        return true;
    };

    // Rolling back also takes back the raised counters, so the keys of this failed request are
    // free again.
    if (!run()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (error) *error = failure;
        return std::nullopt;
    }
    s.metadataDirty = false;
    // The set of roots makes one save count once per hierarchy: ten inserts and three updates of
    // related entities raise its generation by 1. A save of metadata alone raises none.
    std::set<const EntityDescription*> written;
    for (const RecordWrite& w : request.inserts) written.insert(w.entity->rootEntity());
    for (const RecordWrite& w : request.updates) written.insert(w.entity->rootEntity());
    for (const auto& [entity, pk] : request.deletes) written.insert(entity->rootEntity());
    for (const EntityDescription* root : written) ++s.generations[root];
    return keys;
}

// ---------------------------------------------------------------------------
// Answers from stored values
//
// keysReachingValue tests the attribute's stored values (each distinct one
// once), then walks from the rows that pass back up the path, one step at a
// time, through the indexes on the to-one columns and join tables: only the
// rows on the way to a passing value are read. Every step keeps only keys of
// rows that exist and are of the step's entity, as resolving a reference in
// memory does.

namespace {

// With a transparent comparison beside it, this lets the map be searched with a string_view
// straight from SQLite, so a std::string is made for a new text and not for every row.
struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A key path from `entity` as the relationships it follows and the stored
// attribute it ends with.
struct StoredPath {
    struct Step {
        const EntityDescription* from;
        const RelationshipDescription* r;
        const EntityDescription* to;
    };
    std::vector<Step> steps;
    const EntityDescription* leaf = nullptr;
    int toMany = -1;  // the step that is to-many, if any
};

// Absent, with an error, for a missing relationship or attribute, or more
// to-many steps than `toManyAllowed`.
std::optional<StoredPath> storedPath(const EntityDescription* entity, const QStringList& relationships,
                                     const QString& attribute, int toManyAllowed, Error* error) {
    // Works on the model alone and needs neither store nor lock. A failing step sets at to null,
    // which ends the loop and skips the look-up of the attribute, so that all causes arrive at the
    // one error below. For the relationships a and b and the attribute c, the steps are a then b,
    // and c is looked up in the entity b leads to.
    StoredPath path;
    int toManySteps = 0;
    const EntityDescription* at = entity;
    for (const QString& name : relationships) {
        const RelationshipDescription* r = at ? at->relationship(name) : nullptr;
        const EntityDescription* to = r ? at->destinationEntity(*r) : nullptr;
        if (to && r->isToMany && ++toManySteps > toManyAllowed) to = nullptr;
        if (!to) at = nullptr;
        if (!at) break;
        if (r->isToMany) path.toMany = int(path.steps.size());
        path.steps.push_back({at, r, to});
        at = to;
    }
    const AttributeDescription* a = at ? at->attribute(attribute) : nullptr;
    if (!a || a->isTransient) {
        setError(error, errorDomain(), PersistentStoreCoordinator::FetchFailed,
                 L("The key path %1 cannot be answered from the stored values.")
                     .arg((relationships + QStringList{attribute}).join(u'.')));
        return std::nullopt;
    }
    path.leaf = at;
    return path;
}

}  // namespace

// Finds the records of entity for which the path arrives at a passing value; with a to-many step
// one passing member is enough. passes runs while mutex_ is held. The result is ascending and
// without duplicates.
std::optional<std::vector<qint64>> PersistentStoreCoordinator::keysReachingValue(
    const EntityDescription* entity, const QStringList& relationships, const QString& attribute,
    const std::function<bool(const QVariant&)>& passes, Error* error) {
    const auto path = storedPath(entity, relationships, attribute, 1, error);
    if (!path) return std::nullopt;
    const std::vector<StoredPath::Step>& steps = path->steps;
    const int toMany = path->toMany;
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    const Store::EntityInfo& leaf = store_->entities.at(path->leaf);
    const Store::Column* column = store_->valueColumn(path->leaf, attribute, error);
    if (!column) return std::nullopt;
    const Store::Column& valueColumn = *column;
    // Null is asked about just for a path with a to-many step. On a path of to-ones a null value
    // or a path that ends early is not counted as passing, whatever the function would say.
    const bool nullPasses = toMany >= 0 && passes(QVariant());
    auto failed = [&] {
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
        return std::nullopt;
    };
    auto kinds = [](const Store::EntityInfo& info, const QString& alias) {
        return info.wholeTable ? QString() : " AND " + alias + "Z_ENT IN " + info.entityList;
    };

    // The leaf rows whose value passes.
    std::vector<qint64> keys;
    {
        QString sql = "SELECT Z_PK, " + quoted(valueColumn.name) + " FROM " + quoted(leaf.table->name) +
                      " WHERE 1" + kinds(leaf, {});
        int rc = 0;
        Statement st(store_->db, sql, &rc);
        // Remembers the answer per text: 50,000 rows with 200 different texts cost 200 calls of
        // passes. Values of other types are asked about row by row. The text is copied as the
        // map's key because SQLite's buffer does not outlast the next step.
        std::unordered_map<std::string, bool, TransparentHash, std::equal_to<>> textAnswers;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
                bool pass = false;
                if (sqlite3_column_type(st.stmt, 1) == SQLITE_NULL) {
                    pass = nullPasses;
                } else if (valueColumn.type == AttributeType::String) {
                    const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 1)),
                                                size_t(sqlite3_column_bytes(st.stmt, 1)));
                    auto known = textAnswers.find(text);
                    if (known == textAnswers.end())
                        known = textAnswers.emplace(std::string(text), passes(readColumn(st.stmt, 1, false, valueColumn.type))).first;
                    pass = known->second;
                } else {
                    pass = passes(readColumn(st.stmt, 1, false, valueColumn.type));
                }
                if (pass) keys.push_back(sqlite3_column_int64(st.stmt, 0));
            }
        }
        if (rc != SQLITE_DONE) return failed();
    }

    // `select` of the rows of `from` whose `where` holds one of `wanted`.
    auto rowsWhere = [&](const QString& from, const QString& select, const QString& where, const QString& condition,
                         const std::vector<qint64>& wanted, std::vector<qint64>& out) {
        // One entry is added to out per matching row, so a parent reached from three rows appears
        // three times; the counting of members further down needs that. The second result column
        // repeats where, so that pieceHas can drop the rows a range brought along. Rows whose
        // select column is NULL lead nowhere and are skipped.
        for (const KeyPiece& piece : keyPieces(wanted)) {
            const QString sql = "SELECT " + select + ", " + where + " FROM " + from + " WHERE " +
                                pieceCondition(where, piece) + condition;
            int rc = 0;
            Statement st(store_->db, sql, &rc);
            if (rc == SQLITE_OK) {
                bindPiece(st.stmt, piece);
                while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
                    if (sqlite3_column_type(st.stmt, 0) != SQLITE_NULL && pieceHas(piece, sqlite3_column_int64(st.stmt, 1)))
                        out.push_back(sqlite3_column_int64(st.stmt, 0));
            }
            if (rc != SQLITE_DONE) return false;
        }
        return true;
    };
    auto existing = [&](const Store::EntityInfo& info, std::vector<qint64>& wanted) {
        std::vector<qint64> found;
        if (!rowsWhere(quoted(info.table->name), "Z_PK", "Z_PK", kinds(info, {}), wanted, found)) return false;
        wanted = std::move(found);
        return true;
    };

    // At the top of a round keys holds rows of s.to; at its end it holds the rows of s.from that
    // lead to them. After the round for step 0 these are records of the entity asked about.
    for (int i = int(steps.size()) - 1; i >= 0; --i) {
        const StoredPath::Step& s = steps[size_t(i)];
        std::vector<qint64> nullSources;  // sources that a member stands for null in
        const bool linkedByColumn = s.r->isToMany && !usesJoinTable(s.from, *s.r);
        // When the to-many is the last step, its members carry the value themselves and their
        // nulls were judged with the leaf rows. This part is for a path that goes on through
        // to-ones behind the members.
        if (i == toMany && nullPasses && toMany + 1 < int(steps.size())) {
            // A member whose own to-one path ends before the value stands for
            // null: its source has more members than members that reach a
            // record at the path's end.
            const Store::EntityInfo& member = store_->entities.at(s.to);
            const Store::EntityInfo& end = store_->entities.at(steps.back().to);
            std::vector<qint64> reaching;
            {
                // Starts with all records at the path's end, whatever their value, and climbs the
                // to-ones back to the members. reaching then holds the members whose path is
                // complete; if it runs empty on the way, no member's is.
                int rc = 0;
                Statement st(store_->db, "SELECT Z_PK FROM " + quoted(end.table->name) + " WHERE 1" + kinds(end, {}), &rc);
                if (rc == SQLITE_OK)
                    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) reaching.push_back(sqlite3_column_int64(st.stmt, 0));
                if (rc != SQLITE_DONE) return failed();
            }
            for (size_t j = steps.size() - 1; j > size_t(i) && !reaching.empty(); --j) {
                const Store::EntityInfo& holder = store_->entities.at(steps[j].from);
                std::vector<qint64> holders;
                if (!rowsWhere(quoted(holder.table->name), "Z_PK", quoted("R_" + steps[j].r->name), kinds(holder, {}),
                               reaching, holders))
                    return failed();
                reaching = std::move(holders);
            }
            QString counting;
            std::vector<qint64> reachingSources;
            bool ok = true;
            // Both forms give the number of members per source and one entry in reachingSources
            // per member that reaches the end. The join form also joins the member table, so a
            // link to a missing row is not counted as a member.
            if (linkedByColumn) {
                const QString inverse = quoted("R_" + s.r->inverseName);
                counting = "SELECT m." + inverse + ", COUNT(*) FROM " + quoted(member.table->name) + " m WHERE m." +
                           inverse + " IS NOT NULL" + kinds(member, QStringLiteral("m.")) + " GROUP BY m." + inverse;
                ok = rowsWhere(quoted(member.table->name), inverse, "Z_PK", kinds(member, {}), reaching, reachingSources);
            } else {
                const auto [join, isSource] = Store::joinTable(s.from, *s.r);
                const QString mine = isSource ? "Z_SRC" : "Z_DST", theirs = isSource ? "Z_DST" : "Z_SRC";
                counting = "SELECT j." + mine + ", COUNT(*) FROM " + quoted(join) + " j JOIN " +
                           quoted(member.table->name) + " m ON m.Z_PK = j." + theirs + kinds(member, QStringLiteral("m.")) +
                           " GROUP BY j." + mine;
                ok = rowsWhere(quoted(join), mine, theirs, {}, reaching, reachingSources);
            }
            if (!ok) return failed();
            // A source with 5 members of which 3 reach the end has 5 > 3, so at least one member
            // stands for null and the source passes. With 5 of 5 it does not pass on this ground.
            std::unordered_map<qint64, qint64> reached;
            for (const qint64 source : reachingSources) ++reached[source];
            int rc = 0;
            Statement st(store_->db, counting, &rc);
            if (rc == SQLITE_OK)
                while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
                    const qint64 source = sqlite3_column_int64(st.stmt, 0);
                    const auto found = reached.find(source);
                    if (sqlite3_column_int64(st.stmt, 1) > (found == reached.end() ? 0 : found->second))
                        nullSources.push_back(source);
                }
            if (rc != SQLITE_DONE) return failed();
        }
        // Nothing passes, unless members further up still stand for null.
        if (keys.empty() && nullSources.empty() && !(nullPasses && i > toMany)) return std::vector<qint64>{};
        const Store::EntityInfo& from = store_->entities.at(s.from);
        const Store::EntityInfo& to = store_->entities.at(s.to);
        std::vector<qint64> parents;
        bool ok = true;
        // The holder of a to-one is read from its own table, so the result needs no further check;
        // in the other two branches the source's key comes from a column or a link and has to be
        // checked against the table by existing().
        if (!s.r->isToMany) {
            ok = rowsWhere(quoted(from.table->name), "Z_PK", quoted("R_" + s.r->name), kinds(from, {}), keys, parents);
        } else if (linkedByColumn) {
            ok = rowsWhere(quoted(to.table->name), quoted("R_" + s.r->inverseName), "Z_PK", kinds(to, {}), keys,
                           parents);
            parents.insert(parents.end(), nullSources.begin(), nullSources.end());
            ok = ok && existing(from, parents);
        } else {
            const auto [join, isSource] = Store::joinTable(s.from, *s.r);
            ok = rowsWhere(quoted(join), isSource ? "Z_SRC" : "Z_DST", isSource ? "Z_DST" : "Z_SRC", {}, keys, parents);
            parents.insert(parents.end(), nullSources.begin(), nullSources.end());
            ok = ok && existing(from, parents);
        }
        if (!ok) return failed();
        keys = std::move(parents);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// One statement gives one pair per record of the entity, since no to-many step is allowed. The
// records come in no promised order, and a broken path or a NULL value gives an empty QVariant.
std::optional<std::vector<std::pair<qint64, QVariant>>> PersistentStoreCoordinator::valuesAlongToOnes(
    const EntityDescription* entity, const QStringList& relationships, const QString& attribute, Error* error) {
    const auto path = storedPath(entity, relationships, attribute, 0, error);
    if (!path) return std::nullopt;
    const std::vector<StoredPath::Step>& steps = path->steps;
    std::lock_guard lock(mutex_);
    if (!hasStoreLocked(error)) return std::nullopt;
    const Store::Column* column = store_->valueColumn(path->leaf, attribute, error);
    if (!column) return std::nullopt;
    const Store::Column& valueColumn = *column;
    const Store::EntityInfo& root = store_->entities.at(entity);
    // Each record on the way as resolving the reference in memory finds it:
    // a row of the destination's entity, or nothing.
    QString from = quoted(root.table->name) + " t0";
    // A relationship a gives t0 LEFT JOIN the destination's table t1 ON t1.Z_PK = t0.R_a. LEFT
    // JOIN keeps a record whose link is empty, and the entity condition belongs to ON for the same
    // reason: in WHERE it would remove the record instead of leaving its value null.
    for (size_t i = 0; i < steps.size(); ++i) {
        const Store::EntityInfo& next = store_->entities.at(steps[i].to);
        const QString alias = 't' + QString::number(i + 1), previous = 't' + QString::number(i);
        from += " LEFT JOIN " + quoted(next.table->name) + ' ' + alias + " ON " + alias + ".Z_PK = " + previous + '.' +
                quoted("R_" + steps[i].r->name) +
                (next.wholeTable ? QString() : " AND " + alias + ".Z_ENT IN " + next.entityList);
    }
    const QString last = 't' + QString::number(steps.size());
    const QString sql = "SELECT t0.Z_PK, " + last + '.' + quoted(valueColumn.name) + " FROM " + from +
                        (root.wholeTable ? QString() : " WHERE t0.Z_ENT IN " + root.entityList);
    int rc = 0;
    Statement st(store_->db, sql, &rc);
    std::vector<std::pair<qint64, QVariant>> values;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
            values.emplace_back(sqlite3_column_int64(st.stmt, 0), readColumn(st.stmt, 1, false, valueColumn.type));
    if (rc != SQLITE_DONE) {
        setError(error, errorDomain(), FetchFailed, sqliteMessage(store_->db), store_->path);
        return std::nullopt;
    }
    return values;
}

}  // namespace vlm
