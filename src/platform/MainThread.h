// Running work on the main thread from any thread.
//
// The asynchronous form always queues, so a caller never re-enters its own
// code. The synchronous form runs at once on the main thread; from another
// thread it waits for the main loop to run the call. It can deadlock only if
// the main thread is blocked waiting for the caller, so the wait can be
// abandoned: a caller that is being cancelled stops waiting and the call is
// skipped if the main thread has not begun it.
#pragma once

#include <atomic>
#include <functional>

namespace vlm {

bool isMainThread();

// Queues fn for a later turn of the main loop (also when called on the main thread).
void runOnMainThread(std::function<void()> fn);

// Runs fn on the main thread and returns when it has run. When `abandon` is
// given and becomes true before the main thread starts fn, fn is skipped and
// the call answers false. Answers true when fn ran.
bool runOnMainThreadSync(std::function<void()> fn, const std::atomic<bool>* abandon = nullptr);

}  // namespace vlm
