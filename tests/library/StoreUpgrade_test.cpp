// labels: library upgrade
// The two store upgrades, end to end on stores the fixture writer makes:
// version 4 to version 5 and the earlier generation to version 4.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

#include "library/BinaryBlob.h"
#include "library/ComicAppDelegate.h"
#include "library/ComicDocInfo.h"
#include "library/LegacyModels.h"
#include "library/LegacyStoreWriter.h"
#include "library/LibraryModel.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "library/VLMMigrationHelper.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "support/TestSupport.h"

using namespace vlm;

namespace {

// Runs the upgrades on real files and checks the result on disk and through the object model. An
// UpgradeRun gives a private home and installs a progress session that records into a log;
// LegacyStoreWriter makes the old store, the helper or the application delegate upgrades it, and
// OpenedStore reads the outcome with the model of the expected version. Digests taken before the
// run show that the old store survives unchanged. Hooks for batches and renames force failures
// midway and, like the session factory, are shared state that each run clears. The last test goes
// through the command-line tool instead.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Includes hidden files, so leftovers of an upgrade cannot escape the exact comparisons, and sorts
// by name to give these a fixed order. Folders are not listed, and a missing folder gives the same
// empty list as an empty one.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Looks under the support folder of the current HOME. The order found is not fixed, so callers use
// only the count or check for emptiness.
QStringList blobFiles() {
    QStringList files;
    const QString root = QDir(applicationSupportFolder()).filePath("blobs");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// Hands the upgrade's calls to a session the test keeps after the upgrade ends.
class ForwardingSession : public ProgressSession {
public:
    // Holds a plain pointer and owns nothing: the upgrade receives and destroys this wrapper,
    // while the real session stays in UpgradeRun with its log. That session therefore has to
    // outlive the wrapper.
    explicit ForwardingSession(ScriptedProgressSession* to) : to_(to) {}
    void beginModalSession() override { to_->beginModalSession(); }
    bool runModalSession() override { return to_->runModalSession(); }
    void runUntilStopped() override { to_->runUntilStopped(); }
    void endModalSession() override { to_->endModalSession(); }
    void closeWindow() override { to_->closeWindow(); }
    void setValueForKeyPath(const QString& k, const QVariant& v) override { to_->setValueForKeyPath(k, v); }
    QVariant valueForKeyPath(const QString& k) const override { return to_->valueForKeyPath(k); }
    void enableDefaultButtonCell() override { to_->enableDefaultButtonCell(); }
    void disableDefaultButtonCell() override { to_->disableDefaultButtonCell(); }

private:
    ScriptedProgressSession* to_;
};

// A private HOME, a scripted user and a recorded progress dialog.
struct UpgradeRun {
    test::TempHome home;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    ScriptedProgressSession session;

    UpgradeRun() {
        LegacyModels::registerModels();
        LibraryModel::registerModel();
        // The factory captures this, so it must not stay installed after the object is gone; the
        // destructor takes it out.
        VLMMigrationHelper::setProgressSessionFactory([this] { return std::make_unique<ForwardingSession>(&session); });
    }
    ~UpgradeRun() {
        // Empty values take out the factory and the hooks, which can hold references to this
        // object or to locals of the test. Left in place, they would be called by the next upgrade
        // after those are gone.
        VLMMigrationHelper::setProgressSessionFactory({});
        VLMMigrationHelper::setTestHooks({});
    }
    // Kept apart from the comic files in Comics, so a listing of this folder shows what the store
    // upgrade left and nothing else.
    QString folder() const { return home.file("library"); }
    QString store() const { return home.file("library/Vellumine.sqlstore"); }

    bool write(LegacyStoreWriter::Kind kind, const QString& path, int comics) {
        LegacyStoreWriter::Options options;
        options.comics = comics;
        options.comicFolder = home.file("Comics");
        Error error;
        // If the folder cannot be made, the writer is not called and the printed error is empty.
        // The result is returned as well as reported, because a fatal assertion cannot be used in
        // a function that returns a value; callers stop with ASSERT_TRUE.
        const bool ok = QDir().mkpath(QFileInfo(path).path()) && LegacyStoreWriter::write(kind, path, options, &error);
        EXPECT_TRUE(ok) << error.describe().toStdString();
        return ok;
    }
    // The values given to `key`, in order.
    QStringList values(const QString& key) const {
        // Matches the key with its equals sign, so a longer key with the same beginning is not
        // taken. From "filename=Finishing..." the eight letters and the sign are cut, leaving
        // "Finishing...".
        QStringList found;
        for (const QString& line : session.log())
            if (line.startsWith(key + '=')) found << line.mid(key.size() + 1);
        return found;
    }
    // currentIndex and maxIndex as set right after each batch's "filename=-".
    QStringList batchStarts() const {
        QStringList starts;
        const QStringList& log = session.log();
        // The bound keeps both following entries inside the log, also when it is empty. The
        // entries "filename=-", "currentIndex=100" and "maxIndex=250" become "currentIndex=100
        // maxIndex=250".
        for (qsizetype i = 0; i + 2 < log.size(); ++i)
            if (log[i] == "filename=-") starts << log[i + 1] + ' ' + log[i + 2];
        return starts;
    }
};

// A store opened with a model, its comics by title.
struct OpenedStore {
    std::unique_ptr<ManagedObjectContext> context;
    QHash<QString, ManagedObject*> comics;

    // Opens the file with the given model through a coordinator of its own. On failure it records
    // a test failure and returns without a context, so callers check that before using count(),
    // which dereferences it. Comics are keyed by title, so the map's size equals their number only
    // when the titles differ.
    static OpenedStore open(const QString& path, std::shared_ptr<const ManagedObjectModel> model) {
        OpenedStore s;
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
        Error error;
        if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &error)) {
            ADD_FAILURE() << error.describe().toStdString();
            return s;
        }
        s.context = std::make_unique<ManagedObjectContext>(coordinator);
        const auto comics = s.context->executeFetchRequest(FetchRequest("ComicBook"));
        for (ManagedObject* c : comics.value_or(std::vector<ManagedObject*>{}))
            s.comics.insert(c->valueForKey("title").toString(), c);
        return s;
    }
    ManagedObject* comic(int index) const { return comics.value(LegacyStoreWriter::titleOf(index)); }
    qint64 count(const QString& entity) const { return *context->countForFetchRequest(FetchRequest(entity)); }
};

