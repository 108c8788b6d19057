// The view commands of one reading window: page and scale modes, zoom,
// rotation, the lens, the full-screen display option, the toolbar's two
// number fields, menu validation and the window's Go and View menus.
//
// The commands change the comic's viewing record ("pageMode", "scaleMode",
// "scaleFactor", "rotationAngle"); the canvas and the window follow the record
// by observation, and so does this object (mode check marks, the manga swap
// of the page buttons, the percentage field). Commands that belong to the
// window itself or to other parts of it (navigation, drawer, full screen,
// panels, bookmarks) are handed to the host.
//
// Dispatch goes by the command each action carries as data, never by its
// title, and a command is performed only while its validation enables it,
// whatever reached it (menu, shortcut, toolbar, the fields).
// Lives on the main thread.
#pragma once

#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "reader/logic/ComicViewCommand.h"
#include "reader/logic/ComicViewRules.h"

class QAction;
class QLineEdit;
class QMenuBar;
class QToolBar;

namespace vlm {

class ComicCanvasView;
class ComicDocumentToolbar;
class ComicWindowController;
class KeyValueCoding;

// What the commands need of their reading window.
class ComicViewCommandHost {
public:
    virtual ~ComicViewCommandHost() = default;

    // The comic's viewing record; null while there is none.
    virtual KeyValueCoding* viewingRecord() = 0;
    virtual ComicCanvasView* canvas() { return nullptr; }
    virtual QWidget* window() { return nullptr; }

    virtual bool canSelectNext() = 0;
    virtual bool canSelectPrevious() = 0;
    virtual bool nextComicExists() { return false; }
    virtual bool prevComicExists() { return false; }
    virtual bool isThumbnailDrawerOpen() { return false; }  // opening or open
    virtual bool isInFullScreen() { return false; }
    virtual bool bookmarkExists() { return false; }

    // The page list.
    virtual int visiblePageCount() = 0;
    virtual std::optional<int> selectionIndex() = 0;
    virtual void selectPageIndex(int index) = 0;

    virtual void refreshDisplay() {}
    virtual void zoomLiveStarted() {}
    virtual void zoomLiveStopped() {}
    // The full-screen window, when there is one, shows or hides its display.
    virtual void setFullScreenShowOSD(bool) {}
    // A new bookmarks menu for the toolbar button and the canvas menu (the
    // caller owns it); none while bookmarks are not available.
    virtual QMenu* bookmarksMenu() { return nullptr; }

    // Commands not performed by ComicViewCommands (navigation, drawer,
    // full screen, panels, bookmarks). `sender` is the action.
    virtual void performCommand(ComicViewCommand command, QObject* sender) = 0;
    // Whether performCommand does anything for `command`; items of commands
    // nobody performs are disabled rather than doing nothing.
    virtual bool performsCommand(ComicViewCommand) { return true; }
};

class ComicViewCommands : public QObject {
    Q_OBJECT
public:
    explicit ComicViewCommands(ComicViewCommandHost& host, QObject* parent = nullptr);
    // Owns its host.
    ComicViewCommands(std::unique_ptr<ComicViewCommandHost> host, QObject* parent);
    ~ComicViewCommands() override;

    // The reading window's commands, made (with its toolbar, menus and canvas
    // menu) on first use.
    static ComicViewCommands* of(ComicWindowController& controller);

    ComicViewCommandHost& host() const { return host_; }

    // What other parts of the window plug in (each, when set, answers in
    // place of the host): a command's handler, and the drawer's and
    // bookmarks' answers, so that they need not change the host.
    void setCommandHandler(ComicViewCommand command, std::function<void(QObject* sender)> handler);
    struct Extensions {
        std::function<bool()> drawerOpen;
        std::function<bool()> bookmarkExists;
        std::function<QMenu*()> bookmarksMenu;
        std::function<void(bool)> setFullScreenShowOSD;
    };
    Extensions& extensions() { return extensions_; }
    // A new bookmarks menu (the caller owns it), or none.
    QMenu* bookmarksMenu();

    // The current state of everything validation looks at.
    ComicViewState state() const;

    // The window's action for a command (menus, shortcuts); one per command.
    QAction* action(ComicViewCommand command) const;
    QList<QAction*> actions() const;

