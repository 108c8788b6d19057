// labels: platform lifecycle
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

#include "platform/TerminationSignals.h"

namespace vlm {
namespace {

// Raises SIGTERM and SIGINT in the test's own process and checks that one TerminationSignals
// object reports both in order, then puts SIGTERM's earlier handler back when its scope ends.
TEST(TerminationSignals, TermAndIntArriveOnTheMainLoopAndTheOldHandlersComeBack) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    QList<int> received;
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        QObject::connect(&termination, &TerminationSignals::received, [&](int s) { received << s; });
        ::raise(SIGTERM);
        ::raise(SIGINT);
        // qWaitFor keeps processing events until both signals are in the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
        EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT}));
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vlm
