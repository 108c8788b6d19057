// labels: platform
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MainThread.h"
#include "platform/OperationQueue.h"

using vlm::Operation;
using vlm::OperationQueue;

namespace {

// Holds every job that runs it until release() is called.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // open stays true from here on, so jobs that reach the gate later go straight through.
    void release() {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
    // The condition is tested under the lock before waiting, so a release that came first is not
    // missed and a stray wake-up does not let a job through.
    void pass() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return open; });
    }
};

class PageJob : public Operation {
public:
    PageJob(int page, bool thumbnail) : page(page), thumbnail(thumbnail) {}
    void main() override {}
    // Equality goes by type and both fields, not by address, so a temporary PageJob can be used to
    // look for a queued one.
    bool isEqual(const Operation& other) const override {
        auto* o = dynamic_cast<const PageJob*>(&other);
        return o && o->page == page && o->thumbnail == thumbnail;
    }
    int page;
    bool thumbnail;
};

}  // namespace

// The gate keeps the only thread busy while four jobs pile up; otherwise the first would start
// before the others were added. Very high goes first, then the two normal ones as added, then low:
// 3, 1, 4, 2.
TEST(OperationQueue, RunsByPriorityThenInOrder) {
    OperationQueue queue("q", 1);
    Gate gate;
    queue.addOperation([&](Operation&) { gate.pass(); });  // occupies the single thread
    std::mutex m;
    std::vector<int> order;
    // n is copied because the parameter is gone when the job runs; the mutex and the vector
    // outlive the jobs and are shared by reference.
    auto record = [&](int n) { return [&, n](Operation&) { std::lock_guard l(m); order.push_back(n); }; };
    queue.addOperation(record(1), Operation::Priority::Normal);
    queue.addOperation(record(2), Operation::Priority::Low);
    queue.addOperation(record(3), Operation::Priority::VeryHigh);
    queue.addOperation(record(4), Operation::Priority::Normal);
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 2}));

    // An operation runs once, however often it is added.
    int runs = 0;
    auto once = std::make_shared<vlm::BlockOperation>([&](Operation&) { ++runs; });
    queue.addOperation(once);
    queue.addOperation(once);
    queue.waitUntilAllOperationsAreFinished();
    queue.addOperation(once);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(runs, 1);
}

TEST(OperationQueue, CancelSuspendAndWait) {
    OperationQueue queue("q", 2);
    Gate gate;
    std::atomic<bool> sawCancel{false};
    std::atomic<int> ran{0};
    auto running = queue.addOperation([&](Operation& self) {
        gate.pass();
        sawCancel = self.isCancelled();
    });
    while (!running->isExecuting()) std::this_thread::yield();
    // The first job is known to be running by now. Suspending holds back jobs that have not
    // started and leaves that one alone.
    queue.setSuspended(true);
    auto waiting = queue.addOperation([&](Operation&) { ++ran; });
    EXPECT_EQ(queue.operationCount(), 2);
    queue.cancelAllOperations();
    EXPECT_TRUE(waiting->isFinished());  // taken off at once, though the queue is suspended
    // Opened after the cancellation, so the job reads its flag when it is already set.
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);  // the running job was asked to stop
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(queue.operationCount(), 0);

    queue.addOperation([&](Operation&) { ++ran; });
    EXPECT_EQ(ran.load(), 0);  // still suspended
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
}

TEST(OperationQueue, FindsAnEqualQueuedJob) {
    OperationQueue queue("q", 1);
    Gate gate;
    queue.addOperation([&](Operation&) { gate.pass(); });
    queue.addOperation(std::make_shared<PageJob>(3, true));
    EXPECT_TRUE(queue.containsEqual(PageJob(3, true)));
    EXPECT_FALSE(queue.containsEqual(PageJob(3, false)));
    EXPECT_FALSE(queue.containsEqual(PageJob(4, true)));
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    // A finished job has left the queue and is no longer found.
    EXPECT_FALSE(queue.containsEqual(PageJob(3, true)));
}

TEST(OperationQueue, RunsUpToItsWidthAtOnce) {
    OperationQueue queue("q", 3);
    Gate gate;
    std::atomic<int> started{0};
    for (int i = 0; i < 4; ++i) {
        queue.addOperation([&](Operation&) {
            ++started;
            gate.pass();
        });
    }
    QElapsedTimer t;
    t.start();
    while (started < 3 && t.elapsed() < 5000) std::this_thread::yield();
    // Gives a fourth thread time to show itself; checking at once could pass before a surplus job
    // had started.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(started.load(), 3);  // three threads at work, the fourth job waits
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(started.load(), 4);
}

TEST(OperationQueue, SyncDeliveryToMainThreadAndCancelledWait) {
    // A job hands its result to the main thread synchronously; a job cancelled
    // while its delivery waits gives up, so waiting for the queue cannot hang.
    OperationQueue queue("q", 1);
    std::atomic<int> delivered{0};
    // The worker blocks until the main thread runs the block, so the test has to process events
    // below before it may wait for the queue.
    queue.addOperation([&](Operation& self) {
        vlm::runOnMainThreadSync([&] { ++delivered; }, self.cancelFlag());
    });
    QElapsedTimer t;
    t.start();
    while (delivered == 0 && t.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_EQ(delivered.load(), 1);
    queue.waitUntilAllOperationsAreFinished();

    std::atomic<bool> started{false};
    // Starts as true, so the false expected below must come from the call that gave up.
    std::atomic<bool> answered{true};
    queue.addOperation([&](Operation& self) {
        started = true;
        answered = vlm::runOnMainThreadSync([&] { ++delivered; }, self.cancelFlag());
    });
    while (!started) std::this_thread::yield();
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();  // on the main thread, without turning the loop
    EXPECT_FALSE(answered);
    // Turns the loop once more to show that the abandoned delivery does not run late, which would
    // raise the count to 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.load(), 1);
}
