// labels: pdf
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "archives/ImageFixtures.h"
#include "archives/PdfWriter.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZEPHArchivePDF.h"
#include "platform/ExtendedAttributes.h"

using namespace vlm;
using namespace vlm::test;

namespace {

// Writes PDFs to a temporary folder and opens them the way the application would, by path and
// through the manager. GoogleTest builds a new fixture object for each test, so the folder and the
// counter are never shared between tests.
class PdfComic : public ::testing::Test {
protected:
    // The archive of a PDF written from `bytes`, through the manager.
    std::shared_ptr<ZEPHArchivePDF> open(const QByteArray& bytes, Error* error = nullptr) {
        // The counter gives each document its own file (comic1.pdf, comic2.pdf), so a test that
        // opens several never overwrites one that an earlier archive still reads.
        const QString path = dir_.filePath(QStringLiteral("comic%1.pdf").arg(++count_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffered bytes; the manager reads the file by its path straight
        // afterwards.
        f.close();
        // The cast gives null both when the manager returned nothing and when it chose another
        // kind, so one ASSERT_TRUE(archive) in a test covers both.
        return std::dynamic_pointer_cast<ZEPHArchivePDF>(
            ZEPHArchiveManager::defaultManager().archiveFromPath(path, error));
    }
    // Opens and lists in one step. When the archive opens, the caller's list is replaced, by an
    // empty one if listing failed; when it does not open, the list is left alone.
    std::shared_ptr<ZEPHArchivePDF> openListed(const QList<TestPdfPage>& pages, ZEPHArchivedFiles* files) {
        auto archive = open(makeTestPdf(pages));
        if (archive) *files = archive->archivedFiles().value_or(ZEPHArchivedFiles{});
        return archive;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

// Tells a page that was rendered or converted, which comes as TIFF, from a JPEG handed over
// unchanged. A TIFF opens with its byte order, II for little-endian and MM for big-endian.
bool isTiff(const QByteArray& b) { return b.startsWith("II*") || b.startsWith("MM\0*"); }

}  // namespace

// Serves the same two pages with and without the hidden layer. With it, the embedded JPEG comes
// out byte for byte; without it, the page is drawn and returned as a TIFF.
TEST_F(PdfComic, WatermarkRuleBothWays) {
    const QByteArray jpeg1 = makeJpeg(40, 60, Qt::red);
    const QByteArray jpeg2 = makeJpeg(40, 60, Qt::green);
    for (bool watermark : {true, false}) {
        SCOPED_TRACE(watermark ? "with the hidden layer" : "without it");
        TestPdfPage p1, p2;
        p1.jpegs = {jpeg1};
        p2.jpegs = {jpeg2};
        p1.watermark = p2.watermark = watermark;
        ZEPHArchivedFiles files;
        auto archive = openListed({p1, p2}, &files);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->type(), ZEPHArchiveTypePDF);
        ASSERT_EQ(files.size(), 2);
        // Page names are the zero-based page number plus .tif, whatever form the bytes later take.
        // Sizes and checksum are all listed as 0.
        EXPECT_EQ(files[0], ZEPHArchivedFile("0.tif", 0, 0, 0));
        EXPECT_EQ(files[1].name(), "1.tif");
        EXPECT_EQ(archive->watermarkFlag(), watermark);
        const auto first = archive->extractArchivedFile(files[0]);
        const auto second = archive->extractArchivedFilename("1.tif");
        // Both results are dereferenced below, so both must be present.
        ASSERT_TRUE(first && second);
        if (watermark) {
            EXPECT_EQ(*first, jpeg1);  // lifted unchanged
            EXPECT_EQ(*second, jpeg2);
        } else {
            EXPECT_TRUE(isTiff(*first));
            EXPECT_EQ(decode(*first).size(), QSize(200, 300));  // the crop box at one pixel per point
            // The middle of the page must show the red image, with some room for JPEG loss. The
            // page size, not the 40 x 60 of the JPEG, is what shows that it was rendered.
            EXPECT_GT(qRed(decode(*first).pixel(100, 150)), 200);
        }
    }
}

TEST_F(PdfComic, WhichImageAPageServes) {
    // Both images have the same size, so only their bytes can tell which one was served.
    const QByteArray a = makeJpeg(30, 30, Qt::red), b = makeJpeg(30, 30, Qt::blue);
    TestPdfPage twoImages;            // the last image painted wins
    twoImages.jpegs = {a, b};
    twoImages.watermark = true;
    TestPdfPage layerOnly;            // hidden layer but no image: rendered, not the earlier image
    layerOnly.watermark = true;
    layerOnly.fill = Qt::green;
    TestPdfPage indexed;              // raw indexed samples: a TIFF of the image's size
    indexed.indexedImage = true;
    indexed.watermark = true;
    TestPdfPage broken;               // an image that cannot be lifted: rendered instead
    broken.unliftableImage = true;
    broken.watermark = true;
    broken.fill = Qt::yellow;

    ZEPHArchivedFiles files;
    // All four pages share one document, so what one page serves must not depend on the page read
    // before it.
    auto archive = openListed({twoImages, layerOnly, indexed, broken}, &files);
    ASSERT_TRUE(archive);
    ASSERT_EQ(files.size(), 4);
    EXPECT_TRUE(archive->watermarkFlag());

    EXPECT_EQ(archive->extractArchivedFilename("0.tif"), b);

    const auto rendered = archive->extractArchivedFilename("1.tif");
    ASSERT_TRUE(rendered);
    ASSERT_TRUE(isTiff(*rendered));
    const QImage page = decode(*rendered);
    EXPECT_EQ(page.size(), QSize(200, 300));
    EXPECT_GT(qGreen(page.pixel(100, 150)), 100);
    // Low red is what rules out blank paper: a white pixel has full green as well and would pass
    // the check above.
    EXPECT_LT(qRed(page.pixel(100, 150)), 50);

    const auto lifted = archive->extractArchivedFilename("2.tif");
    ASSERT_TRUE(lifted);
    ASSERT_TRUE(isTiff(*lifted));
    const QImage image = decode(*lifted);
    // The image's own 4 x 2 pixels, where a rendered page would be 200 x 300.
    ASSERT_EQ(image.size(), QSize(4, 2));
    // First and last pixel are compared exactly: indexed samples lose nothing on the way, unlike
    // JPEG, and opposite corners would show rows or columns out of place.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(3, 1)), QColor(Qt::blue));

    const auto fallback = archive->extractArchivedFilename("3.tif");
    ASSERT_TRUE(fallback);
    ASSERT_TRUE(isTiff(*fallback));
    const QImage drawn = decode(*fallback);
    EXPECT_EQ(drawn.size(), QSize(200, 300));
    EXPECT_EQ(QColor(drawn.pixel(100, 150)), QColor(Qt::yellow));  // the page as drawn, not a blank
}

TEST_F(PdfComic, RenderingCoversTheWholeCropBox) {
    struct Case { QRectF media, crop; QSize expected; };
    // A width of 200.4 points needs 201 pixels, or the last strip of the page would be lost. In
    // the second case the picture takes the size of the crop box, not the 400 x 500 of the media
    // box.
    const Case cases[] = {
        {{0, 0, 200.4f, 300}, {}, {201, 300}},                    // sides rounded up
        {{0, 0, 400, 500}, {100, 100, 200, 300}, {200, 300}},    // origin away from (0,0)
    };
    for (const auto& c : cases) {
        TestPdfPage page;
        page.mediaBox = c.media;
        page.cropBox = c.crop;
        page.fill = Qt::red;  // fills exactly the crop box
        ZEPHArchivedFiles files;
        auto archive = openListed({page}, &files);
        ASSERT_TRUE(archive);
        const auto bytes = archive->extractArchivedFilename("0.tif");
        ASSERT_TRUE(bytes);
        const QImage image = decode(*bytes);
        ASSERT_EQ(image.size(), c.expected);
        // Samples near two opposite corners and in the middle, for the first case (2,2), (198,297)
        // and (100,150). A page drawn without moving the crop origin to (0,0) would miss some of
        // them. The small inset keeps clear of blended edge pixels.
        for (QPoint p : {QPoint(2, 2), QPoint(c.expected.width() - 3, c.expected.height() - 3),
                         QPoint(c.expected.width() / 2, c.expected.height() / 2)})
            EXPECT_GT(qRed(image.pixel(p)), 200) << p.x() << "," << p.y();
        // White paper has full red too and would pass the loop above; low green shows that the
        // fill reached the corner.
        EXPECT_LT(qGreen(image.pixel(2, 2)), 50);

        const auto handle = archive->pdfPageForArchivedFilename("0.tif");
        ASSERT_TRUE(handle);
        // The handle reports its size in points, where toSize() rounds 200.4 to the nearest, 200.
        // The rendered image rounds up to 201 instead.
        EXPECT_EQ(handle->size().toSize(), c.expected.width() == 201 ? QSize(200, 300) : c.expected);
    }
}

TEST_F(PdfComic, DocumentsThatGiveNoPages) {
    // Starts with a leftover entry, so the empty list below proves that the listing was really
    // replaced.
    ZEPHArchivedFiles files{ZEPHArchivedFile("stale", 1, 1)};
    auto empty = openListed({}, &files);
    // A PDF without pages is still a valid archive; it simply lists nothing and finds no page by
    // name.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_FALSE(empty->extractArchivedFilename("0.tif"));
    EXPECT_FALSE(empty->pdfPageForArchivedFilename("0.tif"));

    // Pages whose content is no stream still list, and render blank.
    TestPdfPage weird;
    weird.contents = "[42 (text)]";
    TestPdfPage none;
    none.contents = "null";
    auto odd = openListed({weird, none}, &files);
    ASSERT_TRUE(odd);
    EXPECT_EQ(files.size(), 2);
    EXPECT_FALSE(odd->watermarkFlag());
    ASSERT_TRUE(odd->extractArchivedFilename("0.tif"));
    EXPECT_EQ(QColor(decode(*odd->extractArchivedFilename("0.tif")).pixel(10, 10)), QColor(Qt::white));

    Error error;
    QByteArray junk("%PDF-1.4\n");
    // A fixed formula gives the same junk on each run: i = 1 yields 138 and i = 2 yields 25. The
    // header in front gets the file recognised as a PDF, so the refusal comes from loading it.
    for (int i = 0; i < 4000; ++i) junk.append(char((i * 7919) % 251));
    EXPECT_FALSE(open(junk, &error));  // no archive, and no error
    EXPECT_TRUE(error.isNull()) << error.describe().toStdString();
}

TEST_F(PdfComic, UnknownNamesAndPageHandlesOutliveTheArchive) {
    TestPdfPage page;
    page.fill = Qt::blue;
    ZEPHArchivedFiles files;
    auto archive = openListed({page}, &files);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->extractArchivedFilename("1.tif"));
    // The name has to match a listed one in full; it is not cut down to its last part, which would
    // be a real page.
    EXPECT_FALSE(archive->extractArchivedFilename("../0.tif"));
    EXPECT_FALSE(archive->pdfPageForArchivedFilename("nope"));

    auto handle = archive->pdfPageForArchivedFilename("0.tif");
    ASSERT_TRUE(handle);
    // Drops the test's own reference to the archive, so the handle itself must keep alive whatever
    // rendering still needs.
    archive.reset();
    const auto image = handle->render(2.0);
    ASSERT_TRUE(image);
    // Scale 2 turns 200 x 300 points into 400 x 600 pixels, which also moves the middle of the
    // page to (200, 300).
    EXPECT_EQ(image->size(), QSize(400, 600));
    EXPECT_GT(qBlue(image->pixel(200, 300)), 200);
}

TEST_F(PdfComic, MetadataLivesInTheExtendedAttribute) {
    ZEPHArchivedFiles files;
    auto archive = openListed({TestPdfPage{}}, &files);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->metadata());
    EXPECT_FALSE(archive->comicRackXMLMetadata());
    // A PDF is not unpacked as a whole, so the uncompressed size is reported as the archive's own
    // size.
    EXPECT_EQ(archive->uncompressedSize(), archive->size());
    ASSERT_TRUE(archive->canWriteMetadata());
    ASSERT_TRUE(archive->writeMetadata(QString::fromUtf8("{\"appID\":\"Vellumine/5\",\"title\":\"\u00e9t\u00e9\"}")));
    EXPECT_EQ(archive->metadata(), QString::fromUtf8("{\"appID\":\"Vellumine/5\",\"title\":\"\u00e9t\u00e9\"}"));
    // On disk the record is UTF-8, where each é takes the two bytes C3 A9.
    EXPECT_EQ(xattr::read(archive->path(), ZEPHArchiveMetadataAttribute),
              QByteArray("{\"appID\":\"Vellumine/5\",\"title\":\"\xc3\xa9t\xc3\xa9\"}"));
}

TEST_F(PdfComic, ExtractionFromSeveralThreadsAtOnce) {
    const QByteArray jpeg = makeJpeg(20, 20, Qt::red);
    TestPdfPage image;
    image.jpegs = {jpeg};
    // Sends these pages down the path that lifts the JPEG, while the vector pages have no image
    // and must be drawn. The threads therefore mix both kinds of work on one archive.
    image.watermark = true;
    TestPdfPage vector;
    vector.fill = Qt::green;
    ZEPHArchivedFiles files;
    auto archive = openListed({image, vector, image, vector}, &files);
    ASSERT_TRUE(archive);
    std::vector<std::thread> threads;
    // Four threads add to this count. They only count, and the single check follows once they have
    // finished.
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                for (const auto& f : std::as_const(files)) {  // no detach across threads
                    const auto bytes = archive->extractArchivedFile(f);
                    if (bytes && (*bytes == jpeg || isTiff(*bytes))) ++good;
                }
        });
    // The threads hold references to local variables, so they must end before the function does
    // and before the count is read.
    for (auto& t : threads) t.join();
    // 4 threads x 3 rounds x 4 pages, so 48 good pages; a single failed extraction shows up as 47.
    EXPECT_EQ(good.load(), 4 * 3 * 4);
}
