// labels: canvas tools
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using vlm::test::runTool;

TEST(CanvasCommands, RendersASpreadAndReportsThePages) {
    QTemporaryDir dir;
    QImage red(100, 150, QImage::Format_RGB32), blue(100, 150, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(dir.filePath("1.png")) && blue.save(dir.filePath("2.png")));
    const QString out = dir.filePath("spread.png");
    // Exists and is named like an image but holds text, so it tests decoding, while missing.png
    // tests opening.
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly) && junk.write("not an image") > 0);
    junk.close();

    // Two 100x150 pages side by side measure 200x150 and fill the 400x300 view at scale 2, each
    // taking 200x300.
    const auto r = runTool({"canvas-render", out, dir.filePath("1.png"), dir.filePath("2.png"), "--view", "400x300",
                            "--page-mode", "2", "--white-point", "#cccccc"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Manga order: the second page is drawn first, on the left.
    EXPECT_EQ(r.out, "canvas\t400x300\tscale\t2\npage\t2\t0,0\t200x300\npage\t1\t200,0\t200x300\n");
    const QImage shown(out);
    ASSERT_EQ(shown.size(), QSize(400, 300));
    // The samples are the centres of the left and right halves. The white point 0xcc is 204, and a
    // channel at 0 rises to 255 - 204 = 51, while one at 255 stays there.
    EXPECT_EQ(qRed(shown.pixel(100, 150)), 51);  // blue page lifted by the white point
    EXPECT_EQ(qRed(shown.pixel(300, 150)), 255);

    struct Case {
        QStringList args;
        int exitCode;
    };
    // Code 2 is for refused arguments: no page, an empty view, an option without its value, an
    // unknown option. Code 1 is for files: a page that is missing or not an image, or an output
    // folder that does not exist.
    const Case failures[] = {
        {{"canvas-render", out}, 2},
        {{"canvas-render", out, dir.filePath("1.png"), "--view", "0x10"}, 2},
        {{"canvas-render", out, dir.filePath("1.png"), "--rotation"}, 2},
        {{"canvas-render", out, dir.filePath("1.png"), "--frobnicate", "1"}, 2},
        {{"canvas-render", out, dir.filePath("missing.png")}, 1},
        {{"canvas-render", out, dir.filePath("junk.png")}, 1},
        {{"canvas-render", dir.filePath("no/such/dir/x.png"), dir.filePath("1.png")}, 1},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(runTool(c.args).exitCode, c.exitCode);
    }
}
