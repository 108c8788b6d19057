/*
 * Keeps a mutex-guarded list of shared observer records and turns a post into direct calls or
 * main-loop jobs. A post copies the matching records under the lock and calls them after releasing
 * it, so a callback can post, add or remove without deadlocking on the mutex. The shared pointers
 * keep a callback valid after a removal has erased its record from the list, and the alive flag
 * tells such copies that the record is gone.
 */
#include "platform/NotificationCenter.h"

#include <atomic>

#include "platform/MainThread.h"

namespace vlm {

struct NotificationCenter::Observer {
    quint64 id;
    QString name;
    const void* object;
    Callback callback;
    Delivery delivery;
    // Cleared on removal; a delivery queued for the main thread checks it first.
    std::atomic<bool> alive{true};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(mutex_);
    for (auto& o : observers_) o->alive = false;
}

ObserverToken NotificationCenter::addObserver(const QString& name, const void* object, Callback cb,
                                              Delivery delivery) {
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->object = object;
    observer->callback = std::move(cb);
    observer->delivery = delivery;
    std::lock_guard lock(mutex_);
    // The id is taken under the same lock as the push, so ids rise in list order from 1, and 0
    // stays free for the invalid token.
    observer->id = nextId_++;
    observers_.push_back(observer);
    return ObserverToken{observer->id};
}

void NotificationCenter::removeObserver(ObserverToken token) {
    if (!token.isValid()) return;
    std::lock_guard lock(mutex_);
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        if ((*it)->id == token.id) {
            (*it)->alive = false;
            observers_.erase(it);
            return;
        }
    }
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        // A post with a null sender reaches just the observers without an object filter.
        for (const auto& o : observers_)
            if (o->name == name && (!o->object || o->object == object)) matching.push_back(o);
    }
    if (matching.empty()) return;
    const Notification note{name, object, userInfo};
    const bool onMain = isMainThread();
    for (const auto& o : matching) {
        // An earlier observer of this post may have removed a later one.
        if (!o->alive) continue;
        if (o->delivery == Delivery::PostingThread || onMain) {
            o->callback(note);
        } else {
            runOnMainThread([o, note] {
                if (o->alive) o->callback(note);
            });
        }
    }
}

}  // namespace vlm
