// labels: lists tools
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace vlm {
namespace {

TEST(ListCommands, SmartRulePrintsTheTranslatedPredicate) {
    // Archive sizes are given in megabytes: 3000 becomes 3000 * 1024 * 1024 = 3145728000. A typed
    // star is escaped so that LIKE does not take it as a wildcard, and a range keeps the order
    // given, {4, 2}. Code 1 is for a rule that cannot be translated, 2 for a missing argument.
    struct {
        QStringList args;
        int exitCode;
        const char* output;
    } rows[] = {
        {{"tags.name", "isNot", "man*ga"}, 0, "NOT (ANY tags.name LIKE[c] \"man\\\\*ga\")"},
        {{"archiveSize", "isGreaterThan", "3000"}, 0, "archiveSize > 3145728000"},
        {{"volume", "isInTheRange", "4", "2"}, 0, "volume BETWEEN {4, 2}"},
        {{"noSuchKey", "is", "x"}, 1, ""},
        {{"title", "equals", "x"}, 1, ""},
        {{"rating", "equals", "many"}, 1, ""},
        {{"title", "is"}, 2, ""},
    };
    for (const auto& row : rows) {
        const auto result = test::runTool(QStringList{"smart-rule"} + row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.args.join(' ').toStdString() << result.err.toStdString();
        // A refused rule is judged by its exit code alone.
        if (row.exitCode == 0) {
            EXPECT_EQ(result.out.trimmed(), QByteArray(row.output));
        }
    }
}

}  // namespace
}  // namespace vlm
