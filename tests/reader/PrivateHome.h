// A private HOME for a whole test run, for tests whose widgets read the
// shared settings: UserDefaults reads its file once, on first use, so one home
// must stand for the run. Register it with testing::AddGlobalTestEnvironment.
#pragma once

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <memory>

namespace vlm::test {

class PrivateHome : public testing::Environment {
public:
    void SetUp() override { home_ = std::make_unique<TempHome>(); }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<TempHome> home_;
};

}  // namespace vlm::test
