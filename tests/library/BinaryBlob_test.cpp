// labels: library
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LibraryStore.h"
#include "library/BinaryBlob.h"
#include "library/ComicAppDelegate.h"
#include "library/Prompter.h"
#include "library/ScriptedPrompter.h"
#include "platform/StandardFolders.h"
#include "platform/UndoManager.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::insertComic;
using test::LibraryStore;

// The blob is linked to the comic first, because the bytes are then set through the path
// coverThumbnail.data, which leads through that link.
BinaryBlob* addCover(ManagedObjectContext& c, ManagedObject* comic, const QByteArray& bytes) {
    auto* blob = c.insertNewObject<BinaryBlob>("BinaryBlob");
    comic->setValueForKey("coverThumbnail", blob->selfValue());
    EXPECT_TRUE(comic->setValueForKeyPath("coverThumbnail.data", bytes));
    return blob;
}

// The cover of the one comic as a fresh context reads it: from the store and the file.
QByteArray savedCover(const LibraryStore& store) {
    auto other = store.newContext();
    auto comics = other->executeFetchRequest(FetchRequest("ComicBook"));
    // The marker keeps a failed fetch, or a number of comics other than one, apart from a comic
    // without a cover, which gives an empty array.
    if (!comics || comics->size() != 1) return "<no comic>";
    return comics->front()->valueForKeyPath("coverThumbnail.data").toByteArray();
}

// Counts files exactly two folders deep, as in blobs/3/F. Hidden files count too, so a leftover
// dot file would upset the expected number. A missing blobs folder gives 0.
int blobFiles() {
    const QString root = applicationSupportFolder() + "/blobs";
    int n = 0;
    for (const QString& a : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& b : QDir(root + "/" + a).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            n += int(QDir(root + "/" + a + "/" + b).entryList(QDir::Files | QDir::Hidden).size());
    return n;
}

// A comic with a saved cover "cover".
class SavedCover : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on one saved
    // comic and exactly one cover file.
    void SetUp() override {
        comic = insertComic(c, "A");
        blob = addCover(c, comic, "cover");
        ASSERT_TRUE(c.save());
        ASSERT_EQ(blobFiles(), 1);
    }
    // Members are built in the order they are declared and destroyed in reverse, so the temporary
    // home is there before the store opens and outlasts it. The reference c needs the store before
    // it for the same reason.
    test::TempHome home;
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = nullptr;
    BinaryBlob* blob = nullptr;
};

// The first two characters of the uuid name the two folder levels: 3F2A... goes to blobs/3/F.
TEST(BinaryBlob, FileLayoutAndUuidCheck) {
    test::TempHome home;
    LibraryStore store;
    auto* blob = store.context().insertNewObject<BinaryBlob>("BinaryBlob");
    const QString uuid = "3F2A0C1D-5B6E-4F70-8A9B-0C1D2E3F4A5B";
    blob->setValueForKey("uuid", uuid);
    EXPECT_EQ(blob->folderPathForData(), applicationSupportFolder() + "/blobs/3/F");
    EXPECT_EQ(blob->filenameForData(), uuid + ".jpg");
    // The bad values are a path that climbs out of the folder, a uuid one character short, one of
    // the right length with a slash in place of a digit, and a single letter.
    for (const QString& bad : {QString("../../../etc/passwd"), QString("3F2A0C1D-5B6E-4F70-8A9B-0C1D2E3F4A5"),
                               QString("3F/A0C1D-5B6E-4F70-8A9B-0C1D2E3F4A5B"), QString("x")}) {
        blob->setValueForKey("uuid", bad);
        // An empty folder path is how a malformed uuid is refused, and data() then has no value to
        // give.
        EXPECT_TRUE(blob->folderPathForData().isEmpty()) << bad.toStdString();
        EXPECT_FALSE(blob->data()) << bad.toStdString();
    }
    // Without a stored uuid the one given at insertion names the file.
    blob->setCachedUuid(uuid);
    blob->setValueForKey("uuid", QVariant());
    EXPECT_EQ(blob->filenameForData(), uuid + ".jpg");
}

TEST_F(SavedCover, IsReadBackAndReplacedOnlyAfterASave) {
    const QString firstFile = blob->folderPathForData() + "/" + blob->filenameForData();
    EXPECT_TRUE(QFile::exists(firstFile));
    EXPECT_EQ(savedCover(store), "cover");

    // From here to the save, the context and the store disagree: the blob reads "second" while a
    // fresh context still reads "cover". That works only if the old file is neither overwritten
    // nor removed yet.
    ASSERT_TRUE(blob->setData("second"));
    EXPECT_EQ(blob->data().value_or(""), "second");
    EXPECT_TRUE(QFile::exists(firstFile));  // still the saved cover
    EXPECT_EQ(savedCover(store), "cover");

    // A save that fails keeps both; the saved state still shows the old cover.
    ASSERT_TRUE(store.setWritesFail(true));
    EXPECT_FALSE(c.save());
    EXPECT_TRUE(QFile::exists(firstFile));
    EXPECT_EQ(savedCover(store), "cover");
    // Takes the record back to the first file, which is why the failed save had to leave that file
    // in place.
    c.rollback();
    EXPECT_EQ(blob->data().value_or(""), "cover");

    ASSERT_TRUE(store.setWritesFail(false));
    ASSERT_TRUE(blob->setData("third"));
    ASSERT_TRUE(c.save());
    // The old file goes once a save that names the new one has succeeded.
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_EQ(savedCover(store), "third");
}

