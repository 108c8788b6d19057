// labels: store
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <sqlite3.h>
#include <thread>

#include "StoreTestModel.h"
#include "platform/Predicate.h"
#include "support/TestSupport.h"

using namespace vlm;
using vlm::test::StoreStack;

namespace {

// Returns an empty array when the path cannot be opened for reading, as with a folder. Two digests
// of a folder therefore compare as empty with empty.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open ends
// this helper, not the test that called it. The QFile destructor flushes and closes the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(StoreFile, MetadataIsReadWithoutCreatingOrLeavingFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Library.sqlite");
    Error e;
    EXPECT_FALSE(PersistentStoreCoordinator::metadataForPersistentStore(path, &e));
    EXPECT_FALSE(e.isNull());
    EXPECT_FALSE(QFile::exists(path));  // nothing created
    EXPECT_EQ(test::runTool({"store-meta", path}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(path));

    {
        StoreStack s(path);  // adding a store at a missing path creates it
        ASSERT_TRUE(s.ok) << s.error.describe().toStdString();
        // The map is read, extended and set back whole, so the entries already in it stay. The
        // change lives in the coordinator until the save below carries it into the file.
        QVariantMap m = s.coordinator->metadata();
        m.insert("version", "5");
        s.coordinator->setMetadata(m);
        EXPECT_FALSE(PersistentStoreCoordinator::metadataForPersistentStore(path)->contains("version"));  // not yet
        s.context->insertNewObject("Book");
        ASSERT_TRUE(s.context->save());
    }
    // Taken after the scope above has closed the stack, so the digest covers a file at rest and a
    // later difference can come only from the metadata reads.
    const QByteArray before = digest(path);
    auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(path, &e);
    ASSERT_TRUE(metadata) << e.describe().toStdString();
    EXPECT_EQ(metadata->value("version"), "5");
    const QVariantMap hashes = metadata->value(PersistentStoreCoordinator::VersionHashesKey()).toMap();
    // The stored hashes are keyed by entity name and kept as Base64 text, so the model's raw hash
    // is encoded before the comparison.
    EXPECT_EQ(hashes.value("Book").toString().toLatin1(),
              test::storeTestModel()->entity("Book")->versionHash().toBase64());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Library.sqlite"});  // no journal or -wal
    EXPECT_EQ(digest(path), before);

    const auto probe = test::runTool({"store-meta", path});
    EXPECT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    EXPECT_TRUE(probe.out.contains("version = 5\n")) << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains("VLMStoreModelVersionHashes.Book = ")) << probe.out.toStdString();
}

