// labels: import library
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <sqlite3.h>

#include "../archives/RarFixture_support.cpp"  // the RAR writer: nothing here can make RAR files otherwise
#include "LibraryStore.h"
#include "archives/ZipWriter.h"
#include "library/BinaryBlob.h"
#include "library/ComicBook.h"
#include "library/ComicIndexer.h"
#include "library/DefaultSettings.h"
#include "library/Group.h"
#include "library/ManualGroup.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "library/SettingsKeys.h"
#include "library/TSRUtilities.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using Outcome = ComicImportResult::Outcome;

// The shade sets red and, inversely, blue, so it has to stay within 0 to 255: 120 gives the colour
// (120, 40, 135). Different shades are how the tests keep comics of the same page count apart.
QByteArray jpeg(int w, int h, int shade = 120) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(shade, 40, 255 - shade));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Creates the parent folders and reports a short write as a failure; an empty array writes 0 of 0
// bytes and succeeds.
bool writeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A CBZ of `pages` small stored JPEG pages; `shade` makes files of the same
// page count differ, `comment` is its global comment (a metadata record).
bool writeCbz(const QString& path, int pages, int shade = 120, const QByteArray& comment = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ZipWriter zip(path);
    if (!zip.open()) return false;
    // Padding to two digits keeps name order and page order the same: 01.jpg, 02.jpg, up to
    // 99.jpg.
    for (int i = 1; i <= pages; ++i)
        if (!zip.addStoredEntry(QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0')), jpeg(16, 24, shade)))
            return false;
    return zip.close(comment);
}

// The shade depends on the page number alone, so two calls with the same page count pack the same
// entries; comics that must differ need different counts. 30 * i fits a colour value up to page 8
// (240); page 9 would give 270.
bool writeCbr(const QString& path, int pages) {
    QList<test::RarFixtureEntry> entries;
    for (int i = 1; i <= pages; ++i) entries.append({QByteArray::number(i) + ".jpg", jpeg(16, 24, 30 * i)});
    QDir().mkpath(QFileInfo(path).absolutePath());
    return test::writeBytes(path, test::makeRar4(entries));
}

bool writePdf(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    QPainter painter(&writer);
    // A painter that could not begin on the writer, for instance because the path cannot be
    // written, is inactive. end() completes the PDF, so it has to run before the file is used; its
    // result is also the function's.
    if (!painter.isActive()) return false;
    painter.fillRect(QRect(0, 0, 500, 500), Qt::darkCyan);
    return painter.end();
}

// Hands the import a session the test keeps, so its log outlives the import.
class SessionProxy : public ProgressSession {
public:
    // Holds a reference, so the scripted session has to outlive the import. Every proxy the
    // factory makes writes to the same log, which is why sessionsBegun() and properties() can be
    // read once the import is done with its proxy.
    explicit SessionProxy(ScriptedProgressSession& s) : s_(s) {}
    void beginModalSession() override { s_.beginModalSession(); }
    bool runModalSession() override { return s_.runModalSession(); }
    void runUntilStopped() override { s_.runUntilStopped(); }
    void endModalSession() override { s_.endModalSession(); }
    void closeWindow() override { s_.closeWindow(); }
    void setValueForKeyPath(const QString& k, const QVariant& v) override { s_.setValueForKeyPath(k, v); }
    QVariant valueForKeyPath(const QString& k) const override { return s_.valueForKeyPath(k); }
    void enableDefaultButtonCell() override { s_.enableDefaultButtonCell(); }
    void disableDefaultButtonCell() override { s_.disableDefaultButtonCell(); }

private:
    ScriptedProgressSession& s_;
};

// Every record of the store as text, table by table. Z_PRIMARYKEY is left
// out: it holds the next free key of each entity, which records made and
// undone again move on for good, as they should.
QStringList storeRecords(const QString& path) {
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle, which has to be closed; closing a null
        // handle does nothing.
        sqlite3_close(db);
        return {QStringLiteral("unreadable")};
    }
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& table : tables) {
        if (table == QLatin1String("Z_PRIMARYKEY")) continue;
        // Rows are sorted by their first two columns, so that dumps of the same data do not depend
        // on the order in which SQLite visits the rows.
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(table).toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells{table};
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // SQLite turns a number read as a blob into its text, so 12 becomes 3132 in hex.
                // NULL gives no bytes and an empty cell. Hex also keeps binary cells clear of the
                // '|' separator. The blob is fetched before its length, as the fetch may convert
                // the value.
                const void* blob = sqlite3_column_blob(st, i);
                cells << QString::fromLatin1(QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(st, i)).toHex());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Every file under a folder: its path and a digest of its bytes.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    // Hidden files count too, so a leftover dot file shows up in a comparison. Links to folders
    // are not followed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    files.sort();
    return files;
}