// No object gives an empty name, so a relationship that is unset on both sides compares as equal.
QString nameOf(const ManagedObject* o) { return o ? o->valueForKey("name").toString() : QString(); }

QStringList namesOf(const std::vector<ManagedObject*>& objects, const QString& key = "name") {
    QStringList names;
    for (const ManagedObject* o : objects) names << o->valueForKey(key).toString();
    names.sort();
    return names;
}

// ---------------------------------------------------------------------------

TEST(StoreUpgrade, Version4StoreIsCopiedInBatchesAndSwappedIntoPlace) {
    // Batches hold up to 100 comics: 250 make three, starting at 0, 100 and 200, and the last
    // takes the remaining 50. maxIndex stays at the total of 250, so the index runs over the whole
    // store. Without comics there is no batch at all.
    struct Case {
        int comics;
        QStringList batchStarts;  // "currentIndex=… maxIndex=…" at each batch
        QString lastStatus;
    };
    const Case cases[] = {
        {0, {}, ""},
        {1, {"currentIndex=0 maxIndex=1"}, "Migrated 1 out of 1 comics (100.00% done)"},
        {250,
         {"currentIndex=0 maxIndex=250", "currentIndex=100 maxIndex=250", "currentIndex=200 maxIndex=250"},
         "Migrated 250 out of 250 comics (100.00% done)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comics);
        UpgradeRun run;
        ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), c.comics));
        const QByteArray before = digestOf(run.store());

        Error error;
        ASSERT_TRUE(VLMMigrationHelper::perform(VLMMigrationHelper::stepName(4, 5), run.store(), run.store(), &error))
            << error.describe().toStdString();

        EXPECT_EQ(run.batchStarts(), c.batchStarts);
        // The status after the last of 250 comics is at index 249. Without comics the index is -1,
        // for which value() returns an empty string, as the first case expects.
        EXPECT_EQ(run.values("statusString").value(c.comics - 1), c.lastStatus);
        EXPECT_EQ(run.values("windowTitle"), QStringList{"Vellumine Upgrade"});
        EXPECT_EQ(run.values("isCancelHidden"), QStringList{"true"});
        EXPECT_EQ(run.values("filename").first(), "Preparing...");
        EXPECT_EQ(run.values("filename").last(), "Finishing...");
        EXPECT_TRUE(run.session.isClosed());

        // The new store in place, the old one beside it, byte for byte, and nothing else.
        EXPECT_EQ(filesIn(run.folder()), (QStringList{"Vellumine.sqlstore", "Vellumine.sqlstore.old"}));
        EXPECT_EQ(digestOf(run.store() + ".old"), before);
        const auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(run.store());
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->value("version").toString(), "5");
        const OpenedStore upgraded = OpenedStore::open(run.store(), LibraryModel::model());
        ASSERT_TRUE(upgraded.context);
        EXPECT_EQ(upgraded.comics.size(), c.comics);
        // Reference records and lists are copied even without comics.
        EXPECT_EQ(upgraded.count("Series"), 3);
        EXPECT_EQ(upgraded.count("ManualGroup"), 3);
        EXPECT_EQ(upgraded.count("SmartGroup"), 1);
    }
}