TEST(StoreFile, DamagedForeignAndOtherModelFilesAreRefusedUntouched) {
    QTemporaryDir dir;
    // A good store to damage.
    const QString good = dir.filePath("good.sqlite");
    {
        StoreStack s(good);
        // 200 titles of 100 characters make at least 20000 bytes of data, so that cutting the file
        // to a third really loses records.
        for (int i = 0; i < 200; ++i) s.context->insertNewObject("Book")->setValueForKey("title", QString(100, 'x'));
        ASSERT_TRUE(s.context->save());
    }
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    goodFile.close();

    const QString garbage = dir.filePath("garbage.sqlite");
    writeFile(garbage, QByteArray("PK\x03\x04 this is a zip file, not a store") + QByteArray(4000, '\x5a'));
    const QString truncated = dir.filePath("truncated.sqlite");
    writeFile(truncated, goodBytes.left(goodBytes.size() / 3));
    const QString scribbled = dir.filePath("scribbled.sqlite");
    QByteArray damaged = goodBytes;
    // An SQLite file starts with a 100-byte header. Overwriting just that leaves the data pages
    // intact but the file unrecognisable as a database.
    for (qsizetype i = 0; i < 100; ++i) damaged[i] = char(0xA5);  // the header
    writeFile(scribbled, damaged);
    const QString foreign = dir.filePath("foreign.sqlite");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.toUtf8().constData(), &db), SQLITE_OK);
        // This is a valid SQLite database, so the refusal has to rest on what it contains. Closing
        // the last connection moves the WAL content into the main file, which is the file the
        // digest covers.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('hello')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString otherModel = dir.filePath("other.sqlite");
    ASSERT_EQ(test::runTool({"store-probe-fill", otherModel, "3"}).exitCode, 0);

    struct Row {
        const char* name;
        QString path;
        qint64 code;
    } rows[] = {
        {"not a database", garbage, PersistentStoreCoordinator::NotAStore},
        {"scribbled header", scribbled, PersistentStoreCoordinator::NotAStore},
        {"database of another program", foreign, PersistentStoreCoordinator::NotAStore},
        {"store of another model", otherModel, PersistentStoreCoordinator::IncompatibleModel},
        {"folder", dir.path(), PersistentStoreCoordinator::OpenFailed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The digest is taken before the stack opens the path, so that any byte written while
        // refusing the file shows up in the comparison below.
        const QByteArray before = digest(r.path);
        StoreStack s(r.path);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error.code, r.code) << s.error.describe().toStdString();
        EXPECT_FALSE(s.error.message.isEmpty());
        EXPECT_EQ(digest(r.path), before);
        // Reading it through the metadata path fails as cleanly, or reads what is there.
        Error e;
        auto m = PersistentStoreCoordinator::metadataForPersistentStore(r.path, &e);
        if (!m) {
            EXPECT_FALSE(e.isNull());
        }
    }
    // A truncated store may open (SQLite reads lazily) but then fails to
    // fetch with an error; it never crashes and never reports rows it lacks.
    StoreStack s(truncated);
    if (s.ok) {
        Error e;
        auto books = s.context->executeFetchRequest(FetchRequest("Book"), &e);
        if (books) {
            EXPECT_LT(books->size(), 200u);
        } else {
            EXPECT_FALSE(e.isNull());
        }
    }
}

TEST(StoreFile, PrivateContextOnAnotherThreadSavesWhileTheMainContextReads) {
    QTemporaryDir dir;
    StoreStack s(dir.filePath("store.sqlite"));
    auto& main = *s.context;
    for (int i = 0; i < 50; ++i) main.insertNewObject("Book")->setValueForKey("title", QString("main %1").arg(i));
    ASSERT_TRUE(main.save());
    // Read after the save, so the worker can look the record up through the shared store. Only the
    // ID crosses to the other thread; the record itself stays with the main context.
    const ManagedObjectID firstID = main.executeFetchRequest(FetchRequest("Book"))->front()->objectID();

    std::atomic<bool> done{false};
    std::atomic<int> workerFailures{0};
    QString seenByWorker;
    std::thread worker([&] {
        ManagedObjectContext mine(s.coordinator);  // confined to this thread
        ManagedObject* shared = mine.objectWithID(firstID);
        seenByWorker = shared ? shared->valueForKey("title").toString() : QString();
        for (int batch = 0; batch < 10; ++batch) {
            // Each batch puts 20 books and 20 pages into one save, so a reader can see 50, 70, 90
            // and so on up to 250 books, but no number between.
            for (int i = 0; i < 20; ++i) {
                ManagedObject* b = mine.insertNewObject("Book");
                b->setValueForKey("title", QString("worker %1").arg(batch * 20 + i));
                mine.insertNewObject("Page")->setValueForKey("book", objectValue(b));
            }
            if (!mine.save()) ++workerFailures;
        }
        // Set after the last save, which ends the reading loop. The plain QString seenByWorker is
        // not guarded by this flag; it is read after join, when the worker can no longer touch it.
        done = true;
    });
    qint64 last = 50;
    int reads = 0;
    // The second condition forces at least one read even if the worker finishes first. Each round
    // builds a new context, so the count does not lean on records an earlier round had loaded.
    while (!done || reads == 0) {
        ManagedObjectContext reader(s.coordinator);
        // A failed count becomes -1, which is below the starting value of 50 and so fails the next
        // check instead of passing unnoticed.
        const qint64 n = reader.countForFetchRequest(FetchRequest("Book")).value_or(-1);
        EXPECT_GE(n, last);  // whole batches appear, never fewer
        EXPECT_EQ((n - 50) % 20, 0);
        last = n;
        ++reads;
    }
    worker.join();
    EXPECT_EQ(workerFailures, 0);
    EXPECT_EQ(seenByWorker, main.objectWithID(firstID)->valueForKey("title").toString());
    // 50 books from the main context plus 10 batches of 20 make 250, and the worker alone added
    // the 200 pages. The main context sees them without being reset.
    EXPECT_EQ(main.countForFetchRequest(FetchRequest("Book")), 250);
    EXPECT_EQ(main.countForFetchRequest(FetchRequest("Page")), 200);
}