// Runs each test against the shared ComicIndexer with a store, a session and a prompter of its
// own. SetUp points the indexer at the store and session, and TearDown takes them away again,
// because the indexer outlives the test and its callbacks capture this. Progress goes to session
// and questions go to prompter, so a test scripts both before it starts an import and reads their
// logs afterwards.
class Import : public ::testing::Test {
protected:
    void SetUp() override {
        registerDefaultSettings(UserDefaultsController::shared());
        UserDefaultsController::shared().setValue(settings::setCoverAsCustomIcon, false);
        UserDefaultsController::shared().setValue(settings::importFromSubfolders, true);
        ASSERT_TRUE(store.context().persistentStoreCoordinator());
        indexer().setManagedObjectContext(&c());
        indexer().setProgressSessionFactory([this] { return std::make_unique<SessionProxy>(session); });
        indexer().setIndexingFinishedCallback([this] {
            ++finishedCalls;
            // Read inside the callback: the indexer has to be free again by the time it reports
            // the end. The member starts as true, so a callback that does not come fails the check
            // as well.
            busyWhenFinished = indexer().isBusyFlag();
        });
    }
    void TearDown() override {
        indexer().setManagedObjectContext(nullptr);
        indexer().setProgressSessionFactory({});
        indexer().setIndexingFinishedCallback({});
        indexer().setUpdateDisplayOrderOfComicsForGroup({});
        indexer().setImportFromSubfoldersOverride(std::nullopt);
    }
    static ComicIndexer& indexer() { return ComicIndexer::sharedInstance(); }
    ManagedObjectContext& c() { return store.context(); }
    QString file(const QString& name) const { return home.file(name); }
    QString blobs() const { return applicationSupportFolder() + QStringLiteral("/blobs"); }

    // What another context sees of the store: the titles of its comics.
    QStringList storedTitles() {
        // A new context reads from the store, so comics that exist merely in memory do not show up
        // here. A failed fetch gives an empty list.
        QStringList titles;
        auto other = store.newContext();
        for (ManagedObject* comic : other->executeFetchRequest(FetchRequest("ComicBook")).value_or(std::vector<ManagedObject*>{}))
            titles << comic->valueForKey("title").toString();
        titles.sort();
        return titles;
    }
    // Saved at once, so the list is in the store before an import fills it. EXPECT is used because
    // ASSERT cannot leave a function that returns a value.
    ManualGroup* makeList(const QString& name) {
        auto* list = c().insertNewObject<ManualGroup>("ManualGroup");
        list->setName(name);
        list->setPriority(Group::kReadingListPriority);
        EXPECT_TRUE(c().save());
        return list;
    }
    // Gives order and title of each member, sorted by the number and not as text, so 10 follows 9.
    // A first member with the title 01 reads "1 01".
    static QStringList memberTitles(ManualGroup* list) {
        std::vector<std::pair<qint64, QString>> members;
        for (ManagedObject* m : list->members())
            members.emplace_back(m->valueForKey("displayOrder").toLongLong(),
                                 m->valueForKeyPath("comicBook.title").toString());
        std::sort(members.begin(), members.end());
        QStringList titles;
        for (const auto& m : members) titles << QStringLiteral("%1 %2").arg(m.first).arg(m.second);
        return titles;
    }

    // Members are built in this order and destroyed in reverse: the store goes before the home
    // folder, and the scope, which points to the prompter, goes before the prompter.
    test::TempHome home;
    test::LibraryStore store;
    ScriptedProgressSession session;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    int finishedCalls = 0;
    bool busyWhenFinished = true;
};

// root/
//   A.cbz  B.CBR  C.pdf  notes.txt  readme.cbz (text, not a ZIP)  nopages.cbz (no image)
//   fixture.cbr (a real RAR without images)
//   Images/ 01.jpg 02.jpg                      a folder comic
//   Series/ D.cbz  OnlyRars/ E.cbr             neither folder is a comic
//   __MACOSX/ ._A.cbz  ._x/ ._01.jpg            never looked at
//   loop -> .   (a link back to root)          never entered
void writeTree(const QString& root) {
    ASSERT_TRUE(writeCbz(root + "/A.cbz", 2, 10));
    ASSERT_TRUE(writeCbr(root + "/B.CBR", 2));
    ASSERT_TRUE(writePdf(root + "/C.pdf"));
    ASSERT_TRUE(writeFile(root + "/notes.txt", "notes"));
    ASSERT_TRUE(writeFile(root + "/readme.cbz", "this is no zip file"));
    {
        ZipWriter zip(root + "/nopages.cbz");
        // A valid ZIP without an image counts as withoutPages, while the text file above, which is
        // no ZIP, counts as skipped.
        ASSERT_TRUE(zip.open() && zip.addStoredEntry("info.txt", "text") && zip.close());
    }
    ASSERT_TRUE(QFile::copy(test::sharedFixture("rar/rar.rar"), root + "/fixture.cbr"));
    ASSERT_TRUE(writeFile(root + "/Images/01.jpg", jpeg(16, 24)));
    ASSERT_TRUE(writeFile(root + "/Images/02.jpg", jpeg(16, 24, 200)));
    ASSERT_TRUE(writeCbz(root + "/Series/D.cbz", 3, 40));
    // Three pages, as a CBR with two would hold the same entries as B.CBR and could be taken for
    // it by its size.
    ASSERT_TRUE(writeCbr(root + "/Series/OnlyRars/E.cbr", 3));
    ASSERT_TRUE(writeCbz(root + "/__MACOSX/._A.cbz", 1, 77));
    ASSERT_TRUE(writeFile(root + "/__MACOSX/._x/._01.jpg", "resource fork"));
    // A walk that followed this link would go round in circles and list the same comics again.
    ASSERT_TRUE(QFile::link(root, root + "/loop"));
}

