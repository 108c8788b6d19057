/*
 * Builds a temporary SQLite library for record tests and can make its writes fail on demand. The
 * constructor joins the application's model to a store file, and the contexts share that one
 * coordinator, so what one saves another can fetch. The write switch works outside them, through a
 * separate SQLite connection to the same file. Inserted comics stay pending until the caller saves
 * their context.
 */
#include "LibraryStore.h"

#include <sqlite3.h>

#include <QStringList>

#include "library/LibraryModel.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

// path_ is built from dir_, which works because dir_ is declared before it in the class and so is
// initialised first.
LibraryStore::LibraryStore() : path_(dir_.filePath("Vellumine.sqlstore")) {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    // The context exists only if the store could be added, and context() relies on that.
    if (coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path_))
        context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

std::unique_ptr<ManagedObjectContext> LibraryStore::newContext() const {
    return std::make_unique<ManagedObjectContext>(coordinator_);
}

// Covers the tables that exist at the time of the call. Switching it on twice in a row returns
// false, since the triggers are already there.
bool LibraryStore::setWritesFail(bool fail) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path_.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    // The names are collected first, so no query is reading the schema when the triggers change
    // it.
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    bool ok = true;
    for (const QString& table : tables)
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            const QString trigger = QStringLiteral("\"fail_%1_%2\"").arg(table, QLatin1String(op));
            const QString sql = fail ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON \"%3\" BEGIN SELECT "
                                                      "RAISE(ABORT, 'writes fail'); END")
                                           .arg(trigger, QLatin1String(op), table)
                                     : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
            // The statement stands before "&& ok", so it runs even after an earlier one has
            // failed.
            ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        }
    sqlite3_close(db);
    return ok;
}

// An empty path leaves "url" unset, but the comic still gets its ComicDocInfo record.
ManagedObject* insertComic(ManagedObjectContext& context, const QString& title, const QString& path) {
    ManagedObject* comic = context.insertNewObject("ComicBook");
    comic->setValueForKey("title", title);
    ManagedObject* info = context.insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    if (!path.isEmpty()) info->setValueForKey("url", path);
    return comic;
}

}  // namespace vlm::test
