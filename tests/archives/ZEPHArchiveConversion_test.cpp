// labels: convert rar
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <minizip/unzip.h>
#include <zlib.h>

#include "RarFixture.h"
#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchiveConversion.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"

using namespace vlm;

namespace {

// Converts RAR comics to ZIP comics and checks the result with a reader of its own. Most sources
// come from makeRar4 or the shared fixtures; convertFromCBRPath writes the new file, and readZip
// opens it through minizip, so a fault shared by the project's ZIP writer and reader would still
// show. The refusal tests look at the error's domain, code and message and at what is left on
// disk. The last test goes through convertCbrToCbz and the command-line tool, which choose the
// destination name themselves.
quint32 crcOf(const QByteArray& bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// The method starts at -1 because 0 is a real value, stored, which the tests look for.
struct ZipEntry {
    QString name;
    int method = -1;
    quint32 crc = 0;
    QByteArray data;
};

// ok stays false when the file cannot be opened or closed, so tests assert it before trusting the
// rest.
struct ZipContents {
    bool ok = false;
    QByteArray comment;
    QList<ZipEntry> entries;
};

// Reads a ZIP back with minizip, independently of the archive layer.
ZipContents readZip(const QString& path)
{
    ZipContents zip;
    unzFile f = unzOpen64(QFile::encodeName(path).constData());
    if (!f) return zip;
    unz_global_info64 info{};
    unzGetGlobalInfo64(f, &info);
    // One byte more than the comment, as minizip adds a closing zero when there is room. It
    // returns the number of comment bytes, so that zero is not copied into the result.
    QByteArray comment(int(info.size_comment) + 1, '\0');
    const int got = unzGetGlobalComment(f, comment.data(), uLong(comment.size()));
    zip.comment = got > 0 ? comment.left(got) : QByteArray();
    // The end of the list and a read error both stop the loop, so callers also compare the number
    // of entries.
    for (int r = unzGoToFirstFile(f); r == UNZ_OK; r = unzGoToNextFile(f)) {
        unz_file_info64 fi{};
        char name[1024] = {};
        // Passing one byte less than the array keeps its last zero, so even a name of 1023 bytes
        // or more ends properly.
        unzGetCurrentFileInfo64(f, &fi, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        // This is the CRC recorded in the ZIP; the tests compare it with one computed from the
        // data.
        ZipEntry e{QString::fromUtf8(name), int(fi.compression_method), quint32(fi.crc), {}};
        if (unzOpenCurrentFile(f) == UNZ_OK) {
            e.data.resize(qsizetype(fi.uncompressed_size));
            unzReadCurrentFile(f, e.data.data(), unsigned(e.data.size()));
            unzCloseCurrentFile(f);
        }
        zip.entries.append(e);
    }
    zip.ok = unzClose(f) == UNZ_OK;
    return zip;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(test::writeBytes(path, bytes));
    return path;
}

// The four files with data must stay first: the conversion drops the folder and the empty file,
// and the tests match ZIP entry i with item i of this list. Other tests count on 4 entries as
// well.
const QList<test::RarFixtureEntry> kMultiFolder = {
    {"cover.jpg", "cover bytes"},
    {"chapter 1/001.jpg", QByteArray(3000, 'x')},
    {"chapter 1/extra/notes.txt", "not an image, copied too"},
    {"chapter 2/002.jpg", "page two"},
    {"chapter 2", {}, true},
    {"empty.jpg", {}},
};

}  // namespace

TEST(ZEPHArchiveConversion, CopiesEveryEntryStoredWithTheRecordAsComment)
{
    QTemporaryDir dir;
    const QByteArray comment = R"({"appID":"from the comment"})";
    const QString source = write(dir, "Multi.cbr", test::makeRar4(kMultiFolder, comment));
    const QString destination = dir.filePath("Multi.cbz");
    Error error;
    ASSERT_TRUE(convertFromCBRPath(source, destination, &error)) << qPrintable(error.describe());

    const ZipContents zip = readZip(destination);
    ASSERT_TRUE(zip.ok);
    EXPECT_EQ(zip.comment, comment);
    const QStringList expected = {"cover.jpg", "chapter 1/001.jpg", "chapter 1/extra/notes.txt",
                                  "chapter 2/002.jpg"};
    ASSERT_EQ(zip.entries.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(zip.entries[i].name, expected[i]);
        // Method 0 is stored, so the pages are copied without being compressed again.
        EXPECT_EQ(zip.entries[i].method, 0);
        EXPECT_EQ(zip.entries[i].data, kMultiFolder[i].data);
        EXPECT_EQ(zip.entries[i].crc, crcOf(kMultiFolder[i].data));
    }

    // It opens as a ZIP comic with the same listing.
    const auto reopened = ZEPHArchiveManager::defaultManager().archiveFromPath(destination);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->type(), ZEPHArchiveTypeZIP);
    const auto files = reopened->archivedFiles();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), expected.size());
    EXPECT_EQ(reopened->metadata(), QString::fromUtf8(comment));

    // The attribute's record wins over the comment, and the source is untouched.
    ASSERT_TRUE(xattr::write(source, ZEPHArchiveMetadataAttribute, R"({"appID":"from the attribute"})"));
    // Needs a new name, because an existing destination is refused.
    const QString second = dir.filePath("Second.cbz");
    ASSERT_TRUE(convertFromCBRPath(source, second));
    EXPECT_EQ(readZip(second).comment, QByteArray(R"({"appID":"from the attribute"})"));
    EXPECT_EQ(xattr::read(source, ZEPHArchiveMetadataAttribute), QByteArray(R"({"appID":"from the attribute"})"));

    const QString plain = write(dir, "Plain.cbr", test::makeRar4(kMultiFolder));
    ASSERT_TRUE(convertFromCBRPath(plain, dir.filePath("Plain.cbz")));
    // Without a comment or an attribute on the source, the ZIP gets no comment either.
    EXPECT_TRUE(readZip(dir.filePath("Plain.cbz")).comment.isEmpty());
}

