// labels: platform
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using vlm::test::runTool;

TEST(VlmTool, HelpListsCommandsAndUnknownFails) {
    auto help = runTool({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("help"));

    // An unrecognised command must exit with 2, not merely non-zero, and put its message on the
    // error stream.
    auto unknown = runTool({"no-such-command"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown command"));
}