TEST(StoreUpgrade, Version4ComicsKeepTheirRecordsAndRelationships) {
    UpgradeRun run;
    // Eight comics cover the writer's special cases by index: a bookmark and two lists on 0, a
    // size beyond 32 bits on 1, a PDF's page names on 2, two separate primary credits on 5. Comic
    // 7 repeats the tag name of comic 0.
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), 8));
    const QByteArray before = digestOf(run.store());
    Error error;
    ASSERT_TRUE(VLMMigrationHelper::migrateV4toV5Store(run.store(), &error)) << error.describe().toStdString();
    EXPECT_EQ(digestOf(run.store() + ".old"), before);

    const OpenedStore old = OpenedStore::open(run.store() + ".old", LegacyModels::version4());
    const OpenedStore now = OpenedStore::open(run.store(), LibraryModel::model());
    ASSERT_TRUE(old.context && now.context);
    ASSERT_EQ(now.comics.size(), 8);

    // Sizes: only a negative one is unknown; one over 2 GiB is kept.
    const struct {
        int comic;
        qint64 size;
    } sizes[] = {{0, 0}, {1, qint64(3) << 30}, {4, 1000004}};
    // qint64(3) << 30 is 3221225472, beyond a signed 32-bit integer; the cast comes before the
    // shift so that the value is computed in 64 bits.
    for (const auto& s : sizes) EXPECT_EQ(now.comic(s.comic)->valueForKey("archiveSize").toLongLong(), s.size) << s.comic;
    EXPECT_EQ(now.comic(3)->objectsForKey("pages").front()->valueForKey("uncompressedSize").toLongLong(), 2147483647);

    // Page names: a PDF comic's lose their document prefix, other comics' keep theirs.
    EXPECT_EQ(namesOf(now.comic(2)->objectsForKey("pages")), (QStringList{"1.tif", "2.tif", "cover.tif"}));
    EXPECT_EQ(namesOf(now.comic(0)->objectsForKey("pages")), (QStringList{"page_1.jpg", "page_2.jpg", "page_3.jpg"}));

    // The bookmark hangs off the new reading state and points at the new page.
    ManagedObject* docInfo = now.comic(0)->objectForKey("docInfo");
    ASSERT_NE(docInfo, nullptr);
    const auto bookmarks = docInfo->objectsForKey("bookmarks");
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(nameOf(bookmarks[0]), "Good bit");
    ManagedObject* page = bookmarks[0]->objectForKey("page");
    ASSERT_NE(page, nullptr);
    // Checked from both ends: the page belongs to the new comic and points back at this same
    // bookmark, so neither link can lead to a separate copy.
    EXPECT_EQ(page->objectForKey("book"), now.comic(0));
    EXPECT_EQ(page->valueForKey("displayOrder").toInt(), 1);
    EXPECT_EQ(page->objectForKey("bookmark"), bookmarks[0]);
    EXPECT_EQ(now.count("Bookmark"), 1);

    // Credits: one that was both primaries becomes the primary artist only.
    ManagedObject* both = now.comic(1)->objectForKey("primaryArtist");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->valueForKey("person").toString(), "Both Hands");
    EXPECT_EQ(nameOf(both->objectForKey("role")), "Writer");
    EXPECT_EQ(now.comic(1)->objectForKey("primaryWriter"), nullptr);
    EXPECT_EQ(now.comic(5)->objectForKey("primaryWriter")->valueForKey("person").toString(), "Writer 6");
    EXPECT_EQ(now.comic(5)->objectForKey("primaryArtist")->valueForKey("person").toString(), "Artist 6");

    // A comic in two lists: two memberships, each in the copy of its list.
    QStringList memberships;
    for (ManagedObject* m : now.comic(0)->objectsForKey("manualGroupMembers"))
        memberships << nameOf(m->objectForKey("group")) + ' ' + m->valueForKey("displayOrder").toString();
    memberships.sort();
    EXPECT_EQ(memberships, (QStringList{"Reading List A 5", "Reading List B 7"}));
    const auto lists = now.context->executeFetchRequest(FetchRequest("ManualGroup"));
    ASSERT_TRUE(lists);
    for (ManagedObject* list : *lists) {
        if (nameOf(list) != "Library") continue;
        EXPECT_EQ(list->valueForKey("priority").toInt(), 1000);
        EXPECT_TRUE(list->valueForKey("isDefault").toBool());
        EXPECT_EQ(list->valueForKey("sortDescriptorsData").toByteArray(), "sort");
        EXPECT_EQ(list->valueForKey("tableColumnsData").toByteArray(), "columns");
    }

    // Tags of one name on three comics stay three records, one per comic.
    QSet<ManagedObjectID> seen;
    qsizetype onComics = 0;
    for (int i = 0; i < 8; ++i) {
        const auto tags = now.comic(i)->objectsForKey("tags");
        // Comic i carries the tag numbered i modulo 7, so comics 0 and 7 both have "Tag 0", and
        // the first three also have "Favourite". That makes 8 + 3 = 11 tag records.
        QStringList expected{QStringLiteral("Tag %1").arg(i % 7)};
        if (i < 3) expected << "Favourite";
        expected.sort();
        EXPECT_EQ(namesOf(tags), expected) << i;
        for (ManagedObject* t : tags) seen.insert(t->objectID());
        onComics += qsizetype(tags.size());
    }
    // seen counts distinct records, onComics counts links. One record on two comics would leave
    // seen below 11; the total on the next line also rules out tags that belong to no comic.
    EXPECT_EQ(seen.size(), onComics) << "no tag is shared by two comics";
    EXPECT_EQ(now.count("Tag"), onComics);

    // Everything else of each comic as it was: references, reading state, cover.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ManagedObject* o = old.comic(i);
        ManagedObject* n = now.comic(i);
        for (const char* key : {"series", "publisher", "genre", "language", "country"})
            EXPECT_EQ(nameOf(n->objectForKey(key)), nameOf(o->objectForKey(key))) << key;
        for (const char* key : {"issueLabel", "rating", "comments", "datePublished", "readingCount", "archiveType"})
            EXPECT_EQ(n->valueForKey(key), o->valueForKey(key)) << key;
        ManagedObject* od = o->objectForKey("docInfo");
        ManagedObject* nd = n->objectForKey("docInfo");
        ASSERT_TRUE(od && nd);
        for (const char* key : {"fileAliasData", "windowFrame", "scaleFactor", "pageMode", "lastPagePosition"})
            EXPECT_EQ(nd->valueForKey(key), od->valueForKey(key)) << key;
        // The uuid is carried over, not made anew, so the new cover record goes on naming the same
        // stored cover.
        EXPECT_EQ(n->objectForKey("coverThumbnail")->valueForKey("uuid"),
                  o->objectForKey("coverThumbnail")->valueForKey("uuid"));
    }
}