TEST_F(Import, FindsTheComicsOfATree) {
    const QString root = file("tree");
    writeTree(root);
    // The expected order is part of the test: the archives of a folder, then those of its
    // subfolders, then the folder comic. nopages.cbz and readme.cbz are listed although their
    // contents are no comic; that is found out during the import. Without recursion Series is
    // dropped, but Images stays, as it is a comic itself.
    struct Row {
        bool recursive;
        QStringList comics;
    } rows[] = {
        {true, {"A.cbz", "B.CBR", "C.pdf", "fixture.cbr", "nopages.cbz", "readme.cbz", "Series/D.cbz",
                "Series/OnlyRars/E.cbr", "Images"}},
        {false, {"A.cbz", "B.CBR", "C.pdf", "fixture.cbr", "nopages.cbz", "readme.cbz", "Images"}},
    };
    for (const Row& row : rows) {
        int missing = 0;
        QStringList found;
        for (const QString& path :
             ComicIndexer::comicPathsForPaths({root, file("gone.cbz"), ""}, row.recursive, &missing))
            found << QDir(root).relativeFilePath(path);
        EXPECT_EQ(found, row.comics) << "recursive " << row.recursive;
        // gone.cbz and the empty path each count as missing, in either mode.
        EXPECT_EQ(missing, 2);
    }
    // A folder given by name that holds pages is a comic itself.
    EXPECT_EQ(ComicIndexer::comicPathsForPaths({root + "/Images"}, true), QStringList{root + "/Images"});
}

TEST_F(Import, ImportsEveryKindOnceAndCountsTheRest) {
    const QString root = file("tree");
    writeTree(root);
    // A.cbz and B.CBR come twice in one drop: the second time each is in the
    // library already (the CBR by the size the first one added).
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root, root + "/A.cbz", root + "/B.CBR"});
    EXPECT_EQ(result.outcome, Outcome::Finished);
    // The tree gives 9 comics and the two repeated paths make 11. Each ends in one of the counts:
    // 6 imported + 2 duplicates + 2 without pages + 1 skipped.
    EXPECT_EQ(result.comics, 11);
    EXPECT_EQ(result.imported, 6);
    EXPECT_EQ(result.duplicates, 2);
    EXPECT_EQ(result.withoutPages, 2);  // nopages.cbz, fixture.cbr
    EXPECT_EQ(result.skipped, 1);       // readme.cbz
    EXPECT_TRUE(result.error.isNull());
    EXPECT_EQ(storedTitles(), (QStringList{"A", "B", "C", "D", "E", "Images"}));
    EXPECT_EQ(session.properties().value("statusString").toString(), "6 imported, 2 duplicates ignored");
    EXPECT_TRUE(session.isClosed());
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(busyWhenFinished);
    EXPECT_FALSE(indexer().isBusyFlag());
    EXPECT_EQ(filesUnder(blobs()).size(), 6);  // a cover each

    // The same drop again finds all of them in the library.
    const ComicImportResult again = indexer().indexComicArchivesAtPaths({root});
    EXPECT_EQ(again.imported, 0);
    // The three files that gave no comic the first time are not in the library, so they are no
    // duplicates either.
    EXPECT_EQ(again.duplicates, 6);
    EXPECT_EQ(storedTitles().size(), 6);
}

TEST_F(Import, AZipWhoseFileSizeChangedIsStillKnown) {
    const QString path = file("zip/Known.cbz");
    ASSERT_TRUE(writeCbz(path, 2));
    ASSERT_EQ(indexer().indexComicArchivesAtPaths({path}).imported, 1);
    // A new comment changes the file's size, not its entries.
    ASSERT_TRUE(replaceZipComment(path, QByteArray(300, 'x')));
    const ComicImportResult again = indexer().indexComicArchivesAtPaths({path});
    EXPECT_EQ(again.imported, 0);
    // The file had no comment before and grew by 300 bytes, so its size cannot be what it is
    // recognised by.
    EXPECT_EQ(again.duplicates, 1);
}

TEST_F(Import, PathsThatVanishOrAreNotComicsAreSkipped) {
    const QString root = file("gone");
    ASSERT_TRUE(writeCbz(root + "/1.cbz", 1));
    ASSERT_TRUE(writeCbz(root + "/2.cbz", 1, 60));
    ASSERT_TRUE(QFile::link(root + "/nowhere.cbz", root + "/dangling.cbz"));
    // 2.cbz goes away after the scan, while the import is under way.
    int runs = 0;
    indexer().setProgressSessionFactory([&] {
        struct Vanishing : SessionProxy {
            Vanishing(ScriptedProgressSession& s, int& runs, QString victim)
                : SessionProxy(s), runs_(runs), victim_(std::move(victim)) {}
            bool runModalSession() override {
                // Runs 1 and 2 come before and after the scan and run 3 before the first comic, so
                // 2.cbz is on the list by now but its turn has not come.
                if (++runs_ == 3) QFile::remove(victim_);
                return SessionProxy::runModalSession();
            }
            int& runs_;
            QString victim_;
        };
        return std::make_unique<Vanishing>(session, runs, root + "/2.cbz");
    });
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root, file("never-there")});
    EXPECT_EQ(result.outcome, Outcome::Finished);
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(result.skipped, 3);  // never-there, dangling.cbz, 2.cbz
    EXPECT_EQ(storedTitles(), QStringList{"1"});
}

