// labels: reader tools
// The page-order and bookmark sub-commands on a library comic.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::runTool;

// Starts each test with a library that holds one comic of four pages. The temporary HOME is a
// member, so the separate tool runs of a test all work on the same library.
class DrawerCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        comic_ = home_.file("Pages");
        ASSERT_TRUE(QDir().mkpath(comic_));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // Created out of order, so the page order has to come from the names: cover, 1, 2, 10. The
        // explicit format wins over the suffix, so the .jpg files hold PNG data.
        for (const char* name : {"10.jpg", "2.jpg", "cover.jpg", "1.jpg"})
            ASSERT_TRUE(image.save(comic_ + "/" + name, "PNG"));
        ASSERT_EQ(runTool({"add", comic_}).exitCode, 0);
    }
    // A wrong exit code is recorded but does not stop the test.
    QString run(const QStringList& args, int exitCode = 0) {
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, exitCode) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        return QString::fromUtf8(r.out);
    }

    test::TempHome home_;
    QString comic_;
};

TEST_F(DrawerCommandsTest, HideBookmarkSortAndMove) {
    // Page numbers count only visible pages. Hiding page 2 (1.jpg) moves 10.jpg up to 3, and the
    // bookmark set there belongs to that page: it follows 10.jpg to 4 when sorting brings the
    // hidden page back, and to 1 after the move.
    EXPECT_EQ(run({"pages-hide", comic_, "2"}), "hidden: 1\n1\tcover.jpg\n2\t2.jpg\n3\t10.jpg\n");
    run({"bookmarks", comic_, "add", "3"});
    run({"bookmarks", comic_, "rename", "3", "Ending"});
    EXPECT_EQ(run({"bookmarks", comic_}), "3 - Ending\n");
    EXPECT_EQ(run({"pages-sort", comic_}), "hidden: 0\n1\tcover.jpg\n2\t1.jpg\n3\t2.jpg\n4\t10.jpg\t[Ending]\n");
    EXPECT_EQ(run({"pages-move", comic_, "4", "1"}), "hidden: 0\n1\t10.jpg\t[Ending]\n2\tcover.jpg\n3\t1.jpg\n4\t2.jpg\n");
    EXPECT_EQ(run({"bookmarks", comic_}), "1 - Ending\n");
    run({"bookmarks", comic_, "remove", "1"});
    EXPECT_EQ(run({"bookmarks", comic_}), "(disabled) No bookmarks\n");
}

TEST_F(DrawerCommandsTest, Refusals) {
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"pages-hide", "PATH", "1-4"}, 1},  // every page
        {{"pages-hide", "PATH", "0"}, 1},
        {{"pages-hide", "PATH", "5"}, 1},
        {{"pages-hide", "PATH", "x"}, 1},
        {{"pages-hide", "PATH"}, 2},
        {{"pages-move", "PATH", "1", "6"}, 1},
        {{"bookmarks", "PATH", "remove", "1"}, 1},  // no bookmark there
        {{"bookmarks", "PATH", "rename", "1", "A"}, 1},
        {{"bookmarks", "PATH", "drop", "1"}, 2},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        // Puts the fixture's comic path in place of the marker; a copy is changed because the
        // table is const.
        args.replaceInStrings("PATH", comic_);
        run(args, c.exitCode);
    }
    // One line for the hidden count and four for the pages.
    EXPECT_EQ(run({"pages-sort", comic_}).count('\n'), 5) << "nothing was hidden";
    run({"pages-sort", home_.file("nowhere")}, 1);
}

TEST_F(DrawerCommandsTest, ExportNeverOverwrites) {
    const QString out = home_.file("out");
    ASSERT_TRUE(QDir().mkpath(out));
    EXPECT_EQ(run({"pages-export", comic_, out, "1"}), out + "/Pages - Page 1.jpg\n");
    // The first name is taken now, so a number goes in before the suffix.
    EXPECT_EQ(run({"pages-export", comic_, out, "1"}), out + "/Pages - Page 1 1.jpg\n");
}

}  // namespace
}  // namespace vlm