TEST(StoreUpgrade, FailedBatchLeavesOnlyTheUntouchedOldStore) {
    UpgradeRun run;
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), 250));
    const QByteArray before = digestOf(run.store());
    QList<int> batches;
    // The first hook gets the batch number, counted from 1, and ends the upgrade by returning
    // false. Here batch 1 of three passes, batch 2 fails and the third is never reached, which
    // gives the list 1, 2. The rename hook stays empty.
    VLMMigrationHelper::setTestHooks({[&](int batch, Error* e) {
                                          batches << batch;
                                          if (batch < 2) return true;
                                          setError(e, "test", 7, "disk on fire");
                                          return false;
                                      },
                                      {}});
    Error error;
    EXPECT_FALSE(VLMMigrationHelper::migrateV4toV5Store(run.store(), &error));
    EXPECT_EQ(batches, (QList<int>{1, 2}));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->message, "disk on fire");
    EXPECT_EQ(filesIn(run.folder()), QStringList{"Vellumine.sqlstore"}) << "the partial new store is gone";
    EXPECT_EQ(digestOf(run.store()), before);
    EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(run.store())->value("version").toString(), "4");
    EXPECT_TRUE(run.session.isClosed());
}

TEST(StoreUpgrade, FailedSwapKeepsAStoreAtThePath) {
    // Which rename fails: moving the old store aside, or moving the new one in.
    for (const QString& failing : {QString(".old"), QString("Vellumine.sqlstore")}) {
        SCOPED_TRACE(failing.toStdString());
        UpgradeRun run;
        ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), 3));
        const QByteArray before = digestOf(run.store());
        VLMMigrationHelper::setTestHooks({{}, [&](const QString& from, const QString& to) {
                                              // For ".old" this stops the rename that moves the
                                              // store aside. For "Vellumine.sqlstore" it stops the
                                              // one that moves the "new" file into place. Putting
                                              // the old store back also ends in
                                              // "Vellumine.sqlstore" but comes from ".old", so the
                                              // second condition lets it through; without it the
                                              // recovery would be blocked too.
                                              if (to.endsWith(failing) && !from.endsWith(".old")) return false;
                                              return QFile::rename(from, to);
                                          }});
        Error error;
        EXPECT_FALSE(VLMMigrationHelper::migrateV4toV5Store(run.store(), &error));
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(digestOf(run.store()), before) << "the old store is back at its path";
        // The finished upgrade stays beside it under its "new" name.
        EXPECT_EQ(filesIn(run.folder()), (QStringList{"Vellumine.sqlstore", "Vellumine.sqlstore.new"}));
        EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(run.store() + ".new")->value("version"), "5");
    }
}