TEST_F(Import, SecondCallWhileBusyDoesNothing) {
    const QString root = file("busy");
    ASSERT_TRUE(writeCbz(root + "/1.cbz", 1));
    ComicImportResult inner;
    bool asked = false;
    indexer().setProgressSessionFactory([&] {
        struct Reentrant : SessionProxy {
            using SessionProxy::SessionProxy;
            bool runModalSession() override {
                // The flag is set before the inner call, so a later run of the window does not
                // start another one.
                if (once && !*once) {
                    *once = true;
                    *inner = ComicIndexer::sharedInstance().indexComicArchivesAtPaths({path});
                }
                return SessionProxy::runModalSession();
            }
            bool* once = nullptr;
            ComicImportResult* inner = nullptr;
            QString path;
        };
        auto s = std::make_unique<Reentrant>(session);
        s->once = &asked;
        s->inner = &inner;
        s->path = root + "/1.cbz";
        return s;
    });
    const ComicImportResult outer = indexer().indexComicArchivesAtPaths({root});
    EXPECT_TRUE(asked);
    // The inner import is turned away, and as finishedCalls is 1 in the end, it does not report a
    // finish of its own.
    EXPECT_EQ(inner.outcome, Outcome::NotRun);
    EXPECT_EQ(outer.imported, 1);
    EXPECT_EQ(finishedCalls, 1);
}

// 60 comics, the button pressed before the 56th: the first 50 were saved
// already when the question comes.
class StopQuestion : public Import {
protected:
    static constexpr int kComics = 60;
    // The button is pressed at run 3 + 55 = 58. Runs 1 and 2 open the import and run 3 comes
    // before comic 1, so run 58 comes before comic 56, with 55 done: 50 saved and 5 still in the
    // context.
    static constexpr int kBeforeStop = 55;
    void SetUp() override {
        Import::SetUp();
        root = file("many");
        // The shade i keeps the 60 one-page comics apart; equal ones could count as duplicates.
        // Padded names keep the walk in number order.
        for (int i = 1; i <= kComics; ++i) ASSERT_TRUE(writeCbz(root + QStringLiteral("/%1.cbz").arg(i, 2, 10, QLatin1Char('0')), 1, i));
        // The runs: the first window, the list made, then one before each comic.
        session.pressButtonAtRun(3 + kBeforeStop);
    }
    QString root;
};

TEST_F(StopQuestion, KeepOrResume) {
    struct Row {
        const char* answer;
        Outcome outcome;
        int imported;
        int sessions;
    } rows[] = {
        {"Yes", Outcome::Kept, kBeforeStop, 1},
        {"Resume Importing", Outcome::Finished, kComics, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // Each row starts from an empty library.
        for (const char* entity : {"ComicBook", "ManualGroup"}) {
            // Comics left from the row before would turn up as duplicates and change the counts.
            const auto records = c().executeFetchRequest(FetchRequest(entity));
            ASSERT_TRUE(records);
            for (ManagedObject* record : *records) c().deleteObject(record);
        }
        ASSERT_TRUE(c().save());
        // Assigned in place, as the session factory refers to this very object. The new session
        // has lost its script, so the button is set again.
        session = ScriptedProgressSession();
        session.pressButtonAtRun(3 + kBeforeStop);
        ManualGroup* list = makeList("Stopped");

        prompter.answer(QString::fromLatin1(row.answer));
        const ComicImportResult result = indexer().indexComicArchivesAtPaths({root}, list);
        ASSERT_EQ(prompter.alerts().size(), 1);
        const Alert& alert = prompter.alerts().last();
        EXPECT_EQ(alert.message, "Importing Stopped");
        EXPECT_EQ(alert.informativeText, "Would you like to keep comics imported so far?");
        EXPECT_EQ(alert.buttons, (QStringList{"Yes", "Resume Importing", "No"}));
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.imported, row.imported);
        EXPECT_EQ(session.sessionsBegun(), row.sessions);
        EXPECT_EQ(storedTitles().size(), row.imported);
        // Kept comics still join the list, in import order.
        EXPECT_EQ(result.addedToList, row.imported);
        const QStringList members = memberTitles(list);
        ASSERT_EQ(members.size(), row.imported);
        EXPECT_EQ(members.first(), "1 01");
        // The single arg() call fills both %1, so 55 comics end in "55 55": order 55, title 55.
        EXPECT_EQ(members.last(), QStringLiteral("%1 %1").arg(row.imported));
        // Clears the alerts too, or the next row would count 2 instead of 1.
        prompter = ScriptedPrompter();
    }
}

