// labels: archives zip
#include <QDir>
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::runTool;

// The steps share one archive on disk and build on each other: the file left by one extraction
// makes the next fail, and metadata can be read back only after write-metadata has put it there.
TEST(ArchiveCommands, ProbeAComicThroughTheManager) {
    test::TempHome home;
    const QString path = home.file("comic.cbz");
    const QByteArray page = test::pageBytes(5, 3000);
    // The page is deflated while the XML keeps the default and is stored, so extract and comicinfo
    // between them read both kinds of entry.
    ASSERT_TRUE(test::writeZip(path, {{"01.jpg", page, true}, {"ComicInfo.xml", "<ComicInfo><Title>T</Title></ComicInfo>"}}));

    auto r = runTool({"kind", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "1 ZIP\n");

    r = runTool({"list", path});
    EXPECT_EQ(r.exitCode, 0);
    // The size listed is that of the uncompressed page, 3000 bytes, not of its deflated data.
    EXPECT_TRUE(r.out.startsWith("3000\t")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\t01.jpg\n"));

    r = runTool({"extract", path, "01.jpg"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, page);
    const QString out = home.file("page.jpg");
    EXPECT_EQ(runTool({"extract", path, "01.jpg", out}).exitCode, 0);
    EXPECT_EQ(test::readFile(out), page);
    EXPECT_EQ(runTool({"extract", path, "01.jpg", out}).exitCode, 1) << "never overwrites";

    r = runTool({"comicinfo", "--raw", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "<ComicInfo><Title>T</Title></ComicInfo>");
    r = runTool({"comicinfo", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("\"ComicBookInfo/1.0\":{\"title\":\"T\"}")) << r.out.toStdString();

    // Must run before the write below, while the archive still holds no metadata.
    EXPECT_EQ(runTool({"metadata", path}).exitCode, 1);
    EXPECT_EQ(runTool({"write-metadata", path, R"({"appID":"x"})"}).exitCode, 0);
    r = runTool({"metadata", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "{\"appID\":\"x\"}\n");
}

// Each case pairs an exit code with a fragment of the error output: 1 when the command fails on
// its input, 2 when the command line is incomplete.
TEST(ArchiveCommands, BadInputFailsWithTheArchiveError) {
    test::TempHome home;
    // The name says comic but the bytes are text, so listing it fails on content rather than on a
    // missing file.
    test::writeFile(home.file("text.cbz"), "plain text");
    const struct {
        QStringList args;
        int exitCode;
        const char* err;
    } cases[] = {
        {{"kind", home.file("missing.cbz")}, 1, "ZEPHArchiveErrorDomain 1000: Error opening comic: missing.cbz"},
        {{"list", home.file("text.cbz")}, 1, "ZEPHArchiveErrorDomain 1002"},
        {{"extract", home.path(), "../text.cbz"}, 1, "cannot be extracted"},
        {{"comicinfo", home.path()}, 1, "no ComicInfo.xml"},
        {{"list"}, 2, "usage: vlm list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
}

}  // namespace
}  // namespace vlm
