// labels: rar
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <zlib.h>

#include "RarFixture.h"
#include "archives/RarExtractor.h"
#include "archives/RarHeaderReader.h"
#include "support/TestSupport.h"

using namespace vlm;

namespace {

// Checks the header reader and the extractor together: RarHeaderReader::read turns a file into a
// list of entry headers, and RarExtractor::extract takes the same path, those headers and an index
// to fetch one entry's bytes. The input is either a shared fixture or a small archive from
// makeRar4, written to a temporary folder and in some tests damaged first. The zlib CRC computed
// here judges the extracted bytes apart from the extractor's own checks.
quint32 crcOf(const QByteArray& bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

struct FixtureCase {
    const char* file;
    int version;
    bool solid;
    int entries;          // file headers, folders included
    int extractable;      // entries with data that extract
    int refused;          // entries with data that must not extract (encrypted)
};

}  // namespace

// Every shared fixture: every entry with data extracts and matches the CRC of
// its header, except the encrypted ones, which give nothing.
TEST(RarHeaderReader, ReadsAndExtractsEverySharedFixture)
{
    const FixtureCase cases[] = {
        {"rar.rar", 4, false, 5, 3, 0},
        {"rar4_encrypted.rar", 4, false, 4, 2, 2},
        {"rar_binary_data.rar", 4, false, 2, 2, 0},
        {"rar_compress_best.rar", 4, false, 6, 4, 0},
        {"rar_compress_normal.rar", 4, false, 6, 4, 0},
        {"rar_multi_lzss_blocks.rar", 4, false, 1, 1, 0},
        {"rar_subblock.rar", 4, false, 1, 1, 0},
        {"rar_unicode.rar", 4, false, 6, 3, 0},
        {"rar_windows.rar", 4, false, 5, 3, 0},
        {"rar5_compressed.rar", 5, false, 1, 1, 0},
        {"rar5_encrypted.rar", 5, false, 4, 2, 2},
        {"rar5_multiple_files.rar", 5, false, 4, 4, 0},
        {"rar5_solid.rar", 5, true, 7, 7, 0},
        {"rar5_stored.rar", 5, false, 1, 1, 0},
        {"rar5_stored_manyfiles.rar", 5, false, 3, 3, 0},
        {"rar5_unicode.rar", 5, false, 3, 2, 0},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = test::sharedFixture(QStringLiteral("rar/") + c.file);
        QString why;
        const auto headers = RarHeaderReader::read(path, &why);
        // An ASSERT leaves the whole test, so fixtures after the first unreadable one are not
        // tried.
        ASSERT_TRUE(headers) << qPrintable(why);
        EXPECT_EQ(headers->version, c.version);
        EXPECT_EQ(headers->solid, c.solid);
        ASSERT_EQ(headers->entries.size(), c.entries);
        int extracted = 0, refused = 0;
        for (int i = 0; i < headers->entries.size(); ++i) {
            const RarEntryHeader& e = headers->entries[i];
            // Entries without data are counted in neither total, so they must be skipped before
            // extract is called.
            if (e.isDirectory || e.unpackedSize == 0) continue;
            const auto data = RarExtractor::extract(path, *headers, i);
            if (!e.isExtractable()) {
                // Encryption is the one reason accepted here; a fixture entry that is refused for
                // another cause fails the test.
                EXPECT_TRUE(e.isEncrypted);
                EXPECT_FALSE(data) << e.name.constData();
                ++refused;
                continue;
            }
            ASSERT_TRUE(data) << e.name.constData();
            EXPECT_EQ(quint64(data->size()), e.unpackedSize);
            // Entries with a non-zero linkType are held to their size but not to the CRC in their
            // header.
            if (e.linkType == 0) {
                EXPECT_EQ(crcOf(*data), e.crc) << e.name.constData();
            }
            ++extracted;
        }
        EXPECT_EQ(extracted, c.extractable);
        EXPECT_EQ(refused, c.refused);
    }
}

// The indexes below follow the order of the headers in each fixture, so replacing a fixture means
// checking them again.
TEST(RarHeaderReader, DecodesNamesFolderSeparatorsAndSizes)
{
    const auto unicode = RarHeaderReader::read(test::sharedFixture("rar/rar_unicode.rar"));
    ASSERT_TRUE(unicode);
    EXPECT_EQ(QString::fromUtf8(unicode->entries[1].name),
              QStringLiteral("表だよ/漢字長いファイル名long-filename-in-漢字.txt"));
    // A name without the Unicode form whose bytes are UTF-8 stays as stored.
    EXPECT_EQ(QString::fromUtf8(unicode->entries[5].name), QStringLiteral("abcdefghijklmnopqrsテスト.txt"));

    const auto windows = RarHeaderReader::read(test::sharedFixture("rar/rar_windows.rar"));
    ASSERT_TRUE(windows);
    // Folders are separated by "/" in the names the reader returns, whatever the archive stores.
    EXPECT_EQ(windows->entries[0].name, QByteArray("testdir/test.txt"));
    EXPECT_TRUE(windows->entries[3].isDirectory);

    const auto big = RarHeaderReader::read(test::sharedFixture("rar/rar_multi_lzss_blocks.rar"));
    ASSERT_TRUE(big);
    // Both sizes come from the headers, without unpacking: 19747 packed bytes stand for 20131111,
    // about 1019 to 1, so swapped fields would show at once.
    EXPECT_EQ(big->entries[0].unpackedSize, 20131111u);
    EXPECT_EQ(big->entries[0].packedSize, 19747u);
}

TEST(RarHeaderReader, ReadsStoredAndPackedComments)
{
    QTemporaryDir dir;
    // The text must not be empty, because makeRar4 writes no comment block for an empty one.
    const QByteArray text = R"({"appID":"x"})";
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"subblock.rar", test::makeRar4({{"a.jpg", "x"}}, text, test::RarCommentStyle::Subblock)},
        {"mainheader.rar", test::makeRar4({{"a.jpg", "x"}}, text, test::RarCommentStyle::MainHeader)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(test::writeBytes(path, c.bytes));
        const auto headers = RarHeaderReader::read(path);
        ASSERT_TRUE(headers);
        ASSERT_EQ(headers->entries.size(), 1);  // the comment block is no entry
        // The same text has to come back whether it sat in a block of its own or inside the main
        // header.
        EXPECT_EQ(RarExtractor::extractComment(path, *headers), text);
    }

