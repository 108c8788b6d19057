/*
 * Answers the reading windows' questions about neighbouring comics from a filter chain built on
 * demand. A question reaches neighbour, which answers from the chain, builds it, or answers null
 * and puts the work off to a timer or to a window's first page; makeOrderAndRevalidate then builds
 * it and has the windows check their commands again. The released_ flag is never cleared: after
 * release or takeChain no chain is built and no neighbour is given.
 */
#include "librarywindow/window/LibraryReadingNavigator.h"

#include <QTimer>

#include "library/Group.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/DesktopServices.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/logic/ShownComics.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/SharedPrompting.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/ComicReadingNavigator.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"

namespace vlm {

// What the reading windows hold; answers nothing once released.
class LibraryReadingNavigator::Navigator : public ForwardingReadingNavigator<LibraryReadingNavigator> {
    using ForwardingReadingNavigator::ForwardingReadingNavigator;
};

// The library's opening of comics, with what it asks the user through.
struct LibraryReadingNavigator::Opening {
    SharedPrompter prompter;
    SharedFilePanels panels;
    FreedesktopFileManager fileManager;
    FreedesktopTrash trash;
    // Declared last so that it is destroyed first, while the prompter, panels and file services
    // handed to it still exist.
    std::unique_ptr<LibraryComicCommands> commands;
};

LibraryReadingNavigator::LibraryReadingNavigator(ManagedObjectContext& context, ComicDocumentController& documents,
                                                 const UserDefaults& layout, QObject* parent)
    : QObject(parent),
      context_(context),
      documents_(documents),
      layout_(layout),
      navigator_(std::make_shared<Navigator>(this)) {}

LibraryReadingNavigator::~LibraryReadingNavigator() { release(); }

void LibraryReadingNavigator::install() {
    if (!released_ && !ComicWindowController::readingNavigator())
        ComicWindowController::setReadingNavigator(navigator_);
}

// Can run more than once, as when takeChain is followed by the destructor. A timer or first-page
// signal still pending afterwards ends at the released_ test in makeOrderAndRevalidate.
void LibraryReadingNavigator::release() {
    released_ = true;
    navigator_->detach();
    // Cleared only while it is still this object's, so a navigator installed by someone else stays
    // in place.
    if (ComicWindowController::readingNavigator() == navigator_) ComicWindowController::setReadingNavigator(nullptr);
    waitingFor_ = nullptr;
    // An opening under way (an alert of its recovery is up) keeps its
    // commands until it returns.
    opening_.reset();
    shown_.reset();
    chain_.reset();
}

std::unique_ptr<ComicFilterChain> LibraryReadingNavigator::takeChain() {
    // Moved out before release, which would otherwise destroy the chain.
    std::unique_ptr<ComicFilterChain> chain = std::move(chain_);
    release();
    return chain;
}

// After release makeOrder builds nothing, and the shared empty list is returned.
const QList<ManagedObject*>& LibraryReadingNavigator::arrangedComics() {
    static const QList<ManagedObject*> none;
    makeOrder();
    return chain_ ? shown_->of(chain_->oComicsController().arrangedObjects()) : none;
}

ManagedObject* LibraryReadingNavigator::previousComicBookFor(ManagedObject* comic) { return neighbour(comic, -1); }
ManagedObject* LibraryReadingNavigator::nextComicBookFor(ManagedObject* comic) { return neighbour(comic, +1); }

void LibraryReadingNavigator::openComics(const QList<ManagedObject*>& comics) {
    makeOrder();
    if (released_) return;
    // Made at the first opening: a window that only reads needs none of it
    // (its imports take the shared indexer over).
    if (!opening_) {
        opening_ = std::make_shared<Opening>();
        LibraryComicCommands::Hooks hooks;
        hooks.arrangedComics = [this] { return arrangedComics(); };
        // The chain is tested at each call because an opening still under way can ask after
        // release has dropped it.
        hooks.selectedGroup = [this] { return chain_ ? chain_->selectedGroup() : nullptr; };
        hooks.refreshChain = [this] {
            if (chain_) chain_->sortComics();
        };
        opening_->commands = std::make_unique<LibraryComicCommands>(
            context_, opening_->prompter, opening_->panels, opening_->fileManager, opening_->trash, documents_,
            std::move(hooks));
    }
    const std::shared_ptr<Opening> hold = opening_;
    hold->commands->openComics(comics);
}

// With a chain the answer comes at once. Without one, a comic that no open document's reading
// window shows means a window still being made, so the search is repeated next turn; a window
// still without its first page means waiting for that page; otherwise arrangedComics builds the
// chain now. Only the sign of step matters: -1 asks for the previous comic, +1 for the next.
ManagedObject* LibraryReadingNavigator::neighbour(ManagedObject* comic, int step) {
    if (released_ || !comic) return nullptr;
    if (!chain_) {
        if (!windowShowing(comic)) {
            lookForWindowLater();
            return nullptr;
        }
        if (ComicWindowController* waiting = windowAwaitingFirstPage()) {
            waitForFirstPageOf(waiting);
            return nullptr;
        }
    }
    const QList<ManagedObject*>& order = arrangedComics();
    return step < 0 ? vlm::previousComicBookFor(comic, order) : vlm::nextComicBookFor(comic, order);
}

void LibraryReadingNavigator::waitForFirstPageOf(ComicWindowController* window) {
    // One wait at a time, so repeated questions do not pile up connections. If the window is
    // deleted before its first page, the QPointer turns null and a later question can start a new
    // wait.
    if (waitingFor_) return;
    waitingFor_ = window;
    // The first page's own turn ends first (and, for a timed launch, its
    // report).
    connect(window, &ComicWindowController::firstPageShown, this, [this] {
        waitingFor_ = nullptr;
        QTimer::singleShot(0, this, &LibraryReadingNavigator::makeOrderAndRevalidate);
    }, Qt::SingleShotConnection);
}

void LibraryReadingNavigator::lookForWindowLater() {
    // A window asks while it is being made, before its document holds it.
    if (lookingForWindow_) return;
    // Several questions in one turn, such as next and previous, share one timer. The flag is
    // cleared before the order is tried, so a later question can schedule another look.
    lookingForWindow_ = true;
    QTimer::singleShot(0, this, [this] {
        lookingForWindow_ = false;
        makeOrderAndRevalidate();
    });
}

// Closed documents are passed over, since a window closed before its first page would otherwise
// hold the order back for good.
ComicWindowController* LibraryReadingNavigator::windowAwaitingFirstPage() const {
    for (ComicDocument* document : documents_.documents())
        if (auto* window = dynamic_cast<ComicWindowController*>(document->windowController());
            window && !document->isClosed() && !window->hasShownFirstPage())
            return window;
    return nullptr;
}

// Compares addresses, so comic must be the very object the document holds. The result is also null
// while that document has no window controller, or has one of another type.
ComicWindowController* LibraryReadingNavigator::windowShowing(ManagedObject* comic) const {
    for (ComicDocument* document : documents_.documents())
        if (!document->isClosed() && document->comicBook() == comic)
            return dynamic_cast<ComicWindowController*>(document->windowController());
    return nullptr;
}

void LibraryReadingNavigator::makeOrder() {
    if (chain_ || released_) return;
    // As the library window sets its chain up: the browser's first choice
    // (when its pane is shown), then the library list.
    chain_ = std::make_unique<ComicFilterChain>(context_);
    Group* library = nullptr;
    {
        // Needed only to find the library list and gone at the end of this block; library is used
        // after it, so the group must not depend on this controller. If no list has the library
        // priority, library stays null.
        GroupArrayController lists(context_);
        for (Group* list : lists.arrangedGroups())
            if (list->priority() == Group::kLibraryPriority) {
                library = list;
                break;
            }
    }
    if (LibraryWindowController::browserPaneShownAtStart(layout_)) chain_->activateBrowserPane();
    chain_->applyPredicateFromGroup(library);
    shown_ = std::make_unique<ShownComics>();
}

void LibraryReadingNavigator::makeOrderAndRevalidate() {
    // Tested again because a question asked since this turn was scheduled may have built the
    // chain, or a release may have come in between.
    if (chain_ || released_) return;
    // Not before every reading window has put its first page on screen.
    if (ComicWindowController* waiting = windowAwaitingFirstPage()) return waitForFirstPageOf(waiting);
    // The chain has to exist before the windows revalidate: neighbour then answers them from it
    // instead of returning null and scheduling yet another turn.
    makeOrder();
    for (ComicDocument* document : documents_.documents())
        if (auto* window = dynamic_cast<ComicWindowController*>(document->windowController());
            window && !document->isClosed())
            ComicViewCommands::of(*window)->validateAll();
}

}  // namespace vlm
