// The reading windows' next and previous comic while there is no library
// window: a comic opened at launch (`vellumine COMIC`), or through the bus or
// File > Open... before the library window was first shown, steps through
// the comics that window would show when it opens: the library list, in
// its stored sort, narrowed by the browser's first choice when the saved
// layout shows the browser. The library window installs its own navigator
// when it is made, over the chain made here when there is one; from then
// on this one is released and holds nothing.
//
// Nothing is worked out at start-up, so the first page of a comic comes as
// quickly as without a library: the order (a filter chain over every comic)
// is made when a reading window first asks, on the turn after every open
// reading window has put its first page on screen, and the reading windows
// then revalidate their items. Until then they are told there is no next or
// previous comic; once the first pages are on screen, a question made
// before the order's turn (a key pressed at once) makes the order at once.
//
// Opening a neighbour goes through the library's opening with recovery of
// moved files (LibraryComicCommands, made at the first opening), with the
// application's prompter and file panels of the moment.
//
// Main thread only; made by app/main.cpp after the library is open, and
// destroyed before it.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace vlm {

class ComicDocumentController;
class ComicFilterChain;
class ComicWindowController;
class LibraryComicCommands;
class ManagedObject;
class ManagedObjectContext;
class ShownComics;
class UserDefaults;

class LibraryReadingNavigator : public QObject {
    Q_OBJECT
public:
    LibraryReadingNavigator(ManagedObjectContext& context, ComicDocumentController& documents,
                            const UserDefaults& layout, QObject* parent = nullptr);
    ~LibraryReadingNavigator() override;

    // Becomes the reading windows' navigator when none is installed.
    void install();
    // The library window's navigator has taken over: the order goes, and
    // this one answers nothing and is installed no more.
    void release();
    // Releases this and hands its chain (null when the order was never
    // made) to the library window being made, which opens on that state.
    std::unique_ptr<ComicFilterChain> takeChain();

    bool isOrderMade() const { return chain_ != nullptr; }
    // The comics in the order the reading windows step through, made now
    // when not yet made.
    const QList<ManagedObject*>& arrangedComics();
    ManagedObject* previousComicBookFor(ManagedObject* comic);
    ManagedObject* nextComicBookFor(ManagedObject* comic);
    void openComics(const QList<ManagedObject*>& comics);

private:
    class Navigator;
    struct Opening;

    ManagedObject* neighbour(ManagedObject* comic, int step);
    // The reading window that shows `comic`, if any.
    ComicWindowController* windowShowing(ManagedObject* comic) const;
    // The first open reading window whose first page is not yet on screen.
    ComicWindowController* windowAwaitingFirstPage() const;
    // Makes the order on the turn after `window` has put its first page on
    // screen (unless another is still waiting then).
    void waitForFirstPageOf(ComicWindowController* window);
    // Makes the order on the next turn, once the window being made is held
    // by its document.
    void lookForWindowLater();
    void makeOrder();
    void makeOrderAndRevalidate();

    ManagedObjectContext& context_;
    ComicDocumentController& documents_;
    const UserDefaults& layout_;
    std::shared_ptr<Navigator> navigator_;
    bool released_ = false;
    // The window whose first page the order waits for.
    QPointer<ComicWindowController> waitingFor_;
    bool lookingForWindow_ = false;
    std::unique_ptr<ComicFilterChain> chain_;
    std::unique_ptr<ShownComics> shown_;
    std::shared_ptr<Opening> opening_;
};

}  // namespace vlm
