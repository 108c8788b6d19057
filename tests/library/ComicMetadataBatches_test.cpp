// labels: comicinfo metadata
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <nlohmann/json.hpp>

#include "LibraryStore.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "library/ComicInfoXMLImporter.h"
#include "library/ComicMetadataSyncer.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"

using namespace vlm;

namespace {

// Encodes an 8 by 12 gray image in memory, so the comics need no sample files. The buffer writes
// into bytes through a pointer, which is why bytes is declared first and outlives it.
QByteArray jpeg() {
    QImage image(8, 12, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Packs one page and, when given, a ComicInfo.xml into an archive at path. The test is for null,
// not empty: the default argument is null and adds no entry, while an empty but non-null array
// would still add an empty ComicInfo.xml.
QString writeComic(const QString& path, const QByteArray& comicInfo = {}) {
    ZipWriter writer(path);
    // EXPECT rather than ASSERT, because a fatal assertion may only stand in a function that
    // returns void.
    EXPECT_TRUE(writer.open());
    writer.addStoredEntry("01.jpg", jpeg());
    if (!comicInfo.isNull()) writer.addStoredEntry("ComicInfo.xml", comicInfo);
    EXPECT_TRUE(writer.close());
    return path;
}

// Reads the record back from the file, past the library's own objects. An archive that cannot be
// opened and one without a record both give nullopt, so a false result alone does not tell them
// apart.
std::optional<QString> storedRecord(const QString& path) {
    const auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    return archive ? archive->metadata() : std::nullopt;
}


// Keeps the last session's log after the batch has closed it.
class LoggingFactory {
public:
    // Each number in presses is a run of the session at which its button is pressed; with none,
    // the batch goes through undisturbed.
    explicit LoggingFactory(QList<int> presses = {}) : presses_(std::move(presses)) {}
    // The returned function holds a pointer to this object, and so does each session it makes. The
    // LoggingFactory must therefore outlive the batch, as the tests ensure by keeping it on the
    // stack around the call.
    ProgressSessionFactory make() {
        return [this] {
            auto s = std::make_unique<Recorder>(this);
            // The presses are scripted before the session is handed over, since the batch owns it
            // from then on.
            for (int run : presses_) s->pressButtonAtRun(run);
            ++made;
            return std::unique_ptr<ProgressSession>(std::move(s));
        };
    }
    // log and properties stay empty until a session is destroyed, so read them only after the
    // batch has returned. A second session would overwrite the first one's, while made goes on
    // counting.
    QStringList log;
    QVariantMap properties;
    int made = 0;

private:
    struct Recorder : ScriptedProgressSession {
        explicit Recorder(LoggingFactory* owner) : owner_(owner) {}
        // Copies the results out while the base part of the session still exists; once this body
        // ends, they are destroyed with it.
        ~Recorder() override {
            owner_->log = log();
            owner_->properties = properties();
        }
        LoggingFactory* owner_;
    };
    QList<int> presses_;
};

}  // namespace

// Three readable comics give 3 synced and zero for the other counts, the case in which the dialog
// closes without waiting for the user.
TEST(ComicMetadataSyncer, AllSucceedAndTheDialogClosesByItself) {
    test::LibraryStore store;
    std::vector<ManagedObject*> comics;
    for (const char* name : {"a", "b", "c"})
        comics.push_back(test::insertComic(store.context(), name,
                                           writeComic(QFileInfo(store.path()).dir().filePath(QString(name) + ".cbz"))));
    LoggingFactory sessions;
    // The syncer is shared by the whole process and keeps its factory between tests, so each test
    // installs its own before starting a batch.
    ComicMetadataSyncer::sharedInstance().setProgressSessionFactory(sessions.make());
    const auto counts = ComicMetadataSyncer::sharedInstance().syncMetadataOfComicBooks(comics);
    EXPECT_EQ(counts.synced, 3);
    EXPECT_EQ(sessions.properties.value("statusString"), "3 synced, 0 failed, 0 missing, 0 ineligible");
    EXPECT_FALSE(sessions.log.contains("wait")) << "no summary when every comic succeeded";
    EXPECT_TRUE(sessions.log.contains("close"));
    for (ManagedObject* comic : comics)
        EXPECT_TRUE(storedRecord(comic->valueForKeyPath("docInfo.url").toString())) << "the record reached the file";
}

// Both comics have a path, but a file is written only for "present". One missing file is enough to
// make the dialog wait with its summary.
TEST(ComicMetadataSyncer, MissingFilesAreCountedAndTheSummaryWaits) {
    test::LibraryStore store;
    const QDir dir = QFileInfo(store.path()).dir();
    std::vector<ManagedObject*> comics{
        test::insertComic(store.context(), "present", writeComic(dir.filePath("present.cbz"))),
        test::insertComic(store.context(), "gone", dir.filePath("gone.cbz")),
    };
    LoggingFactory sessions;
    ComicMetadataSyncer::sharedInstance().setProgressSessionFactory(sessions.make());
    const auto counts = ComicMetadataSyncer::sharedInstance().syncMetadataOfComicBooks(comics);
    EXPECT_EQ(counts.synced, 1);
    EXPECT_EQ(counts.missing, 1);
    EXPECT_EQ(sessions.properties.value("statusString"), "1 synced, 0 failed, 1 missing, 0 ineligible");
    EXPECT_TRUE(sessions.log.contains("wait"));
    EXPECT_EQ(sessions.properties.value("message"), "Finished syncing tags");
    // The number covers the missing comic too: 1 synced and 1 missing make 2 examined.
    EXPECT_EQ(sessions.properties.value("filename"), "Examined 2 comics...");
}

// Runs the same batch twice, differing only in the answer to the question that the button press
// raises. A press at run 3 falls before the second comic, so "one" is already synced: "Yes" leaves
// the count at 1, "No" carries on to 3.
TEST(ComicMetadataSyncer, CancelThenNoResumesAndCancelThenYesStops) {
    for (const bool stop : {false, true}) {
        test::LibraryStore store;
        ScriptedPrompter prompter;
        // Declared after the prompter it points to, so it is destroyed first and the pointer never
        // outlives its target.
        ScopedPrompter scoped(&prompter);
        prompter.answer(stop ? "Yes" : "No");
        const QDir dir = QFileInfo(store.path()).dir();
        std::vector<ManagedObject*> comics;
        for (const char* name : {"one", "two", "three"})
            comics.push_back(test::insertComic(store.context(), name, writeComic(dir.filePath(QString(name) + ".cbz"))));
        // Run 1 shows the dialog; runs 2, 3, 4 come before each comic.
        LoggingFactory sessions({3});
        ComicMetadataSyncer::sharedInstance().setProgressSessionFactory(sessions.make());
        const auto counts = ComicMetadataSyncer::sharedInstance().syncMetadataOfComicBooks(comics);
        // One press asks one question, even when the batch resumes. The assertion is fatal because
        // the next line indexes the list.
        ASSERT_EQ(prompter.alerts().size(), 1);
        EXPECT_EQ(prompter.alerts()[0].message, "Syncing Stopped");
        EXPECT_EQ(counts.synced, stop ? 1 : 3) << stop;
        EXPECT_FALSE(sessions.log.contains("wait")) << "a stop shows no summary; a full run needs none";
        // two.cbz is the comic that was about to be handled at the press, so it has a record only
        // if the batch resumed.
        EXPECT_EQ(bool(storedRecord(dir.filePath("two.cbz"))), !stop);
        EXPECT_FALSE(store.context().hasChanges()) << "the library is saved after a stop too";
    }
}

// The comic does hold a valid ComicInfo.xml, so the missing record can only come from the refusal.
// No session is made either, which shows that the question comes before the progress dialog.
TEST(ComicInfoXMLImporter, DecliningChangesNothing) {
    test::LibraryStore store;
    ScriptedPrompter prompter;
    ScopedPrompter scoped(&prompter);
    prompter.answer("No");
    const QString path = writeComic(QFileInfo(store.path()).dir().filePath("x.cbz"), "<ComicInfo><Title>T</Title></ComicInfo>");
    LoggingFactory sessions;
    ComicInfoXMLImporter::sharedInstance().setProgressSessionFactory(sessions.make());
    ComicInfoXMLImporter::sharedInstance().importComicInfoXMLFromComicBooks({test::insertComic(store.context(), "x", path)});
    ASSERT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(prompter.alerts()[0].message, "Import ComicInfo.XML tags from comics");
    EXPECT_EQ(sessions.made, 0);
    EXPECT_FALSE(storedRecord(path));
}

// Four comics, one for each outcome: a valid document, no document, an unreadable document and a
// file that does not exist. The read only count stays 0.
TEST(ComicInfoXMLImporter, CountsEveryKindOfComic) {
    test::LibraryStore store;
    ScriptedPrompter prompter;
    ScopedPrompter scoped(&prompter);
    prompter.answer("Yes");
    const QDir dir = QFileInfo(store.path()).dir();
    const QString good = writeComic(dir.filePath("good.cbz"), "<ComicInfo><Title>Converted</Title></ComicInfo>");
    const QString plain = writeComic(dir.filePath("plain.cbz"));
    const QString bad = writeComic(dir.filePath("bad.cbz"), "\x01\x02 not xml");
    const auto badArchive = ZEPHArchiveManager::defaultManager().archiveFromPath(bad);
    // Gives the bad comic a record before the import, so that the check for "Kept" at the end can
    // show that a failed parse did not overwrite it.
    ASSERT_TRUE(badArchive && badArchive->writeMetadata(R"({"appID":"other","ComicBookInfo/1.0":{"title":"Kept"}})"));
    std::vector<ManagedObject*> comics{
        test::insertComic(store.context(), "good", good),   test::insertComic(store.context(), "plain", plain),
        test::insertComic(store.context(), "bad", bad),     test::insertComic(store.context(), "gone", dir.filePath("gone.cbz")),
    };
    LoggingFactory sessions;
    ComicInfoXMLImporter::sharedInstance().setProgressSessionFactory(sessions.make());
    const auto counts = ComicInfoXMLImporter::sharedInstance().importComicInfoXMLFromComicBooks(comics);
    EXPECT_EQ(counts.ok, 1);
    EXPECT_EQ(counts.withoutXML, 1);
    EXPECT_EQ(counts.badXML, 1);
    EXPECT_EQ(counts.badFile, 1);
    EXPECT_EQ(sessions.properties.value("statusString"), "1 OK, 1 without XML, 1 bad XML, 1 bad file, 0 read only");
    EXPECT_EQ(sessions.properties.value("message"), "Finished importing ComicInfo.XML data");

    const auto converted = storedRecord(good);
    ASSERT_TRUE(converted);
    // The title is looked up under the "ComicBookInfo/1.0" object of the stored JSON. A missing
    // key yields null here, which fails the comparison instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(converted->toStdString())["ComicBookInfo/1.0"]["title"], "Converted");
    EXPECT_FALSE(storedRecord(plain)) << "a comic without ComicInfo.xml is left untouched";
    EXPECT_TRUE(storedRecord(bad)->contains("Kept")) << "a document that does not parse writes nothing";
    // The import writes to the file only: comics[0] keeps the title "good" although its archive
    // now says "Converted".
    EXPECT_EQ(comics[0]->valueForKey("title"), "good") << "the library's records are not changed";
}
