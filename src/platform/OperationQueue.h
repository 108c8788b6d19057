// Background jobs on worker threads: operations and the queues that run them.
//
// A queue runs its operations on threads of its own, at most `width` at once,
// the highest priority first and in order of adding within a priority. An
// operation runs once; cancelling it is a request that its main() checks
// (isCancelled(), or cancelFlag() for runOnMainThreadSync), and an operation
// cancelled before it starts never runs. cancelAllOperations() takes the
// waiting ones off the queue at once, so waiting for a queue ends even while
// it is suspended. A thread must never wait for the queue it runs on, and the
// main thread must not wait for a queue whose jobs call onto the main thread
// without passing their cancel flag.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vlm {

class Operation {
public:
    enum class Priority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    virtual void main() = 0;
    // Whether `other` does the same work; a queue holding an equal job need not get another.
    virtual bool isEqual(const Operation& other) const { return this == &other; }

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    const std::atomic<bool>* cancelFlag() const { return &cancelled_; }
    bool isExecuting() const { return state_ == Executing; }
    bool isFinished() const { return state_ == Finished; }
    Priority queuePriority() const { return priority_; }
    // Takes effect when set before the operation is added.
    void setQueuePriority(Priority p) { priority_ = p; }
    // Returns once the operation has finished (or was cancelled off its queue); only for added operations.
    void waitUntilFinished();

private:
    friend class OperationQueue;
    enum State { Ready, Executing, Finished };
    void setState(State s);

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> added_{false};  // an operation runs once, on one queue
    std::atomic<State> state_{Ready};
    Priority priority_ = Priority::Normal;
    std::mutex mutex_;
    std::condition_variable finished_;
};

// An operation made from a function, which receives the operation to ask isCancelled().
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void(Operation&)> fn) : fn_(std::move(fn)) {}
    void main() override { fn_(*this); }

private:
    std::function<void(Operation&)> fn_;
};

class OperationQueue {
public:
    // width <= 0: the default width, one thread per processor.
    explicit OperationQueue(const QString& name = {}, int width = 0);
    // Cancels everything and waits for running operations.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    QString name() const { return name_; }
    int width() const { return width_; }

    // An operation already added (to any queue) is not added again.
    void addOperation(std::shared_ptr<Operation> op);
    std::shared_ptr<Operation> addOperation(std::function<void(Operation&)> fn,
                                            Operation::Priority priority = Operation::Priority::Normal);
    // The operations not yet finished: waiting ones in the order they will start, then running ones.
    std::vector<std::shared_ptr<Operation>> operations() const;
    int operationCount() const;
    bool containsEqual(const Operation& op) const;

    void cancelAllOperations();
    void setSuspended(bool suspended);
    bool isSuspended() const;
    void waitUntilAllOperationsAreFinished();

private:
    void workerLoop();

    const QString name_;
    const int width_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // workers: work arrived, resumed or stopping
    std::condition_variable drained_;  // waiters: the queue became empty
    // Key: (-priority, sequence), so the map's first entry starts next.
    std::map<std::pair<int, quint64>, std::shared_ptr<Operation>> waiting_;
    std::vector<std::shared_ptr<Operation>> running_;
    std::vector<std::thread> threads_;
    int idleThreads_ = 0;
    quint64 sequence_ = 0;
    bool suspended_ = false;
    bool stopping_ = false;
};

}  // namespace vlm
