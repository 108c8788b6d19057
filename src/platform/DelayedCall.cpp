/*
 * Runs functions on the main thread after a delay, filed under a target, an operation and an
 * argument so that they can be found again and cancelled. The DelayedCall methods pack a request
 * and pass it through onMain() to the one Scheduler, which gives each entry its own single-shot
 * timer and looks the entry up by id when that fires. Since the scheduler is reached from the main
 * thread alone, its list needs no lock. RepeatingTimer stands apart and drives a QTimer of its
 * own.
 */
#include "platform/DelayedCall.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>
#include <list>
#include <mutex>

#include "platform/MainThread.h"

namespace vlm {

namespace {

struct Pending {
    quint64 id;
    // Compared as an address and never dereferenced here, so it may point to anything.
    const void* target;
    QString operation;
    QVariant argument;
    QPointer<QObject> guard;  // set for QObject targets
    // Tells a target that had no guard, whose function runs regardless, from a QObject that has
    // since been deleted. In both cases the QPointer is null.
    bool guarded;
    std::function<void()> fn;
    QPointer<QTimer> timer;
};

// Lives on the main thread; every member is touched there only.
class Scheduler {
public:
    static Scheduler& instance() {
        static Scheduler s;
        return s;
    }
    ~Scheduler() {
        // Timers that the application has already deleted read as null here, and deleting null
        // does nothing.
        for (Pending& p : pending_) delete p.timer.data();
    }

    void schedule(Pending p, int ms) {
        p.id = nextId_++;
        // Owned by the application, so that timers still pending at exit go with it.
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        const quint64 id = p.id;
        // Captures the id rather than a place in the list, as the entry may be cancelled before
        // the timer fires; fire() then finds nothing and does nothing.
        QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fire(id); });
        p.timer = timer;
        pending_.push_back(std::move(p));
        timer->start(ms);
    }

    // A null operation or argument matches everything, which is how cancelAll() clears a target.
    // All matching entries go, not just the first.
    void cancel(const void* target, const QString* operation, const QVariant* argument) {
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->target == target && (!operation || it->operation == *operation) &&
                (!argument || it->argument == *argument)) {
                if (it->timer) {
                    it->timer->stop();
                    it->timer->deleteLater();
                }
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool isPending(const void* target, const QString& operation, const QVariant& argument) const {
        for (const Pending& p : pending_)
            if (p.target == target && p.operation == operation && p.argument == argument) return true;
        return false;
    }

private:
    void fire(quint64 id) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->id != id) continue;
            // The entry leaves the list before its function runs, so the function may schedule or
            // cancel calls, even under the same key, without upsetting this loop. isPending() is
            // already false for it by then.
            Pending p = std::move(*it);
            pending_.erase(it);
            // Deleted later because this runs inside the timer's own timeout signal.
            if (p.timer) p.timer->deleteLater();
            if (!p.guarded || p.guard) p.fn();
            return;
        }
    }

    std::list<Pending> pending_;
    quint64 nextId_ = 1;
};

// Rounds to the nearest millisecond: 0.25 gives 250 and 0.0004 gives 0. Negative delays count as
// none.
int toMs(double seconds) { return seconds <= 0 ? 0 : int(std::lround(seconds * 1000)); }

// Runs fn now on the main thread, or queues it there from another thread so
// that calls scheduled from one thread keep their order.
void onMain(std::function<void()> fn) {
    if (isMainThread())
        fn();
    else
        runOnMainThread(std::move(fn));
}

void schedule(const void* target, QObject* guard, const QString& operation, const QVariant& argument,
              double seconds, std::function<void()> fn, bool coalesce) {
    // The guard is set on the calling thread, so a target deleted while the request is still
    // queued is noticed. The id 0 and the null timer are filled in by Scheduler::schedule.
    Pending p{0, target, operation, argument, QPointer<QObject>(guard), guard != nullptr, std::move(fn), nullptr};
    onMain([p = std::move(p), ms = toMs(seconds), coalesce]() mutable {
        // Must come before the new entry is added, which would otherwise match and be cancelled
        // too.
        if (coalesce) Scheduler::instance().cancel(p.target, &p.operation, &p.argument);
        Scheduler::instance().schedule(std::move(p), ms);
    });
}

}  // namespace

void DelayedCall::perform(const void* target, const QString& operation, const QVariant& argument,
                          double seconds, std::function<void()> fn) {
    schedule(target, nullptr, operation, argument, seconds, std::move(fn), false);
}

void DelayedCall::perform(QObject* target, const QString& operation, const QVariant& argument,
                          double seconds, std::function<void()> fn) {
    schedule(target, target, operation, argument, seconds, std::move(fn), false);
}

void DelayedCall::performCoalesced(const void* target, const QString& operation, const QVariant& argument,
                                   double seconds, std::function<void()> fn) {
    schedule(target, nullptr, operation, argument, seconds, std::move(fn), true);
}

void DelayedCall::performCoalesced(QObject* target, const QString& operation, const QVariant& argument,
                                   double seconds, std::function<void()> fn) {
    schedule(target, target, operation, argument, seconds, std::move(fn), true);
}

void DelayedCall::cancel(const void* target, const QString& operation, const QVariant& argument) {
    // Captures copies, since from another thread this is queued and runs after the caller has
    // returned. Until then the call may still fire.
    onMain([=] { Scheduler::instance().cancel(target, &operation, &argument); });
}

void DelayedCall::cancelAll(const void* target) {
    onMain([=] { Scheduler::instance().cancel(target, nullptr, nullptr); });
}

bool DelayedCall::isPending(const void* target, const QString& operation, const QVariant& argument) {
    bool pending = false;
    // Waits for the answer, which is why capturing locals by reference works here.
    runOnMainThreadSync([&] { pending = Scheduler::instance().isPending(target, operation, argument); });
    return pending;
}

void RepeatingTimer::start(double seconds, std::function<void()> fn, bool fireNow) {
    stop();
    timer_ = std::make_unique<QTimer>();
    // At least 1 ms, because a QTimer with interval 0 fires on each pass of the event loop.
    timer_->setInterval(std::max(1, toMs(seconds)));
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), fn);
    timer_->start();
    // The connection holds its own copy of fn, so this one is still usable. The immediate call
    // happens inside start(), before it returns.
    if (fireNow) fn();
}

void RepeatingTimer::stop() { timer_.reset(); }

}  // namespace vlm
