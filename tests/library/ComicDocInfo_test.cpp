// labels: library
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LibraryStore.h"
#include "library/ComicDocInfo.h"
#include "platform/Archiver.h"
#include "platform/FileAlias.h"

namespace vlm {
namespace {

using test::LibraryStore;

// Writes two bytes, enough for the path to exist. ASSERT_TRUE leaves the function it stands in, so
// a failed open ends touch, while the calling test goes on to its own checks.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK");
}

ComicDocInfo* docInfoOf(ManagedObject* comic) { return dynamic_cast<ComicDocInfo*>(comic->objectForKey("docInfo")); }

// The comic's reading state as a fresh context reads it.
struct Reloaded {
    std::unique_ptr<ManagedObjectContext> context;
    ComicDocInfo* info = nullptr;
};
// The info pointer stays null unless the store holds exactly one ComicDocInfo, so callers insert a
// single comic and save it first: a new context reads what was saved.
Reloaded reload(const LibraryStore& store) {
    Reloaded r{store.newContext()};
    auto found = r.context->executeFetchRequest(FetchRequest("ComicDocInfo"));
    if (found && found->size() == 1) r.info = dynamic_cast<ComicDocInfo*>(found->front());
    return r;
}

TEST(ComicDocInfo, RenamedFileIsFoundAgainByUrl) {
    QTemporaryDir dir;
    const QString oldPath = dir.filePath("A.cbz"), newPath = dir.filePath("A renamed.cbz");
    touch(oldPath);
    LibraryStore store;
    test::insertComic(store.context(), "A", oldPath);
    ASSERT_TRUE(store.context().save());
    ASSERT_TRUE(QFile::rename(oldPath, newPath));

    Reloaded r = reload(store);
    ASSERT_TRUE(r.info);
    // These two checks for the old path have to come before the url lookup below, since that
    // lookup also stores the new path in the record.
    EXPECT_EQ(r.info->recordedPath(), oldPath);
    EXPECT_EQ(r.info->fastUrl(), oldPath);
    EXPECT_EQ(r.info->valueForKeyPath("owner.docInfo.url").toString(), newPath);
    EXPECT_EQ(r.info->valueForKey("recordedPath").toString(), newPath);
    EXPECT_EQ(r.info->fastUrl(), newPath);  // the record now stores the new place
    ASSERT_TRUE(r.context->save());
    // A third context shows that the new path went into the store. The temporary lives until the
    // statement ends, and its context with it.
    EXPECT_EQ(reload(store).info->fastUrl(), newPath);
}

TEST(ComicDocInfo, UnmountedNetworkVolumeIsNotTouched) {
    QTemporaryDir dir;
    const QString oldPath = dir.filePath("A.cbz");
    touch(oldPath);
    LibraryStore store;
    ManagedObject* comic = test::insertComic(store.context(), "A", oldPath);
    ComicDocInfo* info = docInfoOf(comic);
    // No folder of this name exists, so the recorded volume counts as unmounted, and url() gives
    // back the old path although the renamed file lies in the same folder.
    info->setValueForKey("fileAliasMountPoint", dir.filePath("gone-share"));
    ASSERT_TRUE(QFile::rename(oldPath, dir.filePath("B.cbz")));
    // The file could be found, but the volume it was stored on is not mounted.
    EXPECT_EQ(info->url(), oldPath);
    EXPECT_EQ(info->fastUrl(), oldPath);
    EXPECT_TRUE(comic->valueForKeyPath("docInfo.cachedFileAlias").isValid());

    // A path on a volume mounted under its address stands for its volume:
    // the old path cannot be read, so nothing is resolved.
    info->setValueForKey("fileAliasMountPoint", QVariant());
    // The test function is static and would reach into later tests. It is reset before the last
    // step, which has to resolve the path again.
    ComicDocInfo::setAddressMountedVolumeTest([](const QString&) { return true; });
    EXPECT_EQ(info->url(), oldPath);
    ComicDocInfo::setAddressMountedVolumeTest(nullptr);

    // A listed mount point allows resolving again.
    info->setValueForKey("fileAliasMountPoint", "/");
    EXPECT_EQ(info->url(), dir.filePath("B.cbz"));
}

TEST(ComicDocInfo, PathThatDidNotExistIsKeptAsText) {
    QTemporaryDir dir;
    // The parent folder is missing, so there is no file to make an alias of. The alias data then
    // holds the archived path string itself, and cachedFileAlias() stays empty.
    const QString path = dir.filePath("not yet/there.cbz");
    LibraryStore store;
    ComicDocInfo* info = docInfoOf(test::insertComic(store.context(), "A", path));
    EXPECT_EQ(info->recordedPath(), path);
    EXPECT_EQ(info->fastUrl(), path);
    EXPECT_EQ(info->url(), path);
    EXPECT_FALSE(info->cachedFileAlias());
    const auto stored = Archiver::unarchiveObject(info->valueForKey("fileAliasData").toByteArray());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toString(), path);
    // The rollback further down goes back to the last save, so the path has to be saved before
    // setUrl changes it.
    ASSERT_TRUE(store.context().save());
    Reloaded r = reload(store);
    EXPECT_EQ(r.info->url(), path);
    EXPECT_EQ(r.info->fastUrl(), path);

