// labels: archives zip
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

#include "ArchiveFixtures.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZEPHArchiveZIP.h"
#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::readFile;
using test::writeFile;
using test::writeZip;
using test::ZipEntrySpec;

// CRC-32 as ZIP directories store it, starting from 0; empty input gives 0. The size is narrowed
// to zlib's uInt, which is ample for the small test data.
quint32 crcOf(const QByteArray& b) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

// Goes through the manager, so it also tests that the file is recognised as a ZIP. The result is
// null when the manager answers nothing or an archive of another type.
std::shared_ptr<ZEPHArchiveZIP> zipAt(const QString& path) {
    auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    return std::dynamic_pointer_cast<ZEPHArchiveZIP>(archive);
}

// Has a separate program check the whole file: `-t` reads every entry and compares its CRC, and
// exit status 0 means no errors or warnings.
bool unzipTests(const QString& path) { return test::runProgram("/usr/bin/unzip", {"-tq", path}) == 0; }

TEST(ZEPHArchiveZIP, ListsAndExtractsStoredAndDeflatedEntries) {
    test::TempHome home;
    const QString path = home.file("comic.cbz");
    const QByteArray p1 = test::pageBytes(1, 3000), p2 = test::pageBytes(2, 5000);
    ASSERT_TRUE(writeZip(path, {{"Pages/", ""},
                                {"Pages/01.jpg", p1, false},
                                {"Pages/02.jpg", p2, true},
                                {"empty-stored.txt", "", false},
                                {"empty-deflated.txt", "", true}}));
    const auto zip = zipAt(path);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->type(), ZEPHArchiveTypeZIP);
    // The total is 0 until a listing has been made; after archivedFiles() it is 3000 + 5000 + 0 =
    // 8000.
    EXPECT_EQ(zip->uncompressedSize(), 0u);
    Error error;
    const auto files = zip->archivedFiles(&error);
    ASSERT_TRUE(files) << error.describe().toStdString();
    // The folder and the empty stored file have no compressed bytes and are left out.
    ASSERT_EQ(files->size(), 3);
    EXPECT_EQ(files->at(0), ZEPHArchivedFile("Pages/01.jpg", 3000, 3000, crcOf(p1)));
    EXPECT_EQ(files->at(1).name(), "Pages/02.jpg");
    EXPECT_LT(files->at(1).compressedSize(), 5000u);
    EXPECT_EQ(files->at(1).uncompressedSize(), 5000u);
    EXPECT_EQ(files->at(1).checksum(), crcOf(p2));
    // Although its content is empty, this entry stays in the listing: an empty deflate stream
    // still takes a few bytes, so its compressed size is not 0.
    EXPECT_EQ(files->at(2).name(), "empty-deflated.txt");
    EXPECT_EQ(files->at(2).uncompressedSize(), 0u);
    EXPECT_EQ(zip->uncompressedSize(), 8000u);
    EXPECT_EQ(zip->size(), quint64(QFileInfo(path).size()));

    EXPECT_EQ(zip->extractArchivedFile(files->at(0)), p1);
    EXPECT_EQ(zip->extractArchivedFilename("Pages/02.jpg"), p2);
    // An entry without content answers an empty byte array, which differs from the absent result
    // for a name that is not in the archive.
    EXPECT_EQ(zip->extractArchivedFilename("empty-deflated.txt"), QByteArray());
    EXPECT_FALSE(zip->extractArchivedFilename("pages/01.jpg")) << "names are case-sensitive";
    EXPECT_FALSE(zip->extractArchivedFilename("Pages/*.jpg")) << "never a wildcard";
}

