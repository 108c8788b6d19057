// labels: metadata library
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <memory>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "LibraryStore.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "library/BinaryBlob.h"
#include "library/ComicBook.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicBookUtils.h"
#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "library/TSRUtilities.h"
#include "platform/FileSystem.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using J = ComicBookJSONExtensions;
using test::LibraryStore;

QByteArray jpeg(int w, int h) { return test::encodedImage(w, h, "JPEG"); }

struct Entry {
    QString name;
    QByteArray data;
};

// Any file already at the path is removed first, so a second call within one test replaces the
// archive. Entries go in the order of the list, and the comment is the place where these tests put
// a comic's record. The first step that fails ends the call with false.
bool writeZip(const QString& path, const QList<Entry>& entries, const QByteArray& comment = {}) {
    QFile::remove(path);
    ZipWriter zip(path);
    if (!zip.open()) return false;
    for (const Entry& e : entries)
        if (!zip.addStoredEntry(e.name, e.data)) return false;
    return zip.close(comment);
}

// Parent folders are made for each entry, so a name may contain a subfolder. Unlike writeZip,
// files already there and not in the list stay, and an empty list makes no folder at all but still
// answers true.
bool writeFolder(const QString& path, const QList<Entry>& entries) {
    for (const Entry& e : entries) {
        const QString file = path + '/' + e.name;
        if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(e.data) != e.data.size()) return false;
    }
    return true;
}

// A failure is recorded without ending the test, and the null pointer is still returned; create()
// passes it on as a null comic.
ZEPHArchivePtr open(const QString& path) {
    Error error;
    ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
    EXPECT_TRUE(archive) << error.describe().toStdString();
    return archive;
}

// The extra text is pasted as it is after the inner object, so it must bring its own leading
// comma: `,"x-keep":1` becomes one more top-level key beside "ComicBookInfo/1.0". The title is not
// escaped and must be plain enough for a JSON string. The three values are filled in by one arg()
// call, so a "%3" inside a title would not be replaced in turn.
QString recordText(const QString& title, const QDateTime& stamp, const QString& extra = {}) {
    return QStringLiteral(R"({"appID":"Other/1","lastModified":"%1","ComicBookInfo/1.0":{"title":"%2"}%3})")
        .arg(dateText(stamp), title, extra);
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

using test::Immutable;

enum class Kind { Zip, Folder };

// Each test gets a home folder, a library store and the two default rows of its own. Tests build a
// file with writeZip or writeFolder, turn it into a comic with create(), and then check the comic,
// the file or both.
class ComicRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults must be registered before the loop below, which reads the language and
        // country names from them.
        registerDefaultSettings(UserDefaultsController::shared());
        ASSERT_TRUE(store.context().persistentStoreCoordinator());
        // The default language and country of the settings, as a new library has them.
        for (const char* entity : {"Language", "Country"}) {
            ManagedObject* r = c().insertNewObject(entity);
            r->setValueForKey("name", UserDefaultsController::shared()
                                          .value(entity == QLatin1String("Language") ? settings::defaultComicInfoLanguage
                                                                                    : settings::defaultComicInfoCountry)
                                          .toString());
            // These two rows are the only ones the fixture puts into the library. Later tests
            // expect a comic whose file names no usable language or country to come out as English
            // and United States.
            r->setValueForKey("isDefault", true);
        }
        // Saved here, so the two rows are in the store itself and survive a test that resets the
        // context.
        ASSERT_TRUE(c().save());
    }
    ManagedObjectContext& c() { return store.context(); }
    QString file(const QString& name) const { return home.file(name); }

    // The order of the steps decides the page order: the sort comes first, then the cover is moved
    // to the front, since sorting afterwards would put it back among the others. An archive that
    // cannot be opened gives a null comic. Tests that need the comic in the store save the context
    // themselves.
    ComicBook* create(const QString& path, const QVariantMap& info = {}, bool icon = false) {
        ZEPHArchivePtr archive = open(path);
        if (!archive) return nullptr;
        ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenamesInArchive(*archive);
        ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
        return ComicBookUtils::createComicBookFromArchive(*archive, files, info, icon, c());
    }

    // A comic of one page at `path`, a ZIP or a folder, and its record.
    ComicBook* createOnePageComic(Kind kind, const QString& path) {
        const QList<Entry> pages{{"1.jpg", jpeg(20, 30)}};
        if (!(kind == Kind::Zip ? writeZip(path, pages) : writeFolder(path, pages))) return nullptr;
        return create(path);
    }

    // Declared before the store, so it is constructed first and destroyed last; the home folder is
    // there for the whole life of the store.
    test::TempHome home;
    LibraryStore store;
};

