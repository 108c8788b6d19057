// labels: rar
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <zlib.h>

#include "RarFixture.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZEPHArchiveRAR.h"
#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"

using namespace vlm;

namespace {

// Uses zlib's CRC-32, the same checksum that RAR records for its entries, so the result can be set
// against both the listing and the table below.
quint32 crcOf(const QByteArray& bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

struct Entry {
    const char* name;  // UTF-8
    quint64 size;
    // Also given for entries that do not extract, because the listing may still report it for
    // them.
    quint32 crc;       // of the data
    // False for the entries that are encrypted: they appear in the listing with name and size, but
    // extraction must give nothing.
    bool extracts = true;
};

// The entries stand in the order of the archive, since the test compares them by position.
struct Fixture {
    const char* file;
    std::vector<Entry> entries;
};

// Records a failure together with the error text and returns the null pointer, because ASSERT
// cannot be used in a function that returns a value.
ZEPHArchivePtr open(const QString& path)
{
    Error error;
    auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
    EXPECT_TRUE(archive) << qPrintable(error.describe());
    return archive;
}

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    EXPECT_TRUE(test::writeBytes(path, bytes));
    return path;
}

}  // namespace

// The listing of every shared fixture (folders and empty files left out) and
// the extraction of every entry, checked against the CRC-32 of its data.
TEST(ZEPHArchiveRAR, ListsAndExtractsEverySharedFixture)
{
    // Covers both RAR generations, stored, packed and solid data, names beyond ASCII, and archives
    // in which some entries are encrypted.
    const Fixture fixtures[] = {
        {"rar.rar", {{"test.txt", 20, 0xbec8a242}, {"testlink", 8, 0xb6c9447b}, {"testdir/test.txt", 20, 0xbec8a242}}},
        {"rar4_encrypted.rar", {{"a.txt", 18, 0xee5a6e55}, {"b.txt", 18, 0xa9fa1485, false},
                                {"c.txt", 18, 0x949a3d35}, {"d.txt", 18, 0x26bae125, false}}},
        {"rar_binary_data.rar", {{"random_data.bin", 1048576, 0xb5c45cbe}, {"LibarchiveAddingTest.odt", 32618, 0x3435594d}}},
        {"rar_compress_best.rar", {{"LibarchiveAddingTest.html", 20111, 0x5e05a663}, {"testlink", 25, 0x11fcd3f1},
                                   {"testdir/test.txt", 20, 0xbec8a242},
                                   {"testdir/LibarchiveAddingTest.html", 20111, 0x5e05a663}}},
        {"rar_compress_normal.rar", {{"LibarchiveAddingTest.html", 20111, 0x5e05a663}, {"testlink", 25, 0x11fcd3f1},
                                     {"testdir/test.txt", 20, 0xbec8a242},
                                     {"testdir/LibarchiveAddingTest.html", 20111, 0x5e05a663}}},
        {"rar_multi_lzss_blocks.rar", {{"multi_lzss_blocks_test.txt", 20131111, 0x6ba21570}}},
        {"rar_subblock.rar", {{"test.txt", 20, 0xbec8a242}}},
        {"rar_unicode.rar", {{"表だよ/漢字長いファイル名long-filename-in-漢字.txt", 5, 0x426f9ddc},
                             {"表だよ/ファイル", 54, 0x5dfb8225}, {"abcdefghijklmnopqrsテスト.txt", 16, 0x15b6d005}}},
        {"rar_windows.rar", {{"testdir/test.txt", 16, 0x97d612f1}, {"test.txt", 16, 0x97d612f1},
                             {"testshortcut.lnk", 441, 0x5b5cd737}}},
        {"rar5_compressed.rar", {{"test.bin", 1200, 0x7cca70cd}}},
        {"rar5_encrypted.rar", {{"a.txt", 18, 0xee5a6e55}, {"b.txt", 18, 0x02a34518, false},
                                {"c.txt", 18, 0x949a3d35}, {"d.txt", 18, 0x1263dfc3, false}}},
        {"rar5_multiple_files.rar", {{"test1.bin", 4096, 0x7e13b2c6}, {"test2.bin", 4096, 0xf166afcb},
                                     {"test3.bin", 4096, 0x9fb123d9}, {"test4.bin", 4096, 0x10c43ed4}}},
        {"rar5_solid.rar", {{"test.bin", 1200, 0x7cca70cd}, {"test1.bin", 4096, 0x7e13b2c6},
                            {"test2.bin", 4096, 0xf166afcb}, {"test3.bin", 4096, 0x9fb123d9},
                            {"test4.bin", 4096, 0x10c43ed4}, {"test5.bin", 4096, 0xb9d155f2},
                            {"test6.bin", 4096, 0x36a448ff}}},
        {"rar5_stored.rar", {{"helloworld.txt", 29, 0x95a043b4}}},
        {"rar5_stored_manyfiles.rar", {{"make_uue.tcl", 405, 0x49478adc}, {"cebula.txt", 814, 0x7e5ec49e},
                                       {"test.bin", 1200, 0x7cca70cd}}},
        // The second entry is a copy of the first: it lists without a CRC of its own.
        {"rar5_unicode.rar", {{"👋🌎.txt", 13, 0xebe6c6e6}, {"Ⓗⓐⓡⓓ Ⓛⓘⓝⓚ.txt", 13, 0xebe6c6e6}}},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        const auto archive = open(test::sharedFixture(QStringLiteral("rar/") + f.file));
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->type(), ZEPHArchiveTypeRAR);
        Error error;
        const auto files = archive->archivedFiles(&error);
        ASSERT_TRUE(files) << qPrintable(error.describe());
        // ASSERT, because the loop uses the position in the listing as an index into the expected
        // entries.
        ASSERT_EQ(files->size(), qsizetype(f.entries.size()));
        quint64 total = 0;
        for (qsizetype i = 0; i < files->size(); ++i) {
            const ZEPHArchivedFile& file = (*files)[i];
            const Entry& expected = f.entries[size_t(i)];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(file.name(), QString::fromUtf8(expected.name));
            EXPECT_EQ(file.uncompressedSize(), expected.size);
            // A checksum of 0 means that the archive gave none, as with the copied entry in
            // rar5_unicode.rar. Its data is still checked further down.
            if (file.checksum() != 0) {
                EXPECT_EQ(file.checksum(), expected.crc);
            }
            // Added before the extraction is judged, so encrypted entries count as well: the four
            // 18-byte files of rar4_encrypted.rar make 72.
            total += file.uncompressedSize();
            const auto data = archive->extractArchivedFile(file);
            if (!expected.extracts) {
                EXPECT_FALSE(data);
                continue;
            }
            ASSERT_TRUE(data);
            EXPECT_EQ(quint64(data->size()), expected.size);
            // The CRC of the bytes really returned, so an entry cannot pass on its listed values
            // alone.
            EXPECT_EQ(crcOf(*data), expected.crc);
        }
        EXPECT_EQ(archive->uncompressedSize(), total);
    }
}