TEST(StoreUpgrade, SideFilesGoWithTheirStore) {
    UpgradeRun run;
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), 2));
    const QByteArray before = digestOf(run.store());
    // A journal that a crash left: it belongs to the old store, never to the new one.
    QFile journal(run.store() + "-journal");
    // SQLite finds a rollback journal by adding "-journal" to the database's file name. Left where
    // it is, this one would be taken for the new store's, so it has to move along and become
    // "Vellumine.sqlstore.old" plus "-journal".
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QByteArray(512, '\0'));
    journal.close();
    const QByteArray journalBefore = digestOf(run.store() + "-journal");
    Error error;
    ASSERT_TRUE(VLMMigrationHelper::migrateV4toV5Store(run.store(), &error)) << error.describe().toStdString();
    EXPECT_EQ(filesIn(run.folder()),
              (QStringList{"Vellumine.sqlstore", "Vellumine.sqlstore.old", "Vellumine.sqlstore.old-journal"}));
    EXPECT_EQ(digestOf(run.store() + ".old"), before);
    EXPECT_EQ(digestOf(run.store() + ".old-journal"), journalBefore);
    EXPECT_EQ(OpenedStore::open(run.store(), LibraryModel::model()).comics.size(), 2);
}

TEST(StoreUpgrade, EarlierGenerationStoresBecomeVersion4) {
    const struct {
        LegacyStoreWriter::Kind kind;
        int comics;
        QStringList batchMaxima;
    } cases[] = {
        {LegacyStoreWriter::Kind::Beta0, 6, {"6"}},
        {LegacyStoreWriter::Kind::Beta1, 230, {"100", "100", "30"}},
    };
    // 230 comics run in batches of 100, 100 and 30, and six fit into one. Unlike in the version 4
    // upgrade, maxIndex is the size of the batch and not of the store, so the progress starts
    // again with each batch.
    for (const auto& c : cases) {
        const bool beta1 = c.kind == LegacyStoreWriter::Kind::Beta1;
        SCOPED_TRACE(beta1 ? "beta1" : "beta0");
        UpgradeRun run;
        const QString beta = run.home.file("Tessarine/Tessarine.sqlstore");
        ASSERT_TRUE(run.write(c.kind, beta, c.comics));
        const QByteArray before = digestOf(beta);
        // One second of slack keeps the later comparison with dateAdded from failing if the stored
        // time is coarser than the clock.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
        Error error;
        ASSERT_TRUE(VLMMigrationHelper::migrateBetaStore(beta, run.store(), &error)) << error.describe().toStdString();

        EXPECT_EQ(digestOf(beta), before);
        EXPECT_EQ(filesIn(QFileInfo(beta).path()), QStringList{"Tessarine.sqlstore"});
        EXPECT_EQ(filesIn(run.folder()), QStringList{"Vellumine.sqlstore"});
        EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(run.store())->value("version"), "4");
        QStringList maxima;
        // section() keeps what follows "maxIndex=", so "currentIndex=0 maxIndex=30" gives "30".
        // This start is a log entry and hides the time above.
        for (const QString& start : run.batchStarts()) maxima << start.section("maxIndex=", 1);
        EXPECT_EQ(maxima, c.batchMaxima);
        // mid(1, 3) passes over the first value recorded and takes the next three, which count up
        // comic by comic.
        EXPECT_EQ(run.values("currentIndex").mid(1, 3), (QStringList{"0", "1", "2"}))
            << "the index counts within the batch";

        const OpenedStore now = OpenedStore::open(run.store(), LegacyModels::version4());
        ASSERT_TRUE(now.context);
        ASSERT_EQ(now.comics.size(), c.comics);
        // Comic files: even comics have one of 100+i bytes, odd ones are missing.
        EXPECT_EQ(now.comic(0)->valueForKey("archiveSize").toLongLong(), 100);
        EXPECT_EQ(now.comic(4)->valueForKey("archiveSize").toLongLong(), 104);
        EXPECT_EQ(now.comic(1)->valueForKey("archiveSize").toLongLong(), 0);
        EXPECT_EQ(now.comic(0)->valueForKey("issueLabel").toString(), "1");
        EXPECT_TRUE(now.comic(2)->valueForKey("issueLabel").isNull()) << "no issue, no label";
        EXPECT_EQ(now.comic(1)->valueForKey("readingCount").toInt(), 1);
        EXPECT_EQ(now.comic(1)->valueForKey("archiveType").toInt(), 1);
        EXPECT_FALSE(now.comic(1)->valueForKey("lastReadingDate").isNull());
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            ManagedObject* comic = now.comic(i);
            EXPECT_GE(comic->valueForKey("dateAdded").toDateTime(), start);
            // Every comic keeps its location, the one without a reading state (3) too.
            auto* docInfo = dynamic_cast<ComicDocInfo*>(comic->objectForKey("docInfo"));
            // The cast gives null both for a missing reading state and for an object of another
            // class, so this assertion covers the two.
            ASSERT_NE(docInfo, nullptr);
            EXPECT_EQ(docInfo->fastUrl(), run.home.file("Comics/" + LegacyStoreWriter::titleOf(i) + ".cbz"));
            // Covers are written as files; a comic without one gets an empty cover record.
            auto* blob = dynamic_cast<BinaryBlob*>(comic->objectForKey("coverThumbnail"));
            ASSERT_NE(blob, nullptr);
            if (i == 3) {
                EXPECT_FALSE(blob->data());
            } else {
                EXPECT_EQ(blob->data().value_or(""), "\xFF\xD8\xFF" + LegacyStoreWriter::titleOf(i).toUtf8());
                EXPECT_TRUE(QFileInfo::exists(BinaryBlob::filePathForUuid(blob->currentUuid())));
            }
            const auto pages = comic->objectsForKey("pages");
            ASSERT_EQ(pages.size(), 3u);
            // == binds tighter than &&, so this expects a hidden last page on comics 1, 3 and 5 of
            // a Beta1 store and on none of a Beta0 store.
            EXPECT_EQ(pages.back()->valueForKey("isHidden").toBool(), beta1 && i % 2 == 1);
            EXPECT_EQ(comic->objectsForKey("credits").front()->valueForKey("person").toString(),
                      QStringLiteral("Writer %1").arg(i + 1));
        }
        // Comic 3 had no reading state to copy, so its new one has the scale 1.0; comic 1 shows a
        // value that was carried over.
        EXPECT_EQ(now.comic(3)->objectForKey("docInfo")->valueForKey("scaleFactor").toDouble(), 1.0);
        EXPECT_EQ(now.comic(1)->objectForKey("docInfo")->valueForKey("scaleFactor").toDouble(), 1.25);
        QSet<ManagedObjectID> favourites;
        for (int i = 0; i < 3; ++i)
            for (ManagedObject* t : now.comic(i)->objectsForKey("tags"))
                if (nameOf(t) == "Favourite") favourites.insert(t->objectID());
        EXPECT_EQ(favourites.size(), 3);
        // Every fourth comic, from index 3 on, has no cover, and the whole-number division counts
        // these: 6 - 1 = 5 files for Beta0, 230 - 57 = 173 for Beta1.
        EXPECT_EQ(int(blobFiles().size()), c.comics - c.comics / 4);
    }
}