// The relation's own order is not relied on: pages are sorted by displayOrder, and two pages with
// the same number would fall back to the order of their names.
QStringList pageNames(const ManagedObject* comic) {
    std::vector<std::pair<qint64, QString>> pages;
    for (ManagedObject* p : comic->objectsForKey("pages"))
        pages.emplace_back(p->valueForKey("displayOrder").toLongLong(), p->valueForKey("name").toString());
    std::sort(pages.begin(), pages.end());
    QStringList names;
    for (const auto& p : pages) names << p.second;
    return names;
}

TEST_F(ComicRecords, CreatesAComicFromAFolder) {
    // The entries are out of order on purpose of the check: 2.jpg must come before 10.jpg, which a
    // plain text sort would reverse, x_cover.png would sort last but must lead, and notes.txt must
    // not become a page.
    const QString path = file("My Comic");
    ASSERT_TRUE(writeFolder(path, {{"10.jpg", jpeg(1200, 1600)}, {"2.jpg", jpeg(10, 10)}, {"x_cover.png", jpeg(900, 600)},
                                   {"notes.txt", "x"}}));
    ComicBook* comic = create(path, {{"pageMode", 2}, {"scaleFactor", 1.5}});
    ASSERT_TRUE(comic);
    EXPECT_EQ(pageNames(comic), (QStringList{"x_cover.png", "2.jpg", "10.jpg"}));
    EXPECT_EQ(comic->valueForKey("title").toString(), "My Comic");
    EXPECT_EQ(comic->valueForKey("archiveType").toLongLong(), ZEPHArchiveTypeFolder);
    EXPECT_TRUE(comic->valueForKey("dateAdded").toDateTime().isValid());
    EXPECT_EQ(comic->valueForKeyPath("docInfo.url").toString(), path);
    EXPECT_EQ(comic->valueForKeyPath("docInfo.pageMode").toLongLong(), 2);
    EXPECT_DOUBLE_EQ(comic->valueForKeyPath("docInfo.scaleFactor").toDouble(), 1.5);
    EXPECT_EQ(comic->valueForKeyPath("language.name").toString(), "English");
    EXPECT_EQ(comic->valueForKeyPath("country.name").toString(), "United States");
    // The cover comes from the first page (the cover image), at most 512 on its longer side.
    auto* cover = dynamic_cast<BinaryBlob*>(comic->objectForKey("coverThumbnail"));
    ASSERT_TRUE(cover);
    // A cover without data becomes an empty array and so a null image, which fails the size check
    // below instead of ending the run.
    const QImage thumbnail = QImage::fromData(cover->data().value_or(QByteArray()));
    // The cover is 900 by 600. Its longer side is brought to 512, and the shorter one follows as
    // 600 * 512 / 900 = 341.3, cut to 341.
    EXPECT_EQ(thumbnail.size(), QSize(512, 341));
    ASSERT_TRUE(c().save());
    // The folder had no record: nothing was written by creating.
    EXPECT_FALSE(open(path)->metadata());
}

TEST_F(ComicRecords, ViewingOptionsFromTheSettingsTakeTheirRecordKinds) {
    UserDefaultsController& values = UserDefaultsController::shared();
    values.setValue(settings::pageMode, "2");  // as a settings file may give it back
    values.setValue(settings::scaleFactor, "1.25");
    const QVariantMap info = ComicBookUtils::docInfoValuesFromSettings();
    // The settings object is shared by the whole process, so the values are put back for later
    // tests. As this happens before the comic is made, 2 and 1.25 can reach it only through the
    // info map.
    values.revertToInitialValue(settings::pageMode);
    values.revertToInitialValue(settings::scaleFactor);
    const QString path = file("opts");
    ASSERT_TRUE(writeFolder(path, {{"1.jpg", jpeg(10, 10)}}));
    ComicBook* comic = create(path, info);
    ASSERT_TRUE(comic);
    EXPECT_EQ(comic->valueForKeyPath("docInfo.pageMode").toLongLong(), 2);
    EXPECT_DOUBLE_EQ(comic->valueForKeyPath("docInfo.scaleFactor").toDouble(), 1.25);
    // This test sets neither of these two options, so 1 and true are what a comic gets while the
    // settings are at their defaults.
    EXPECT_EQ(comic->valueForKeyPath("docInfo.scaleMode").toLongLong(), 1);
    EXPECT_EQ(comic->valueForKeyPath("docInfo.openThumbnailsDrawer").toBool(), true);
}