    // Undoing a new location (here: a rollback) is followed by the in-memory location.
    info->setUrl(dir.filePath("other.cbz"));
    EXPECT_EQ(info->fastUrl(), dir.filePath("other.cbz"));
    store.context().rollback();
    EXPECT_EQ(info->fastUrl(), path);
}

TEST(ComicDocInfo, NetworkMountPointsMatchWholeComponents) {
    std::optional<VolumeInfo> share;
    for (const VolumeInfo& v : FileAlias::mountedVolumes())
        if (v.mountPoint.size() > 1 && !v.source.startsWith("/dev/")) share = v;  // the last one wins
    if (!share) GTEST_SKIP() << "no volume mounted from something other than a device";
    const QString mp = share->mountPoint;
    EXPECT_EQ(ComicDocInfo::networkMountPointForPath(mp + "/comics/A.cbz").value_or(""), mp);
    EXPECT_EQ(ComicDocInfo::networkMountPointForPath(mp).value_or(""), mp);
    // With a share at /mnt/nas, /mnt/nas/comics/A.cbz belongs to it but /mnt/nasx/A.cbz does not.
    // The longer name may still lie on another volume, so the check is for a different answer, not
    // for none.
    EXPECT_NE(ComicDocInfo::networkMountPointForPath(mp + "x/A.cbz").value_or(""), mp);
    EXPECT_TRUE(ComicDocInfo::isMounted(mp));
    EXPECT_FALSE(ComicDocInfo::isMounted(mp + "x"));

    LibraryStore store;
    ComicDocInfo* info = docInfoOf(test::insertComic(store.context(), "A", mp + "/comics/A.cbz"));
    EXPECT_EQ(info->valueForKey("fileAliasMountPoint").toString(), mp);
    // A later location on a local disk leaves the mount point as it was.
    info->setUrl("/");
    EXPECT_EQ(info->valueForKey("fileAliasMountPoint").toString(), mp);
}

TEST(ComicDocInfo, ModeViews) {
    LibraryStore store;
    ComicDocInfo* info = docInfoOf(test::insertComic(store.context(), "A"));
    const struct { const char* view; const char* modeKey; int mode; } cases[] = {
        {"showMangaStyle", "pageMode", 2},      {"showWesternStyle", "pageMode", 1},
        {"showSinglePage", "pageMode", 0},      {"displayPageWidth", "scaleMode", 2},
        {"displayZoomToFit", "scaleMode", 1},   {"displayActualSize", "scaleMode", 0},
    };
    for (const auto& c : cases) {
        // Writing to a view switches its mode on whatever the argument is, false and null
        // included.
        for (const QVariant& argument : {QVariant(false), QVariant(true), QVariant()}) {
            // Starts from a mode other than the expected one, or a write that does nothing could
            // pass: mode 0 starts at 1, modes 1 and 2 start at 0.
            info->setValueForKey(c.modeKey, qint64(c.mode == 0 ? 1 : 0));
            ASSERT_TRUE(info->setValueForKey(c.view, argument));
            EXPECT_EQ(info->valueForKey(c.modeKey).toLongLong(), c.mode) << c.view;
            EXPECT_TRUE(info->valueForKey(c.view).toBool()) << c.view;
        }
    }
    // Although given false, this sets pageMode to 2, so the change to 0 below switches
    // showSinglePage on and its observer hears it once.
    info->setValueForKey("showMangaStyle", false);
    EXPECT_FALSE(info->valueForKey("showSinglePage").toBool());
    int heard = 0;
    info->addObserver(&heard, "showSinglePage", [&](const KeyValueChange&) { ++heard; });
    info->setValueForKey("pageMode", qint64(0));
    EXPECT_EQ(heard, 1);
    // The observer writes to heard, which is destroyed before the store is, so it has to go first.
    info->removeObserver(&heard);
}

TEST(ComicDocInfo, WhiteAndBlackPointsDefault) {
    LibraryStore store;
    ComicDocInfo* info = docInfoOf(test::insertComic(store.context(), "A"));
    // Data that does not unarchive gives an invalid QColor, which equals neither white nor black.
    auto colour = [](const QVariant& data) {
        const auto v = Archiver::unarchiveObject(data.toByteArray());
        return v ? v->value<QColor>() : QColor();
    };
    EXPECT_EQ(colour(info->valueForKey("ciWhitePointColor")), QColor(Qt::white));
    EXPECT_EQ(colour(info->valueForKey("ciBlackPointColor")), QColor(Qt::black));
    info->setValueForKey("ciWhitePointColor", *Archiver::archivedData(QColor(250, 240, 230)));
    EXPECT_EQ(colour(info->valueForKeyPath("owner.docInfo.ciWhitePointColor")), QColor(250, 240, 230));
    EXPECT_EQ(colour(info->valueForKey("ciBlackPointColor")), QColor(Qt::black));
}

}  // namespace
}  // namespace vlm