TEST_F(StopQuestion, DiscardPutsTheLibraryBackAsItWas) {
    // The context has an undo manager of its own, which keeps the files of
    // what it could bring back: the import's covers must go all the same.
    auto own = std::make_shared<UndoManager>();
    c().setUndoManager(own);
    // The library before: one comic in a reading list, with its cover.
    ASSERT_TRUE(writeCbz(file("old/Old.cbz"), 2, 250));
    ManualGroup* list = makeList("Reading");
    ASSERT_EQ(indexer().indexComicArchivesAtPaths({file("old/Old.cbz")}, list).imported, 1);
    // One of the new comics carries a record naming a series and a publisher
    // the library does not know yet.
    const QByteArray record =
        R"({"appID":"Other/1","lastModified":"2020-01-02 03:04:05 +0000","ComicBookInfo/1.0":)"
        R"({"title":"Tagged","series":"New Series","publisher":"New Publisher"}})";
    QFile::remove(root + "/03.cbz");
    // The record travels as the global comment of the ZIP. Discarding then has to remove the new
    // series and publisher too, not just the comics.
    ASSERT_TRUE(writeCbz(root + "/03.cbz", 1, 3, record));
    // Taken after the preparation and before the import under test, so whatever that import adds,
    // changes or deletes shows as a difference later.
    const QStringList recordsBefore = storeRecords(store.path());
    const QStringList blobsBefore = filesUnder(blobs());
    ASSERT_EQ(blobsBefore.size(), 1);

    // The old comic comes first: its metadata sync changes its record, and
    // that goes back as well.
    session = ScriptedProgressSession();
    session.pressButtonAtRun(3 + kBeforeStop);
    prompter.answer(QStringLiteral("No"));
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({file("old/Old.cbz"), root}, list);
    EXPECT_EQ(result.outcome, Outcome::Discarded);
    // Old.cbz is the first of the 55 comics handled before the stop and is a duplicate, which
    // leaves 54 new ones.
    EXPECT_EQ(result.imported, kBeforeStop - 1);
    EXPECT_EQ(result.duplicates, 1);
    EXPECT_TRUE(result.error.isNull());
    // A batch had been saved before the question came, so clearing the context is not enough; the
    // store itself has to be put back.
    EXPECT_EQ(storeRecords(store.path()), recordsBefore);
    EXPECT_EQ(filesUnder(blobs()), blobsBefore);
    EXPECT_EQ(memberTitles(list), QStringList{"1 Old"});
    EXPECT_EQ(c().undoManager(), own.get());  // the context's own manager is back
    EXPECT_FALSE(c().hasChanges());
    EXPECT_FALSE(indexer().isBusyFlag());

    // The library goes on as before: the same comics import afresh.
    session = ScriptedProgressSession();
    const ComicImportResult again = indexer().indexComicArchivesAtPaths({root});
    // All 60 count as new: a comic left over from the discarded import would show up as a
    // duplicate. Old.cbz is the one more in the total below.
    EXPECT_EQ(again.imported, kComics);
    EXPECT_EQ(storedTitles().size(), kComics + 1);
}

TEST_F(Import, IntoAReadingListInImportOrderAndOnce) {
    const QString root = file("list");
    // As plain text, Issue 10 would come first. The list below has to hold 2, 9, 10, so numbers
    // within names are compared by value.
    ASSERT_TRUE(writeCbz(root + "/Issue 10.cbz", 1, 10));
    ASSERT_TRUE(writeCbz(root + "/Issue 9.cbz", 1, 9));
    ASSERT_TRUE(writeCbz(root + "/Issue 2.cbz", 1, 2));
    ManualGroup* list = makeList("Mine");
    // Issue 2 is in the library and in the list already.
    ASSERT_EQ(indexer().indexComicArchivesAtPaths({root + "/Issue 2.cbz"}, list).addedToList, 1);
    ManualGroup* renumbered = nullptr;
    indexer().setUpdateDisplayOrderOfComicsForGroup([&](ManualGroup* g) { renumbered = g; });

    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root, root + "/Issue 9.cbz"}, list);
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.duplicates, 2);  // Issue 2, and Issue 9 a second time
    // Issue 2 keeps its place 1, and Issue 9 joins once though it comes twice, so 2 comics are
    // added to the 1 already there.
    EXPECT_EQ(result.addedToList, 2);
    EXPECT_EQ(memberTitles(list), (QStringList{"1 Issue 2", "2 Issue 9", "3 Issue 10"}));
    EXPECT_EQ(renumbered, list);
    auto other = store.newContext();
    EXPECT_EQ(other->countForFetchRequest(FetchRequest("ManualGroupMember")).value_or(-1), 3);
}

TEST_F(Import, AFailedSaveIsReportedAndStopsTheImport) {
    const QString root = file("fail");
    // 52 files are more than the 50 after which the import saves, so the save fails on the way and
    // the last two files are left alone.
    for (int i = 1; i <= 52; ++i) ASSERT_TRUE(writeCbz(root + QStringLiteral("/%1.cbz").arg(i), 1, i));
    ASSERT_TRUE(store.setWritesFail(true));
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root});
    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_EQ(result.imported, 50);
    EXPECT_FALSE(result.error.isNull());
    ASSERT_EQ(prompter.alerts().size(), 1);  // the error, shown once
    EXPECT_TRUE(c().hasChanges());           // nothing was thrown away
    EXPECT_FALSE(indexer().isBusyFlag());
    EXPECT_EQ(finishedCalls, 1);
    // With writing allowed again, the 50 comics still in the context can be saved; stopping on the
    // error lost none of them.
    ASSERT_TRUE(store.setWritesFail(false));
    EXPECT_TRUE(c().save());
    EXPECT_EQ(storedTitles().size(), 50);
}

TEST_F(Import, HeadlessProbeImportsIntoAList) {
    const QString root = file("probe");
    ASSERT_TRUE(writeCbz(root + "/One.cbz", 1, 1));
    ASSERT_TRUE(writeCbz(root + "/Sub/Two.cbz", 1, 2));
    // Sub is left out, so One.cbz alone comes in, and the list is new. The second run walks Sub as
    // well: Two.cbz is imported, One.cbz is found again, and the list exists by then.
    const test::ToolResult first = test::runTool({"import", root, "--no-subfolders", "--list", "Probe"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("imported: 1\n")) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("list: Probe (new), 1 added")) << first.out.toStdString();
    const test::ToolResult second = test::runTool({"import", root, "--list", "Probe"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("imported: 1\nduplicates: 1\n")) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("list: Probe, 1 added")) << second.out.toStdString();
    // Exit code 2 answers incomplete arguments: no path at all, then --list without a name.
    EXPECT_EQ(test::runTool({"import"}).exitCode, 2);
    EXPECT_EQ(test::runTool({"import", root, "--list"}).exitCode, 2);
}

