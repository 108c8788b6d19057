// labels: archives zip
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveFixtures.h"
#include "archives/ZEPHArchiveFolder.h"
#include "archives/ZEPHArchiveManager.h"
#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::writeFile;

// Sorting makes the comparisons independent of the order in which the directory is read. An absent
// listing and an empty one both come out as an empty list here, so a test that must tell them
// apart compares the optional itself.
QStringList names(const std::optional<ZEPHArchivedFiles>& files) {
    QStringList out;
    if (files)
        for (const auto& f : *files) out << f.name();
    out.sort();
    return out;
}

// A folder comic with the awkward neighbours a real folder may hold.
struct FolderComic {
    test::TempHome home;
    // Built from home, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    QString root = home.file("Comic");
    ZEPHArchivePtr archive;

    // Lays out the tree first and asks the manager for the archive last, because recognition looks
    // at what is on disk and a path that does not exist yet gives no archive.
    FolderComic() {
        QDir().mkpath(root + "/sub/deeper");
        QDir().mkpath(root + "/__MACOSX");
        writeFile(root + "/01.jpg", "page one");
        writeFile(root + "/02.png", "page two!");
        writeFile(root + "/.hidden", "h");
        writeFile(root + "/sub/03.jpg", "page three");
        writeFile(root + "/sub/deeper/04.jpg", "four");
        writeFile(root + "/__MACOSX/._01.jpg", "junk");
        // Sits beside the comic, so a link or a ".." that led out of the folder would find real
        // bytes and fail the test, rather than pass because nothing was there.
        writeFile(home.file("outside.jpg"), "not part of the comic");
        QFile::link(home.file("outside.jpg"), root + "/link.jpg");
        // Points at the folder that holds the comic itself. A walk that followed it would list
        // outside.jpg and come round to Comic again.
        QFile::link(home.path(), root + "/linkdir");
        ::mkfifo(QFile::encodeName(root + "/pipe.jpg").constData(), 0600);
        archive = ZEPHArchiveManager::defaultManager().archiveFromPath(root);
    }
    // Deep search is a static setting shared by every folder archive in the process. Resetting it
    // here also covers a test that an ASSERT ended early, so the next test starts flat.
    ~FolderComic() { ZEPHArchiveFolder::setDeepSearch(false); }
};

TEST(ZEPHArchiveFolder, ListsOnlyPlainFilesFlatOrDeep) {
    FolderComic comic;
    ASSERT_TRUE(comic.archive);
    ASSERT_EQ(comic.archive->type(), ZEPHArchiveTypeFolder);

    ZEPHArchiveFolder::setDeepSearch(false);
    // The flat listing keeps the hidden file but leaves out the links, the pipe and everything
    // below a subfolder.
    EXPECT_EQ(names(comic.archive->archivedFiles()), QStringList({".hidden", "01.jpg", "02.png"}));

    // The same archive object is listed again, so the setting has to be read at each listing and
    // not once at construction.
    ZEPHArchiveFolder::setDeepSearch(true);
    const auto deep = comic.archive->archivedFiles();
    // Deep names are paths relative to the comic folder. The sort is by character code, which puts
    // "__MACOSX" after the digits and before "sub".
    EXPECT_EQ(names(deep), QStringList({".hidden", "01.jpg", "02.png", "__MACOSX/._01.jpg", "sub/03.jpg",
                                        "sub/deeper/04.jpg"}));
    // The stored list must be that of the latest listing, not the flat one made before it.
    EXPECT_EQ(comic.archive->storedArchivedFiles(), *deep);
    for (const auto& f : *deep) {
        // Files in a folder carry no recorded CRC, which shows as 0, and no compression, so both
        // sizes agree.
        EXPECT_EQ(f.checksum(), 0u);
        EXPECT_EQ(f.compressedSize(), f.uncompressedSize());
    }
    // 1 + 8 + 9 + 4 + 10 + 4 bytes
    EXPECT_EQ(comic.archive->size(), 36u);
    // The three top-level files alone would give 18 (1 + 8 + 9), so 36 shows that the totals count
    // the subfolders too.
    EXPECT_EQ(comic.archive->uncompressedSize(), 36u);
}

TEST(ZEPHArchiveFolder, EmptyOrMissingFolderListsEmpty) {
    test::TempHome home;
    QDir().mkpath(home.file("Empty"));
    ZEPHArchiveFolder empty(home.file("Empty"));
    // Compared with an empty list and not through names(), because an absent listing would look
    // the same there. Here nullopt would fail.
    EXPECT_EQ(empty.archivedFiles(), ZEPHArchivedFiles{});
    EXPECT_EQ(empty.size(), 0u);

    // Constructed directly, since the manager refuses a missing path. This stands for a folder
    // that has gone by the time it is listed.
    ZEPHArchiveFolder gone(home.file("Gone"));
    Error error;
    EXPECT_EQ(gone.archivedFiles(&error), ZEPHArchivedFiles{});
    EXPECT_TRUE(error.isNull());
}