TEST_F(ComicRecords, CreatesAComicFromAZipWithItsRecordOrItsComicInfo) {
    const QString withRecord = file("a.cbz");
    const QDateTime stamp = utc(2013, 4, 5, 17, 3, 21);
    ASSERT_TRUE(writeZip(withRecord, {{"1.jpg", jpeg(20, 30)}},
                         recordText("From record", stamp, R"(,"x-keep":1)").toUtf8()));
    ComicBook* a = create(withRecord);
    ASSERT_TRUE(a);
    // The file is named a.cbz, so this title shows that the record wins over the file name.
    EXPECT_EQ(a->valueForKey("title").toString(), "From record");
    EXPECT_EQ(a->valueForKey("lastModifiedMetadata").toDateTime(), stamp);
    EXPECT_EQ(a->valueForKey("archiveType").toLongLong(), ZEPHArchiveTypeZIP);
    EXPECT_EQ(quint64(a->valueForKey("archiveSize").toLongLong()), QFileInfo(withRecord).size());

    const QString withXml = file("b.cbz");
    ASSERT_TRUE(writeZip(withXml, {{"1.jpg", jpeg(20, 30)},
                                   {"ComicInfo.xml", "<ComicInfo><Title>From XML</Title><LanguageISO>zz</LanguageISO>"
                                                     "</ComicInfo>"}}));
    ComicBook* b = create(withXml);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->valueForKey("title").toString(), "From XML");
    // The converted record went into the file, with the stamp the comic took.
    const auto stored = open(withXml)->metadata();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("From XML"));
    EXPECT_EQ(J::lastModifiedTimeOfJSONString(*stored), b->valueForKey("lastModifiedMetadata").toDateTime());
    EXPECT_EQ(b->valueForKeyPath("language.name").toString(), "English");  // the code named no language
    // Storing the converted record made the file longer, so the comic must hold the size after
    // that write. A size taken before it would no longer agree with the file when the comic is
    // looked up.
    EXPECT_EQ(quint64(b->valueForKey("archiveSize").toLongLong()), QFileInfo(withXml).size());

    // A ComicInfo.xml that is no XML document gives nothing to take or store.
    const QString badXml = file("c.cbz");
    ASSERT_TRUE(writeZip(badXml, {{"1.jpg", jpeg(20, 30)}, {"ComicInfo.xml", "\x01\x02 not xml"}}));
    ComicBook* bad = create(badXml);
    ASSERT_TRUE(bad);
    // With nothing usable inside, the title falls back to the file name without its suffix.
    EXPECT_EQ(bad->valueForKey("title").toString(), "c");
    EXPECT_FALSE(open(badXml)->metadata());
}

TEST_F(ComicRecords, AReadOnlyComicIsCreatedWithoutItsRecord) {
    const QString dir = file("ro");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/Read Only.cbz";
    ASSERT_TRUE(writeZip(path, {{"1.jpg", jpeg(20, 30)}}, recordText("Inside", utc(2013, 1, 1)).toUtf8()));
    // The archive is written before the lock, because nothing can be created in a folder once it
    // is immutable. The lock covers the folder around the comic, not the comic file itself.
    Immutable lock(dir);
    if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
    ComicBook* comic = create(path);
    ASSERT_TRUE(comic);
    // The record inside says "Inside", so the file name as title shows that the record was left
    // alone at creation.
    EXPECT_EQ(comic->valueForKey("title").toString(), "Read Only");
    EXPECT_EQ(comic->valueForKeyPath("language.name").toString(), "English");
    EXPECT_FALSE(comic->valueForKey("lastModifiedMetadata").toDateTime().isValid());
    ComicMetadataSync outcome{};
    // The sync must stop before it reads as well as before it writes: the outcome is NotWritable,
    // and the title below is still not "Inside".
    EXPECT_FALSE(ComicBookUtils::syncMetadataWithModel(comic, &outcome));
    EXPECT_EQ(outcome, ComicMetadataSync::NotWritable);
    EXPECT_EQ(comic->valueForKey("title").toString(), "Read Only");
}