// The same drop into two new libraries, with one worker and with several:
// the libraries hold the same comics, pages, covers and list order.
//   root/01.cbz .. 58.cbz   1 to 4 pages, some with a cover page last
//   root/B.cbr  root/Tagged.cbz (a record naming a series)  root/Images/ (a folder comic)
//   root/nopages.cbz  root/readme.cbz (no ZIP)
// 05.cbz is dropped a second time, after the first 50 were saved.
void writeSameLibraryTree(const QString& root) {
    for (int i = 1; i <= 58; ++i) {
        QDir().mkpath(root);
        ZipWriter zip(root + QStringLiteral("/%1.cbz").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(zip.open());
        // Gives 1 to 4 pages: i = 4 has 1, i = 3 has 4 and i = 58 has 3.
        for (int p = 1; p <= 1 + i % 4; ++p)
            ASSERT_TRUE(zip.addStoredEntry(QStringLiteral("p%1.jpg").arg(p), jpeg(40 + p, 60, (i * 7 + p) % 255)));
        // Numbers 5, 10 and so on to 55, 11 comics in all. The name sorts after the pages p1 to
        // p4.
        if (i % 5 == 0) ASSERT_TRUE(zip.addStoredEntry("z_cover.jpg", jpeg(60, 90, i)));
        ASSERT_TRUE(zip.close());
    }
    ASSERT_TRUE(writeCbr(root + "/B.cbr", 3));
    const QByteArray record =
        R"({"appID":"Other/1","lastModified":"2020-01-02 03:04:05 +0000","ComicBookInfo/1.0":)"
        R"({"title":"Tagged","series":"Some Series","publisher":"Some Publisher"}})";
    ASSERT_TRUE(writeCbz(root + "/Tagged.cbz", 2, 99, record));
    ASSERT_TRUE(writeFile(root + "/Images/01.jpg", jpeg(30, 45, 10)));
    ASSERT_TRUE(writeFile(root + "/Images/02.jpg", jpeg(30, 45, 20)));
    {
        ZipWriter zip(root + "/nopages.cbz");
        ASSERT_TRUE(zip.open() && zip.addStoredEntry("info.txt", "text") && zip.close());
    }
    ASSERT_TRUE(writeFile(root + "/readme.cbz", "this is no zip file"));
}

// A library as text: each comic of the list, in its order, with its place
// below `root`, its fields, its pages in order and a digest of its cover.
QStringList librarySnapshot(ManagedObjectContext& context, const QString& root) {
    QStringList lines;
    const auto lists = context.executeFetchRequest(FetchRequest("ManualGroup"));
    // The snapshot follows the members of one list. With none or several, this line goes into the
    // comparison in place of a snapshot of an arbitrary list.
    if (!lists || lists->size() != 1) return {QStringLiteral("no single list")};
    auto* list = dynamic_cast<ManualGroup*>(lists->front());
    std::vector<std::pair<qint64, ManagedObject*>> members;
    for (ManagedObject* m : list->members())
        members.emplace_back(m->valueForKey("displayOrder").toLongLong(), m->objectForKey("comicBook"));
    // Compares the order numbers alone. Whole pairs would fall back on comparing pointers, which
    // differ from run to run.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, comic] : members) {
        std::vector<std::pair<qint64, QString>> pages;
        for (ManagedObject* page : comic->objectsForKey("pages"))
            pages.emplace_back(page->valueForKey("displayOrder").toLongLong(), page->valueForKey("name").toString());
        std::sort(pages.begin(), pages.end());
        QStringList names;
        for (const auto& page : pages) names << QStringLiteral("%1:%2").arg(page.first).arg(page.second);
        auto* cover = dynamic_cast<BinaryBlob*>(comic->objectForKey("coverThumbnail"));
        // A comic without a cover record and one whose cover cannot be read get different digests.
        const QByteArray coverBytes = cover ? cover->data().value_or(QByteArray()) : QByteArray("no cover record");
        // The place is relative to root, since the two libraries are filled from different folders
        // and must still give the same text.
        lines << QStringList{QString::number(order),
                             QDir(root).relativeFilePath(comic->valueForKeyPath("docInfo.url").toString()),
                             comic->valueForKey("title").toString(),
                             comic->valueForKeyPath("series.name").toString(),
                             comic->valueForKeyPath("publisher.name").toString(),
                             comic->valueForKeyPath("language.name").toString(),
                             comic->valueForKey("archiveType").toString(),
                             comic->valueForKey("archiveSize").toString(),
                             comic->valueForKey("archiveUncompressedSize").toString(),
                             names.join(QLatin1Char(',')),
                             QString::fromLatin1(QCryptographicHash::hash(coverBytes, QCryptographicHash::Sha1).toHex())}
                     .join(QLatin1Char('|'));
    }
    // Comics outside the list are not in the lines above; the total shows them.
    const qint64 comics = context.countForFetchRequest(FetchRequest("ComicBook")).value_or(-1);
    lines << QStringLiteral("comics: %1").arg(comics);
    return lines;
}