TEST(StoreUpgrade, EarlierStoreThatCannotBeReadLeavesNothingBehind) {
    UpgradeRun run;
    const QString beta = run.home.file("Tessarine/Tessarine.sqlstore");
    // 150 comics need two batches, 100 and 50. Failing the second means that covers of the first
    // are already on disk and have to be cleaned up.
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Beta1, beta, 150));
    const QByteArray before = digestOf(beta);
    VLMMigrationHelper::setTestHooks({[](int batch, Error* e) {
                                          if (batch < 2) return true;
                                          setError(e, "test", 7, "unreadable page");
                                          return false;
                                      },
                                      {}});
    Error error;
    EXPECT_FALSE(VLMMigrationHelper::migrateBetaStore(beta, run.store(), &error));
    // The upgrade shows this alert itself and marks the error as presented, which is how start-up
    // knows not to show another.
    ASSERT_EQ(run.prompter.alerts().size(), 1);
    EXPECT_EQ(run.prompter.alerts()[0].message, "Migration Failed");
    EXPECT_TRUE(run.prompter.alerts()[0].informativeText.endsWith("\n\nunreadable page"));
    EXPECT_TRUE(VLMMigrationHelper::wasPresented(error)) << "the set-up does not show it twice";
    EXPECT_EQ(filesIn(run.folder()), QStringList{});
    EXPECT_EQ(blobFiles(), QStringList{}) << "the covers of the first batch are removed again";
    EXPECT_EQ(digestOf(beta), before);

    // A file that is no store at all is refused before anything is written.
    const QString junk = run.home.file("Tessarine/junk.sqlstore");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database, just words");
    f.close();
    // With the hook gone, the refusal below has to come from the file's own content.
    VLMMigrationHelper::setTestHooks({});
    EXPECT_FALSE(VLMMigrationHelper::migrateBetaStore(junk, run.store(), &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(filesIn(run.folder()), QStringList{});
}

TEST(StoreUpgrade, StoresOfAnotherShapeAreRefusedUntouched) {
    UpgradeRun run;
    // A version 5 store handed to the version 4 step: its model does not match.
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), 1));
    // A first upgrade puts a real version 5 store at the path. Its ".old" file is then removed, so
    // that the later listing shows only what the refused call leaves.
    ASSERT_TRUE(VLMMigrationHelper::migrateV4toV5Store(run.store()));
    QFile::remove(run.store() + ".old");
    const QByteArray current = digestOf(run.store());
    Error error;
    EXPECT_FALSE(VLMMigrationHelper::migrateV4toV5Store(run.store(), &error));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->code, PersistentStoreCoordinator::IncompatibleModel);
    EXPECT_EQ(filesIn(run.folder()), QStringList{"Vellumine.sqlstore"});
    EXPECT_EQ(digestOf(run.store()), current);

    // An earlier store whose new library path is taken by a folder: refused with the path check's alert.
    const QString beta = run.home.file("Tessarine/Tessarine.sqlstore");
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Beta0, beta, 1));
    const QByteArray before = digestOf(beta);
    const QString folder = run.home.file("taken/Vellumine.sqlstore");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(VLMMigrationHelper::migrateBetaStore(beta, folder, &error));
    ASSERT_EQ(run.prompter.alerts().size(), 1);
    EXPECT_TRUE(run.prompter.alerts()[0].message.contains("that location is a directory"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // filesIn() leaves out folders, so the taken folder does not appear and an empty list means
    // that no file was written beside it.
    EXPECT_EQ(filesIn(QFileInfo(folder).path()), QStringList{});
    EXPECT_EQ(digestOf(beta), before);
}

TEST(StoreUpgrade, DanglingReferencesInTheOldStoreAreDropped) {
    UpgradeRun run;
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Version4, run.store(), 2));
    {
        // A damaged store: a series that is gone and a tag link to no tag.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(run.store().toUtf8().constData(), &db), SQLITE_OK);
        // The edits bypass the object model. Keys 999 and 4242 match no record in this small
        // fixture, and each comic gets one dead tag link beside its real tags.
        const char* damage =
            "UPDATE Z_ComicBook SET R_series = 999;"
            "INSERT INTO J_ComicBook_tags (Z_SRC, Z_DST, Z_ORDER) SELECT Z_PK, 4242, 9 FROM Z_ComicBook;";
        EXPECT_EQ(sqlite3_exec(db, damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Taken after the damage and with the connection closed: the ".old" file must still hold the
    // dangling keys, as only the new store drops them.
    const QByteArray before = digestOf(run.store());
    Error error;
    ASSERT_TRUE(VLMMigrationHelper::migrateV4toV5Store(run.store(), &error)) << error.describe().toStdString();
    EXPECT_EQ(digestOf(run.store() + ".old"), before);
    const OpenedStore now = OpenedStore::open(run.store(), LibraryModel::model());
    ASSERT_EQ(now.comics.size(), 2);
    EXPECT_EQ(now.comic(1)->objectForKey("series"), nullptr);
    EXPECT_EQ(namesOf(now.comic(1)->objectsForKey("tags")), (QStringList{"Favourite", "Tag 1"}));
}

TEST(StoreUpgrade, StartUpTakesTheEarlierStoreToVersion5) {
    UpgradeRun run;
    ComicAppDelegate::initialize();
    const QString beta = ComicAppDelegate::earlierGenerationStorePath();
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Beta0, beta, 5));
    // No step is replaced here, so start-up runs both real upgrades and asks before each: earlier
    // generation to version 4, then version 4 to version 5.
    run.prompter.answer("OK");
    run.prompter.answer("OK");
    int terminations = 0;
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [&] { ++terminations; };
    int populated = 0;
    hooks.populateGroups = [&](ManagedObjectContext& context) {
        ++populated;
        context.save();
    };
    ComicAppDelegate delegate(hooks);
    ManagedObjectContext* context = delegate.managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest("ComicBook")), 5);
    EXPECT_EQ(delegate.persistentStoreCoordinator()->metadata().value("version"), "5");
    // The starting point decides this: a version 4 library upgraded at start-up keeps its own
    // groups and does not reach the hook.
    EXPECT_EQ(populated, 1) << "a library from the earlier generation gets the built-in lists";
    const QString store = delegate.storePath();
    // The ".old" file is the version 4 store that the first step made and the second moved aside,
    // not the earlier store itself.
    EXPECT_EQ(filesIn(QFileInfo(store).path()).filter("sqlstore"),
              (QStringList{"Vellumine.sqlstore", "Vellumine.sqlstore.old"}));
}

