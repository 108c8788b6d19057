// labels: reader
#include <gtest/gtest.h>

#include "ReaderTestLibrary.h"
#include "support/TestSupport.h"

namespace {

using vlm::test::runTool;

TEST(WindowCommands, SpreadsListsThePagesOfEachSpread) {
    vlm::test::TempHome home;
    const QString comic = home.file("Spreads.cbz");
    // Page 4 is wider than tall, so it stands alone.
    ASSERT_TRUE(vlm::test::writeZipComic(comic, {QSize(20, 30), QSize(20, 30), QSize(20, 30), QSize(60, 30),
                                                 QSize(20, 30), QSize(20, 30)}));
    struct Case {
        QStringList args;
        QByteArray expected;
    };
    // Each line shows {first index, page count}, with the index counted from 0, then the names:
    // {1, 2} is p2 and p3. By default the cover stands alone; with --cover-paired p1 joins p2,
    // which leaves p3 single because the wide p4 cannot share a spread. Mode 0 gives each page its
    // own line and still marks p4 as oversized.
    const std::vector<Case> cases = {
        {{}, "{0, 1}\tp1.png\n{1, 2}\tp2.png, p3.png\n{3, 1}\tp4.png (oversized)\n{4, 2}\tp5.png, p6.png\n"},
        {{"--cover-paired"}, "{0, 2}\tp1.png, p2.png\n{2, 1}\tp3.png\n{3, 1}\tp4.png (oversized)\n{4, 2}\tp5.png, p6.png\n"},
        {{"--mode", "0"}, "{0, 1}\tp1.png\n{1, 1}\tp2.png\n{2, 1}\tp3.png\n{3, 1}\tp4.png (oversized)\n"
                          "{4, 1}\tp5.png\n{5, 1}\tp6.png\n"},
    };
    for (const Case& c : cases) {
        const auto result = runTool(QStringList{"spreads", comic} + c.args);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out.toStdString(), c.expected.toStdString()) << c.args.join(' ').toStdString();
    }
}

// Exit code 2 means the arguments were wrong, 1 that they were fine but the file is no comic. The
// argument cases with a path use a valid comic, so only the arguments can cause the refusal.
TEST(WindowCommands, SpreadsRefusesBadArgumentsAndNonComics) {
    vlm::test::TempHome home;
    const QString comic = home.file("Two.cbz");
    ASSERT_TRUE(vlm::test::writeZipComic(comic, 2));
    EXPECT_EQ(runTool({"spreads"}).exitCode, 2);
    EXPECT_EQ(runTool({"spreads", comic, "--mode", "7"}).exitCode, 2);
    EXPECT_EQ(runTool({"spreads", comic, "--mode"}).exitCode, 2);
    EXPECT_EQ(runTool({"spreads", comic, "--sideways"}).exitCode, 2);
    QFile text(home.file("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a comic");
    text.close();
    const auto result = runTool({"spreads", home.file("notes.txt")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.err.isEmpty());
}

}  // namespace
