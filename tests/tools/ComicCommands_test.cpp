// labels: librarywindow tools
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "support/TestSupport.h"

namespace vlm {
namespace {

// home/comics/  Alpha/ Beta/ Gamma/  each a folder comic of one page, imported.
class ComicCommands : public testing::Test {
protected:
    // The probe runs as a process of its own, so the comics have to be on disk and the store made
    // before the import. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        QImage page(20, 30, QImage::Format_RGB32);
        page.fill(Qt::blue);
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            const QString folder = home.file(QString("comics/") + name);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(page.save(folder + "/01.png"));
        }
        ASSERT_EQ(test::runTool({"store-init"}).exitCode, 0);
        ASSERT_EQ(test::runTool({"import", home.file("comics")}).exitCode, 0);
    }
    // Constructed with the fixture, before SetUp(), so the probe's store already lands in the
    // private home.
    test::TempHome home;
};

TEST_F(ComicCommands, RemoveTakesComicsOutOfTheLibraryWithOrWithoutTheirFiles) {
    auto r = test::runTool({"remove", "--trash", "Alpha"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "removed: 1\n");
    EXPECT_FALSE(QFileInfo::exists(home.file("comics/Alpha")));
    // The home trash lies below XDG_DATA_HOME, which TempHome sets to .local/share.
    EXPECT_TRUE(QFileInfo::exists(home.file(".local/share/Trash/files/Alpha/01.png")));

    r = test::runTool({"remove", "Beta"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.file("comics/Beta/01.png"))) << "Remove leaves the files";
    // The predicate matches all comics, so this one line of output shows that both Alpha and Beta
    // have left the library.
    EXPECT_EQ(test::runTool({"query", "TRUEPREDICATE"}).out, "Gamma\n");

    // An unknown title ends with 1, a call that names no comic with 2.
    r = test::runTool({"remove", "Nobody"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no comic titled \"Nobody\""));
    EXPECT_EQ(test::runTool({"remove", "--trash"}).exitCode, 2);
}

TEST_F(ComicCommands, LocateFindsAMovedComic) {
    const QString moved = home.file("elsewhere/Gamma");
    ASSERT_TRUE(QDir().mkpath(home.file("elsewhere")));
    // Moved on disk without telling the library, which still holds the old place. That is why the
    // error output reports a missing comic although the command succeeds.
    ASSERT_TRUE(QDir().rename(home.file("comics/Gamma"), moved));
    auto r = test::runTool({"locate", "Gamma", home.file("elsewhere/Gamma"), "--relocate"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), ("location: " + moved + "\nstatus: 0\n").toStdString());
    EXPECT_TRUE(r.err.contains("could not be found"));

    // A folder that is not the comic is refused and the comic stays missing.
    ASSERT_TRUE(QDir().rename(moved, home.file("gone")));
    // Gamma has moved on to "gone", so the location stored above is stale again. Beta's folder is
    // a real comic, but a different one, and status 2 is how the missing comic is reported.
    r = test::runTool({"locate", "Gamma", home.file("comics/Beta")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Cannot use this comic for locating")) << "Beta's own folder";
    EXPECT_TRUE(r.out.contains("status: 2"));
}

TEST_F(ComicCommands, RevealPrintsTheCallItWouldMake) {
    const QString folder = home.file("comics/Beta");
    const auto r = test::runTool({"reveal", "--dry-run", folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The call carries the URL of the folder itself, while the fallback opens the folder that
    // contains it.
    EXPECT_EQ(r.out.toStdString(),
              ("call: org.freedesktop.FileManager1 /org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems "
               "file://" + folder + "\notherwise: file://" + home.file("comics") + "\n")
                  .toStdString());
    // Even a dry run needs an existing path: a missing one gives 1, no path at all gives 2.
    EXPECT_EQ(test::runTool({"reveal", "--dry-run", home.file("none")}).exitCode, 1);
    EXPECT_EQ(test::runTool({"reveal"}).exitCode, 2);
}

}  // namespace
}  // namespace vlm