// The page-data cache keeps what an extraction answers: it must not hold
// spare room beside the bytes.
TEST(ZEPHArchiveZIP, ExtractedBytesHoldNoMoreThanTheirSize) {
    test::TempHome home;
    const QString path = home.file("comic.cbz");
    const QByteArray stored = test::pageBytes(1, 200000), deflated = test::pageBytes(2, 90000);
    ASSERT_TRUE(writeZip(path, {{"1.jpg", stored, false}, {"2.jpg", deflated, true}}));
    const auto zip = zipAt(path);
    ASSERT_TRUE(zip && zip->archivedFiles());
    for (const char* name : {"1.jpg", "2.jpg"}) {
        SCOPED_TRACE(name);
        const auto bytes = zip->extractArchivedFilename(QString::fromLatin1(name));
        ASSERT_TRUE(bytes);
        // The comparison with a QByteArray compares text; two `const char*` would compare
        // addresses.
        EXPECT_EQ(*bytes, QByteArray(name == QByteArray("1.jpg") ? stored : deflated));
        EXPECT_EQ(bytes->capacity(), bytes->size());
    }
}

TEST(ZEPHArchiveZIP, DecodesUtf8AndMacRomanNames) {
    test::TempHome home;
    const QString path = home.file("names.zip");
    // "Ärger/é.jpg" in UTF-8, and "Café.jpg" as a legacy Mac program wrote it.
    ASSERT_TRUE(writeZip(path, {{"\xC3\x84rger/\xC3\xA9.jpg", "utf8", true}, {"Caf\x8E.jpg", "mac", false}}));
    // The lone byte 0x8E cannot begin a UTF-8 sequence, so the second name is not valid UTF-8 and
    // is read as Mac Roman, where 0x8E is é. Extraction takes the decoded name and must still find
    // the entry stored under the raw bytes.
    const auto zip = zipAt(path);
    const auto files = zip->archivedFiles();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2);
    EXPECT_EQ(files->at(0).name(), QString::fromUtf8("Ärger/é.jpg"));
    EXPECT_EQ(files->at(1).name(), QString::fromUtf8("Café.jpg"));
    EXPECT_EQ(zip->extractArchivedFile(files->at(0)), QByteArray("utf8"));
    EXPECT_EQ(zip->extractArchivedFile(files->at(1)), QByteArray("mac"));
}

TEST(ZEPHArchiveZIP, ListingFailuresAndFolderOnlyArchives) {
    test::TempHome home;
    const QString folders = home.file("folders.cbz");
    ASSERT_TRUE(writeZip(folders, {{"a/", ""}, {"a/b/", ""}}));
    Error error;
    // The answer is a present but empty list. That differs from the "no entries" case below, where
    // a ZIP without even a folder counts as corrupt.
    EXPECT_EQ(zipAt(folders)->archivedFiles(&error), ZEPHArchivedFiles{}) << "folders only: empty, no error";
    EXPECT_TRUE(error.isNull());

    const QString good = home.file("good.cbz");
    ASSERT_TRUE(writeZip(good, {{"1.jpg", test::pageBytes(1, 4000), true}, {"2.jpg", "two", false}}));
    // The cuts below count on the 22-byte end record being last in the file, which holds because
    // this archive has no comment. Removing 30 bytes takes that record and 8 bytes of the
    // directory. The other cut removes 20 directory bytes but puts the end record back, so it
    // announces more directory than there is.
    const QByteArray bytes = readFile(good);
    const QString none = home.file("none.cbz");
    ASSERT_TRUE(writeZip(none, {}));
    const struct {
        const char* label;
        QByteArray content;
    } broken[] = {
        {"magic then junk", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x')},
        {"truncated", bytes.left(bytes.size() - 30)},
        {"directory cut short", bytes.left(bytes.size() - 22 - 20) + bytes.right(22)},
        {"no entries", readFile(none)},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.label);
        const QString path = home.file("broken.cbz");
        writeFile(path, c.content);
        // Constructed directly, so the case tests the listing itself and does not depend on the
        // manager recognising damaged content.
        auto zip = std::make_shared<ZEPHArchiveZIP>(path);
        Error e;
        EXPECT_FALSE(zip->archivedFiles(&e));
        EXPECT_EQ(e.code, ZEPHArchiveErrorZIPCorrupt);
        EXPECT_EQ(e.message, "ZIP comic archive \"broken.cbz\" may be corrupt");
        EXPECT_EQ(e.path, path);
    }

    // The comic replaced by a FIFO after recognition: fails, never blocks.
    auto zip = zipAt(good);
    // The name must be free before mkfifo can create it. Opening a FIFO for reading normally waits
    // for a writer, and there is none here, so an implementation that opens the path without a
    // check would hang this test instead of failing an expectation.
    QFile::remove(good);
    ASSERT_EQ(::mkfifo(QFile::encodeName(good).constData(), 0600), 0);
    Error e;
    EXPECT_FALSE(zip->archivedFiles(&e));
    EXPECT_EQ(e.code, ZEPHArchiveErrorZIPCorrupt);
    EXPECT_FALSE(zip->extractArchivedFilename("1.jpg"));
    EXPECT_FALSE(zip->metadata());
}

