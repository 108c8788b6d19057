// The reading window's side of full screen: moving the scroll view (with the
// canvas) into the application's full-screen window and back, handing that
// window from one reading window to the next, and giving back the viewing
// modes the motion sensor may have changed meanwhile.
//
// A reading window that closes while its canvas is in full screen ends full
// screen first, so the full-screen window never shows a canvas whose reading
// window is gone; the window then closes without storing its frame, drawer
// state or status, as a window closed in full screen does.
#include "reader/window/ComicWindowController.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "library/SettingsKeys.h"
#include "platform/DelayedCall.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/UserDefaults.h"
#include "reader/window/ComicReadingWindow.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/FullScreenWindow.h"

namespace vlm {

namespace {

const QString kHideReadingWindow = QStringLiteral("hideReadingWindow");
constexpr double kHideReadingWindowDelay = 0.2;

// The full-screen window's view of one reading window controller. It holds
// the controller weakly: a controller that is gone receives nothing.
class ComicFullScreenClient : public FullScreenWindowClient {
public:
    explicit ComicFullScreenClient(ComicWindowController* controller) : controller_(controller) {}

    ComicWindowController* controller() const { return controller_; }

    void performFullScreenCommand(const QString& action, QObject* sender) override {
        ComicWindowController* c = controller_;
        if (!c) return;
        // The remote's scroll buttons go straight to the scroll view.
        using Scroll = void (ComicWindowController::*)();
        static const QHash<QString, Scroll> scrolls = {
            {QStringLiteral("scrollPageUp"), &ComicWindowController::scrollPageUp},
            {QStringLiteral("scrollPageDown"), &ComicWindowController::scrollPageDown},
            {QStringLiteral("scrollPageLeft"), &ComicWindowController::scrollPageLeft},
            {QStringLiteral("scrollPageRight"), &ComicWindowController::scrollPageRight},
        };
        if (const auto it = scrolls.constFind(action); it != scrolls.constEnd()) {
            (c->*(*it))();
            return;
        }
        // Page and comic turns go to the controller as they are: the display's
        // buttons swap in manga order, so they are not validated as menu items.
        using Action = void (ComicWindowController::*)(QObject*);
        static const QHash<QString, Action> turns = {
            {QStringLiteral("myToggleFullScreen"), &ComicWindowController::myToggleFullScreen},
            {QStringLiteral("doGoToNextPage"), &ComicWindowController::doGoToNextPage},
            {QStringLiteral("doGoToPreviousPage"), &ComicWindowController::doGoToPreviousPage},
            {QStringLiteral("doGoToFirstPage"), &ComicWindowController::doGoToFirstPage},
            {QStringLiteral("doGoToLastPage"), &ComicWindowController::doGoToLastPage},
            {QStringLiteral("doGoToNextComic"), &ComicWindowController::doGoToNextComic},
            {QStringLiteral("doGoToPreviousComic"), &ComicWindowController::doGoToPreviousComic},
        };
        if (const auto it = turns.constFind(action); it != turns.constEnd()) {
            (c->*(*it))(sender);
            return;
        }
        // The view commands run as the reading window's own would, with its validation.
        ComicViewCommands::of(*c)->performNamed(action, sender);
    }

    bool validateFullScreenCommand(const QString& action, QString* title) override {
        ComicWindowController* c = controller_;
        if (!c) return false;
        const std::optional<ComicViewCommand> command = comicViewCommandForIdentifier(action);
        if (!command) return false;
        const ComicMenuValidation v = ComicViewRules::validateMenuItem(*command, ComicViewCommands::of(*c)->state());
        if (title && !v.title.isEmpty()) *title = v.title;
        return v.enabled;
    }

    void fullScreenWindowDidBecomeMain() override {
        if (ComicWindowController* c = controller_) c->windowDidBecomeMain();
    }

    void fullScreenDidClose() override {
        if (ComicWindowController* c = controller_) c->fullScreenDidClose();
    }

