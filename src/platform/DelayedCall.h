// Cancellable delayed calls and repeating timers on the main loop.
//
// A delayed call is known by its target (compared, never used), an operation
// name and an argument; cancelling matches all three, the argument by
// equality, as bursts of events need: cancel the pending call, schedule it
// again, and only the last of the burst runs (performCoalesced). A delay of
// 0 runs the call on the next turn of the loop. Calls run on the main thread
// whatever thread scheduled them; an owner that goes away first cancels its
// calls with cancelAll(this), or passes itself as a QObject target, whose
// calls are dropped when it is destroyed.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>

namespace vlm {

class DelayedCall {
public:
    static void perform(const void* target, const QString& operation, const QVariant& argument,
                        double seconds, std::function<void()> fn);
    static void perform(QObject* target, const QString& operation, const QVariant& argument,
                        double seconds, std::function<void()> fn);
    // Cancels the pending calls that match, then schedules this one.
    static void performCoalesced(const void* target, const QString& operation, const QVariant& argument,
                                 double seconds, std::function<void()> fn);
    static void performCoalesced(QObject* target, const QString& operation, const QVariant& argument,
                                 double seconds, std::function<void()> fn);
    // Pending calls of the target with this operation and an equal argument.
    static void cancel(const void* target, const QString& operation, const QVariant& argument = {});
    // Every pending call of the target.
    static void cancelAll(const void* target);
    static bool isPending(const void* target, const QString& operation, const QVariant& argument = {});
    // The same for QObject targets: they are matched by their QObject address,
    // as perform(QObject*, ...) recorded them, whatever class `this` has.
    static void cancel(QObject* target, const QString& operation, const QVariant& argument = {}) {
        cancel(static_cast<const void*>(target), operation, argument);
    }
    static void cancelAll(QObject* target) { cancelAll(static_cast<const void*>(target)); }
    static bool isPending(QObject* target, const QString& operation, const QVariant& argument = {}) {
        return isPending(static_cast<const void*>(target), operation, argument);
    }
};

// A timer on the main loop that calls its function every interval until stopped.
class RepeatingTimer {
public:
    RepeatingTimer() = default;
    ~RepeatingTimer() { stop(); }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // fireNow: call once at once, then every interval.
    void start(double seconds, std::function<void()> fn, bool fireNow = false);
    void stop();
    bool isActive() const { return timer_ != nullptr; }

private:
    std::unique_ptr<QTimer> timer_;
};

}  // namespace vlm