// Patches the local header of the first entry (at offset 0) of a ZIP file.
void damageLocalCrc(const QString& path) {
    QByteArray b = readFile(path);
    // Offset 14 is the first byte of the CRC field in a local header. XOR with a nonzero value is
    // certain to change it. The copy in the central directory stays intact, so the entry is still
    // listed with its right checksum.
    b[14] = char(b[14] ^ 0x55);
    writeFile(path, b);
}

TEST(ZEPHArchiveZIP, SalvagesListedEntriesThroughUnzip) {
    test::TempHome home;
    const QByteArray page = test::pageBytes(7, 6000);

    // A damaged local header: minizip refuses the entry, unzip still prints it.
    const QString damaged = home.file("damaged.cbz");
    // The name itself contains pattern characters. Passed to unzip as it stands, `[1]` would mean
    // the single character 1 and match neither entry; with just the bracket escaped, `*` would
    // match the decoy as well. The page comes back alone when all of the name is taken literally.
    ASSERT_TRUE(writeZip(damaged, {{"[1]*.jpg", page, true}, {"[1]x.jpg", "decoy", false}}));
    damageLocalCrc(damaged);

    // A compression method minizip cannot decode.
    const QString bzip = home.file("bzip2.zip");
    writeFile(home.file("page.jpg"), page);
    // Some builds of zip lack bzip2. The outcome is remembered so that the case can be skipped,
    // not failed.
    const bool haveBzip = test::runProgram("zip", {"-q", "-Z", "bzip2", bzip, "page.jpg"}, nullptr, home.path()) == 0;

    // A damaged compressed stream that no tool can recover.
    const QString corrupt = home.file("corrupt.cbz");
    ASSERT_TRUE(writeZip(corrupt, {{"p.jpg", page, true}}));
    QByteArray c = readFile(corrupt);
    // The local header takes 30 bytes and the name 5, so offset 60 is already in the compressed
    // data. The directory at the end is untouched: the entry is listed, but its content cannot be
    // restored.
    for (int i = 60; i < 200; ++i) c[i] = char(c[i] ^ 0xA5);
    writeFile(corrupt, c);

    const struct {
        const char* label;
        QString path;
        QString name;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"damaged local header, wildcard name", damaged, "[1]*.jpg", page},
        {"bzip2 entry", bzip, "page.jpg", haveBzip ? std::optional(page) : std::nullopt},
        {"corrupt stream", corrupt, "p.jpg", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // An absent expectation has two meanings in this table: for the bzip2 archive it means
        // that the file could not be made, for the corrupt stream it is the answer wanted. Hence
        // the path is compared too.
        if (!k.expected && k.path == bzip) continue;  // no bzip2-capable zip here
        const auto zip = zipAt(k.path);
        ASSERT_TRUE(zip);
        const auto files = zip->archivedFiles();
        ASSERT_TRUE(files);
        const auto it = std::find_if(files->begin(), files->end(), [&](const auto& f) { return f.name() == k.name; });
        ASSERT_NE(it, files->end());
        // Both sides are optionals, so two absent values are equal and the corrupt case passes
        // without a branch of its own.
        EXPECT_EQ(zip->extractArchivedFile(*it), k.expected);
    }
    EXPECT_FALSE(zipAt(corrupt)->extractArchivedFilename("p.jpg")) << "a read error answers absent";
    // Only entries of the listing are ever handed to the tool.
    const auto unlisted = zipAt(damaged);
    // This object has no listing yet, so even a name that is in the archive is refused. The
    // archivedFiles() call that follows is made for its side effect of recording the names; after
    // it the same request succeeds, while "*" is still refused because no entry has that name.
    EXPECT_FALSE(unlisted->salvageArchivedFilename("[1]*.jpg"));
    unlisted->archivedFiles();
    EXPECT_FALSE(unlisted->salvageArchivedFilename("*"));
    EXPECT_EQ(unlisted->salvageArchivedFilename("[1]*.jpg"), page);
}