    // A comment packed by the archiver is unpacked through a decoder.
    const QString packed = test::sharedFixture("rar/rar_subblock.rar");
    const auto headers = RarHeaderReader::read(packed);
    ASSERT_TRUE(headers);
    // Makes sure this fixture really takes the unpacking path; with a stored comment the next
    // check would prove nothing about the decoder.
    EXPECT_FALSE(headers->comment.isStored);
    EXPECT_EQ(RarExtractor::extractComment(packed, *headers), QByteArray("test rar with archive comment"));

    const auto none = RarHeaderReader::read(test::sharedFixture("rar/rar.rar"));
    ASSERT_TRUE(none);
    // An archive without a comment gives no value at all, which callers can tell from a comment
    // they could read.
    EXPECT_FALSE(RarExtractor::extractComment(test::sharedFixture("rar/rar.rar"), *none));
}

TEST(RarHeaderReader, FlagsKeepEntriesFromExtracting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("flags.rar");
    // The fixture writer sets the flags but leaves "abc" readable behind them, so entries 1 and 2
    // can be refused on their flags alone and not because decoding failed.
    ASSERT_TRUE(test::writeBytes(path, test::makeRar4({
        {"plain.jpg", "abc"},
        {"locked.jpg", "abc", false, true},
        {"split.jpg", "abc", false, false, true},
        {"folder", {}, true},
    })));
    const auto headers = RarHeaderReader::read(path);
    ASSERT_TRUE(headers);
    ASSERT_EQ(headers->entries.size(), 4);
    EXPECT_EQ(RarExtractor::extract(path, *headers, 0), QByteArray("abc"));
    // Entry 1 is encrypted, 2 continues in another volume and 3 is a folder.
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(RarExtractor::extract(path, *headers, i)) << i;
    // The list has 4 entries, so 4 is one past its end; this and -1 must give nothing instead of
    // reading outside the list.
    EXPECT_FALSE(RarExtractor::extract(path, *headers, 4));
    EXPECT_FALSE(RarExtractor::extract(path, *headers, -1));
}

// Data that no longer matches its CRC is refused rather than handed out.
TEST(RarHeaderReader, RefusesDataThatFailsItsCrc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.rar");
    QByteArray bytes = test::makeRar4({{"a.jpg", "abcdef"}});
    // Changes the first data byte and keeps the length. The name "a.jpg" does not contain the
    // text, so indexOf lands in the data and the header with its own CRC stays valid: read
    // succeeds and the refusal has to come from extract.
    bytes[bytes.indexOf("abcdef")] = 'X';
    ASSERT_TRUE(test::writeBytes(path, bytes));
    const auto headers = RarHeaderReader::read(path);
    ASSERT_TRUE(headers);
    EXPECT_FALSE(RarExtractor::extract(path, *headers, 0));
}

TEST(RarHeaderReader, DeclaredSizeOverTheCapIsRefusedBeforeAllocating)
{
    // The headers are made by hand, so no archive has to claim such a size. The path names a real
    // file, which rules out a missing file as the cause of the refusal.
    RarArchiveHeaders headers;
    headers.version = 4;
    RarEntryHeader huge;
    huge.name = "huge.jpg";
    huge.isStored = true;
    // 2 to the power 40 is 1 TiB. Both sizes are equal, as they are for a stored entry, so a
    // mismatch between them cannot be what refuses it.
    huge.packedSize = huge.unpackedSize = quint64(1) << 40;
    headers.entries.append(huge);
    EXPECT_FALSE(RarExtractor::extract(test::sharedFixture("rar/rar.rar"), headers, 0));
}

