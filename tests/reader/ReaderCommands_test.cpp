// labels: reader
#include <gtest/gtest.h>

#include <QFile>

#include "ReaderTestLibrary.h"
#include "support/TestSupport.h"

namespace {

using vlm::test::runTool;

// Both runs share one home, so the second finds the library that the first one saved and raises
// the count from 1 to 2. A new home for each run would give 1 both times.
TEST(ReaderCommands, OpenCountsReadingsInTheDefaultLibrary) {
    vlm::test::TempHome home;
    const QString comic = home.file("Comic.cbz");
    ASSERT_TRUE(vlm::test::writeZipComic(comic, 3));
    const auto first = runTool({"open", comic});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("pages: 3\n")) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("reading count: 1\n")) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("metadata: written to file\n")) << first.out.toStdString();

    const auto second = runTool({"open", comic});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("reading count: 2\n")) << second.out.toStdString();
    // The second run is not required to write the metadata again, just to report no failed write.
    EXPECT_FALSE(second.out.contains("write failed")) << second.out.toStdString();
}

// Exit code 1 means that the comic could not be opened, and 2 that the command line was
// incomplete.
TEST(ReaderCommands, OpenReportsWhatCannotBeOpened) {
    vlm::test::TempHome home;
    const QString empty = home.file("Empty.cbz");
    // This archive exists but holds no pages, so it gets past the missing-file error and fails
    // with a different domain and code.
    ASSERT_TRUE(vlm::test::writeZipComic(empty, 0));
    const struct {
        QStringList args;
        int exitCode;
        QByteArray err;
    } cases[] = {
        {{"open", home.file("missing.cbz")}, 1, "ZEPHArchiveErrorDomain 1000"},
        {{"open", empty}, 1, "com.zephwork.tsr.ErrorDomain 2000"},
        {{"open"}, 2, "usage"},
    };
    for (const auto& c : cases) {
        const auto result = runTool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
    }
}

}  // namespace