TEST(ZEPHArchiveRAR, DecodesNamesAsUtf8ElseMacRoman)
{
    QTemporaryDir dir;
    // The byte 8E cannot start a UTF-8 character, so the first name falls back to Mac Roman. C3 A9
    // is valid UTF-8 and must be taken as such; read as Mac Roman it would come out as "√©".
    const QString path = write(dir, "names.cbr", test::makeRar4({
        {"Caf\x8E/01.jpg", "one"},          // Mac Roman: é
        {"caf\xC3\xA9/02.jpg", "two"},      // UTF-8: é
        {"empty.jpg", {}},                  // empty files are not listed
        {"folder", {}, true},
    }));
    // Constructed directly, so that the first extraction runs on an object that has never been
    // listed.
    auto archive = std::make_shared<ZEPHArchiveRAR>(path);
    // Extraction by a Mac Roman name works before any listing as well.
    EXPECT_EQ(archive->extractArchivedFilename(QStringLiteral("Café/01.jpg")), QByteArray("one"));
    for (int round = 0; round < 2; ++round) {  // a second listing replaces, never adds to, the first
        const auto files = archive->archivedFiles();
        ASSERT_TRUE(files);
        ASSERT_EQ(files->size(), 2);
        EXPECT_EQ((*files)[0].name(), QStringLiteral("Café/01.jpg"));
        EXPECT_EQ((*files)[1].name(), QStringLiteral("café/02.jpg"));
        // "one" and "two" make 6 bytes. A second listing that added to the first would make it 12.
        EXPECT_EQ(archive->uncompressedSize(), 6u);
        EXPECT_EQ(archive->extractArchivedFile((*files)[0]), QByteArray("one"));
        EXPECT_EQ(archive->extractArchivedFile((*files)[1]), QByteArray("two"));
    }
    EXPECT_FALSE(archive->extractArchivedFilename(QStringLiteral("missing.jpg")));
    // The archive does hold this entry, but a name that is left out of the listing cannot be
    // extracted either.
    EXPECT_FALSE(archive->extractArchivedFilename(QStringLiteral("empty.jpg")));
}

