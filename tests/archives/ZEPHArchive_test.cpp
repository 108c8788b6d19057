// labels: archives zip
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

#include "ArchiveFixtures.h"
#include "archives/ZEPHArchiveManager.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// Records what the path notification of one archive carries. The mutex is there because the
// callback may run on whichever thread made the archive notice the move. The observers are
// declared last and so destroyed first, while the mutex and list used by their callback still
// exist.
struct PathChanges {
    std::mutex mutex;
    QList<QVariantMap> seen;
    ScopedObservers observers;
    explicit PathChanges(const ZEPHArchive* archive) {
        observers.add(ZEPHArchivePathChangedNotification, archive, [this](const Notification& n) {
            std::lock_guard lock(mutex);
            seen.append(n.userInfo);
        });
    }
};

TEST(ZEPHArchive, FollowsAComicRenamedWhileHeld) {
    test::TempHome home;
    const QString before = home.file("Old Name.cbz"), after = home.file("New Name.cbz");
    const QString folderBefore = home.file("Folder Comic"), folderAfter = home.file("Renamed Folder");
    ASSERT_TRUE(test::writeZip(before, {{"1.jpg", "one"}}));
    QDir().mkpath(folderBefore);
    test::writeFile(folderBefore + "/1.jpg", "one");

    for (const auto& [from, to] : {std::pair{before, after}, std::pair{folderBefore, folderAfter}}) {
        SCOPED_TRACE(to.toStdString());
        const auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(from);
        ASSERT_TRUE(archive);
        // Has the archive read once under its old name, so the later extraction comes from an
        // object already in use.
        ASSERT_TRUE(archive->archivedFiles());
        PathChanges changes(archive.get());
        EXPECT_EQ(archive->path(), from);
        ASSERT_TRUE(QFile::rename(from, to));

        // Asked from a job's thread, as page loading does.
        std::optional<QByteArray> page;
        // Joined at once, so the result and the recorded changes can be read below without
        // locking.
        std::thread([&] { page = archive->extractArchivedFilename("1.jpg"); }).join();
        EXPECT_EQ(page, QByteArray("one"));
        EXPECT_EQ(archive->path(), to);
        // Asked a second time on purpose: a repeated lookup must not announce the same move again,
        // which the count of 1 below verifies.
        EXPECT_EQ(archive->path(), to);
        ASSERT_EQ(changes.seen.size(), 1) << "announced once";
        EXPECT_EQ(changes.seen[0].value("old").toString(), from);
        EXPECT_EQ(changes.seen[0].value("new").toString(), to);
    }
}

TEST(ZEPHArchive, KeepsTheLastPathOfADeletedComic) {
    test::TempHome home;
    const QString path = home.file("gone.cbz");
    ASSERT_TRUE(test::writeZip(path, {{"1.jpg", "one"}}));
    const auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    ASSERT_TRUE(archive->archivedFiles());
    PathChanges changes(archive.get());
    ASSERT_TRUE(QFile::remove(path));
    // With no new location to follow, the last known path stays and no change is announced, while
    // reads, size and metadata all answer absent.
    EXPECT_EQ(archive->path(), path);
    EXPECT_FALSE(archive->extractArchivedFilename("1.jpg"));
    EXPECT_FALSE(archive->size());
    EXPECT_FALSE(archive->metadata());
    EXPECT_TRUE(changes.seen.isEmpty());
}

}  // namespace
}  // namespace vlm
