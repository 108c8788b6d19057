// labels: metadata library
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <thread>
#include <vector>

#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "library/ComicBookUtils.h"
#include "support/TestSupport.h"

using vlm::ComicBookUtils;
using vlm::ZEPHArchivedFile;
using vlm::ZEPHArchivedFiles;

namespace {

// Passes the same number as both sizes of an entry and counts it up from 100, so a third name gets
// 102. The comma keeps the append and the increment in one loop body. Tests compare the results by
// name, so these numbers only have to be plausible.
ZEPHArchivedFiles entries(const QStringList& names) {
    ZEPHArchivedFiles files;
    quint64 size = 100;
    for (const QString& n : names) files.append(ZEPHArchivedFile(n, size, size)), ++size;
    return files;
}

QStringList names(const ZEPHArchivedFiles& files) {
    QStringList out;
    for (const auto& f : files) out << f.name();
    return out;
}

// One row of the table: the entry names as an archive might list them, deliberately out of order,
// and the exact page order expected from them. The text in what is printed when the row fails,
// since the rows share one test body.
struct PageListCase {
    const char* what;
    QStringList entries;
    QStringList pages;  // after sorting, filtering and moving the cover
};

class PageList : public ::testing::TestWithParam<PageListCase> {};

// Runs the two steps in the order the library code needs: sorting and filtering come first, then
// the cover move edits that list in place. Moving first would be undone by the sort, so
// front_cover.jpg would end up behind 01.jpg again.
TEST_P(PageList, SortsFiltersAndMovesTheCover) {
    const PageListCase& c = GetParam();
    ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenames(entries(c.entries));
    ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
    EXPECT_EQ(names(files), c.pages) << c.what;
}

QStringList numbered(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// The names are picked so that a simpler rule would fail. Plain text order would put 10.jpg before
// 9.jpg and "issue 10" before "issue 9". A cover moves only when exactly one name matches: with
// both "back cover.jpg" and "front cover.jpg" present the sorted order stands. The match needs the
// cover word right before the extension, which is why covers.jpg and cover/1.jpg stay where
// sorting put them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageList,
    ::testing::Values(
        PageListCase{"digits by value, case ignored, text and __MACOSX dropped",
                     {"10.jpg", "9.jpg", "Page 2.PNG", "notes.txt", "__MACOSX/._1.jpg"},
                     {"9.jpg", "10.jpg", "Page 2.PNG"}},
        PageListCase{"every image kind, any case; near misses dropped",
                     {"a.GIF", "b.jpeg", "c.Jpg", "d.png", "e.TIF", "f.tiff", "g.bmp", "h.jpg.txt", "i.webp",
                      "jpg", "k.jpgx"},
                     {"a.GIF", "b.jpeg", "c.Jpg", "d.png", "e.TIF", "f.tiff", "g.bmp"}},
        PageListCase{"__MACOSX in any case and anywhere in the path",
                     {"x/__macosx/1.jpg", "__MACOSX/x/._2.jpg", "3.jpg", "my__MacOSX.jpg"},
                     {"3.jpg"}},
        PageListCase{"folders sort by their digits too",
                     {"issue 10/1.jpg", "issue 9/2.jpg", "issue 9/10.jpg"},
                     {"issue 9/2.jpg", "issue 9/10.jpg", "issue 10/1.jpg"}},
        PageListCase{"one cover match goes first",
                     numbered(1, 24) << "front_cover.jpg",
                     QStringList{"front_cover.jpg"} + numbered(1, 24)},
        PageListCase{"cvr and COVER count as covers", {"2.jpg", "1.jpg", "x_CVR.PNG"}, {"x_CVR.PNG", "1.jpg", "2.jpg"}},
        PageListCase{"two covers keep the sorted order",
                     {"b.jpg", "back cover.jpg", "a.jpg", "front cover.jpg"},
                     {"a.jpg", "b.jpg", "back cover.jpg", "front cover.jpg"}},
        PageListCase{"a cover already first stays", {"00cover.jpg", "01.jpg"}, {"00cover.jpg", "01.jpg"}},
        PageListCase{"cover text not before the extension is no cover",
                     {"2.jpg", "cover/1.jpg", "covers.jpg"},
                     {"2.jpg", "cover/1.jpg", "covers.jpg"}},
        PageListCase{"no images: an empty list", {"readme.txt", "ComicInfo.xml"}, {}},
        PageListCase{"nothing at all", {}, {}}));

TEST(ComicBookPatterns, AddressMountedVolumes) {
    const struct {
        const char* path;
        bool expected;
    } cases[] = {
        {"/Volumes/192.168.0.5/Comics/a.cbz", true},
        {"/Volumes/10.0.0.1/a", true},
        {"/Volumes/Comics/a.cbz", false},
        {"/Volumes/192.168.0.5000/a", false},  // fourth group of four digits
        {"/Volumes/192.168.0/a", false},
        {"/Volumes/192.168.0.5", false},  // the volume itself, nothing below it
        {"/mnt/192.168.0.5/a", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComicBookUtils::isPathIPAddressMountedVolume(QString::fromUtf8(c.path)), c.expected) << c.path;
}

// Covers both filter families, plain string lists and objects looked up by key, against the shared
// patterns. A missing pattern or a list without matches must give an empty list, so callers can
// loop over the result without a check.
TEST(ComicBookPatterns, FiltersAnswerEmptyListsAndSkipNonText) {
    // Checked first because a null pattern makes the matching filter return an empty list, which
    // would hide the real cause of the failures below.
    const auto comics = ComicBookUtils::regexpForComicFilenames();
    ASSERT_TRUE(comics);
    // The extension is matched at the end of the name and without regard to case: a.CBZ passes,
    // while g.cbz.part fails although it contains .cbz.
    const QStringList paths{"a.CBZ", "b.cbr", "c.rar", "d.zip", "e.PDF", "f.epub", "g.cbz.part"};
    EXPECT_EQ(ComicBookUtils::filterArrayMatchingRegexp(paths, comics),
              (QStringList{"a.CBZ", "b.cbr", "c.rar", "d.zip", "e.PDF"}));
    // The two filters split this list between them: five paths match, two do not, and both results
    // keep the input order.
    EXPECT_EQ(ComicBookUtils::filterArrayNotMatchingRegexp(paths, comics), (QStringList{"f.epub", "g.cbz.part"}));
    EXPECT_TRUE(ComicBookUtils::filterArrayMatchingRegexp({"x.txt"}, comics).isEmpty());
    EXPECT_TRUE(ComicBookUtils::filterArrayMatchingRegexp(paths, nullptr).isEmpty());

    // Objects by key: values that are not text are dropped on both sides.
    const QVariantList objects{QVariantMap{{"name", "a.cbz"}}, QVariantMap{{"name", 7}}, QVariantMap{},
                               QVariantMap{{"name", "b.txt"}}};
    // The last argument inverts the match: false keeps a.cbz, true keeps b.txt. The map holding
    // the number 7 and the map without a name appear in neither result, so the inverted list is
    // not simply the rest of the input.
    EXPECT_EQ(ComicBookUtils::filterArray(objects, "name", comics, false), (QVariantList{objects[0]}));
    EXPECT_EQ(ComicBookUtils::filterArray(objects, "name", comics, true), (QVariantList{objects[3]}));
    // Non-ASCII names match as UTF-8.
    EXPECT_EQ(ComicBookUtils::filterArrayMatchingRegexp({QString::fromUtf8("Ästhetik_Cover.JPG")},
                                                        ComicBookUtils::regexpForCoverFilenames())
                  .size(),
              1);
}

// Several threads use one pattern object at once, so matching must not keep state in it that one
// call could spoil for another.
TEST(ComicBookPatterns, OnePatternServesManyThreads) {
    const auto images = ComicBookUtils::regexpForValidImageFilenames();
    ASSERT_EQ(images, ComicBookUtils::regexpForValidImageFilenames());  // compiled once
    std::vector<std::thread> threads;
    // Atomic because the four threads may count at the same time. They only count misses, and the
    // assertion runs once on the main thread after they have finished.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // A round checks one name that must match and one that must not, so a pattern that
            // answers the same for everything is caught too. A bad round adds one, which makes 4 *
            // 2000 = 8000 the highest possible count.
            for (int i = 0; i < 2000; ++i)
                if (!images->matches(QStringLiteral("p%1.png").arg(i)) || images->matches("x.txt")) ++wrong;
        });
    // Joining comes before the counter is read, and it is required in any case: destroying a
    // std::thread that is still joinable ends the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Takes the page rules through the command line tool: a real ZIP goes in and the printed text is
// compared exactly, tabs and line ends included.
TEST(ComicBookPages, ProbePrintsThePagesOfAZip) {
    vlm::test::TempHome home;
    const QString path = home.file("comic.cbz");
    vlm::ZipWriter zip(path);
    ASSERT_TRUE(zip.open());
    // Stored out of order, with one text file and one __MACOSX entry that must not be listed. The
    // content is three bytes long, which is the 3 in the middle column of the expected output.
    for (const char* name : {"10.jpg", "2.jpg", "notes.txt", "__MACOSX/._2.jpg", "Cover.JPG"})
        ASSERT_TRUE(zip.addStoredEntry(QString::fromUtf8(name), QByteArray("abc")));
    // The archive has to be closed before the tool opens it, because a ZIP's central directory
    // comes after its entries and a reader depends on it.
    ASSERT_TRUE(zip.close());

    // Of the five entries three are pages. Sorting puts 2.jpg before 10.jpg, then Cover.JPG moves
    // to the front and takes page number 1.
    const auto r = vlm::test::runTool({"pages", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out),
              "pages: 3\ncover: Cover.JPG\n1\t3\tCover.JPG\n2\t3\t2.jpg\n3\t3\t10.jpg\n");

    // A path that does not exist must end with exit code 1 and name the error domain and code on
    // the error stream, rather than report zero pages.
    const auto missing = vlm::test::runTool({"pages", home.file("nothing.cbz")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("ZEPHArchiveErrorDomain 1000")) << missing.err.constData();
}

// An archive that opens but holds no images is a valid, empty result. The error must stay null,
// since that is what tells an empty comic from one that could not be read.
TEST(ComicBookPages, AFolderWithoutImagesHasNoPages) {
    vlm::test::TempHome home;
    const QString dir = home.file("comic");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + "/readme.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    vlm::Error error;
    auto archive = vlm::ZEPHArchiveManager::defaultManager().archiveFromPath(dir, &error);
    // Stops the test here on failure, because the archive is dereferenced below.
    ASSERT_TRUE(archive) << error.describe().toStdString();
    EXPECT_TRUE(ComicBookUtils::sortAndFilterFilenamesInArchive(*archive, &error).isEmpty());
    EXPECT_TRUE(error.isNull());
}

}  // namespace
