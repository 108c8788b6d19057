// labels: platform
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <fcntl.h>

#include "platform/FileAlias.h"
#include "platform/PlatformTestSupport.h"

using vlm::FileAlias;

using vlm::test::writeTestFile;

// A rename keeps the inode, so the alias can find the file under a name it never recorded. The
// same must hold for an alias rebuilt from its bytes.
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

    // The data is taken after resolve() has already found the new name, so this also shows that
    // resolving leaves the record as it was made.
    auto stored = FileAlias::fromData(alias->data());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->recordedPath(), original);  // the record itself is not rewritten
    EXPECT_EQ(stored->resolve(), renamed);
    EXPECT_EQ(stored->inode(), alias->inode());
    EXPECT_EQ(stored->volume().mountPoint, alias->volume().mountPoint);
    EXPECT_EQ(stored->timeStamp(), alias->timeStamp());
}

// The order of lookup matters here: whatever file is at the recorded path is taken first, and the
// search by identity serves only when that path leads nowhere.
TEST(FileAlias, RecordedPathWinsAndRenamedFolderIsFound) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Series"));
    const QString path = dir.filePath("Series/issue.cbz");
    ASSERT_TRUE(writeTestFile(path, "PK\x03\x04"));
    auto alias = FileAlias::fromPath(path);
    ASSERT_TRUE(alias);

    // An atomic rewrite puts a new file (a new inode) at the same path: still the comic.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(writeTestFile(path, "rewritten"));
    EXPECT_EQ(alias->resolve(), path);

    // A fresh alias is needed because the first one recorded the removed file; this one records
    // the rewritten file that the folder rename carries along.
    auto again = FileAlias::fromPath(path);
    ASSERT_TRUE(again);
    // The file keeps its own name, but its recorded folder no longer exists, so looking through
    // that folder cannot be enough: the renamed folder has to be found first.
    ASSERT_TRUE(QDir(dir.path()).rename("Series", "Series (old)"));
    EXPECT_EQ(again->resolve(), dir.filePath("Series (old)/issue.cbz"));

    // With the file itself gone, finding the folder does not help. resolve() gives nothing, while
    // recordedPath() still tells where the file was.
    ASSERT_TRUE(QFile::remove(dir.filePath("Series (old)/issue.cbz")));
    EXPECT_FALSE(again->resolve());
    EXPECT_EQ(again->recordedPath(), path);
}

namespace {

// Gives 0 when the file cannot be examined. stat() follows symbolic links, so for a link this is
// the inode of its target.
quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Writes files beside `path` until one is given the inode `inode` (file
// systems hand a freed inode out again soon); its path, or empty.
QString siblingWithInode(const QString& folder, quint64 inode, const QByteArray& bytes) {
    // Candidates that miss are left in place on purpose: each keeps its inode occupied, so the
    // next file has to get a different one. The bound ends the search on file systems that do not
    // reuse the number soon.
    for (int i = 0; i < 200; ++i) {
        const QString candidate = QStringLiteral("%1/sibling %2.cbz").arg(folder).arg(i);
        // A failed write and an exhausted search both end in an empty path, and the caller skips
        // the test for either.
        if (!writeTestFile(candidate, bytes)) return {};
        if (inodeOf(candidate) == inode) return candidate;
    }
    return {};
}

}  // namespace

// An inode number alone does not identify a file, because it is handed out again after a deletion.
// Each case gives the comic's old number to a sibling that differs in size, in time or in both,
// and the alias must refuse it.
TEST(FileAlias, AFreedInodeGivenToAnotherFileIsNotTheComic) {
    const struct {
        const char* name;
        bool stored;        // resolved from the stored record
        bool sameTime;      // the sibling has the comic's modification time (else a second later)
        bool sameSize;
    } cases[] = {
        {"deleted, a sibling of another size and time takes its inode", false, false, false},
        {"the same through the stored record", true, false, false},
        {"a sibling of the same size, a second later", false, false, true},
        {"a sibling given the same time, of another size", true, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString comic = dir.filePath("Harbour 01.cbz");
        ASSERT_TRUE(writeTestFile(comic, "PK\x03\x04 the comic"));
        // Read before the comic is deleted, as its times are copied to the sibling further down.
        struct stat recorded {};
        ASSERT_EQ(::stat(QFile::encodeName(comic).constData(), &recorded), 0);
        auto made = FileAlias::fromPath(comic);
        ASSERT_TRUE(made);
        const auto alias = k.stored ? FileAlias::fromData(made->data()) : made;
        ASSERT_TRUE(alias);

        // The inode is free only once the file is removed, so this has to come before the siblings
        // are written.
        ASSERT_TRUE(QFile::remove(comic));
        // Both full texts are 14 bytes long, so `sameSize` leaves the time as the only difference;
        // the short one has 2 bytes.
        const QString sibling = siblingWithInode(dir.path(), alias->inode(),
                                                 k.sameSize ? QByteArray("PK\x03\x04 the other") : QByteArray("PK"));
        // Skipping returns from the whole test, so the cases after this one do not run either.
        if (sibling.isEmpty()) GTEST_SKIP() << "this file system gave the freed inode to none of 200 new files";
        // File times are coarse: two files written within a few milliseconds may share one.
        struct timespec times[2] = {recorded.st_atim, recorded.st_mtim};
        // Entry 1 is the modification time. A whole second is added and the nanoseconds stay
        // equal, so the difference shows even where times are kept in seconds.
        if (!k.sameTime) times[1].tv_sec += 1;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sibling).constData(), times, 0), 0);
        // Nothing is left at the recorded path, so any result could only come from taking the
        // sibling for the comic.
        EXPECT_EQ(alias->resolve(), std::nullopt) << "resolved to " << alias->resolve().value_or("").toStdString();
    }
}

