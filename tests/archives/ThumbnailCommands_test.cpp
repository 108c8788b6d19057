// labels: thumbs pdf
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "archives/ImageFixtures.h"
#include "archives/PdfWriter.h"
#include "support/TestSupport.h"

using namespace vlm::test;

namespace {

// Runs the command-line tool as a user would and judges it by its exit code and what it writes to
// standard output and standard error. Pictures and a PDF are generated, written to a temporary
// folder by writeFile and passed to runTool by path, and the output bytes are decoded or compared
// with the source.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace

TEST(ThumbnailCommands, ThumbnailAndProperties) {
    QTemporaryDir dir;
    const QString page = writeFile(dir, "page.jpg", makeJpeg(2000, 3000));
    const QString text = writeFile(dir, "notes.jpg", "not an image at all");

    const auto thumb = runTool({"thumbnail", page, "384"});
    ASSERT_EQ(thumb.exitCode, 0) << thumb.err.constData();
    // The thumbnail itself is the whole output, so it decodes straight from standard output.
    EXPECT_EQ(decode(thumb.out).size(), QSize(256, 384));

    const auto props = runTool({"properties", page});
    ASSERT_EQ(props.exitCode, 0) << props.err.constData();
    EXPECT_TRUE(props.out.contains("type\tpublic.jpeg\n"));
    EXPECT_TRUE(props.out.contains("PixelWidth\tPixel Width\t2000\n"));

    struct Case { QStringList args; int exitCode; };
    // Exit code 1 means the input could not be used, 2 that the command line was wrong: a size
    // that is no number or a missing path.
    const Case failures[] = {
        {{"thumbnail", text, "384"}, 1},
        {{"thumbnail", dir.filePath("missing.jpg"), "384"}, 1},
        {{"thumbnail", page, "big"}, 2},
        {{"properties", text}, 1},
        {{"properties"}, 2},
    };
    for (const auto& c : failures) {
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // A script that redirects the output must not receive half a result.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(ThumbnailCommands, ListAndExtractPdfComics) {
    QTemporaryDir dir;
    const QByteArray jpeg = makeJpeg(50, 80);
    TestPdfPage page;
    page.jpegs = {jpeg};
    page.watermark = true;
    const QString pdf = writeFile(dir, "comic.pdf", makeTestPdf({page, page}));

    const auto list = runTool({"list", pdf});
    ASSERT_EQ(list.exitCode, 0) << list.err.constData();
    EXPECT_TRUE(list.out.contains("0.tif\n"));
    EXPECT_TRUE(list.out.contains("1.tif\n"));

    const auto extract = runTool({"extract", pdf, "1.tif"});
    ASSERT_EQ(extract.exitCode, 0) << extract.err.constData();
    // The name ends in .tif, yet the page's JPEG comes out byte for byte, without being encoded
    // again.
    EXPECT_EQ(extract.out, jpeg);
}