TEST(ZEPHArchiveZIP, EncryptedEntriesAnswerAbsent) {
    test::TempHome home;
    const QString aes = home.file("aes.zip");
    ASSERT_TRUE(QFile::copy(test::sharedFixture("zip/zip_winzip_aes256_stored.zip"), aes));
    writeFile(home.file("secret.jpg"), test::pageBytes(3, 2000));
    const QString classic = home.file("classic.zip");
    ASSERT_EQ(test::runProgram("zip", {"-q", "-P", "password", classic, "secret.jpg"}, nullptr, home.path()), 0);
    for (const QString& path : {aes, classic}) {
        SCOPED_TRACE(path.toStdString());
        const auto zip = zipAt(path);
        const auto files = zip->archivedFiles();
        ASSERT_TRUE(files);
        // Without this check an empty listing would let the loop below pass without testing
        // anything.
        ASSERT_FALSE(files->isEmpty());
        for (const auto& f : *files) {
            EXPECT_FALSE(zip->extractArchivedFile(f));
            EXPECT_FALSE(zip->extractArchivedFilename(f.name()));
            // The unzip route must answer absent too, so that ciphertext or a tool's partial
            // output is not taken for page data.
            EXPECT_FALSE(zip->salvageArchivedFilename(f.name()));
        }
    }
}

TEST(ZEPHArchiveZIP, ComicInfoByExactName) {
    test::TempHome home;
    const QString with = home.file("with.cbz"), lower = home.file("lower.cbz");
    ASSERT_TRUE(writeZip(with, {{"1.jpg", "p"}, {"ComicInfo.xml", "<ComicInfo/>", true}}));
    ASSERT_TRUE(writeZip(lower, {{"1.jpg", "p"}, {"comicinfo.xml", "<ComicInfo/>"}}));
    auto a = zipAt(with), b = zipAt(lower);
    // Both archives are listed first, so the absent answer for the lower-case name comes from the
    // name and not from a missing listing.
    a->archivedFiles();
    b->archivedFiles();
    EXPECT_EQ(a->comicRackXMLMetadata(), QByteArray("<ComicInfo/>"));
    EXPECT_FALSE(b->comicRackXMLMetadata());
}

TEST(ZEPHArchiveZIP, CommentRewrittenLongerThenShorter) {
    test::TempHome home;
    const QString path = home.file("meta.cbz");
    const QByteArray page = test::pageBytes(4, 4000);
    ASSERT_TRUE(writeZip(path, {{"1.jpg", page, true}, {"2.jpg", "two"}}));
    // With no comment yet, this size is the base for the exact check in the loop: base plus the
    // UTF-8 bytes of the record. Bytes and characters differ for the longer record, whose title
    // has four letters of two bytes each.
    const qint64 bare = QFileInfo(path).size();
    const auto zip = zipAt(path);
    EXPECT_FALSE(zip->metadata());
    EXPECT_TRUE(zip->canWriteMetadata());
    // An attribute from another program. A rewrite that puts a new file in place of the old one
    // would lose it unless it is carried over.
    xattr::write(path, "user.other.program", "kept");

    const QString longer = QString::fromUtf8(R"({"appID":"Vellumine","lastModified":"2026-12-19 05:00:00 +0000","ComicBookInfo/1.0":{"title":"Ünïcødé )") +
                           QString(3000, 'x') + "\"}}";
    const QString shorter = QStringLiteral(R"({"appID":"Vellumine"})");
    // The order matters: writing the shorter record second is what would expose leftover bytes of
    // the longer one.
    for (const QString& record : {longer, shorter}) {
        ASSERT_TRUE(zip->writeMetadata(record));
        EXPECT_EQ(zip->metadata(), record);
        EXPECT_EQ(xattr::read(path, ZEPHArchiveMetadataAttribute), record.toUtf8());
        // No tail of an earlier, longer comment is left behind.
        EXPECT_EQ(QFileInfo(path).size(), bare + record.toUtf8().size());
        EXPECT_TRUE(unzipTests(path));
        EXPECT_EQ(zip->extractArchivedFilename("1.jpg"), page);
    }
    EXPECT_EQ(xattr::read(path, "user.other.program"), QByteArray("kept"));
    // No temporary file of a rewrite may remain. QDir::Hidden is needed because names that begin
    // with a dot are otherwise left out of the list.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter(".vlm-"), QStringList());
}