// Every prefix of an archive, and every single damaged byte, gives a clean
// answer: a failure, or headers whose data lies inside the file.
TEST(RarHeaderReader, SurvivesTruncationAndDamage)
{
    QTemporaryDir dir;
    const QByteArray good = test::makeRar4({{"dir/a.jpg", QByteArray(40, 'a')}, {"b.jpg", "bb"}},
                                           "comment");
    const QString path = dir.filePath("damaged.rar");
    // Starts at the empty file and stops one byte short of the full archive.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        ASSERT_TRUE(test::writeBytes(path, good.left(cut)));
        const auto headers = RarHeaderReader::read(path);
        // The last block is the end block: cutting into it or before is either
        // a failure or (cut exactly at a block boundary) a shorter archive.
        if (headers) {
            // The file holds cut bytes, so an entry whose data ends beyond cut would send a later
            // extract past the end of the file.
            for (const RarEntryHeader& e : headers->entries)
                EXPECT_LE(e.dataOffset + qint64(e.packedSize), cut);
        }
    }
    // The end block is 7 bytes and the data "bb" is 2, so taking off 10 also removes the last byte
    // of the second file's header. That is no block boundary, and read must fail.
    ASSERT_TRUE(test::writeBytes(path, good.left(good.size() - 10)));
    EXPECT_FALSE(RarHeaderReader::read(path));

    for (qsizetype at = 0; at < good.size(); ++at) {
        QByteArray bad = good;
        // XOR with a non-zero value changes the byte whatever it was, so no round runs on the good
        // archive by accident.
        bad[at] = char(bad[at] ^ 0x5A);
        ASSERT_TRUE(test::writeBytes(path, bad));
        // Nothing is expected of the results, since damage in a data byte leaves the headers
        // readable. The round passes when read, extract and extractComment all return.
        if (const auto headers = RarHeaderReader::read(path)) {
            for (int i = 0; i < headers->entries.size(); ++i) RarExtractor::extract(path, *headers, i);
            RarExtractor::extractComment(path, *headers);
        }
    }

    const QByteArray fixture = [] {
        QFile f(test::sharedFixture("rar/rar5_multiple_files.rar"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // With an empty fixture the loop below would not run once and the test would pass without
    // checking anything.
    ASSERT_FALSE(fixture.isEmpty());
    // The RAR 5 signature is 8 bytes long, so the shortest cut keeps it whole and the reader gets
    // as far as the blocks. Steps of 7 try one length in seven.
    for (qsizetype cut = 8; cut < fixture.size(); cut += 7) {
        ASSERT_TRUE(test::writeBytes(path, fixture.left(cut)));
        if (const auto headers = RarHeaderReader::read(path)) {
            for (int i = 0; i < headers->entries.size(); ++i) RarExtractor::extract(path, *headers, i);
        }
    }
}

TEST(RarHeaderReader, RefusesWhatIsNoRarArchive)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.rar", {}},
        {"text.rar", "just some text"},
        {"signature-only.rar", QByteArray("Rar!\x1A\x07", 6)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(test::writeBytes(path, c.bytes));
        QString why;
        EXPECT_FALSE(RarHeaderReader::read(path, &why)) << c.name;
        // A refusal has to come with a reason, as callers show or log the text.
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_FALSE(RarHeaderReader::read(dir.filePath("missing.rar")));
}

// No RAR 4 solid fixture exists, so the walk that unpacks every earlier entry
// on the way (what a solid stream needs) runs over a packed archive read as
// solid: it must still land on the right entry.
TEST(RarHeaderReader, SolidWalkReachesEveryPackedRar4Entry)
{
    const QString path = test::sharedFixture("rar/rar_compress_best.rar");
    auto headers = RarHeaderReader::read(path);
    ASSERT_TRUE(headers);
    // Changes the headers in memory and not the file, so extract takes the solid path over entries
    // that were packed separately.
    headers->solid = true;
    for (int i = 0; i < headers->entries.size(); ++i) {
        const RarEntryHeader& e = headers->entries[i];
        if (e.isDirectory) continue;
        // Each call starts anew from the path, so reaching entry i means getting past entries 0 to
        // i - 1 again.
        const auto data = RarExtractor::extract(path, *headers, i);
        ASSERT_TRUE(data) << e.name.constData();
        // The CRC tells the entries apart: data from a neighbour would extract without error but
        // fail here.
        EXPECT_EQ(crcOf(*data), e.crc) << e.name.constData();
    }
}