TEST_F(Import, AWorkerPoolGivesTheSameLibraryAsOneWorker) {
    UserDefaultsController::shared().setValue(settings::setCoverAsCustomIcon, true);
    test::LibraryStore otherStore;
    // One run per worker count, each with its own store and folder but the same tree; the
    // snapshots are compared once both are done.
    struct Run {
        int workers;
        ManagedObjectContext* context;
        QString root;
        ComicImportResult result;
        QStringList snapshot;
    } runs[] = {{1, &c(), file("one")}, {6, &otherStore.context(), file("pool")}};
    for (Run& run : runs) {
        SCOPED_TRACE(run.workers);
        writeSameLibraryTree(run.root);
        indexer().setManagedObjectContext(run.context);
        indexer().setWorkerThreads(run.workers);
        auto* list = run.context->insertNewObject<ManualGroup>("ManualGroup");
        list->setName("Drop");
        list->setPriority(Group::kReadingListPriority);
        ASSERT_TRUE(run.context->save());
        session = ScriptedProgressSession();
        // 05.cbz comes again at the very end, when its first import has been saved, and has to be
        // found as a duplicate all the same.
        run.result = indexer().indexComicArchivesAtPaths({run.root, run.root + "/05.cbz"}, list);
        EXPECT_EQ(run.result.outcome, Outcome::Finished);
        // 58 numbered files, B.cbr, Tagged.cbz and the Images folder make 61.
        EXPECT_EQ(run.result.imported, 61);
        EXPECT_EQ(run.result.duplicates, 1);
        EXPECT_EQ(run.result.withoutPages, 1);
        EXPECT_EQ(run.result.skipped, 1);
        EXPECT_EQ(run.result.addedToList, 61);
        run.snapshot = librarySnapshot(*run.context, run.root);
        // Every comic got its file icon.
        for (const QString& name : QDir(run.root).entryList({"*.cbz", "*.cbr"}))
            if (name != "nopages.cbz" && name != "readme.cbz")
                EXPECT_TRUE(QFile::exists(TSRUtilities::customIconPath(run.root + "/" + name))) << name.toStdString();
    }
    indexer().setWorkerThreads(0);
    // otherStore is destroyed when the test body ends, before TearDown, so the indexer has to let
    // go of its context here.
    indexer().setManagedObjectContext(&c());
    // 61 comics and the total line. An ASSERT, because the checks below index up to 60 and would
    // run off a shorter list.
    ASSERT_EQ(runs[0].snapshot.size(), 62);
    EXPECT_EQ(runs[0].snapshot, runs[1].snapshot);
    // In the order of the walk, the folder comic last; 05.cbz once.
    EXPECT_TRUE(runs[0].snapshot[4].startsWith("5|05.cbz|")) << runs[0].snapshot[4].toStdString();
    EXPECT_TRUE(runs[0].snapshot[60].startsWith("61|Images|")) << runs[0].snapshot[60].toStdString();
}

TEST_F(Import, HiddenFoldersBelowAnImportedFolderAreNotWalked) {
    // root/A.cbz  root/.covers/1.jpg 2.jpg (another program's cache)
    // root/.cache/B.cbz  root/Images/01.jpg 02.jpg .thumbs/01.jpg
    const QString root = file("hidden");
    ASSERT_TRUE(writeCbz(root + "/A.cbz", 1));
    ASSERT_TRUE(writeFile(root + "/.covers/1.jpg", jpeg(16, 24)));
    ASSERT_TRUE(writeFile(root + "/.covers/2.jpg", jpeg(16, 24, 30)));
    ASSERT_TRUE(writeCbz(root + "/.cache/B.cbz", 1, 50));
    ASSERT_TRUE(writeFile(root + "/Images/01.jpg", jpeg(16, 24)));
    ASSERT_TRUE(writeFile(root + "/Images/02.jpg", jpeg(16, 24, 60)));
    ASSERT_TRUE(writeFile(root + "/Images/.thumbs/01.jpg", jpeg(8, 12)));
    struct Row {
        const char* given;
        bool recursive;
        QStringList comics;
    } rows[] = {
        {"", true, {"A.cbz", "Images"}},
        {"", false, {"A.cbz", "Images"}},
        {".covers", true, {".covers"}},       // named itself: imported
        {".cache", true, {".cache/B.cbz"}},
        {".cache/B.cbz", true, {".cache/B.cbz"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        // An empty name stands for the root itself. A hidden folder is passed over when it is
        // found below a given one, but walked or imported when it is the given path.
        const QString given = *row.given ? root + "/" + row.given : root;
        QStringList found;
        for (const QString& path : ComicIndexer::comicPathsForPaths({given}, row.recursive))
            found << QDir(root).relativeFilePath(path);
        EXPECT_EQ(found, row.comics);
    }
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root});
    // The import follows the same rule as the scan, and the hidden .thumbs inside Images does not
    // keep that folder from being a comic.
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(storedTitles(), (QStringList{"A", "Images"}));
}

