// labels: reader
// Page files dragged out of the drawer: their names, extensions and
// collisions, and pages that cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ReaderTestLibrary.h"
#include "archives/ZEPHArchiveManager.h"
#include "reader/logic/ComicPageFiles.h"

namespace vlm {
namespace {

// A failed open is recorded as a fatal failure but returns only from this helper, so the caller
// runs on. The bytes reach the disk when file is destroyed at the closing brace, so the next
// statement can already read them.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing it with real page bytes simply fails;
// a missing file and an empty one look alike here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ComicPageFilesTest, Extensions) {
    const QByteArray png = test::pngImage(3, 3);
    // With lifted false the entry name decides, its case kept, and the PNG bytes do not matter.
    // Only a dot in the last path component counts, so "dir.png/page" has no extension. One that
    // is empty, non-ASCII, too long or holds a space falls back to "jpg". With lifted true the
    // bytes decide: "page 3.jpg" holding a PNG gives "png".
    struct {
        const char* entry;
        QByteArray bytes;
        bool lifted;
        const char* extension;
    } const cases[] = {
        {"p1.png", png, false, "png"},
        {"Scans/Issue 1/p01.JPG", png, false, "JPG"},
        {"dir.png/page", png, false, "jpg"},
        {"../../../.bashrc", png, false, "bashrc"},
        {"page.tar.gz", png, false, "gz"},
        {"page.jp g", png, false, "jpg"},
        {"page.verylongext", png, false, "jpg"},
        {"page.j/../x", png, false, "jpg"},
        {"page.", png, false, "jpg"},
        {"page", png, false, "jpg"},
        {"page.\xc3\xa9xt", png, false, "jpg"},
        {"page 3.jpg", png, true, "png"},
        {"page 3.jpg", "not an image", true, "jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComicPageFiles::extensionForPage(QString::fromUtf8(c.entry), c.bytes, c.lifted), c.extension)
            << c.entry;
}

TEST(ComicPageFilesTest, FileNames) {
    EXPECT_EQ(ComicPageFiles::fileNameForPage("/comics/Some Comic.cbz", 3, "jpg"), "Some Comic.cbz - Page 3.jpg");
    EXPECT_EQ(ComicPageFiles::fileNameForPage("/comics/Folder Comic/", 12, "png"), "Folder Comic - Page 12.png");
    EXPECT_EQ(ComicPageFiles::fileNameForPage("", 1, "jpg"), "Comic - Page 1.jpg");
    // A name the file system would refuse loses the comic's tail, never the page's.
    const QString longName = ComicPageFiles::fileNameForPage("/c/" + QString(300, QChar(0x00e9)) + ".cbz", 7, "jpg");
    // The limit is in UTF-8 bytes, not characters: 300 times U+00E9 is already 600 bytes. The
    // eight bytes kept free leave room for a collision number such as " 1".
    EXPECT_LE(longName.toUtf8().size(), 255 - 8);
    EXPECT_TRUE(longName.endsWith(" - Page 7.jpg"));
}

class PageFilesWriteTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("comic")));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("desktop")));
        writeFile(dir_.filePath("comic/p3.jpg"), jpeg_);
        writeFile(dir_.filePath("comic/p4.jpg"), jpeg_);
        archive_ = ZEPHArchiveManager::defaultManager().archiveFromPath(dir_.filePath("comic"));
        ASSERT_TRUE(archive_);
    }
    // Without a name this gives the folder with a trailing slash. Paths are compared as text
    // below, so a doubled slash in a written path would fail.
    QString desktop(const QString& name = {}) const { return dir_.filePath("desktop/" + name); }

    QTemporaryDir dir_;
    // PNG bytes under .jpg names: the written files must equal these bytes, so a page re-encoded
    // on the way out fails.
    QByteArray jpeg_ = test::pngImage(6, 4);
    ZEPHArchivePtr archive_;
};

TEST_F(PageFilesWriteTest, WritesEachPageAtAFreeName) {
    const QList<ComicPageFiles::Page> pages{{"p3.jpg", 3}, {"p4.jpg", 4}};
    QStringList paths;
    const QStringList names =
        ComicPageFiles::writePageFiles(desktop(), "/comics/Some Comic.cbz", pages, *archive_, &paths);
    EXPECT_EQ(names, (QStringList{"Some Comic.cbz - Page 3.jpg", "Some Comic.cbz - Page 4.jpg"}));
    EXPECT_EQ(paths, (QStringList{desktop(names[0]), desktop(names[1])}));
    EXPECT_EQ(readFile(desktop("Some Comic.cbz - Page 3.jpg")), jpeg_);

    // A second drag of page 3 never overwrites the first file.
    const QStringList again = ComicPageFiles::writePageFiles(desktop(), "/comics/Some Comic.cbz", {{"p3.jpg", 3}},
                                                             *archive_, &paths);
    // The returned name stays without the collision number; only the path has it. paths still held
    // two entries from the first call, so it must be replaced, not appended to.
    EXPECT_EQ(again, QStringList{"Some Comic.cbz - Page 3.jpg"});
    EXPECT_EQ(paths, QStringList{desktop("Some Comic.cbz - Page 3 1.jpg")});
    EXPECT_EQ(readFile(desktop("Some Comic.cbz - Page 3 1.jpg")), jpeg_);
}

TEST_F(PageFilesWriteTest, NeverWritesThroughAnExistingFileOrLink) {
    writeFile(dir_.filePath("precious"), "keep me");
    // The link takes the wanted name, so opening that path for writing would change precious.
    ASSERT_TRUE(QFile::link(dir_.filePath("precious"), desktop("Some Comic.cbz - Page 3.jpg")));
    QStringList paths;
    ComicPageFiles::writePageFiles(desktop(), "/comics/Some Comic.cbz", {{"p3.jpg", 3}}, *archive_, &paths);
    EXPECT_EQ(paths, QStringList{desktop("Some Comic.cbz - Page 3 1.jpg")});
    EXPECT_EQ(readFile(dir_.filePath("precious")), "keep me");
}

TEST_F(PageFilesWriteTest, PagesThatCannotBeReadAreLeftOut) {
    // The number in the file name comes from the Page, not from its place among the written ones.
    // "../p3.jpg" must not be cut down to "p3.jpg", which the comic does hold.
    const QStringList names = ComicPageFiles::writePageFiles(
        desktop(), "/comics/Some Comic.cbz", {{"missing.jpg", 1}, {"p4.jpg", 2}, {"../p3.jpg", 3}}, *archive_);
    EXPECT_EQ(names, QStringList{"Some Comic.cbz - Page 2.jpg"});
    EXPECT_EQ(QDir(desktop()).entryList(QDir::Files), QStringList{"Some Comic.cbz - Page 2.jpg"});
    // A folder that is not there: nothing is written, nothing is claimed.
    EXPECT_TRUE(ComicPageFiles::writePageFiles(dir_.filePath("gone"), "x.cbz", {{"p4.jpg", 4}}, *archive_).isEmpty());
}

}  // namespace
}  // namespace vlm