TEST(ZEPHArchiveRAR, ListingFailuresCarryTheirCodes)
{
    QTemporaryDir dir;
    const QByteArray good = test::makeRar4({{"a.jpg", QByteArray(100, 'a')}, {"b.jpg", "b"}});
    QByteArray encryptedHeaders = good;
    // The RAR 4 signature takes bytes 0 to 6, the header checksum 7 and 8, the header type 9, and
    // the flags begin at 10.
    encryptedHeaders[10] = char(0x80);  // main header flags: headers encrypted
    {
        // The checksum has to fit the changed flags, or the file would fail for a bad header and
        // never reach the encryption case. It covers the 11 bytes from offset 9 to 19, and only
        // its low 16 bits are stored, low byte first.
        const quint32 crc = crcOf(encryptedHeaders.mid(9, 11)) & 0xFFFF;
        encryptedHeaders[7] = char(crc & 0xFF);
        encryptedHeaders[8] = char(crc >> 8);
    }
    // The length is given because the signature ends in a zero byte, at which a plain C string
    // would stop.
    QByteArray rar5Encrypted("Rar!\x1A\x07\x01\x00", 8);
    {
        const QByteArray body("\x04\x04\x00\x00", 4);  // type 4: archive encryption
        // A RAR 5 header begins with its size, a variable-length number that fits in one byte
        // below 128; here it is 4.
        QByteArray sized = QByteArray(1, char(body.size())) + body;
        const quint32 crc = crcOf(sized);
        // The CRC-32 goes in front of the bytes it covers, size included, with its lowest byte
        // first.
        for (int i = 0; i < 4; ++i) rar5Encrypted.append(char((crc >> (8 * i)) & 0xFF));
        rar5Encrypted.append(sized).append(QByteArray(32, '\x11'));
    }
    // Encrypted headers share the code for corrupt archives, since in both cases no entry can be
    // read. A zero byte within a name has a code of its own.
    const struct {
        const char* name;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"truncated.cbr", good.left(good.size() - 30), ZEPHArchiveErrorRARCorrupt},
        {"garbage.cbr", QByteArray("Rar!\x1A\x07\x00", 7) + QByteArray(40, '\x7F'), ZEPHArchiveErrorRARCorrupt},
        {"rar4-locked.cbr", encryptedHeaders, ZEPHArchiveErrorRARCorrupt},
        {"rar5-locked.cbr", rar5Encrypted, ZEPHArchiveErrorRARCorrupt},
        {"zero-in-name.cbr", test::makeRar4({{QByteArray("a\0b.jpg", 7), "x"}}), ZEPHArchiveErrorRARNameEncoding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, c.name, c.bytes);
        const auto archive = open(path);
        // Opening must succeed: each file still starts with a RAR signature, and the damage only
        // comes to light when it is listed.
        ASSERT_TRUE(archive);
        Error error;
        EXPECT_FALSE(archive->archivedFiles(&error));
        EXPECT_EQ(error.domain, ZEPHArchiveErrorDomain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.path, path);
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.name))) << qPrintable(error.message);
        // An archive that cannot be listed gives out no page by name either.
        EXPECT_FALSE(archive->extractArchivedFilename(QStringLiteral("a.jpg")));
    }
}

TEST(ZEPHArchiveRAR, CommentStandsInForAnEmptyAttribute)
{
    QTemporaryDir dir;
    const QByteArray record = R"({"appID":"Vellumine","lastModified":"2024-01-01 10:00:00 +0000"})";
    // The record goes in as the archive comment and the file has no attribute yet, so the first
    // metadata() call can only find it there.
    const QString path = write(dir, "commented.cbr", test::makeRar4({{"01.jpg", "x"}}, record));
    auto archive = open(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->metadata(), QString::fromUtf8(record));
    ASSERT_TRUE(archive->canWriteMetadata());
    ASSERT_TRUE(archive->writeMetadata(QStringLiteral("{\"appID\":\"new\"}")));
    EXPECT_EQ(archive->metadata(), QStringLiteral("{\"appID\":\"new\"}"));
    // The write went to the attribute, which now takes precedence. The comment inside the RAR
    // keeps the old record.
    EXPECT_EQ(static_cast<ZEPHArchiveRAR&>(*archive).getArchiveComment(), QString::fromUtf8(record));
    ASSERT_TRUE(xattr::write(path, ZEPHArchiveMetadataAttribute, {}));  // emptied: the comment again
    EXPECT_EQ(archive->metadata(), QString::fromUtf8(record));

    const QString plain = write(dir, "plain.cbr", test::makeRar4({{"01.jpg", "x"}}));
    EXPECT_FALSE(open(plain)->metadata());
    // 0xE9 opens a three-byte UTF-8 sequence and nothing follows it, so the comment cannot be
    // decoded. Unlike an entry name it gets no Mac Roman fallback and reads as absent.
    const QString notUtf8 = write(dir, "latin1.cbr", test::makeRar4({{"01.jpg", "x"}}, "caf\xE9"));
    EXPECT_FALSE(open(notUtf8)->metadata());
    // A fixture whose comment the archiver packed.
    EXPECT_EQ(open(test::sharedFixture("rar/rar_subblock.rar"))->metadata(),
              QStringLiteral("test rar with archive comment"));
}