TEST_F(ComicRecords, NoImagesMeansNoPagesAndNoCover) {
    const QString path = file("empty.cbz");
    ASSERT_TRUE(writeZip(path, {{"readme.txt", "x"}}));
    ComicBook* comic = create(path);
    ASSERT_TRUE(comic);
    EXPECT_EQ(comic->numPages(), 0);
    // The cover object exists even when there is no image to make it from; it is its data that is
    // absent.
    auto* cover = dynamic_cast<BinaryBlob*>(comic->objectForKey("coverThumbnail"));
    ASSERT_TRUE(cover);
    EXPECT_FALSE(cover->data());
}

TEST_F(ComicRecords, TheCoverBecomesTheFileIcon) {
    const QString path = file("icon.cbz");
    ASSERT_TRUE(writeZip(path, {{"1.jpg", jpeg(300, 400)}}));
    const QDateTime before = QFileInfo(path).lastModified();
    ASSERT_TRUE(create(path, {}, true));
    const QImage icon(TSRUtilities::customIconPath(path));
    EXPECT_FALSE(icon.isNull());
    // The page is 300 by 400, so equal sides show that the icon was made square and not merely
    // scaled.
    EXPECT_EQ(icon.width(), icon.height());
    // The archive has neither a record nor a ComicInfo.xml, so setting the icon is what could have
    // touched the file, and its modification time must not show it.
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

TEST_F(ComicRecords, MatchesPagesBySizeAndPath) {
    const QString path = file("m.cbz");
    ASSERT_TRUE(writeZip(path, {{"1.jpg", jpeg(20, 30)}, {"2.jpg", jpeg(20, 30)}}));
    ZEPHArchivePtr archive = open(path);
    ZEPHArchivedFiles files;
    // Nothing in the library: no match, and the page entries still come out.
    auto none = ComicBookUtils::findComicBookForArchive(*archive, c(), &files);
    // The answer has two levels. An empty optional means that the search failed, while an optional
    // holding a null pointer means that it ran and found no comic. Each search below is therefore
    // checked twice, first for having run and then for its result.
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, nullptr);
    EXPECT_EQ(files.size(), 2);

    // Two comics at the same place and size; only one has these pages.
    ComicBook* wrong = create(path);
    ComicBook* right = create(path);
    ASSERT_TRUE(wrong && right);
    // Both comics now share path and sizes, and a single page name that differs in case alone has
    // to tell them apart.
    for (ManagedObject* p : wrong->objectsForKey("pages"))
        if (p->valueForKey("name") == "2.jpg") p->setValueForKey("name", "2.JPG");  // case counts
    ASSERT_TRUE(c().save());
    auto found = ComicBookUtils::findComicBookForArchive(*archive, c(), &files);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, right);

    // Page matching on its own: count first, then names; hidden pages count.
    const struct {
        QStringList entries;
        bool matches;
    } cases[] = {
        {{"1.jpg", "2.jpg"}, true},
        {{"2.jpg", "1.jpg"}, true},
        {{"1.jpg"}, false},
        {{"1.jpg", "2.jpg", "3.jpg"}, false},
        {{"1.jpg", "3.jpg"}, false},
        {{"1.JPG", "2.jpg"}, false},
    };
    // One page is hidden before the cases run. If hidden pages were left out of the count, the two
    // rows that should match would fail with two entries against one page.
    right->objectsForKey("pages").front()->setValueForKey("isHidden", true);
    for (const auto& k : cases) {
        ZEPHArchivedFiles entries;
        // Both numbers are 1 for every entry, so the count and the names are all that can decide
        // the result.
        for (const QString& n : k.entries) entries.append(ZEPHArchivedFile(n, 1, 1));
        EXPECT_EQ(ComicBookUtils::comicBook(right, entries), k.matches) << k.entries.join(',').toStdString();
    }

    // A ZIP keeps matching by its uncompressed size after a new comment
    // changed the file's size; another kind of size mismatch does not match.
    ASSERT_TRUE(replaceZipComment(path, recordText("T", utc(2013, 1, 1)).toUtf8()));
    // The archive is opened again, so that the search works from the file as it is after its
    // comment was replaced.
    archive = open(path);
    found = ComicBookUtils::findComicBookForArchive(*archive, c());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, right);
    // The file's size already differs from the one the comic holds, so the uncompressed size was
    // what still made it match. Changing that to 1 leaves neither size in agreement. The other
    // comic keeps its sizes but fails on the page 2.JPG.
    right->setValueForKey("archiveUncompressedSize", 1);
    found = ComicBookUtils::findComicBookForArchive(*archive, c());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, nullptr);

    // Same size, another place: no match.
    const QString moved = file("other.cbz");
    ASSERT_TRUE(QFile::copy(path, moved));
    found = ComicBookUtils::findComicBookForArchive(*open(moved), c());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, nullptr);
}

