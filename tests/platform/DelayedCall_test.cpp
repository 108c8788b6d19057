// labels: platform
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "platform/DelayedCall.h"
#include "platform/PlatformTestSupport.h"

using vlm::DelayedCall;

namespace {
using vlm::test::spinUntil;

// Turns the loop until a call scheduled now with `seconds` has run, so that
// calls due earlier had their chance.
void settle(double seconds) {
    // The address of this local identifies the target, so the sentinel can't be confused with the
    // calls under test.
    int sentinel = 0;
    bool done = false;
    DelayedCall::perform(&sentinel, "sentinel", {}, seconds, [&] { done = true; });
    spinUntil([&] { return done; });
}
}  // namespace

TEST(DelayedCall, BurstIsCoalescedToTheLastCall) {
    int target = 0;
    // Each lambda copies its own i but shares the list, so the list shows which calls ran: of 1 to
    // 5 only 5 remains, followed by the 100 from the other argument.
    QList<int> runs;
    for (int i = 1; i <= 5; ++i)
        DelayedCall::performCoalesced(&target, "_doSelectionIndexChanged:", QVariant(7), 0.05, [&, i] { runs << i; });
    // A different argument is a different call and is not coalesced away.
    DelayedCall::performCoalesced(&target, "_doSelectionIndexChanged:", QVariant(8), 0.05, [&] { runs << 100; });
    EXPECT_TRUE(DelayedCall::isPending(&target, "_doSelectionIndexChanged:", QVariant(7)));
    settle(0.1);
    EXPECT_EQ(runs, (QList<int>{5, 100}));
    EXPECT_FALSE(DelayedCall::isPending(&target, "_doSelectionIndexChanged:", QVariant(7)));
}

TEST(DelayedCall, CancelMatchesTargetOperationAndArgument) {
    int a = 0, b = 0;
    QStringList runs;
    // The cancel below passes a separately built map with the same contents, so it matches only if
    // arguments are compared by value.
    const QVariantMap drop{{"indexSet", QVariantList{1, 2}}, {"dropDestination", "/tmp"}};
    DelayedCall::perform(&a, "asyncDropComicsAtDestination:", drop, 0.02, [&] { runs << "a-drop"; });
    DelayedCall::perform(&a, "hideMouseCursor", {}, 0.02, [&] { runs << "a-hide"; });
    DelayedCall::perform(&b, "hideMouseCursor", {}, 0.02, [&] { runs << "b-hide"; });
    DelayedCall::cancel(&a, "asyncDropComicsAtDestination:", QVariantMap{{"indexSet", QVariantList{1, 2}},
                                                                        {"dropDestination", "/tmp"}});
    DelayedCall::cancel(&a, "hideMouseCursor", QVariant(1));  // unequal argument: stays
    settle(0.05);
    EXPECT_EQ(runs, (QStringList{"a-hide", "b-hide"}));

    runs.clear();
    // Two different operations on one target are pending, and cancelAll has to drop both without
    // being given their names.
    DelayedCall::perform(&a, "x", {}, 0.02, [&] { runs << "x"; });
    DelayedCall::perform(&a, "y", {}, 0.02, [&] { runs << "y"; });
    DelayedCall::cancelAll(&a);
    settle(0.05);
    EXPECT_TRUE(runs.isEmpty());
}

TEST(DelayedCall, ZeroDelayRunsOnTheNextTurnAndWorkersScheduleOntoMain) {
    int target = 0;
    bool ran = false;
    DelayedCall::perform(&target, "enableFullScreen", {}, 0, [&] { ran = true; });
    EXPECT_FALSE(ran);  // never inside the scheduling call
    EXPECT_TRUE(spinUntil([&] { return ran; }));

    QThread* ranOn = nullptr;
    // The worker has already ended when the loop starts turning, so the call must outlive the
    // thread that scheduled it and run on the application's thread.
    std::thread([&] {
        DelayedCall::performCoalesced(&target, "w", {}, 0.01, [&] { ranOn = QThread::currentThread(); });
    }).join();
    ASSERT_TRUE(spinUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

namespace {
// QObject is not the first base, so `this` and the QObject differ in address.
struct Payload {
    // A data member and a virtual destructor give this base a size of its own, which pushes the
    // QObject part to a later address.
    int x = 0;
    virtual ~Payload() = default;
};
struct Owner : Payload, QObject {};
}  // namespace

TEST(DelayedCall, QObjectTargetsMatchWhateverTheirClass) {
    // Calls are scheduled, looked up and cancelled through an Owner pointer, and must match
    // although its QObject part lies elsewhere in memory. Leaving out the argument matches the
    // empty one used when scheduling.
    Owner owner;
    bool ran = false;
    DelayedCall::performCoalesced(&owner, "deactivateBrowserPane", {}, 0.02, [&] { ran = true; });
    EXPECT_TRUE(DelayedCall::isPending(&owner, "deactivateBrowserPane"));
    DelayedCall::cancel(&owner, "deactivateBrowserPane");
    settle(0.05);
    EXPECT_FALSE(ran);
}

TEST(DelayedCall, DestroyedQObjectTargetDropsItsCalls) {
    bool ran = false;
    auto* owner = new QObject;
    DelayedCall::perform(owner, "loadUserInterfacePositions", {}, 0.02, [&] { ran = true; });
    // Deleting the target before the delay ends must drop the call. The wait that follows lasts
    // longer than the delay, so a call that survived would show.
    delete owner;
    settle(0.05);
    EXPECT_FALSE(ran);
}

TEST(RepeatingTimer, FiresAtOnceThenRepeatsUntilStopped) {
    vlm::RepeatingTimer timer;
    int fired = 0;
    timer.start(0.02, [&] { ++fired; }, true);
    // The last argument makes start call the function itself, so the count is 1 before the event
    // loop has turned.
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(spinUntil([&] { return fired >= 3; }));
    timer.stop();
    const int atStop = fired;
    // Waits for three intervals of 0.02, long enough for a timer that was still running to raise
    // the count.
    settle(0.06);
    EXPECT_EQ(fired, atStop);
    EXPECT_FALSE(timer.isActive());
}
