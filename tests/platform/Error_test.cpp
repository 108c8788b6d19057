// labels: platform
#include <gtest/gtest.h>

#include "platform/Error.h"

using vlm::Error;

// Checks that setError tolerates a null target and turns an empty Error into a filled one, and
// that describe() puts the path in parentheses and the cause in brackets.
TEST(Error, SetErrorFillsOnlyWhenAsked) {
    vlm::setError(nullptr, "D", 1, "ignored");  // must not crash

    Error e;
    EXPECT_TRUE(e.isNull());
    auto cause = std::make_shared<Error>(Error{"Inner", 7, "disk full", {}, {}, {}});
    vlm::setError(&e, "ZEPHArchiveErrorDomain", 1000, "Cannot open", "/tmp/a.cbz", cause);
    EXPECT_FALSE(e.isNull());
    EXPECT_EQ(e.domain, "ZEPHArchiveErrorDomain");
    EXPECT_EQ(e.code, 1000);
    EXPECT_EQ(e.describe(), "ZEPHArchiveErrorDomain 1000: Cannot open (/tmp/a.cbz) [Inner 7: disk full]");
}
