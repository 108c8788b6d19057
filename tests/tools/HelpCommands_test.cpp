// labels: tools lifecycle
#include <QKeySequence>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace vlm {
namespace {

// Runs help-doc with no argument for the list, with a title for that document, with an unknown
// title (exit code 1) and with two arguments (exit code 2).
TEST(HelpCommands, ListsTheDocumentsAndPrintsOne) {
    const auto list = test::runTool({"help-doc"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains("Vellumine Help (Vellumine Help.html)\n"));
    EXPECT_FALSE(list.out.contains("[missing]"));

    const auto keys = test::runTool({"help-doc", "Keyboard Controls"});
    EXPECT_EQ(keys.exitCode, 0);
    // Formatted by QKeySequence, so the expected shortcut follows the platform's native key names.
    EXPECT_TRUE(keys.out.contains(QKeySequence(Qt::ALT | Qt::Key_Right).toString(QKeySequence::NativeText).toUtf8()));
    EXPECT_TRUE(keys.out.contains("Next Page"));

    EXPECT_EQ(test::runTool({"help-doc", "No Such Document"}).exitCode, 1);
    EXPECT_EQ(test::runTool({"help-doc", "a", "b"}).exitCode, 2);
}

}  // namespace
}  // namespace vlm
