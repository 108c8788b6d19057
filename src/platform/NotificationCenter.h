// Notifications by name, with a sending object and a user-info dictionary.
//
// A post calls the observers registered for its name whose object filter is
// empty or equal to the sender. Observers delivered on the posting thread run
// synchronously inside post(); observers that asked for the main thread run
// inside post() when it is called there, and otherwise on a later turn of the
// main loop. The centre is thread-safe: observers may be added and removed
// from any thread and from inside a callback. Once removeObserver() has
// returned, no queued delivery for that observer starts any more (a call
// already running on another thread finishes).
#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vlm {

struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

struct ObserverToken {
    quint64 id = 0;
    bool isValid() const { return id != 0; }
    friend bool operator==(const ObserverToken&, const ObserverToken&) = default;
};

class NotificationCenter {
public:
    enum class Delivery { PostingThread, MainThread };
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // `object` null observes every sender; it is only compared, never used.
    ObserverToken addObserver(const QString& name, const void* object, Callback cb,
                              Delivery delivery = Delivery::PostingThread);
    // Safe to call more than once and with an invalid token.
    void removeObserver(ObserverToken token);
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observer;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
    quint64 nextId_ = 1;
};

// The observers of one owner, removed together when it goes away (or on clear()).
class ScopedObservers {
public:
    explicit ScopedObservers(NotificationCenter& center = NotificationCenter::defaultCenter())
        : center_(center) {}
    ~ScopedObservers() { clear(); }
    ScopedObservers(const ScopedObservers&) = delete;
    ScopedObservers& operator=(const ScopedObservers&) = delete;

    void add(const QString& name, const void* object, NotificationCenter::Callback cb,
             NotificationCenter::Delivery delivery = NotificationCenter::Delivery::PostingThread) {
        tokens_.push_back(center_.addObserver(name, object, std::move(cb), delivery));
    }
    void clear() {
        for (ObserverToken t : tokens_) center_.removeObserver(t);
        tokens_.clear();
    }

private:
    NotificationCenter& center_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace vlm