TEST_F(ComicRecords, AFailedSearchIsReportedNotTakenForNoMatch) {
    const QString path = file("f.cbz");
    ASSERT_TRUE(writeZip(path, {{"1.jpg", jpeg(20, 30)}}));
    ASSERT_TRUE(create(path));
    ASSERT_TRUE(c().save());
    // The context forgets its objects, so the comic cannot be answered from memory once the tables
    // are gone.
    c().reset();
    // Break the store under the context: every table disappears.
    sqlite3* db = nullptr;
    // A second connection, separate from the one the store holds, makes the change on the database
    // file.
    ASSERT_EQ(sqlite3_open(store.path().toUtf8().constData(), &db), SQLITE_OK);
    int version = 0;
    // The callback copies the one value of the one row into version, and its zero return lets
    // sqlite3_exec finish normally.
    sqlite3_exec(
        db, "PRAGMA schema_version", [](void* v, int, char** values, char**) { *static_cast<int*>(v) = atoi(values[0]); return 0; },
        &version, nullptr);
    // A bumped schema version makes the store's own connection read the (now empty) schema again.
    const QByteArray sql = QStringLiteral("PRAGMA writable_schema=ON; DELETE FROM sqlite_master WHERE type='table'; "
                                          "PRAGMA schema_version=%1;").arg(version + 1).toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto reopened = store.newContext();
    Error error;
    ZEPHArchivedFiles files;
    const auto found = ComicBookUtils::findComicBookForArchive(*open(path), *reopened, &files, &error);
    // An empty optional is required here, not a null comic: a caller that took the failure for "no
    // match" could add the same comic a second time.
    EXPECT_FALSE(found);
    EXPECT_FALSE(error.isNull());
    // The page entries come from the archive and not from the store, so they are filled in even
    // though the search failed.
    EXPECT_EQ(files.size(), 1);
}

// One row of the sync table: the state of file and comic before the sync, then the outcome and
// both titles after it. The direction comes last because it has a default, so rows that sync both
// ways can leave it out.
struct SyncCase {
    const char* what;
    Kind kind;
    const char* fileTitle;  // nullptr: the file has no record
    QDateTime fileStamp;
    QDateTime comicStamp;  // invalid: the comic has none
    ComicMetadataSync outcome;
    const char* titleAfter;      // the comic's
    const char* fileTitleAfter;  // the file's record's
    ComicMetadataSyncDirection direction = ComicMetadataSyncDirection::Both;
};

// Each row runs in a fresh fixture with its own home and library, so the rows can reuse the same
// file name.
class Sync : public ComicRecords, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(Sync, NewerWins) {
    const SyncCase& k = GetParam();
    const QString path = file(k.kind == Kind::Zip ? "s.cbz" : "s");
    ComicBook* comic = createOnePageComic(k.kind, path);
    ASSERT_TRUE(comic);
    comic->setValueForKey("title", "Library");
    // A row without a comic stamp stores a null value, which clears the stamp instead of saving an
    // invalid date.
    comic->setValueForKey("lastModifiedMetadata", k.comicStamp.isValid() ? QVariant(k.comicStamp) : QVariant());
    if (k.fileTitle) {
        // The record is written only after the comic was made. Otherwise creating the comic would
        // already have taken it, and the two sides would not differ.
        ASSERT_TRUE(open(path)->writeMetadata(recordText(k.fileTitle, k.fileStamp, R"(,"x-Theirs":[1])")));
    }