TEST(StoreUpgrade, StartUpEndsAfterTheUpgradesOwnFailureAlert) {
    UpgradeRun run;
    ComicAppDelegate::initialize();
    // 120 comics make two batches, so the failure comes after the first 100 have gone through.
    ASSERT_TRUE(run.write(LegacyStoreWriter::Kind::Beta1, ComicAppDelegate::earlierGenerationStorePath(), 120));
    VLMMigrationHelper::setTestHooks({[](int batch, Error* e) {
                                          if (batch < 2) return true;
                                          setError(e, "test", 7, "unreadable page");
                                          return false;
                                      },
                                      {}});
    // One answer is enough: the step to version 4 fails, so the question about version 5 never
    // comes.
    run.prompter.answer("OK");
    int terminations = 0;
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [&] { ++terminations; };
    ComicAppDelegate delegate(hooks);
    EXPECT_EQ(delegate.managedObjectContext(), nullptr);
    EXPECT_EQ(terminations, 1);
    ASSERT_EQ(run.prompter.alerts().size(), 2) << "the question, then the upgrade's alert alone";
    EXPECT_EQ(run.prompter.alerts()[1].message, "Migration Failed");
    EXPECT_FALSE(QFileInfo::exists(delegate.storePath())) << "the next start offers the upgrade again";
}

