// labels: platform
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FileAlias.h"
#include "platform/PlatformTestSupport.h"

using vlm::FileAlias;

using vlm::test::writeTestFile;

// Exercises an alias that records a file's path, inode and volume and finds the file again after
// changes on disk. Aliases come from fromPath, or from fromData with the bytes that data() gave,
// and resolve() is compared with where the file now lies. Damaged records must be refused, and the
// volume facts are checked for the root and for /proc.
TEST(FileAlias, FollowsARenameInItsFolderAndThroughStoredData) {
    QTemporaryDir dir;
    const QString original = dir.filePath("Batman 001.cbz");
    ASSERT_TRUE(writeTestFile(original, "PK\x03\x04"));
    vlm::Error e;
    auto alias = FileAlias::fromPath(original, &e);
    ASSERT_TRUE(alias) << e.describe().toStdString();
    EXPECT_EQ(alias->resolve(), original);

    const QString renamed = dir.filePath("Batman #1 (1940).cbz");
    ASSERT_TRUE(QFile::rename(original, renamed));
    EXPECT_EQ(alias->resolve(), renamed);

    auto stored = FileAlias::fromData(alias->data());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->recordedPath(), original);  // the record itself is not rewritten
    EXPECT_EQ(stored->resolve(), renamed);
    EXPECT_EQ(stored->inode(), alias->inode());
    EXPECT_EQ(stored->volume().mountPoint, alias->volume().mountPoint);
    EXPECT_EQ(stored->timeStamp(), alias->timeStamp());
}

TEST(FileAlias, RecordedPathWinsAndRenamedFolderIsFound) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Series"));
    const QString path = dir.filePath("Series/issue.cbz");
    ASSERT_TRUE(writeTestFile(path, "PK\x03\x04"));
    auto alias = FileAlias::fromPath(path);
    ASSERT_TRUE(alias);

    // An atomic rewrite puts a new file (a new inode) at the same path: still the comic.
    ASSERT_TRUE(QFile::remove(path));
    // The inode recorded earlier belonged to the removed file, so resolve() must accept whatever
    // now lies at the recorded path without insisting on the same inode.
    ASSERT_TRUE(writeTestFile(path, "rewritten"));
    EXPECT_EQ(alias->resolve(), path);

    // A fresh alias is taken because the search after the folder's renaming needs a record of the
    // rewritten file, not of the one removed.
    auto again = FileAlias::fromPath(path);
    ASSERT_TRUE(again);
    // This breaks the recorded path while the file and its inode stay as they were, so the file
    // has to be found under the folder's new name.
    ASSERT_TRUE(QDir(dir.path()).rename("Series", "Series (old)"));
    EXPECT_EQ(again->resolve(), dir.filePath("Series (old)/issue.cbz"));

    ASSERT_TRUE(QFile::remove(dir.filePath("Series (old)/issue.cbz")));
    EXPECT_FALSE(again->resolve());
    EXPECT_EQ(again->recordedPath(), path);
}

TEST(FileAlias, NothingThereOrDamagedDataFails) {
    QTemporaryDir dir;
    vlm::Error e;
    EXPECT_FALSE(FileAlias::fromPath(dir.filePath("missing.cbr"), &e));
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_FALSE(FileAlias::fromPath(QString()));

    ASSERT_TRUE(writeTestFile(dir.filePath("a.cbz"), "PK\x03\x04"));
    // The edited records start from this valid one. replace() does nothing where its pattern is
    // missing, so a changed format would leave a copy valid and make its case fail.
    const QByteArray good = FileAlias::fromPath(dir.filePath("a.cbz"))->data();
    QByteArray relative = good;
    relative.replace(dir.path().toUtf8(), "relative");
    QByteArray newer = good;
    newer.replace("\"version\":1", "\"version\":2");
    QByteArray numberAsDouble = good;
    // Turns "inode":"12" into "inode":1,"x":"12", which is still well-formed JSON but holds the
    // inode as a number instead of a string.
    numberAsDouble.replace(QByteArray("\"inode\":\""), QByteArray("\"inode\":1,\"x\":\""));
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"not JSON", QByteArray("\x00\x01garbage", 9)},
        {"truncated", good.left(good.size() / 2)},
        {"JSON array", "[1,2]"},
        {"other version", newer},
        {"relative path", relative},
        {"inode of the wrong kind", numberAsDouble},
        {"oversized", QByteArray(1 << 20, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(FileAlias::fromData(c.data, &e));
        EXPECT_EQ(e.domain, "FileAliasErrorDomain");
    }
}

TEST(FileAlias, VolumeFactsComeFromTheMountTable) {
    const auto volumes = FileAlias::mountedVolumes();
    ASSERT_FALSE(volumes.empty());
    auto root = FileAlias::volumeForPath("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->mountPoint, "/");
    EXPECT_TRUE(root->isBootVolume);
    EXPECT_FALSE(root->isEjectable);

    // Both / and /proc enclose this path; the deeper mount point has to win.
    auto proc = FileAlias::volumeForPath("/proc/self/status");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->mountPoint, "/proc");
    EXPECT_EQ(proc->fsType, "proc");
    EXPECT_FALSE(proc->isBootVolume);
    EXPECT_FALSE(proc->isNetwork);
}