    ComicMetadataSync outcome{};
    Error error;
    EXPECT_TRUE(ComicBookUtils::syncMetadataWithModel(comic, *open(path), k.direction, &outcome, &error)) << k.what;
    EXPECT_EQ(outcome, k.outcome) << k.what;
    EXPECT_TRUE(error.isNull()) << k.what;
    EXPECT_EQ(comic->valueForKey("title").toString(), k.titleAfter) << k.what;
    const auto stored = open(path)->metadata();
    // A record must be there after the sync in every row, including those whose file started
    // without one.
    ASSERT_TRUE(stored) << k.what;
    const auto info = nlohmann::json::parse(stored->toStdString());
    EXPECT_EQ(info["ComicBookInfo/1.0"]["title"], k.fileTitleAfter) << k.what;
    // Here the file still holds its older record, so the checks for equal stamps and for a quiet
    // second sync do not apply.
    if (outcome == ComicMetadataSync::LibraryNewer) return;  // left for the caller's write
    // Whatever happened, the comic and the file now agree on the stamp.
    EXPECT_EQ(J::lastModifiedTimeOfJSONString(*stored), comic->valueForKey("lastModifiedMetadata").toDateTime())
        << k.what;
    if (outcome == ComicMetadataSync::WrittenToFile && k.fileTitle) {
        // The comic was newer and was written over the file's record, but a key the library does
        // not know must survive: writing merges into the existing record and does not replace it.
        EXPECT_EQ(info["x-Theirs"], nlohmann::json::parse("[1]")) << k.what;
    }
    // A second sync has nothing left to do.
    EXPECT_TRUE(ComicBookUtils::syncMetadataWithModel(comic, &outcome));
    EXPECT_EQ(outcome, ComicMetadataSync::Unchanged) << k.what;
}

// Both stamps are whole seconds in UTC, so they still compare equal after being written into a
// record as text and read back.
const QDateTime kOld = QDateTime(QDate(2012, 1, 1), QTime(10, 0, 0), Qt::UTC);
const QDateTime kNew = QDateTime(QDate(2013, 4, 5), QTime(17, 3, 21), Qt::UTC);

// The stamps alone decide. In the "same stamp" rows the titles "Library" and "File" differ, yet
// the outcome is Unchanged and each side keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Directions, Sync,
    ::testing::Values(
        SyncCase{"zip: same stamp", Kind::Zip, "File", kNew, kNew, ComicMetadataSync::Unchanged, "Library", "File"},
        SyncCase{"zip: file newer", Kind::Zip, "File", kNew, kOld, ComicMetadataSync::ReadFromFile, "File", "File"},
        SyncCase{"zip: comic newer", Kind::Zip, "File", kOld, kNew, ComicMetadataSync::WrittenToFile, "Library",
                 "Library"},
        SyncCase{"zip: file without record", Kind::Zip, nullptr, {}, kOld, ComicMetadataSync::WrittenToFile,
                 "Library", "Library"},
        SyncCase{"zip: neither has a stamp", Kind::Zip, nullptr, {}, {}, ComicMetadataSync::WrittenToFile, "Library",
                 "Library"},
        SyncCase{"folder: same stamp", Kind::Folder, "File", kNew, kNew, ComicMetadataSync::Unchanged, "Library",
                 "File"},
        SyncCase{"folder: file newer", Kind::Folder, "File", kNew, kOld, ComicMetadataSync::ReadFromFile, "File",
                 "File"},
        SyncCase{"folder: comic newer", Kind::Folder, "File", kOld, kNew, ComicMetadataSync::WrittenToFile,
                 "Library", "Library"},
        SyncCase{"folder: file without record", Kind::Folder, nullptr, {}, kOld, ComicMetadataSync::WrittenToFile,
                 "Library", "Library"},
        // Taking only a newer record from the file: a newer comic is left for the write that follows.
        SyncCase{"folder, from the file only: file newer", Kind::Folder, "File", kNew, kOld,
                 ComicMetadataSync::ReadFromFile, "File", "File", ComicMetadataSyncDirection::FromFileOnly},
        SyncCase{"folder, from the file only: comic newer", Kind::Folder, "File", kOld, kNew,
                 ComicMetadataSync::LibraryNewer, "Library", "File", ComicMetadataSyncDirection::FromFileOnly},
        SyncCase{"folder, from the file only: same stamp", Kind::Folder, "File", kNew, kNew,
                 ComicMetadataSync::Unchanged, "Library", "File", ComicMetadataSyncDirection::FromFileOnly},
        SyncCase{"zip, from the file only: comic newer", Kind::Zip, "File", kOld, kNew,
                 ComicMetadataSync::LibraryNewer, "Library", "File", ComicMetadataSyncDirection::FromFileOnly}));

