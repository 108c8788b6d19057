/*
 * Hands out indices from one atomic counter to the calling thread and its helpers, so none runs
 * twice and fn must bear concurrent calls.
 */
#include "reader/logic/ParallelWork.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace vlm {

void forEachInParallel(int count, const std::function<void(int)>& fn) {
    if (count <= 0)
        return;
    if (count == 1) {
        fn(0);
        return;
    }
    std::atomic<int> next{0};
    // Helpers use this call's locals by reference, so it must not return before each has released
    // once.
    QSemaphore finished;
    auto drain = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            fn(i);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    // The caller counts as a worker: 3 items ask for at most 2 helpers.
    const int wanted = std::min(count - 1, std::max(0, pool->maxThreadCount() - 1));
    int helpers = 0;
    for (; helpers < wanted; ++helpers)
        if (!pool->tryStart([&] {
                drain();
                finished.release();
            }))
            break;
    drain();
    // Only helpers that did start are waited for; each stops once the
    // indices run out.
    finished.acquire(helpers);
}

}  // namespace vlm