TEST(ZEPHArchiveZIP, TooLongRecordIsRefusedWithTheArchiveIntact) {
    test::TempHome home;
    const QString path = home.file("meta.cbz");
    ASSERT_TRUE(writeZip(path, {{"1.jpg", "one"}}, "old record"));
    const QByteArray before = readFile(path);
    const auto zip = zipAt(path);
    EXPECT_EQ(zip->metadata(), "old record");
    // Over the length field, and longer than a reader would still find.
    for (const QString& record : {QString(65536, 'a'), QString(65535, 'a'), QString(65514, 'a'),
                                  QString(21838, QChar(0x20AC))}) {  // 65,514 UTF-8 bytes
        // 65536 does not fit the 16-bit length field. 65514 does, but with the 22-byte end record
        // it puts that record's start 65536 bytes before the end of the file, one more than a
        // search of the last 65535 bytes covers. The limit counts bytes, not characters: 21838
        // euro signs of 3 bytes make 65514.
        EXPECT_FALSE(zip->writeMetadata(record));
        EXPECT_EQ(readFile(path), before);
        // The record is kept in two places, the comment and the attribute. A refusal must come
        // before either is written, or the two would disagree.
        EXPECT_FALSE(xattr::read(path, ZEPHArchiveMetadataAttribute));
    }
    const QString largest(ZEPHArchiveZIP::MaxCommentBytes, 'a');
    ASSERT_TRUE(zip->writeMetadata(largest));
    EXPECT_EQ(zip->metadata(), largest);
    // The largest accepted comment is also the hardest case for finding the end record, so both
    // this reader and unzip must still open the file.
    EXPECT_TRUE(zip->archivedFiles()) << "the comic stays readable";
    EXPECT_TRUE(unzipTests(path));
}

TEST(ZEPHArchiveZIP, RewriteFollowsALinkAndFailsCleanly) {
    test::TempHome home;
    const QString real = home.file("real.cbz"), link = home.file("link.cbz");
    ASSERT_TRUE(writeZip(real, {{"1.jpg", "one"}}));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(zipAt(link)->writeMetadata("{}"));
    // Replacing the file at the path as given would turn the link into a regular file and leave
    // the real comic without the record. The rewrite has to resolve the link first.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(zipAt(real)->metadata(), "{}");

    const QString text = home.file("text.cbz");
    // The content starts with the signature of a ZIP entry but has no end record to attach a
    // comment to. The write must fail and leave the bytes as they were.
    writeFile(text, "PK\x03\x04 but no directory");
    ZEPHArchiveZIP notZip(text);
    EXPECT_FALSE(notZip.writeMetadata("{}"));
    EXPECT_EQ(readFile(text), QByteArray("PK\x03\x04 but no directory"));
}

