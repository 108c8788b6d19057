/*
 * Runs queued operations on threads that share one mutex, one waiting map and one running list.
 * Adding puts an operation in the map and wakes a worker, and workerLoop() moves it to the running
 * list, calls main() outside the lock and then takes it off. Cancelling empties the map and flags
 * the running operations. The queue counts as drained when both containers are empty.
 */
#include "platform/OperationQueue.h"

#include <QThread>
#include <algorithm>

namespace vlm {

void Operation::setState(State s) {
    // Changing the state under the mutex keeps a waiter from testing the old state, missing the
    // notification and sleeping on.
    std::lock_guard lock(mutex_);
    state_ = s;
    if (s == Finished) finished_.notify_all();
}

void Operation::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return state_ == Finished; });
}

OperationQueue::OperationQueue(const QString& name, int width)
    : name_(name), width_(width > 0 ? width : std::max(1, QThread::idealThreadCount())) {}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> op) {
    // exchange() tests and marks in one atomic step, so two threads adding the same operation
    // cannot both queue it.
    if (!op || op->added_.exchange(true)) return;
    {
        std::lock_guard lock(mutex_);
        // Negated priorities put the higher first: High gives -4 and Normal 0, so (-4, 7) sorts
        // before (0, 3).
        waiting_.emplace(std::make_pair(-int(op->queuePriority()), sequence_++), op);
        // Threads are made as work needs them and kept for the queue's life.
        if (idleThreads_ == 0 && int(threads_.size()) < width_) threads_.emplace_back([this] { workerLoop(); });
    }
    wake_.notify_one();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void(Operation&)> fn,
                                                        Operation::Priority priority) {
    auto op = std::make_shared<BlockOperation>(std::move(fn));
    op->setQueuePriority(priority);
    addOperation(op);
    return op;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Operation>> all;
    for (const auto& [key, op] : waiting_) all.push_back(op);
    all.insert(all.end(), running_.begin(), running_.end());
    return all;
}

int OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return int(waiting_.size() + running_.size());
}

bool OperationQueue::containsEqual(const Operation& candidate) const {
    // operations() returns a snapshot, so isEqual() runs without the queue's mutex held.
    for (const auto& op : operations())
        if (!op->isCancelled() && op->isEqual(candidate)) return true;
    return false;
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto& [key, op] : waiting_) dropped.push_back(op);
        waiting_.clear();
        for (auto& op : running_) op->cancel();
        // With nothing running, no worker is left to signal the drained state, so it is done here.
        if (running_.empty()) drained_.notify_all();
    }
    for (auto& op : dropped) {
        op->cancel();
        // Marking a dropped operation Finished releases threads in its waitUntilFinished(),
        // although main() never ran.
        op->setState(Operation::Finished);
    }
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(mutex_);
        suspended_ = suspended;
    }
    if (!suspended) wake_.notify_all();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return waiting_.empty() && running_.empty(); });
}

void OperationQueue::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A worker counts as idle just while it waits here; addOperation() reads the count to
        // decide whether to start another thread.
        ++idleThreads_;
        wake_.wait(lock, [this] { return stopping_ || (!suspended_ && !waiting_.empty()); });
        --idleThreads_;
        if (stopping_) return;
        auto next = waiting_.begin();
        std::shared_ptr<Operation> op = next->second;
        waiting_.erase(next);
        running_.push_back(op);
        lock.unlock();
        if (!op->isCancelled()) {
            op->setState(Operation::Executing);
            try {
                op->main();
            } catch (...) {
                // A job that throws must not take the queue's thread with it.
                qWarning("OperationQueue %s: an operation threw an exception", qPrintable(name_));
            }
        }
        op->setState(Operation::Finished);
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), op));
        if (waiting_.empty() && running_.empty()) drained_.notify_all();
    }
}

}  // namespace vlm