    // The Go and View menus of the window; the menus validate their items
    // each time they open.
    QMenu* goMenu() const { return goMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    void installMenus(QMenuBar* menuBar);
    // Validation for any menu: its items are validated each time it opens.
    void validateMenuOnShow(QMenu* menu);

    // The canvas's contextual menu, validated, made anew each time (the caller
    // owns it); installCanvasContextMenu shows it on a right click in `canvas`.
    QMenu* canvasContextualMenu(QWidget* parent = nullptr);
    void installCanvasContextMenu(QWidget* canvas);

    // The toolbar "VLMDocumentWindowToolbar", filled into the window's tool bar.
    ComicDocumentToolbar* attachToolbar(QToolBar* toolbar);
    ComicDocumentToolbar* toolbar() const { return toolbar_.get(); }

    // Performs the command an action carries (the action is the sender);
    // false when it carries none or the command is disabled now.
    bool performAction(QAction* action);
    bool perform(ComicViewCommand command, QObject* sender = nullptr);
    // By the command's identifier ("doZoomIn"; "doZoomIn:" too), for windows
    // that forward commands by name; false for an unknown name.
    bool performNamed(const QString& identifier, QObject* sender = nullptr);

    // Whether anything performs the command (this object, a registered
    // handler or the host).
    bool isAvailable(ComicViewCommand command) const;
    // Validation: enables (and titles, checks) the item; answers whether enabled.
    bool validateMenuItem(QAction* item) const;
    bool validateToolbarItem(QAction* item) const;
    // All of this window's actions and visible toolbar items.
    void validateAll();

    // Actions of the view commands.
    void doTogglePageMode(QObject* sender);
    void doToggleScaleMode(QObject* sender);
    void doZoomIn(QObject* sender);
    void doZoomOut(QObject* sender);
    void doZoomInIfPossible(QObject* sender);
    void doAdjustZoomFactor(QObject* sender);
    void doRotateLeft(QObject* sender);
    void doRotateRight(QObject* sender);
    void doToggleMagnifyingLens(QObject* sender);
    void doToggleShowFullScreenOSD(QObject* sender);
    void doCustomizeToolbar(QObject* sender);
    void doTBGotoPage(QLineEdit* field);
    void doTBSetScaleFactor(QLineEdit* field);

    bool canDoZoomIn() const { return ComicViewRules::canDoZoomIn(state()); }
    bool canDoZoomOut() const { return ComicViewRules::canDoZoomOut(state()); }

    // The toolbar follows the record.
    void updateToolbarItemsForPageMode();
    void updateTBScaleFactorTextField();
    void updateTBGotoPageField();
    void updateToolbarModeControls();

    // Settings-sourced limits (a missing or unusable value gives the initial one).
    static float scaleFactorMin();
    static float scaleFactorMax();

    // Sets the viewing record's page mode (from the segmented control) or scale
    // mode, with the factor reset of actual size.
    void setPageMode(unsigned mode);
    void setScaleMode(unsigned mode);
    void setScaleFactor(float factor);

    // Follows the host's viewing record (again, when the host has a new one).
    void observeRecord();

signals:
    // A command ran (after its effect), for windows that mirror state.
    void commandPerformed(vlm::ComicViewCommand command);

private:
    void forward(ComicViewCommand command, QObject* sender);
    void stopObservingRecord();
    QVariant recordValue(const char* key) const;
    void setRecordValue(const char* key, const QVariant& value);
    void buildMenus();

    std::unique_ptr<ComicViewCommandHost> ownedHost_;
    ComicViewCommandHost& host_;
    QHash<int, std::function<void(QObject*)>> handlers_;
    Extensions extensions_;
    QList<QAction*> actions_;  // indexed by command
    QPointer<QMenu> goMenu_;
    QPointer<QMenu> viewMenu_;
    QPointer<QMenu> toolsMenu_;
    std::unique_ptr<ComicDocumentToolbar> toolbar_;
    KeyValueCoding* observedRecord_ = nullptr;
    std::weak_ptr<KeyValueCoding> observedWeak_;
    bool observedShared_ = false;
};

}  // namespace vlm