TEST(ZEPHArchiveZIP, ExtractsFromManyThreadsWhileRelisting) {
    test::TempHome home;
    const QString path = home.file("threads.cbz");
    QList<ZipEntrySpec> entries;
    for (int i = 0; i < 24; ++i)
        entries.append({QByteArray::number(i) + ".jpg", test::pageBytes(i, 2000 + 97 * i), i % 2 == 0});
    // Entries alternate between deflated (even) and stored (odd), and their sizes run from 2000 to
    // 2000 + 97 * 23 = 4231 bytes, so data from the wrong entry differs at least in length.
    ASSERT_TRUE(writeZip(path, entries));
    const auto zip = zipAt(path);
    const auto files = zip->archivedFiles();
    ASSERT_TRUE(files);
    // Worker threads just count mismatches, and the result is checked once after the join. The
    // counter is atomic because six threads may raise it at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round)
                for (int i = 0; i < entries.size(); ++i) {
                    // Each thread starts at a different entry, so different entries are read at
                    // once from the shared object: for t = 5 and i = 20, k is 25 % 24 = 1.
                    const int k = (i + t) % int(entries.size());
                    // An absent result compares unequal to the data, so a failed extraction counts
                    // as wrong too.
                    if (zip->extractArchivedFile(files->at(k)) != entries[k].data) ++wrong;
                }
        });
    threads.emplace_back([&] {
        // Listing again while others extract tests that replacing the recorded entries does not
        // disturb a running lookup. The workers index their own `files`, taken before the threads
        // started.
        for (int round = 0; round < 20; ++round) zip->archivedFiles();
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

// Archives written by other programs: every entry reads back with the CRC-32
// of the listing, except encrypted ones.
TEST(ZEPHArchiveZIP, ReadsRealWorldArchives) {
    const struct {
        const char* file;
        QStringList names;
        bool comment;
        bool encrypted;
    } cases[] = {
        {"zip.zip", {"file1", "file2"}, false, false},
        {"zip_comment_stored_1.zip", {"build.sh"}, true, false},
        {"zip_comment_stored_2.zip", {"file0", "build.sh"}, true, false},
        {"zip_filename_cp866.zip", {}, false, false},
        {"zip_filename_utf8_jp.zip",
         {QString::fromUtf8("表だよ/一覧表.txt"), QString::fromUtf8("表だよ/漢字.txt")}, false, false},
        {"zip_msdos.zip", {}, false, false},
        {"zip_winzip_aes256_stored.zip", {"README"}, false, true},
        {"zip_zip64a.zip", {"-"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = test::sharedFixture(QStringLiteral("zip/") + c.file);
        const auto zip = zipAt(path);
        ASSERT_TRUE(zip);
        Error error;
        const auto files = zip->archivedFiles(&error);
        ASSERT_TRUE(files) << error.describe().toStdString();
        // An empty name list in the table means that the names are not compared, not that the
        // archive is empty.
        if (!c.names.isEmpty()) {
            QStringList got;
            for (const auto& f : *files) got << f.name();
            EXPECT_EQ(got, c.names);
        }
        // Just the presence of a comment is checked; it need not be a record this program wrote.
        EXPECT_EQ(zip->metadata().has_value(), c.comment);
        for (const auto& f : *files) {
            SCOPED_TRACE(f.name().toStdString());
            const auto data = zip->extractArchivedFile(f);
            if (c.encrypted) {
                EXPECT_FALSE(data);
                continue;
            }
            ASSERT_TRUE(data);
            EXPECT_EQ(quint64(data->size()), f.uncompressedSize());
            // The content is compared directly here because the listed checksum cannot serve as a
            // reference. The case also requires that a wrong directory CRC alone does not make the
            // extraction absent.
            if (c.file == std::string("zip.zip"))  // file2's directory CRC is wrong on purpose
                EXPECT_EQ(*data, QByteArray("hello\nhello\nhello\n"));
            else
                EXPECT_EQ(crcOf(*data), f.checksum());
        }
    }
    // Legacy-encoded names are listed as Mac Roman and read back by that name.
    const auto cp866 = zipAt(test::sharedFixture("zip/zip_filename_cp866.zip"));
    // Mac Roman has a character for each of the 256 byte values, so a name in another encoding may
    // look odd but converts back to the same bytes. That is what lets the listed name find its
    // entry again.
    const auto files = cp866->archivedFiles();
    ASSERT_EQ(files->size(), 2);
    EXPECT_EQ(cp866->extractArchivedFilename(files->at(1).name())->size(), 6);
}

}  // namespace
}  // namespace vlm