TEST(ZEPHArchiveFolder, SizesAreSixtyFourBit) {
    test::TempHome home;
    QDir().mkpath(home.file("Big"));
    QFile big(home.file("Big/huge.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The cast comes before the shift because 5 << 30 is 5368709120, too large for a 32-bit int. A
    // size cut to 32 bits would read 1073741824, which the checks below would catch.
    const qint64 fiveGiB = qint64(5) << 30;
    // Growing the file by resize writes no page data. A file system that refuses such a length
    // skips the test instead of failing it.
    if (!big.resize(fiveGiB)) GTEST_SKIP() << "no sparse files here";
    big.close();
    ZEPHArchiveFolder folder(home.file("Big"));
    const auto files = folder.archivedFiles();
    ASSERT_EQ(files->size(), 1);
    EXPECT_EQ(files->at(0).uncompressedSize(), quint64(fiveGiB));
    EXPECT_EQ(folder.size(), quint64(fiveGiB));
    EXPECT_FALSE(folder.extractArchivedFilename("huge.jpg"));  // over the read cap
}

TEST(ZEPHArchiveFolder, ExtractsOnlyPlainNamesBeneathTheFolder) {
    FolderComic comic;
    // A refusal and a missing file give the same answer, nullopt. Names such as "./01.jpg" and
    // "sub//03.jpg" would resolve to real pages, yet they are refused as well, so a page answers
    // only to the spelling the listing gives it.
    const struct {
        const char* name;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"01.jpg", QByteArray("page one")},
        {"sub/03.jpg", QByteArray("page three")},
        {".hidden", QByteArray("h")},
        {"../outside.jpg", std::nullopt},
        {"sub/../01.jpg", std::nullopt},
        {"./01.jpg", std::nullopt},
        {"sub//03.jpg", std::nullopt},
        {"/etc/hostname", std::nullopt},
        {"link.jpg", std::nullopt},
        {"linkdir/outside.jpg", std::nullopt},
        {"pipe.jpg", std::nullopt},  // must not block
        {"sub", std::nullopt},
        {"missing.jpg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps "no data" apart from "empty data": an empty byte array
        // returned for "sub" or for the empty name would fail.
        EXPECT_EQ(comic.archive->extractArchivedFilename(QString::fromUtf8(c.name)), c.expected);
    }
    // The same read by way of a listing entry; both sizes are 9, the length of "page two!".
    EXPECT_EQ(comic.archive->extractArchivedFile(ZEPHArchivedFile("02.png", 9, 9)), QByteArray("page two!"));
}

TEST(ZEPHArchiveFolder, ComicInfoIsTheEntryOfThatName) {
    FolderComic comic;
    EXPECT_FALSE(comic.archive->comicRackXMLMetadata());
    // Added after the archive has already answered that there is none, so that earlier answer must
    // not be remembered.
    writeFile(comic.root + "/ComicInfo.xml", "<ComicInfo/>");
    EXPECT_EQ(comic.archive->comicRackXMLMetadata(), QByteArray("<ComicInfo/>"));
}

TEST(ZEPHArchiveFolder, MetadataLivesInTheAttribute) {
    FolderComic comic;
    EXPECT_FALSE(comic.archive->metadata());
    EXPECT_TRUE(comic.archive->canWriteMetadata());
    const QString record = QString::fromUtf8(R"({"appID":"Vellumine/5","title":"Über"})");
    ASSERT_TRUE(comic.archive->writeMetadata(record));
    EXPECT_EQ(comic.archive->metadata(), record);
    EXPECT_EQ(xattr::read(comic.root, ZEPHArchiveMetadataAttribute), record.toUtf8());
    // Writing a null string is how metadata is cleared; afterwards it reads as absent, not as an
    // empty record.
    ASSERT_TRUE(comic.archive->writeMetadata(QString()));
    EXPECT_FALSE(comic.archive->metadata());

    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte (0x80 to 0xBF), so
    // the pair cannot be decoded.
    xattr::write(comic.root, ZEPHArchiveMetadataAttribute, QByteArray("\xC3\x28", 2));
    EXPECT_FALSE(comic.archive->metadata()) << "undecodable text reads as absent";
}

TEST(ZEPHArchiveFolder, FailedAttributeWriteReportsFailure) {
    FolderComic comic;
    // The immutable flag stops even root, whom plain permission bits would not. Setting it needs
    // privileges and a file system that supports it, hence the skip.
    if (test::runProgram("chattr", {"+i", comic.root}) != 0) GTEST_SKIP() << "chattr +i not available here";
    const bool canWrite = comic.archive->canWriteMetadata();
    const bool wrote = comic.archive->writeMetadata("{}");
    // The flag comes off before any check runs, because an immutable folder cannot be emptied or
    // deleted when the test cleans up. That is why the two results are kept in variables first.
    test::runProgram("chattr", {"-i", comic.root});
    EXPECT_FALSE(canWrite);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(comic.archive->metadata());
}

}  // namespace
}  // namespace vlm