    KeyValueCoding* viewingRecord() const override {
        ComicWindowController* c = controller_;
        return c ? c->docInfo() : nullptr;
    }

private:
    QPointer<ComicWindowController> controller_;
};

ComicWindowController* clientController(const FullScreenWindow* window) {
    const auto* client = window ? dynamic_cast<const ComicFullScreenClient*>(window->comicWindowController()) : nullptr;
    return client ? client->controller() : nullptr;
}

bool setting(const char* key) { return UserDefaultsController::shared().value(QLatin1String(key)).toBool(); }

}  // namespace

ComicWindowController* ComicWindowController::controllerForWindow(const QWidget* window) {
    if (!window) return nullptr;
    if (const auto* full = qobject_cast<const FullScreenWindow*>(window)) return clientController(full);
    if (const auto* reading = qobject_cast<const ComicReadingWindow*>(window)) return reading->windowController();
    return nullptr;
}

void ComicWindowController::myToggleFullScreen(QObject*) {
    if (!scrollView_) return;
    if (auto* full = qobject_cast<FullScreenWindow*>(scrollView_->window())) {
        full->close();
        return;
    }
    enableFullScreen();
}

void ComicWindowController::enableFullScreen() {
    if (closed_ || !scrollView_ || !window_) return;
    if (qobject_cast<FullScreenWindow*>(scrollView_->window())) return;

    FullScreenWindow* full = FullScreenWindow::current();
    if (full && !full->isClosing()) {
        // Full screen shows another comic: that reading window gets its
        // scroll view back, and this one's takes its place.
        full->takeContentView();
        if (ComicWindowController* previous = clientController(full)) previous->restoreWindowContent();
        full->setContentView(scrollView_);
    } else {
        full = new FullScreenWindow(scrollView_, window_->screen());
        FullScreenWindow::setCurrent(full);
    }
    full->setComicWindowController(std::make_unique<ComicFullScreenClient>(this));
    // The reading window's shortcuts work in full screen too.
    full->addActions(ComicViewCommands::of(*this)->actions());

    // A reading window that closes in full screen ends it first.
    connect(this, &ComicWindowController::windowWillClose, full, [this] {
        if (!isCanvasInFullScreenWindow()) return;
        closingInFullScreen_ = true;
        if (auto* shown = qobject_cast<FullScreenWindow*>(scrollView_->window())) shown->close();
    });

    // A controller that goes without closing its window first (its document
    // closed from elsewhere) takes its canvas with it: full screen ends too.
    connect(this, &QObject::destroyed, full, [full] {
        if (!clientController(full)) full->close();
    });

    redrawDisplay();
    full->showAndFadeIn();
    DelayedCall::performCoalesced(static_cast<QObject*>(this), kHideReadingWindow, {}, kHideReadingWindowDelay,
                                  [this] {
                                      if (window_ && isCanvasInFullScreenWindow()) window_->hide();
                                  });
    full->activateWindow();
    scrollView_->setFocus(Qt::OtherFocusReason);

    if (setting(settings::enableMotionSensor)) {
        ManagedObject* comic = comicBook();
        oldPageMode_ = comic ? comic->valueForKeyPath(QStringLiteral("docInfo.pageMode")) : QVariant();
        oldScaleMode_ = comic ? comic->valueForKeyPath(QStringLiteral("docInfo.scaleMode")) : QVariant();
        oldScaleFactor_ = comic ? comic->valueForKeyPath(QStringLiteral("docInfo.scaleFactor")) : QVariant();
    }
}

void ComicWindowController::restoreWindowContent() {
    DelayedCall::cancel(static_cast<QObject*>(this), kHideReadingWindow);
    if (FullScreenWindow* full = FullScreenWindow::current())
        for (QAction* action : ComicViewCommands::of(*this)->actions()) full->removeAction(action);
    if (!scrollView_ || !window_) return;
    if (auto* full = qobject_cast<FullScreenWindow*>(scrollView_->window()); full && full->contentView() == scrollView_)
        full->takeContentView();
    if (window_->centralWidget() != scrollView_) window_->setCentralWidget(scrollView_);
    scrollView_->show();
    if (canvas_) canvas_->unsetCursor();
    redrawDisplay();
    if (!closingInFullScreen_) window_->show();

    if (!oldPageMode_.isValid()) return;
    if (closingInFullScreen_) {
        // No later turn for a window that is going: give the modes back now.
        resetToOldViewingMode();
        return;
    }
    // Queued, not waited for. The values travel with the call, so the modes
    // come back even when this window has gone by then.
    const std::weak_ptr<KeyValueCoding> comic =
        comicBook() ? comicBook()->weak_from_this() : std::weak_ptr<KeyValueCoding>();
    const QVariant page = oldPageMode_, scale = oldScaleMode_, factor = oldScaleFactor_;
    oldPageMode_ = oldScaleMode_ = oldScaleFactor_ = QVariant();
    QTimer::singleShot(0, qApp, [comic, page, scale, factor] {
        const std::shared_ptr<KeyValueCoding> record = comic.lock();
        if (!record) return;
        record->setValueForKeyPath(QStringLiteral("docInfo.pageMode"), page);
        record->setValueForKeyPath(QStringLiteral("docInfo.scaleMode"), scale);
        if (scale.toInt() == 0) record->setValueForKeyPath(QStringLiteral("docInfo.scaleFactor"), factor);
    });
}

void ComicWindowController::resetToOldViewingMode() {
    if (ManagedObject* comic = comicBook(); comic && oldPageMode_.isValid()) {
        comic->setValueForKeyPath(QStringLiteral("docInfo.pageMode"), oldPageMode_);
        comic->setValueForKeyPath(QStringLiteral("docInfo.scaleMode"), oldScaleMode_);
        // A zoom factor means something only in actual size.
        if (oldScaleMode_.toInt() == 0)
            comic->setValueForKeyPath(QStringLiteral("docInfo.scaleFactor"), oldScaleFactor_);
    }
    oldPageMode_ = oldScaleMode_ = oldScaleFactor_ = QVariant();
}

void ComicWindowController::fullScreenDidClose() {
    FullScreenWindow* full = scrollView_ ? qobject_cast<FullScreenWindow*>(scrollView_->window()) : nullptr;
    restoreWindowContent();
    if (!full || FullScreenWindow::current() == full) FullScreenWindow::setCurrent(nullptr);
}

}  // namespace vlm