// Real archives: compressed RAR 4 and solid RAR 5 entries come out intact.
TEST(ZEPHArchiveConversion, ConvertsCompressedAndSolidFixtures)
{
    QTemporaryDir dir;
    for (const char* name : {"rar_compress_best.rar", "rar5_solid.rar", "rar_unicode.rar"}) {
        SCOPED_TRACE(name);
        const QString source = dir.filePath(name);
        // Works on a copy because the destination is placed beside the source and must not end up
        // among the shared fixtures.
        ASSERT_TRUE(QFile::copy(test::sharedFixture(QStringLiteral("rar/") + name), source));
        const QString destination = source + ".cbz";
        Error error;
        ASSERT_TRUE(convertFromCBRPath(source, destination, &error)) << qPrintable(error.describe());
        const ZipContents zip = readZip(destination);
        ASSERT_TRUE(zip.ok);
        // An empty list would let the loop below pass without a single check.
        ASSERT_FALSE(zip.entries.isEmpty());
        for (const ZipEntry& e : zip.entries) {
            EXPECT_EQ(e.method, 0);
            // Shows that the recorded CRC fits the data in the ZIP; nothing here compares the data
            // with the RAR.
            EXPECT_EQ(e.crc, crcOf(e.data)) << qPrintable(e.name);
        }
    }
}

