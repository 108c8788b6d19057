// The reading window's side of the toolbar, menus and view commands: the
// window's ComicViewCommands, a child of the controller made on first use
// during set-up, with the controller as its host.
//
// The commands build the toolbar "VLMDocumentWindowToolbar" into the
// window's tool bar, put the Go and View menus into the window's menu bar,
// give the canvas its contextual menu and revalidate whenever a spread is
// drawn. Commands they do not perform themselves come back to the controller
// (navigation, full screen), to the pages drawer (drawer, pages, bookmarks,
// go-to sheet) or to the handlers other parts of the window register
// (panels).
#include "reader/window/ComicWindowController.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>

#include "reader/window/ComicDocumentToolbar.h"
#include "reader/window/ComicPagesDrawer.h"
#include "platform/ManagedObject.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/InspectorPanelCommands.h"

namespace vlm {

namespace {

const QString kViewCommandsName = QStringLiteral("ComicViewCommands");

class ControllerCommandHost final : public ComicViewCommandHost {
public:
    explicit ControllerCommandHost(ComicWindowController& controller) : c_(controller) {}

    KeyValueCoding* viewingRecord() override {
        // The canvas reads the same record; it also stands in when the comic has none.
        if (ComicCanvasView* canvas = c_.canvasView(); canvas && canvas->dataSource()) return canvas->dataSource().get();
        return c_.docInfo();
    }
    ComicCanvasView* canvas() override { return c_.canvasView(); }
    QWidget* window() override { return c_.window(); }
    bool canSelectNext() override { return c_.canSelectNext(); }
    bool canSelectPrevious() override { return c_.canSelectPrevious(); }
    bool nextComicExists() override { return c_.nextComicExists(); }
    bool prevComicExists() override { return c_.prevComicExists(); }
    bool isThumbnailDrawerOpen() override {
        // Asked before the window is shown too, so the dock's own wish counts.
        QDockWidget* drawer = c_.pagesDrawer();
        return drawer && !drawer->isHidden();
    }
    bool isInFullScreen() override { return c_.isCanvasInFullScreenWindow(); }
    bool bookmarkExists() override { return ComicPagesDrawer::of(c_)->bookmarkExists(); }
    int visiblePageCount() override { return c_.pageList()->count(); }
    std::optional<int> selectionIndex() override { return c_.pageList()->selectionIndex(); }
    void selectPageIndex(int index) override { c_.pageList()->setSelectionIndex(index); }
    void refreshDisplay() override { c_.refreshDisplay(); }
    void zoomLiveStarted() override { c_.zoomLiveStarted(nullptr); }
    void zoomLiveStopped() override { c_.zoomLiveStopped(nullptr); }
    QMenu* bookmarksMenu() override { return ComicPagesDrawer::of(c_)->bookmarksMenu(); }

    void performCommand(ComicViewCommand command, QObject* sender) override {
        using C = ComicViewCommand;
        switch (command) {
        case C::GoToNextPage:
            c_.doGoToNextPage(sender);
            break;
        case C::GoToPreviousPage:
            c_.doGoToPreviousPage(sender);
            break;
        case C::GoToFirstPage:
            c_.doGoToFirstPage(sender);
            break;
        case C::GoToLastPage:
            c_.doGoToLastPage(sender);
            break;
        case C::GoToNextComic:
            c_.doGoToNextComic(sender);
            break;
        case C::GoToPreviousComic:
            c_.doGoToPreviousComic(sender);
            break;
        case C::ToggleFullScreen:
            c_.myToggleFullScreen(sender);
            break;
        case C::ToggleThumbnailDrawer:
            if (QDockWidget* drawer = c_.pagesDrawer()) drawer->setVisible(drawer->isHidden());
            break;
        case C::GoToPage:
            ComicPagesDrawer::of(c_)->doGoToPage();
            break;
        case C::HideComicPages:
            ComicPagesDrawer::of(c_)->doHideComicPages();
            break;
        case C::SortComicPagesByName:
            ComicPagesDrawer::of(c_)->sortComicPagesByName();
            break;
        case C::AddBookmark:
            ComicPagesDrawer::of(c_)->doAddBookmark();
            break;
        case C::EditBookmark:
            ComicPagesDrawer::of(c_)->doEditBookmark();
            break;
        case C::RemoveBookmark:
            ComicPagesDrawer::of(c_)->doRemoveBookmark();
            break;
        default:
            // The panels: their owners register handlers (setCommandHandler).
            break;
        }
    }

    bool performsCommand(ComicViewCommand command) override {
        using C = ComicViewCommand;
        // The panels are performed by handlers their owners register.
        return command != C::ShowComicInfoPanel && command != C::ShowImageInfoPanel &&
               command != C::ShowImageCorrectionInfoPanel;
    }

private:
    ComicWindowController& c_;
};

}  // namespace

ComicViewCommands* ComicViewCommands::of(ComicWindowController& controller) {
    if (auto* existing = controller.findChild<ComicViewCommands*>(kViewCommandsName, Qt::FindDirectChildrenOnly))
        return existing;
    auto* commands = new ComicViewCommands(std::make_unique<ControllerCommandHost>(controller), &controller);
    commands->setObjectName(kViewCommandsName);
    if (QToolBar* bar = controller.toolbar()) commands->attachToolbar(bar);
    if (QMainWindow* window = controller.window()) commands->installMenus(window->menuBar());
    commands->installCanvasContextMenu(controller.canvasView());
    QObject::connect(&controller, &ComicWindowController::displayRedrawn, commands, &ComicViewCommands::validateAll);
    installInspectorPanelCommands(*commands, controller);
    return commands;
}

void ComicWindowController::updateToolbarItemsForPageMode() { ComicViewCommands::of(*this)->updateToolbarItemsForPageMode(); }

void ComicWindowController::updateTBScaleFactorTextField() { ComicViewCommands::of(*this)->updateTBScaleFactorTextField(); }

void ComicWindowController::updateTBGotoPageField() { ComicViewCommands::of(*this)->updateTBGotoPageField(); }

}  // namespace vlm