TEST_F(ComicRecords, AFailedWriteIsReportedNotSynced) {
    // Too long for a ZIP comment: refused whole, the file keeps its record.
    const QString path = file("long.cbz");
    const QString old = recordText("Old", kOld);
    ASSERT_TRUE(writeZip(path, {{"1.jpg", jpeg(20, 30)}}, old.toUtf8()));
    ComicBook* comic = create(path);
    ASSERT_TRUE(comic);
    // The length of a ZIP comment is a 16-bit number, at most 65535 bytes, so a record holding
    // 70000 characters of comments cannot fit.
    comic->setValueForKey("comments", QString(70000, 'c'));
    // The comic has to be newer than the file's kOld, or the sync would not try to write at all.
    comic->setValueForKey("lastModifiedMetadata", kNew);
    ComicMetadataSync outcome{};
    Error error;
    EXPECT_FALSE(ComicBookUtils::syncMetadataWithModel(comic, &outcome, &error));
    EXPECT_EQ(outcome, ComicMetadataSync::WriteFailed);
    EXPECT_EQ(error.code, ComicBookUtilsErrorRecordTooLong);
    EXPECT_EQ(open(path)->metadata(), old);

    // A file that is no longer readable as a ZIP refuses the record.
    ASSERT_TRUE(writeZip(path, {{"1.jpg", jpeg(20, 30)}}));
    comic->setValueForKey("comments", "short");
    {
        // A ZIP's directory stands at the end of the file, so shortening the file removes it. The
        // inner block closes the file before the sync opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(40);  // the local header survives, the directory does not
    }
    // Cleared, so that the code checked below comes from this sync and not from the one before.
    error = {};
    EXPECT_FALSE(ComicBookUtils::syncMetadataWithModel(comic, &outcome, &error));
    EXPECT_EQ(outcome, ComicMetadataSync::WriteFailed);
    EXPECT_EQ(error.code, ComicBookUtilsErrorWriteFailed);

    // A comic whose file is gone cannot be synced.
    QFile::remove(path);
    EXPECT_FALSE(ComicBookUtils::syncMetadataWithModel(comic, &outcome));
    EXPECT_EQ(outcome, ComicMetadataSync::NotWritable);
}

// Leaving an edited comic: the record goes into the file stamped now, and the
// comic's stamp moves on even when the file refuses it, so the next sync
// writes the edit instead of taking the file's older record.
enum class Refusal { None, ReadOnly, TooLong };

struct LeaveCase {
    const char* what;
    Kind kind;
    Refusal refusal;
};

class Leave : public ComicRecords, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leave, TheStampMovesOnAndTheNextSyncWritesTheEdit) {
    const LeaveCase& k = GetParam();
    // <home>/d/<comic>, the comic holding "Old" stamped kOld.
    const QString dir = file("d");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + (k.kind == Kind::Zip ? "/l.cbz" : "/l");
    ComicBook* comic = createOnePageComic(k.kind, path);
    ASSERT_TRUE(comic);
    const QString old = recordText("Old", kOld);
    ASSERT_TRUE(open(path)->writeMetadata(old));
    // The comic was made before the file had a record, so this sync is what brings in the title
    // "Old" and its stamp. The edit below then starts from a comic and a file that agree.
    ASSERT_TRUE(ComicBookUtils::syncMetadataWithModel(comic));
    ASSERT_EQ(comic->valueForKey("title").toString(), "Old");
    comic->setValueForKey("title", "Edited");
    if (k.refusal == Refusal::TooLong) comic->setValueForKey("comments", QString(70000, 'c'));