TEST_F(SavedCover, UndoBringsItBack) {
    auto undo = std::make_shared<UndoManager>();
    // With grouping by event off, the begin and end calls below mark out exactly one setData for
    // undo() to revert.
    undo->setGroupsByEvent(false);
    c.setUndoManager(undo);

    // The second, empty replacement takes the cover away, so undo is tried after both a change and
    // a removal.
    for (const QByteArray& replacement : {QByteArray("new"), QByteArray()}) {
        undo->beginUndoGrouping();
        ASSERT_TRUE(blob->setData(replacement));
        undo->endUndoGrouping();
        // Saving before the undo is the hard case: the store no longer names the old cover, yet
        // its bytes must still come back.
        ASSERT_TRUE(c.save());
        EXPECT_EQ(savedCover(store), replacement);
        undo->undo();
        EXPECT_EQ(blob->data().value_or(""), "cover") << replacement.constData();
        ASSERT_TRUE(c.save());
        EXPECT_EQ(savedCover(store), "cover");
    }
    // Files an undo no longer needs are tidied once nothing is unsaved.
    c.setUndoManager(nullptr);
    // One file is named by the blob and the other is left over from the replacements, so the
    // clean-up below must remove one and leave one.
    EXPECT_EQ(blobFiles(), 2);
    EXPECT_EQ(BinaryBlob::removeUnreferencedFiles(c).value_or(-1), 1);
    EXPECT_EQ(blobFiles(), 1);
    EXPECT_EQ(savedCover(store), "cover");
    // With a change still unsaved the clean-up declines and gives no value, which is different
    // from having removed 0 files.
    blob->setData("unsaved");
    EXPECT_FALSE(BinaryBlob::removeUnreferencedFiles(c));
}

// Clears the cover through the comic's key path with a null value. The file goes with the save,
// and the final check also shows that the comic itself is still there, since savedCover would
// otherwise answer its marker.
TEST_F(SavedCover, SetToNone) {
    ASSERT_TRUE(comic->setValueForKeyPath("coverThumbnail.data", QVariant()));
    EXPECT_FALSE(blob->data());
    EXPECT_TRUE(comic->valueForKeyPath("coverThumbnail.data").isNull());
    ASSERT_TRUE(c.save());
    EXPECT_EQ(blobFiles(), 0);
    EXPECT_TRUE(savedCover(store).isEmpty());
}

TEST_F(SavedCover, DeletingTheComicRemovesTheFileOnlyAfterASave) {
    c.deleteObject(comic);
    EXPECT_EQ(blobFiles(), 1);
    ASSERT_TRUE(store.setWritesFail(true));
    EXPECT_FALSE(c.save());
    EXPECT_EQ(blobFiles(), 1);  // the comic is still in the store
    EXPECT_EQ(savedCover(store), "cover");

    ASSERT_TRUE(store.setWritesFail(false));
    ASSERT_TRUE(c.save());
    EXPECT_EQ(blobFiles(), 0);
    // The blob's record goes with the comic as well, not just its file.
    EXPECT_EQ(c.countForFetchRequest(FetchRequest("BinaryBlob")), 0);
}

TEST_F(SavedCover, UnwritableFolderChangesNothing) {
    const QString uuid = blob->valueForKey("uuid").toString();
    // A file where the blob folder should be makes every new folder fail.
    const QString blobs = applicationSupportFolder() + "/blobs";
    // The folder has to go before a plain file can take its name, so the saved cover file is lost
    // on purpose in this test.
    ASSERT_TRUE(QDir(blobs).removeRecursively());
    QFile plug(blobs);
    ASSERT_TRUE(plug.open(QIODevice::WriteOnly));
    plug.close();
    EXPECT_FALSE(blob->setData("new"));
    // A failed setData must leave the old uuid and no pending change; otherwise a later save would
    // record a name for which no file was written.
    EXPECT_EQ(blob->valueForKey("uuid").toString(), uuid);
    EXPECT_FALSE(c.hasChanges());
}

TEST(BinaryBlob, StartUpTidiesCoverFilesNoRecordNames) {
    test::TempHome home;
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    QString kept, orphan;
    {
        // The inner block ends this first delegate before the second one starts on the same home
        // folder, as in a restart.
        ComicAppDelegate first({.terminate = [] {}});
        ManagedObjectContext* c = first.managedObjectContext();
        ASSERT_TRUE(c);
        BinaryBlob* blob = addCover(*c, insertComic(*c, "A"), "cover");
        ASSERT_TRUE(c->save());
        kept = blob->folderPathForData() + "/" + blob->filenameForData();
        // A well-formed uuid that no record holds, so it is the missing record, not the name, that
        // makes this file an orphan.
        orphan = BinaryBlob::filePathForUuid("0A000000-0000-4000-8000-000000000000");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(orphan).path()));
        QFile f(orphan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ComicAppDelegate second({.terminate = [] {}});
    ASSERT_TRUE(second.managedObjectContext());
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(orphan));
}

}  // namespace
}  // namespace vlm