// Three records are followed through renames: a current one of a file, one of a folder, and one of
// the file without the later fields. The last shows that data stored earlier stays usable.
TEST(FileAlias, ARenamedFileOrFolderIsFoundByItsInodeAlsoFromAnEarlierRecord) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.cbz");
    ASSERT_TRUE(writeTestFile(file, "PK\x03\x04"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder comic"));
    const QString folder = dir.filePath("folder comic");
    const auto fileAlias = FileAlias::fromPath(file);
    const auto folderAlias = FileAlias::fromPath(folder);
    ASSERT_TRUE(fileAlias && folderAlias);
    // A record of before the size, the nanoseconds and the kind were kept.
    QByteArray earlier = fileAlias->data();
    // Each pattern takes the comma before the field along, so the remaining text is still valid
    // JSON. These numbers are stored as quoted digits.
    for (const char* key : {"mtimeNs", "size"}) {
        const QRegularExpression field(QStringLiteral(",\"%1\":\"[0-9]+\"").arg(QLatin1String(key)));
        earlier = QString::fromUtf8(earlier).remove(field).toUtf8();
    }
    earlier = QString::fromUtf8(earlier).remove(QStringLiteral(",\"directory\":false")).toUtf8();
    // Guards the setup: if the field were still there, the checks on `earlierAlias` would only
    // repeat those on `fileAlias`.
    ASSERT_FALSE(earlier.contains("size")) << earlier.toStdString();
    const auto earlierAlias = FileAlias::fromData(earlier);
    ASSERT_TRUE(earlierAlias);

    ASSERT_TRUE(QFile::rename(file, dir.filePath("b.cbz")));
    ASSERT_TRUE(writeTestFile(folder + "/ComicInfo.xml", "<ComicInfo/>"));  // the folder's time moves on
    ASSERT_TRUE(QDir(dir.path()).rename("folder comic", "folder comic (2)"));
    EXPECT_EQ(fileAlias->resolve(), dir.filePath("b.cbz"));
    EXPECT_EQ(earlierAlias->resolve(), dir.filePath("b.cbz"));
    // Adding ComicInfo.xml changed the folder's modification time, so a folder must be recognised
    // without an equal time, unlike a file.
    EXPECT_EQ(folderAlias->resolve(), dir.filePath("folder comic (2)"));

    // A file changed in place after it was recorded no longer counts as renamed.
    QFile grown(dir.filePath("b.cbz"));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("more");
    // Closing writes out the buffered bytes. Only then has the file grown from 4 to 8 bytes on
    // disk, where resolve() can notice it.
    grown.close();
    EXPECT_EQ(fileAlias->resolve(), std::nullopt);
}

// Failure comes in two kinds: a path that cannot be recorded carries the system's error code, and
// data that cannot be read back carries the class's own error domain.
TEST(FileAlias, NothingThereOrDamagedDataFails) {
    QTemporaryDir dir;
    vlm::Error e;
    EXPECT_FALSE(FileAlias::fromPath(dir.filePath("missing.cbr"), &e));
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_FALSE(FileAlias::fromPath(QString()));

    ASSERT_TRUE(writeTestFile(dir.filePath("a.cbz"), "PK\x03\x04"));
    const QByteArray good = FileAlias::fromPath(dir.filePath("a.cbz"))->data();
    // Each damaged record starts from a good one and changes a single property, so its refusal can
    // be put down to that property.
    QByteArray relative = good;
    relative.replace(dir.path().toUtf8(), "relative");
    QByteArray newer = good;
    newer.replace("\"version\":1", "\"version\":2");
    QByteArray numberAsDouble = good;
    // Turns "inode":"123" into "inode":1,"x":"123". The JSON stays well formed, and only the kind
    // of the value is wrong.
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

    // This path lies below both / and /proc, so the answer has to be the deepest mount point that
    // contains it, not the first that matches.
    auto proc = FileAlias::volumeForPath("/proc/self/status");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->mountPoint, "/proc");
    EXPECT_EQ(proc->fsType, "proc");
    EXPECT_FALSE(proc->isBootVolume);
    EXPECT_FALSE(proc->isNetwork);
}