TEST(StoreFile, KillDuringALargeSaveLeavesTheLastSavedState) {
    QTemporaryDir dir;
    const QString path = dir.filePath("probe.sqlite");
    auto fill = test::runTool({"store-probe-fill", path, "10"});
    ASSERT_EQ(fill.exitCode, 0) << fill.err.toStdString();
    auto counted = test::runTool({"store-probe-count", path});
    ASSERT_EQ(counted.out.trimmed(), "10 10");

    auto killed = test::runTool({"store-probe-fill", path, "40000", "kill-mid-save"}, 120000);
    EXPECT_EQ(killed.exitCode, -1) << "the probe was not killed: " << killed.out.toStdString();
    EXPECT_TRUE(killed.out.contains("saving"));
    // The two words differ before their endings, so the output "saving" does not satisfy a search
    // for "saved".
    EXPECT_FALSE(killed.out.contains("saved"));  // killed inside the transaction
    EXPECT_TRUE(QFile::exists(path + "-journal"));  // a hot journal was left behind

    counted = test::runTool({"store-probe-count", path});  // rolls the journal back
    EXPECT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    // The same pair as before the kill: none of the 40000 records of the broken save may show, and
    // none of the first ten may be missing.
    EXPECT_EQ(counted.out.trimmed(), "10 10");
    fill = test::runTool({"store-probe-fill", path, "5"});  // and the store stays usable
    ASSERT_EQ(fill.exitCode, 0) << fill.err.toStdString();
    // Filling adds to what the store holds, so 10 and 5 give 15 in both columns.
    EXPECT_EQ(test::runTool({"store-probe-count", path}).out.trimmed(), "15 15");
}

TEST(StoreFile, AFailedSaveReportsAnErrorAndKeepsEveryChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.sqlite");
    {
        StoreStack s(path);
        s.context->insertNewObject("Book")->setValueForKey("title", "saved");
        ASSERT_TRUE(s.context->save());
    }
    // The immutable flag stops writes even by root, which plain permission bits would not. Setting
    // it needs privileges and a file system that supports it. A chattr that fails or cannot be
    // started gives a non-zero result, and the test is skipped.
    auto chattr = [&](const char* flag) { return QProcess::execute("chattr", {flag, path}) == 0; };
    if (!chattr("+i")) GTEST_SKIP() << "chattr +i is not available on this file system";
    // Opened after the flag is set: opening and fetching must work on a file that cannot be
    // written, so that the save is the first step to fail.
    StoreStack s(path);
    ASSERT_TRUE(s.ok) << s.error.describe().toStdString();
    auto& c = *s.context;
    ManagedObject* fresh = c.insertNewObject("Book");
    fresh->setValueForKey("title", "fresh");
    ManagedObject* old = c.executeFetchRequest(FetchRequest("Book", Predicate::parse("title == 'saved'")))->front();
    old->setValueForKey("title", "renamed");
    Error e;
    const bool saved = c.save(&e);
    // The flag is cleared before the first assertion that could leave the test, because an
    // immutable file would keep QTemporaryDir from deleting its folder. That is why the result of
    // the save is held in a variable.
    chattr("-i");
    ASSERT_FALSE(saved);
    EXPECT_EQ(e.code, PersistentStoreCoordinator::SaveFailed);
    EXPECT_TRUE(c.hasChanges());
    // A new record keeps its temporary ID through the failed save, so a later save can still treat
    // it as an insert.
    EXPECT_TRUE(fresh->objectID().isTemporaryID());
    EXPECT_EQ(old->valueForKey("title"), "renamed");
}
