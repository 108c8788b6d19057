/*
 * Hands closures to the thread that owns the QCoreApplication, either queued for a later turn or
 * with the caller waiting for the result. The waiting form builds on the queued one: caller and
 * queued closure share a SyncCall, and its mutex-guarded state settles whether the closure runs or
 * is skipped.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vlm {

namespace {

struct SyncCall {
    std::mutex mutex;
    std::condition_variable done;
    enum State { Waiting, Running, Finished, Skipped } state = Waiting;
};

}  // namespace

bool isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnMainThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No loop will ever run: a command-line use without an application.
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool runOnMainThreadSync(std::function<void()> fn, const std::atomic<bool>* abandon) {
    if (isMainThread()) {
        fn();
        return true;
    }
    // Shared ownership, because a caller that gives up returns while the queued closure still has
    // to read the state.
    auto call = std::make_shared<SyncCall>();
    runOnMainThread([call, fn = std::move(fn)] {
        {
            std::lock_guard lock(call->mutex);
            if (call->state == SyncCall::Skipped) return;
            call->state = SyncCall::Running;
        }
        fn();
        std::lock_guard lock(call->mutex);
        call->state = SyncCall::Finished;
        call->done.notify_all();
    });
    std::unique_lock lock(call->mutex);
    for (;;) {
        if (call->state == SyncCall::Finished) return true;
        // Only a Waiting call can be skipped. Once it is Running the flag no longer counts and the
        // caller stays until Finished, so false means fn never runs.
        if (call->state == SyncCall::Waiting && abandon && abandon->load()) {
            call->state = SyncCall::Skipped;
            return false;
        }
        // Without an abandon flag only the main loop can end the wait.
        if (abandon)
            call->done.wait_for(lock, std::chrono::milliseconds(10));
        else
            call->done.wait(lock);
    }
}

}  // namespace vlm
