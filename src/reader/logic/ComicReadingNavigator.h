// What a reading window needs of the library window to move through the
// library: the comic after or before a given one in the library's current
// order, and opening comics in reading windows.
//
// One navigator serves every reading window of the application; without one
// (a reader run on its own) there is no next or previous comic.
#pragma once

#include <QList>

namespace vlm {

class ManagedObject;

class ComicReadingNavigator {
public:
    virtual ~ComicReadingNavigator() = default;
    // The comic after / before `comic` in the library's current order, or null.
    virtual ManagedObject* nextComicBookFor(ManagedObject* comic) = 0;
    virtual ManagedObject* previousComicBookFor(ManagedObject* comic) = 0;
    // Opens each comic in a reading window; returns when that has been done
    // (or refused).
    virtual void openComics(const QList<ManagedObject*>& comics) = 0;
};

// What an owner that may go before the reading windows installs: it passes
// every question on to the owner (any class with the three operations)
// until detached, and then answers nothing.
template <class Owner>
class ForwardingReadingNavigator : public ComicReadingNavigator {
public:
    explicit ForwardingReadingNavigator(Owner* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }
    ManagedObject* nextComicBookFor(ManagedObject* comic) override {
        return owner_ ? owner_->nextComicBookFor(comic) : nullptr;
    }
    ManagedObject* previousComicBookFor(ManagedObject* comic) override {
        return owner_ ? owner_->previousComicBookFor(comic) : nullptr;
    }
    void openComics(const QList<ManagedObject*>& comics) override {
        if (owner_) owner_->openComics(comics);
    }

private:
    Owner* owner_;
};

}  // namespace vlm
