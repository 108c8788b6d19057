// labels: librarywindow tools
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace vlm {
namespace {

// Checks copy-to-folder on files in a temporary folder, and rating-at by its printed numbers
// alone. One copy run mixes a source with a title, a plain source and a missing one, so both
// counts are tested together.
TEST(TableCommands, CopyToFolderNamesTheCopiesAfterTheTitles) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    QFile source(dir.filePath("a.cbz"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("bytes");
    source.close();
    const auto result = test::runTool({"copy-to-folder", dir.filePath("out"), dir.filePath("a.cbz") + "=AC/DC",
                                       dir.filePath("a.cbz"), dir.filePath("missing.cbz")});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    // The slash of AC/DC cannot stand in a file name; the copy gets a hyphen and keeps the
    // source's extension.
    EXPECT_TRUE(QFile::exists(dir.filePath("out/AC-DC.cbz")));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/a.cbz")));
    EXPECT_TRUE(result.out.endsWith("2 Successful\n1 Failed\n")) << result.out.toStdString();
    EXPECT_EQ(test::runTool({"copy-to-folder", dir.filePath("a.cbz"), "x"}).exitCode, 1);
    EXPECT_EQ(test::runTool({"copy-to-folder"}).exitCode, 2);
}

TEST(TableCommands, RatingAtTheCellEdges) {
    const auto result = test::runTool({"rating-at", "92", "5.9", "6", "70", "91"});
    EXPECT_EQ(result.exitCode, 0);
    // The first slot starts at 6, as 5.9 still gives 0, and 91 gives the same 5 as 70.
    EXPECT_EQ(result.out, "5.9 0\n6 1\n70 5\n91 5\nslots 5\n");
    EXPECT_EQ(test::runTool({"rating-at", "10", "3"}).out, "3 0\nslots 0\n");
}

}  // namespace
}  // namespace vlm