// A stop while several workers are busy: nothing of the comics past it is
// written, and "No" takes back everything the import did.
TEST_F(StopQuestion, NoWithWorkersBusyLeavesTheStoreAndCoverFilesAsBefore) {
    UserDefaultsController::shared().setValue(settings::setCoverAsCustomIcon, true);
    indexer().setWorkerThreads(4);
    // Larger first pages keep the workers at it.
    for (int i = 1; i <= kComics; ++i) {
        const QString path = root + QStringLiteral("/%1.cbz").arg(i, 2, 10, QLatin1Char('0'));
        QFile::remove(path);
        ZipWriter zip(path);
        ASSERT_TRUE(zip.open() && zip.addStoredEntry("1.jpg", jpeg(600, 900, i)) &&
                    zip.addStoredEntry("2.jpg", jpeg(16, 24, i)) && zip.close());
    }
    ASSERT_TRUE(writeCbz(file("old/Old.cbz"), 2, 250));
    ASSERT_EQ(indexer().indexComicArchivesAtPaths({file("old/Old.cbz")}).imported, 1);
    const QStringList recordsBefore = storeRecords(store.path());
    const QStringList blobsBefore = filesUnder(blobs());

    session = ScriptedProgressSession();
    session.pressButtonAtRun(3 + kBeforeStop);
    prompter.answer(QStringLiteral("No"));
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root});
    indexer().setWorkerThreads(0);
    EXPECT_EQ(result.outcome, Outcome::Discarded);
    EXPECT_EQ(result.imported, kBeforeStop);
    EXPECT_EQ(storeRecords(store.path()), recordsBefore);
    EXPECT_EQ(filesUnder(blobs()), blobsBefore);
    EXPECT_FALSE(c().hasChanges());
    for (int i = 1; i <= kComics; ++i) {
        const QString path = root + QStringLiteral("/%1.cbz").arg(i, 2, 10, QLatin1Char('0'));
        // Discarding leaves the icon files: comics 1 to 55 keep theirs. Comics 56 to 60 have none,
        // even if a worker had read them ahead before the button was pressed.
        EXPECT_EQ(QFile::exists(TSRUtilities::customIconPath(path)), i <= kBeforeStop) << i;
    }
}

// The sync of a comic found again names a new genre and deletes the old one,
// which no other comic used; the 50 comics after it are saved. "No" brings
// the old genre back and keeps it.
TEST_F(StopQuestion, NoBringsBackWhatADuplicateSyncDeleted) {
    // Builds the ZIP comment for a given time and genre. Both values go into one arg() call, so a
    // %2 within the first would stay as it is.
    const auto record = [](const char* stamp, const char* genre) {
        return QStringLiteral(R"({"appID":"Other/1","lastModified":"%1","ComicBookInfo/1.0":{"title":"Dup","genre":"%2"}})")
            .arg(QLatin1String(stamp), QLatin1String(genre))
            .toUtf8();
    };
    const QString dup = file("dup/Dup.cbz");
    ASSERT_TRUE(writeCbz(dup, 2, 7, record("2020-01-02 03:04:05 +0000", "Noir")));
    ASSERT_EQ(indexer().indexComicArchivesAtPaths({dup}).imported, 1);
    // Read through a new context each time, so the names are those in the store and not objects
    // the import has touched.
    const auto genres = [&] {
        QStringList names;
        auto other = store.newContext();
        for (ManagedObject* g : other->executeFetchRequest(FetchRequest("Genre")).value_or(std::vector<ManagedObject*>{}))
            names << g->valueForKey("name").toString();
        names.sort();
        return names;
    };
    const QStringList genresBefore = genres();
    // Makes sure the old genre was stored; otherwise the comparison at the end could pass without
    // Noir having been deleted and restored.
    ASSERT_TRUE(genresBefore.contains("Noir"));
    // A later lastModified and another genre, so the sync has a newer record to take over than the
    // one imported.
    ASSERT_TRUE(replaceZipComment(dup, record("2021-01-02 03:04:05 +0000", "Pulp")));

    indexer().setWorkerThreads(3);
    session = ScriptedProgressSession();
    session.pressButtonAtRun(3 + kBeforeStop);
    prompter.answer(QStringLiteral("No"));
    // dup comes first, so its sync is done before the batch is saved, and Noir is gone from the
    // store when the question comes.
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({dup, root});
    indexer().setWorkerThreads(0);
    EXPECT_EQ(result.outcome, Outcome::Discarded);
    EXPECT_EQ(result.duplicates, 1);
    EXPECT_EQ(result.imported, kBeforeStop - 1);
    EXPECT_EQ(genres(), genresBefore);
    auto other = store.newContext();
    const auto comics = other->executeFetchRequest(FetchRequest("ComicBook"));
    // Dup is the one comic left. Its genre has to be linked to it again; a Genre record of that
    // name alone would not do.
    ASSERT_TRUE(comics && comics->size() == 1);
    EXPECT_EQ(comics->front()->valueForKeyPath("genre.name"), "Noir");
}

TEST_F(StopQuestion, YesWithWorkersBusyKeepsEveryCoverBeforeTheStop) {
    indexer().setWorkerThreads(4);
    session = ScriptedProgressSession();
    session.pressButtonAtRun(3 + kBeforeStop);
    prompter.answer(QStringLiteral("Yes"));
    const ComicImportResult result = indexer().indexComicArchivesAtPaths({root});
    indexer().setWorkerThreads(0);
    EXPECT_EQ(result.outcome, Outcome::Kept);
    ASSERT_EQ(result.imported, kBeforeStop);
    auto other = store.newContext();
    const auto comics = other->executeFetchRequest(FetchRequest("ComicBook"));
    ASSERT_TRUE(comics);
    EXPECT_EQ(int(comics->size()), kBeforeStop);
    for (ManagedObject* comic : *comics) {
        auto* cover = dynamic_cast<BinaryBlob*>(comic->objectForKey("coverThumbnail"));
        // The record alone is not enough: data() has to deliver the cover, so the work on it must
        // be complete for each comic that is kept.
        EXPECT_TRUE(cover && cover->data()) << comic->valueForKey("title").toString().toStdString();
    }
    // One file for each kept comic and no more, so covers of comics after the stop were not left
    // behind.
    EXPECT_EQ(filesUnder(blobs()).size(), kBeforeStop);
}

}  // namespace
}  // namespace vlm
