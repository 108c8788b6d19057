// labels: reader
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using vlm::test::runTool;

// The commands run in the order given on one view, and each reports a line with the command, its
// outcome and the resulting state. The two options set only the starting state.
TEST(ViewProbeCommands, ViewCommandsReportEachStep) {
    vlm::test::TempHome home;
    const auto result = runTool({"view-commands", "--scale-mode", "0", "--factor", "1.5", "doZoomIn", "doZoomIn",
                                 "displayZoomToFit", "doZoomOut", "doRotateRight", "percent=250", "showMangaStyle",
                                 "goto=20", "goto=21", "doGoToNextPage"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = QString::fromUtf8(result.out).trimmed().split(u'\n');
    // From 1.5 the first zoom reaches 1.8 and the second is disabled there; percent=250 likewise
    // reads back as 180. Zoom to fit changes scaleMode but keeps the factor, and zooming out is
    // then disabled. Turning right from 0 gives 270, so the angle counts anticlockwise. Page 20 is
    // the limit: goto=21 reads back 20, and the next-page command is disabled.
    const QStringList expected = {
        "doZoomIn\tdone\tpageMode 0 scaleMode 0 scaleFactor 1.8 rotationAngle 0 page 1",
        "doZoomIn\tdisabled\tpageMode 0 scaleMode 0 scaleFactor 1.8 rotationAngle 0 page 1",
        "displayZoomToFit\tdone\tpageMode 0 scaleMode 1 scaleFactor 1.8 rotationAngle 0 page 1",
        "doZoomOut\tdisabled\tpageMode 0 scaleMode 1 scaleFactor 1.8 rotationAngle 0 page 1",
        "doRotateRight\tdone\tpageMode 0 scaleMode 1 scaleFactor 1.8 rotationAngle 270 page 1",
        "percent=250\tfield 180\tpageMode 0 scaleMode 1 scaleFactor 1.8 rotationAngle 270 page 1",
        "showMangaStyle\tdone\tpageMode 2 scaleMode 1 scaleFactor 1.8 rotationAngle 270 page 1",
        "goto=20\tfield 20\tpageMode 2 scaleMode 1 scaleFactor 1.8 rotationAngle 270 page 20",
        "goto=21\tfield 20\tpageMode 2 scaleMode 1 scaleFactor 1.8 rotationAngle 270 page 20",
        "doGoToNextPage\tdisabled\tpageMode 2 scaleMode 1 scaleFactor 1.8 rotationAngle 270 page 20",
    };
    EXPECT_EQ(lines, expected) << result.out.toStdString();
}

TEST(ViewProbeCommands, ToolbarListsItemsAndBadArgumentsAreRefused) {
    vlm::test::TempHome home;
    const auto allowed = runTool({"toolbar", "--allowed"});
    ASSERT_EQ(allowed.exitCode, 0);
    EXPECT_TRUE(allowed.out.startsWith("VLMToolbarPrevComicIdentifier\tPrevious Comic\n"));
    EXPECT_EQ(runTool({"toolbar"}).out, runTool({"toolbar", "--default"}).out);  // nothing saved yet
    // An unknown option, no command at all, an unknown command, an option without its value, and
    // page 0, since pages count from 1. Each must exit with 2 and say something on stderr.
    for (const QStringList& bad : {QStringList{"toolbar", "--sideways"}, QStringList{"view-commands"},
                                   QStringList{"view-commands", "doNothingAtAll"},
                                   QStringList{"view-commands", "--factor"},
                                   QStringList{"view-commands", "--page", "0", "doZoomIn"}}) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        const auto result = runTool(bad);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_FALSE(result.err.isEmpty());
    }
}

}  // namespace