TEST(ZEPHArchiveConversion, RefusesWithTheDomainsMessages)
{
    QTemporaryDir dir;
    const QString rar = write(dir, "Comic.cbr", test::makeRar4(kMultiFolder));
    const QString zip = dir.filePath("Comic.zip");
    {
        ZipWriter writer(zip);
        ASSERT_TRUE(writer.open() && writer.addStoredEntry("01.jpg", "x") && writer.close());
    }
    // The signature takes 7 bytes, the main block 13 and the header of cover.jpg 41, together 61.
    // A cut at 60 therefore loses the last byte of the first file header, and no entry can be
    // read.
    const QString damaged = write(dir, "Damaged.cbr", test::makeRar4(kMultiFolder).left(60));
    // The archive is valid and has two entries, but neither has data to copy.
    const QString hollow = write(dir, "Hollow.cbr", test::makeRar4({{"empty.jpg", {}}, {"dir", {}, true}}));
    const QString existing = write(dir, "Existing.cbz", "keep me");
    const QString dangling = dir.filePath("Dangling.cbz");
    // QFileInfo::exists follows links and reports false for this one, so a plain existence check
    // would miss it and the conversion would try to write through the link.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/target.cbz"), dangling));
    QDir().mkpath(dir.filePath("folder comic"));

    const struct {
        const char* what;
        QString source;
        QString destination;
        const char* message;
    } cases[] = {
        {"a ZIP comic", zip, dir.filePath("a.cbz"), "Can only convert CBR format comics"},
        {"a folder comic", dir.filePath("folder comic"), dir.filePath("b.cbz"), "Can only convert CBR format comics"},
        {"a damaged RAR", damaged, dir.filePath("c.cbz"), "Comic is empty"},
        {"a RAR with no files", hollow, dir.filePath("d.cbz"), "Comic is empty"},
        {"an existing file", rar, existing, "File already exists at destination"},
        {"a dangling symbolic link", rar, dangling, "File already exists at destination"},
        {"a missing folder", rar, dir.filePath("no/such/folder/e.cbz"), "Could not create comic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Error for each case, so a message left by the previous one cannot satisfy the
        // checks.
        Error error;
        EXPECT_FALSE(convertFromCBRPath(c.source, c.destination, &error));
        EXPECT_EQ(error.domain, QStringLiteral("Convert comic"));
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(error.message, QString::fromUtf8(c.message));
    }
    // These destinations were free, so a file there now would have been left behind by a refused
    // conversion.
    for (const char* name : {"a.cbz", "b.cbz", "c.cbz", "d.cbz"}) EXPECT_FALSE(QFileInfo::exists(dir.filePath(name)));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere/target.cbz")));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());

    Error missing;
    EXPECT_FALSE(convertFromCBRPath(dir.filePath("missing.cbr"), dir.filePath("f.cbz"), &missing));
    // A source that cannot be opened keeps the archive layer's domain and code instead of the
    // "Convert comic" domain used above.
    EXPECT_EQ(missing.domain, ZEPHArchiveErrorDomain);
    EXPECT_EQ(missing.code, ZEPHArchiveErrorCannotOpen);
}

// An entry that cannot be extracted fails the conversion and leaves no file.
TEST(ZEPHArchiveConversion, AFailingEntryLeavesNothing)
{
    QTemporaryDir dir;
    // In both cases the first page is good and the second fails, so the conversion has already had
    // a page to write when it must give up.
    QByteArray corrupt = test::makeRar4({{"01.jpg", "first page"}, {"02.jpg", "second page"}});
    corrupt[corrupt.indexOf("second page")] = 'S';  // no longer matches its CRC
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Corrupt.cbr", corrupt},
        {"Locked.cbr", test::makeRar4({{"01.jpg", "a"}, {"02.jpg", "b", false, true}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = write(dir, c.name, c.bytes);
        const QString destination = dir.filePath(QString::fromUtf8(c.name) + ".cbz");
        Error error;
        EXPECT_FALSE(convertFromCBRPath(source, destination, &error));
        EXPECT_EQ(error.message, QStringLiteral("Could not write to comic"));
        // A file holding just the first page would look like a finished comic, so it has to be
        // gone.
        EXPECT_FALSE(QFileInfo::exists(destination));
    }
    // The encrypted fixture too.
    const QString locked = dir.filePath("rar5_encrypted.rar");
    ASSERT_TRUE(QFile::copy(test::sharedFixture("rar/rar5_encrypted.rar"), locked));
    EXPECT_FALSE(convertFromCBRPath(locked, locked + ".cbz"));
    EXPECT_FALSE(QFileInfo::exists(locked + ".cbz"));
}

TEST(ZEPHArchiveConversion, EntryNamesStayInsideTheArchive)
{
    // Empty, "." and ".." parts are dropped, not resolved: "a/./b/../c.jpg" becomes "a/b/c.jpg",
    // where resolving would give "a/c.jpg". A name made of nothing else becomes empty.
    const struct {
        const char* in;
        const char* out;
    } names[] = {
        {"../../evil.jpg", "evil.jpg"}, {"/etc/abs.jpg", "etc/abs.jpg"}, {"\\win\\page.jpg", "win/page.jpg"},
        {"a/./b/../c.jpg", "a/b/c.jpg"}, {"plain.jpg", "plain.jpg"}, {"..", ""},
    };
    for (const auto& n : names) EXPECT_EQ(convertedEntryName(QString::fromUtf8(n.in)), QString::fromUtf8(n.out)) << n.in;

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("deep/inside"));
    // The comic lies two folders deep, so "../../escape.jpg" followed literally from there would
    // land at the top of the temporary folder, where the last check looks.
    const QString source = write(dir, "deep/inside/Evil.cbr",
                                 test::makeRar4({{"../../escape.jpg", "e"}, {"/rooted.jpg", "r"}}));
    const QString destination = dir.filePath("deep/inside/Evil.cbz");
    ASSERT_TRUE(convertFromCBRPath(source, destination));
    const ZipContents zip = readZip(destination);
    ASSERT_EQ(zip.entries.size(), 2);
    EXPECT_EQ(zip.entries[0].name, QStringLiteral("escape.jpg"));
    EXPECT_EQ(zip.entries[1].name, QStringLiteral("rooted.jpg"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.jpg")));
}

TEST(ZEPHArchiveConversion, ConvertsOntoTheDesktopAndThroughTheProbe)
{
    test::TempHome home;
    // The name has a dot in the middle, so replacing everything after the first dot would give
    // "Comic.cbz" and fail the checks on the path.
    const QString source = home.file("Comic.Vol 1.cbr");
    ASSERT_TRUE(test::writeBytes(source, test::makeRar4(kMultiFolder)));
    Error error;
    const auto converted = convertCbrToCbz(source, &error);
    ASSERT_TRUE(converted) << qPrintable(error.describe());
    EXPECT_EQ(*converted, home.file("Desktop/Comic.Vol 1.cbz"));
    EXPECT_EQ(readZip(*converted).entries.size(), 4);
    // Converting again meets the first result and leaves it alone.
    EXPECT_FALSE(convertCbrToCbz(source, &error));
    EXPECT_EQ(error.message, QStringLiteral("File already exists at destination"));

    // The tool takes a folder and forms the file name from the source, and it prints the path it
    // wrote.
    QDir().mkpath(home.file("out"));
    const auto tool = test::runTool({"convert", source, home.file("out")});
    EXPECT_EQ(tool.exitCode, 0) << tool.err.constData();
    EXPECT_EQ(tool.out.trimmed(), home.file("out/Comic.Vol 1.cbz").toUtf8());
    EXPECT_EQ(readZip(home.file("out/Comic.Vol 1.cbz")).entries.size(), 4);

    const auto again = test::runTool({"convert", source, home.file("out")});
    // A refused conversion exits with 1, while missing arguments give 2.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("File already exists at destination"));
    EXPECT_EQ(test::runTool({"convert"}).exitCode, 2);
}