TEST(StoreUpgrade, ProbeWritesAndUpgradesStores) {
    test::TempHome home;
    // The folder does not exist yet and has a space in its name, so the tool has to create it and
    // take the path as one argument.
    const QString store = home.file("new folder/v4.sqlstore");
    auto made = test::runTool({"make-store", "v4", store, "--comics", "3"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QByteArray before = digestOf(store);
    auto upgraded = test::runTool({"upgrade", store});
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    EXPECT_TRUE(upgraded.out.contains("Data Model V4 --> V5: OK"));
    EXPECT_TRUE(upgraded.out.contains("progress: Migrated 3 out of 3 comics (100.00% done)"));
    // The line break is part of the match, so "version: 50" would not pass, nor "ComicBook: 30" on
    // the next line.
    EXPECT_TRUE(upgraded.out.contains("version: 5\n"));
    EXPECT_TRUE(upgraded.out.contains("ComicBook: 3\n"));
    EXPECT_EQ(digestOf(store + ".old"), before);

    const QString beta = home.file("old/Tessarine.sqlstore");
    ASSERT_EQ(test::runTool({"make-store", "beta1", beta, "--comics", "2"}).exitCode, 0);
    // Given an earlier store, one call goes all the way to version 5, and the result lies beside
    // the source under the current name.
    auto fromBeta = test::runTool({"upgrade", beta});
    ASSERT_EQ(fromBeta.exitCode, 0) << fromBeta.err.toStdString();
    EXPECT_TRUE(fromBeta.out.contains("Data Model Beta --> V5: OK"));
    EXPECT_TRUE(fromBeta.out.contains("ComicBook: 2\n"));
    EXPECT_TRUE(QFileInfo::exists(home.file("old/Vellumine.sqlstore")));

    // Bad requests: an unknown kind, a store already there, no store at all.
    EXPECT_EQ(test::runTool({"make-store", "v3", home.file("x.sqlstore")}).exitCode, 2);
    // Exit codes tell the cases apart: 2 for a kind the tool does not know, 1 for a request that
    // the files on disk rule out, 0 when there is nothing to do.
    EXPECT_EQ(test::runTool({"make-store", "v4", store}).exitCode, 1);
    EXPECT_EQ(test::runTool({"upgrade", home.file("missing.sqlstore")}).exitCode, 1);
    EXPECT_EQ(test::runTool({"upgrade", store}).exitCode, 0) << "a current store needs nothing";
}

}  // namespace