    // The comic's stamp has no milliseconds, so it can lie up to a second before the real time. At
    // 10.9 seconds the stamp would read 10.0; compared with 10.9 it would seem too old, while 9.9
    // lets it pass.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ComicMetadataSync outcome{};
    Error error;
    {
        // Held by a pointer because only some rows lock, and inside a block so that the lock is
        // gone before the last sync has to write.
        std::unique_ptr<Immutable> lock;
        if (k.refusal == Refusal::ReadOnly) {
            // The lock is on the comic itself, be it a ZIP file or a folder, and not on the folder
            // around it.
            lock = std::make_unique<Immutable>(path);
            if (!lock->ok()) GTEST_SKIP() << "chattr +i is not available here";
        }
        outcome = ComicBookUtils::updateMetadata(comic, nullptr, {}, &error);
    }
    const QDateTime stamp = comic->valueForKey("lastModifiedMetadata").toDateTime();
    EXPECT_GE(stamp, before) << k.what;
    EXPECT_EQ(stamp.time().msec(), 0) << k.what;
    if (k.refusal == Refusal::None) {
        EXPECT_EQ(outcome, ComicMetadataSync::WrittenToFile) << k.what;
        const auto stored = open(path)->metadata();
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->contains("Edited")) << k.what;
        EXPECT_EQ(J::lastModifiedTimeOfJSONString(*stored), stamp) << k.what;
        return;
    }
    EXPECT_EQ(outcome, ComicMetadataSync::WriteFailed) << k.what;
    EXPECT_FALSE(error.isNull()) << k.what;
    // A refused write must leave the file's record exactly as it was, not shortened or partly
    // replaced.
    EXPECT_EQ(open(path)->metadata(), old) << k.what;

    // Once the file can take it, the next sync writes the edit.
    comic->setValueForKey("comments", QVariant());
    // The comic's stamp is now later than the file's kOld, so this sync writes. Had the refused
    // write left the stamp at kOld, both sides would be equal, the outcome would be Unchanged and
    // "Edited" would never reach the file.
    EXPECT_TRUE(ComicBookUtils::syncMetadataWithModel(comic, &outcome)) << k.what;
    EXPECT_EQ(outcome, ComicMetadataSync::WrittenToFile) << k.what;
    EXPECT_EQ(comic->valueForKey("title").toString(), "Edited") << k.what;
    EXPECT_TRUE(open(path)->metadata().value_or("").contains("Edited")) << k.what;
}

// The row for a record that is too long uses a ZIP, since the limit it runs into is that of a ZIP
// comment.
INSTANTIATE_TEST_SUITE_P(Refusals, Leave,
                         ::testing::Values(LeaveCase{"zip: written", Kind::Zip, Refusal::None},
                                           LeaveCase{"folder: written", Kind::Folder, Refusal::None},
                                           LeaveCase{"zip: read-only file", Kind::Zip, Refusal::ReadOnly},
                                           LeaveCase{"folder: read-only folder", Kind::Folder, Refusal::ReadOnly},
                                           LeaveCase{"zip: record too long", Kind::Zip, Refusal::TooLong}));

TEST_F(ComicRecords, ProbeAddsAComicOnceAndSyncs) {
    const QString path = file("Probe Comic.cbz");
    ASSERT_TRUE(writeZip(path, {{"2.jpg", jpeg(20, 30)}, {"1.jpg", jpeg(20, 30)}}));
    const auto first = test::runTool({"add", path});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(QString::fromUtf8(first.out),
              "record: created\ntitle: Probe Comic\npages: 2\nsync: written to file\n");
    // The first run wrote a record into the file and so changed its size. The second run must
    // still find the comic, and must have nothing left to sync.
    const auto second = test::runTool({"add", path});
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_EQ(QString::fromUtf8(second.out), "record: found\ntitle: Probe Comic\npages: 2\nsync: unchanged\n");
    // A path without a file is reported through the exit code.
    EXPECT_EQ(test::runTool({"add", file("missing.cbz")}).exitCode, 1);
}

}  // namespace
}  // namespace vlm
