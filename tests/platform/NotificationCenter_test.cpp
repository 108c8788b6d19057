// labels: platform
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/PlatformTestSupport.h"

using vlm::Notification;
using vlm::NotificationCenter;

using vlm::test::spinUntil;

// Exercises NotificationCenter and the main-thread helpers with posts from the test's own thread
// and from workers. An observer registers for a name and perhaps a sender, and by default runs
// inside post() on the posting thread. One that asks for the main thread is called from its event
// loop when the post comes from a worker, so the tests decide with spinUntil when that happens.
// Removal goes by token, or by the end of a ScopedObservers scope.
TEST(NotificationCenter, MatchesByNameAndSender) {
    NotificationCenter center;
    int a = 0, b = 0;
    // Senders are told apart by address; both hold 0, so comparing values would mix them up.
    const int senderA = 0, senderB = 0;
    QStringList seen;
    center.addObserver("N", &senderA, [&](const Notification&) { ++a; });
    center.addObserver("N", nullptr, [&](const Notification& n) {
        ++b;
        seen << n.userInfo.value("k").toString();
    });
    center.post("N", &senderA, {{"k", "1"}});
    center.post("N", &senderB, {{"k", "2"}});
    center.post("Other", &senderA);
    EXPECT_EQ(a, 1);
    // A null sender at registration means whichever sender posts, so this observer hears both
    // posts named "N".
    EXPECT_EQ(b, 2);
    EXPECT_EQ(seen, QStringList({"1", "2"}));
}

TEST(NotificationCenter, RemovalIsSafeTwiceAndFromInsideACallback) {
    NotificationCenter center;
    int first = 0, second = 0;
    // Declared ahead of the first observer, whose callback captures it by reference and reads it
    // during the post, after it has been filled in.
    vlm::ObserverToken secondToken;
    center.addObserver("N", nullptr, [&](const Notification&) {
        ++first;
        center.removeObserver(secondToken);  // removes a later observer of the same post
    });
    secondToken = center.addObserver("N", nullptr, [&](const Notification&) { ++second; });
    center.post("N");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    center.removeObserver(secondToken);
    // A token that addObserver did not hand out must be accepted and change nothing.
    center.removeObserver(vlm::ObserverToken{});
    {
        vlm::ScopedObservers scoped(center);
        scoped.add("S", nullptr, [&](const Notification&) { ++second; });
        center.post("S");
    }
    center.post("S");
    // The one call came from the post inside the scope; the scope's end removed the observer
    // before the next.
    EXPECT_EQ(second, 1);
}

TEST(NotificationCenter, PostFromWorkerReachesMainThreadObservers) {
    NotificationCenter center;
    // The worker writes these two, hence the atomics. The plain variables after them are touched
    // on the main thread alone.
    std::atomic<int> onPoster{0};
    std::atomic<bool> posterWasWorker{false};
    QThread* mainDeliveryThread = nullptr;
    QVariantMap received;
    center.addObserver(vlm::ZEPHArchivePathChangedNotification, nullptr, [&](const Notification& n) {
        mainDeliveryThread = QThread::currentThread();
        received = n.userInfo;
    }, NotificationCenter::Delivery::MainThread);
    center.addObserver(vlm::ZEPHArchivePathChangedNotification, nullptr, [&](const Notification&) {
        posterWasWorker = !vlm::isMainThread();
        ++onPoster;
    });
    std::thread worker([&] {
        center.post(vlm::ZEPHArchivePathChangedNotification, nullptr, {{"old", "/a"}, {"new", "/b"}});
    });
    worker.join();
    // The posting-thread observer ran inside post(); the main-thread one waits for the loop.
    EXPECT_EQ(onPoster.load(), 1);
    EXPECT_TRUE(posterWasWorker.load());
    EXPECT_EQ(mainDeliveryThread, nullptr);
    ASSERT_TRUE(spinUntil([&] { return mainDeliveryThread != nullptr; }));
    EXPECT_EQ(mainDeliveryThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(received.value("new").toString(), "/b");
}

TEST(NotificationCenter, RemovedObserverMissesQueuedDelivery) {
    NotificationCenter center;
    int calls = 0;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; },
                                    NotificationCenter::Delivery::MainThread);
    // Posting from a worker leaves the delivery waiting for the main loop, which does not turn
    // during join(), so the removal comes first.
    std::thread([&] { center.post("N"); }).join();
    center.removeObserver(token);
    bool marker = false;
    // A delivery that must not happen gives nothing to wait for, so the wait is for this marker
    // instead.
    vlm::runOnMainThread([&] { marker = true; });
    ASSERT_TRUE(spinUntil([&] { return marker; }));
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, ConcurrentPostsAndRemovals) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
                center.post("N");
                center.removeObserver(token);
            }
        });
    }
    for (auto& t : threads) t.join();
    // Each post sees at least its own observer.
    EXPECT_GE(calls.load(), 2000);
}

TEST(MainThread, SyncCallRunsOnMainAndCanBeAbandoned) {
    QThread* ranOn = nullptr;
    bool ran = false;
    std::thread worker([&] { ran = vlm::runOnMainThreadSync([&] { ranOn = QThread::currentThread(); }); });
    // The loop has to turn before join(): the worker waits until the main thread has run its call,
    // so joining first would leave both waiting for each other.
    ASSERT_TRUE(spinUntil([&] { return ranOn != nullptr; }));
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());

    // The main thread does not turn its loop: the worker must still get away.
    std::atomic<bool> abandon{true};
    bool skippedRan = false, answer = true;
    // The flag is already set, so the waiting worker gives up and returns false, which lets join()
    // finish although the loop stands still.
    std::thread([&] { answer = vlm::runOnMainThreadSync([&] { skippedRan = true; }, &abandon); }).join();
    EXPECT_FALSE(answer);
    // Turns the loop on purpose: an abandoned call still able to run would do so here and set
    // skippedRan.
    QCoreApplication::processEvents();
    EXPECT_FALSE(skippedRan);
}
