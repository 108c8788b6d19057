// labels: librarywindow tools
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "support/TestSupport.h"

using vlm::test::runTool;

TEST(CoverGridCommands, LayoutAndDecode) {
    // Six cells of 82 take 492 of the 500, and 13 covers in rows of six need three rows. The image
    // is 12 narrower and 8 lower than its cell.
    auto r = runTool({"cover-grid", "500", "128", "13"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "cell: 82x128\ncolumns: 6\nrows: 3\nimage: 70x120\n");
    r = runTool({"cover-grid", "10", "160", "4"});
    EXPECT_EQ(r.out, "cell: 103x160\ncolumns: 1\nrows: 4\nimage: 91x152\n") << "one column when none fits";

    QTemporaryDir dir;
    QImage cover(512, 800, QImage::Format_RGB32);
    cover.fill(Qt::red);
    ASSERT_TRUE(cover.save(dir.filePath("cover.jpg"), "JPG"));
    QFile junk(dir.filePath("junk.jpg"));
    // Starts as a JPEG file does but holds no picture, so the failure has to come from decoding.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly) && junk.write("\xFF\xD8\xFFjunk") > 0);
    junk.close();
    r = runTool({"cover-decode", dir.filePath("cover.jpg"), "70", "120"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The width is the tighter limit: 800 * 70 / 512 is 109.4, so the height becomes 109, below
    // the allowed 120.
    EXPECT_EQ(r.out, "picture: 70x109\ncover: 512x800\n");
    r = runTool({"cover-decode", dir.filePath("junk.jpg"), "70", "120"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "no cover\n");
    // Unusable numbers end with 2, unlike the 1 for a file without a cover.
    EXPECT_EQ(runTool({"cover-decode", dir.filePath("cover.jpg"), "0", "120"}).exitCode, 2);
    EXPECT_EQ(runTool({"cover-grid", "500", "x", "13"}).exitCode, 2);
}
