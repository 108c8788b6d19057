// Fork-join over the global thread pool that can never deadlock: the calling
// thread does the work itself and takes helpers only from threads that are
// idle at that moment (a helper is never queued behind other work), so
// nested use, a saturated pool or a pool of one thread only costs speed.
#pragma once

#include <functional>

namespace vlm {

// Runs fn(0) ... fn(count − 1), each once, and returns when all have run.
void forEachInParallel(int count, const std::function<void(int)>& fn);

}  // namespace vlm