TEST(ZEPHArchiveRAR, ComicInfoIsReadByItsName)
{
    QTemporaryDir dir;
    const QString path = write(dir, "info.cbr", test::makeRar4({{"01.jpg", "x"}, {"ComicInfo.xml", "<ComicInfo/>"}}));
    EXPECT_EQ(open(path)->comicRackXMLMetadata(), QByteArray("<ComicInfo/>"));
    const QString none = write(dir, "none.cbr", test::makeRar4({{"01.jpg", "x"}}));
    // An archive without such an entry answers nullopt, not an empty document.
    EXPECT_FALSE(open(none)->comicRackXMLMetadata());
}

// Page loaders extract while the document lists again: each listing swaps in
// a new table, so readers never see one half-built.
TEST(ZEPHArchiveRAR, ExtractionRunsWhileTheArchiveIsListedAgain)
{
    QTemporaryDir dir;
    // Each name holds a Mac Roman é, so it has to be decoded before it can match. Each page also
    // has its own length, from 100 bytes for page 0 to 119 for page 19, so a mix-up between pages
    // would show.
    QList<test::RarFixtureEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.append({QByteArray("Caf\x8E ") + QByteArray::number(i) + ".jpg", QByteArray(100 + i, char('a' + i))});
    const QString path = write(dir, "busy.cbr", test::makeRar4(entries));
    auto archive = std::make_shared<ZEPHArchiveRAR>(path);
    // One full listing before the threads start, so the loaders begin with a table in place and
    // then meet its replacements.
    ASSERT_TRUE(archive->archivedFiles());
    std::atomic<int> failures = 0;
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied, because the loop changes it while the threads run.
        // Everything else is shared by reference and outlives them thanks to the join.
        loaders.emplace_back([&, t] {
            // Each thread takes every fourth page: t = 1 loads 1, 5, 9, 13 and 17. Together the
            // four cover all 20 pages once.
            for (int i = t; i < 20; i += 4) {
                const auto data = archive->extractArchivedFilename(QStringLiteral("Café %1.jpg").arg(i));
                if (!data || data->size() != 100 + i) ++failures;
            }
        });
    }
    // The main thread lists ten more times while the loaders are extracting, which is the overlap
    // under test.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(archive->archivedFiles());
    for (auto& t : loaders) t.join();
    EXPECT_EQ(failures, 0);
}

TEST(ZEPHArchiveRAR, ProbeCommandsReadRarComics)
{
    const QString fixture = test::sharedFixture("rar/rar5_stored_manyfiles.rar");
    const auto list = test::runTool({"list", fixture});
    EXPECT_EQ(list.exitCode, 0) << list.err.constData();
    EXPECT_TRUE(list.out.contains("cebula.txt"));
    // The CRC is printed in lower-case hex and is the one the fixture table gives for cebula.txt.
    EXPECT_TRUE(list.out.contains("7e5ec49e"));

    const auto extract = test::runTool({"extract", test::sharedFixture("rar/rar5_stored.rar"), "helloworld.txt"});
    EXPECT_EQ(extract.exitCode, 0) << extract.err.constData();
    // The checksum is taken over the whole standard output, so the command must print the file's
    // bytes and nothing else there.
    EXPECT_EQ(crcOf(extract.out), 0x95a043b4u);

    const auto metadata = test::runTool({"metadata", test::sharedFixture("rar/rar_subblock.rar")});
    EXPECT_EQ(metadata.exitCode, 0) << metadata.err.constData();
    EXPECT_TRUE(metadata.out.contains("test rar with archive comment"));

    const auto locked = test::runTool({"extract", test::sharedFixture("rar/rar4_encrypted.rar"), "b.txt"});
    // b.txt is one of the encrypted entries. The command must fail with status 1 and explain
    // itself on the error stream.
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_FALSE(locked.err.isEmpty());
}
