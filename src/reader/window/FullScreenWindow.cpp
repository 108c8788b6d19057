// The full-screen window: borrowing the content, forwarding commands, the
// resting pointer, fades and the input sources it hosts.
#include "reader/window/FullScreenWindow.h"

#include <QCursor>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include "library/SettingsKeys.h"
#include "platform/Localized.h"
#include "platform/UserDefaults.h"
#include "reader/logic/IIOMotionSensor.h"
#include "reader/views/KeyboardRemoteSource.h"
#include "reader/logic/MotionSensorInput.h"
#include "reader/window/OSDTransparentWindow.h"
#include "reader/window/OSDWindowController.h"
#include "reader/logic/RemoteControlInput.h"

namespace vlm {

namespace {

// The function-local static is built on first use, so the default maker is in place before a
// setter can replace it. The constructor reads it once, so a replaced maker affects only windows
// made afterwards.
FullScreenWindow::OverlayMaker& overlayMaker() {
    static FullScreenWindow::OverlayMaker maker = FullScreenWindow::defaultOverlayMaker();
    return maker;
}

FullScreenWindow::InputSourceMaker& remoteMaker() {
    static FullScreenWindow::InputSourceMaker maker = FullScreenWindow::defaultRemoteSourceMaker();
    return maker;
}

FullScreenWindow::InputSourceMaker& motionMaker() {
    static FullScreenWindow::InputSourceMaker maker = FullScreenWindow::defaultMotionSourceMaker();
    return maker;
}

// The on-screen display as the window's overlay.
class OSDOverlay : public FullScreenOverlay {
public:
    explicit OSDOverlay(FullScreenWindow& window) : osd_(std::make_unique<OSDWindowController>(&window, &window)) {}
    QWidget* widget() override { return osd_->window(); }
    void placeForScreen(QScreen* screen) override {
        osd_->placeWindow(screen);
        osd_->showWindow();
    }
    void contentChanged() override { osd_->rebindSlider(); }
    void fadeIn() override { osd_->fadeIn(); }
    void fadeOut() override { osd_->fadeOut(); }
    bool mouseLocationInWindow() const override { return osd_->mouseLocationInWindow(); }
    void close() override {
        osd_->saveFrame();
        osd_->close();
    }

private:
    std::unique_ptr<OSDWindowController> osd_;
};

// A remote or motion input of the remote's and motion sensor's own kind,
// started on the window when the window opens.
template <class Input>
class StartedInput : public FullScreenInputSource {
public:
    using Starter = std::function<std::unique_ptr<Input>()>;
    // Keeps the recipe rather than the input: nothing is created until start(), and a starter that
    // returns null makes start() return false, on which the window drops the source.
    explicit StartedInput(Starter starter) : starter_(std::move(starter)) {}
    bool start() override {
        input_ = starter_();
        return input_ != nullptr;
    }
    void stop() override {
        // Does nothing when the input never started or was already stopped, so it may be called in
        // any state.
        if (input_) input_->stop();
        input_.reset();
    }

private:
    Starter starter_;
    std::unique_ptr<Input> input_;
};

// The QPointer turns null by itself when the window is destroyed, so current() does not hand out a
// dangling pointer.
QPointer<FullScreenWindow>& currentWindow() {
    static QPointer<FullScreenWindow> window;
    return window;
}

bool setting(const char* key) {
    return UserDefaultsController::shared().value(QString::fromLatin1(key)).toBool();
}

// One name for the pending hide, so that scheduling it again replaces the earlier request instead
// of adding a second one.
const QString kHideOperation = QStringLiteral("hideMouseCursor");
constexpr int kFadeMs = 250;

}  // namespace

FullScreenWindow::OverlayMaker FullScreenWindow::defaultOverlayMaker() {
    return [](FullScreenWindow& window) { return std::make_unique<OSDOverlay>(window); };
}

FullScreenWindow::InputSourceMaker FullScreenWindow::defaultRemoteSourceMaker() {
    // The media keys pressed in the full-screen window stand for the remote.
    return [](FullScreenWindow& window) -> std::unique_ptr<FullScreenInputSource> {
        // The starter holds the window by reference. That works because the window owns the source
        // and stops it in its destructor at the latest.
        return std::make_unique<StartedInput<RemoteControlInput>>([&window] {
            return RemoteControlInput::start(std::make_unique<KeyboardRemoteSource>(&window), window, &window);
        });
    };
}

FullScreenWindow::InputSourceMaker FullScreenWindow::defaultMotionSourceMaker() {
    // The accelerometer; the input polls on a timer of its own.
    return [](FullScreenWindow& window) -> std::unique_ptr<FullScreenInputSource> {
        return std::make_unique<StartedInput<MotionSensorInput>>(
            [&window] { return MotionSensorInput::start(std::make_unique<IIOMotionSensor>(), window); });
    };
}

// An empty maker is allowed here and in the two setters below: the window tests the maker before
// calling it and then simply goes without that overlay or input.
void FullScreenWindow::setOverlayMaker(OverlayMaker maker) { overlayMaker() = std::move(maker); }
void FullScreenWindow::setRemoteSourceMaker(InputSourceMaker maker) { remoteMaker() = std::move(maker); }
void FullScreenWindow::setMotionSourceMaker(InputSourceMaker maker) { motionMaker() = std::move(maker); }

static std::function<void()>& libraryWindowRaiser() {
    static std::function<void()> raise;
    return raise;
}

void FullScreenWindow::setLibraryWindowRaiser(std::function<void()> raise) { libraryWindowRaiser() = std::move(raise); }

void FullScreenWindow::raiseLibraryWindow() {
    if (libraryWindowRaiser()) libraryWindowRaiser()();
}

void FullScreenWindow::leaveEvent(QEvent* event) {
    // Leaving for the space outside the window (not for a child or the
    // on-screen display) hands the keyboard to the library window.
    if (!frameGeometry().contains(QCursor::pos())) raiseLibraryWindow();
    QWidget::leaveEvent(event);
}

FullScreenWindow* FullScreenWindow::current() { return currentWindow().data(); }
void FullScreenWindow::setCurrent(FullScreenWindow* window) { currentWindow() = window; }

bool FullScreenWindow::fadesSupported() {
    // Only X11 honours a top-level window's opacity; elsewhere (Wayland, the
    // offscreen platform) the window simply appears and disappears.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

FullScreenWindow::FullScreenWindow(QWidget* contentView, QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    setAttribute(Qt::WA_DeleteOnClose, false);  // deleted once the close (and its fade) is done
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setWindowTitle(L("Full Screen"));
    // Without tracking, Qt reports moves over this widget only while a button is held, and a plain
    // move could not bring the pointer back.
    setMouseTracking(true);
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    // Start invisible, so that fadeIn() has an opacity below 1.0 to animate from.
    if (fadesSupported()) setWindowOpacity(0.0);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The overlay does not exist yet, so setContentView() cannot raise it here; the constructor
    // raises it itself once it is made.
    setContentView(contentView);

    // Moves over the content are delivered to the child widgets, not to this window, so they are
    // watched at the application and sorted out in eventFilter().
    qApp->installEventFilter(this);
    scheduleHide(kFirstHideDelay);

    if (overlayMaker()) overlay_ = overlayMaker()(*this);
    if (overlay_) {
        if (QWidget* display = overlay_->widget()) {
            // Moving a widget to a new parent hides it, hence the show() further down; raise()
            // then puts the display above the content added earlier.
            display->setParent(this);
            overlay_->placeForScreen(screen);
            display->show();
            display->raise();
        }
    }
    startInputSources();
}

// Also covers a window deleted without being closed. After closeEvent() most of these steps find
// nothing left to do, so each one must stay harmless when repeated.
FullScreenWindow::~FullScreenWindow() {
    DelayedCall::cancelAll(this);
    qApp->removeEventFilter(this);
    showMouseCursor();
    stopInputSources();
    if (overlay_) overlay_->close();
    overlay_.reset();
    // Content still here belongs to a reading window: never delete it with us.
    if (content_) takeContentView();
    if (currentWindow() == this) currentWindow() = nullptr;
}

// The settings are read once, as the window is made; switching an input on or off later does not
// affect a window that is already open.
void FullScreenWindow::startInputSources() {
    if (setting(settings::enableAppleRemote) && remoteMaker()) {
        remote_ = remoteMaker()(*this);
        if (remote_ && !remote_->start()) remote_.reset();
    }
    if (setting(settings::enableMotionSensor) && motionMaker()) {
        motion_ = motionMaker()(*this);
        if (motion_ && !motion_->start()) motion_.reset();
        if (motion_ && motion_->pollInterval() > 0) {
            // The timer callback keeps a bare pointer to the source, so the timer must be stopped
            // before motion_ is reset, as stopInputSources() does.
            FullScreenInputSource* source = motion_.get();
            motionTimer_.start(motion_->pollInterval(), [source] { source->poll(); }, true);
        }
    }
}

void FullScreenWindow::stopInputSources() {
    if (remote_) remote_->stop();
    remote_.reset();
    motionTimer_.stop();
    if (motion_) motion_->stop();
    motion_.reset();
}

// The client is stored before the overlay is told, so that an overlay asking for the record
// through readerDocInfo() meets the new client.
void FullScreenWindow::setComicWindowController(std::unique_ptr<FullScreenWindowClient> client) {
    client_ = std::move(client);
    if (overlay_) overlay_->contentChanged();
}

// Passing null only releases the present content. The same view again is a no-op, which avoids
// taking it out of the layout and putting it back.
void FullScreenWindow::setContentView(QWidget* view) {
    if (view == content_) return;
    if (content_) takeContentView();
    content_ = view;
    if (!view) return;
    // Adding to the layout makes the window the view's parent. A new child is stacked on top of
    // its siblings, so the overlay has to be raised again afterwards.
    layout_->addWidget(view);
    view->show();
    if (overlay_ && overlay_->widget()) overlay_->widget()->raise();
}

// Hands the view to the caller without a parent, or returns null when there is none. Removing it
// from the layout alone would leave it a child of this window, to be deleted along with it.
QWidget* FullScreenWindow::takeContentView() {
    QWidget* view = content_;
    content_ = nullptr;
    if (!view) return nullptr;
    layout_->removeWidget(view);
    // A reading window that already took its view back keeps it.
    if (view->parentWidget() == this) view->setParent(nullptr);
    return view;
}

namespace {

// Commands are named as the reading window's actions name them
// ("doZoomIn"); a selector-style name ("doZoomIn:") means the same.
QString commandName(const QString& action) {
    return action.endsWith(QLatin1Char(':')) ? action.chopped(1) : action;
}

}  // namespace

const QStringList& FullScreenWindow::forwardedCommands() {
    static const QStringList commands = {
        QStringLiteral("myToggleFullScreen"),  QStringLiteral("doZoomIn"),
        QStringLiteral("doZoomInIfPossible"),  QStringLiteral("doZoomOut"),
        QStringLiteral("doGoToNextPage"),      QStringLiteral("doGoToPreviousPage"),
        QStringLiteral("doGoToFirstPage"),     QStringLiteral("doGoToLastPage"),
        QStringLiteral("doTogglePageMode"),    QStringLiteral("doToggleScaleMode"),
        QStringLiteral("doRotateLeft"),        QStringLiteral("doRotateRight"),
        QStringLiteral("doGoToNextComic"),     QStringLiteral("doGoToPreviousComic"),
        QStringLiteral("doToggleShowFullScreenOSD"), QStringLiteral("doToggleMagnifyingLens"),
    };
    return commands;
}

// These are swallowed, not passed on: performCommand() reports them as handled without doing
// anything, and validateMenuItem() shows them as unavailable.
const QStringList& FullScreenWindow::disabledCommands() {
    static const QStringList commands = {
        QStringLiteral("toggleToolbarShown"), QStringLiteral("showHelp"),
        QStringLiteral("openDocument"),       QStringLiteral("undo"),
        QStringLiteral("redo"),               QStringLiteral("performMiniaturize"),
        QStringLiteral("performZoom"),        QStringLiteral("arrangeInFront"),
        QStringLiteral("doCustomizeToolbar"),
    };
    return commands;
}

// The result tells whether the name was dealt with here, not whether anything happened. "undo"
// gives true with no effect, "doZoomIn:" is forwarded as "doZoomIn" and gives true even without a
// client, and a name in neither list gives false.
bool FullScreenWindow::performCommand(const QString& action, QObject* sender) {
    const QString name = commandName(action);
    if (disabledCommands().contains(name)) return true;
    if (!forwardedCommands().contains(name)) return false;
    if (client_) client_->performFullScreenCommand(name, sender);
    return true;
}

void FullScreenWindow::performReaderCommand(ReaderCommand command, QObject* sender) {
    switch (command) {
    // The scroll commands are not among forwardedCommands(), so performCommand() would turn them
    // down; they go straight to the client.
    case ReaderCommand::ScrollPageUp:
    case ReaderCommand::ScrollPageDown:
    case ReaderCommand::ScrollPageLeft:
    case ReaderCommand::ScrollPageRight:
        if (client_) client_->performFullScreenCommand(QString::fromLatin1(readerCommandName(command)), sender);
        return;
    default:
        performCommand(QString::fromLatin1(readerCommandName(command)), sender);
    }
}

KeyValueCoding* FullScreenWindow::readerDocInfo() const { return client_ ? client_->viewingRecord() : nullptr; }

// Leaving full screen stays available even without a client; the other commands need one to answer
// for them. The title may be null when the caller wants only the state.
bool FullScreenWindow::validateMenuItem(const QString& action, QString* title) {
    const QString name = commandName(action);
    if (disabledCommands().contains(name)) return false;
    if (name == QLatin1String("myToggleFullScreen")) {
        if (title) *title = L("Exit Full Screen");
        return true;
    }
    return client_ ? client_->validateFullScreenCommand(name, title) : false;
}

bool FullScreenWindow::showOSDSetting() const { return setting(settings::showFullScreenOSD); }

void FullScreenWindow::showAndFadeIn() {
    // The window must be visible before fadeIn(), which gives a hidden window its full opacity at
    // once instead of animating it.
    showFullScreen();
    activateWindow();
    fadeIn();
}

void FullScreenWindow::fadeIn() {
    // A second call does nothing until fadeOut() clears the flag, so a running fade is not
    // restarted.
    if (closing_ || fadedIn_) return;
    fadedIn_ = true;
    const auto fadeInDisplay = [this] {
        // Checked again here because this may run when the fade ends, by which time the window may
        // be closing and its overlay gone.
        if (!closing_ && overlay_ && showOSDSetting()) overlay_->fadeIn();
    };
    if (!fadesSupported() || !isVisible()) {
        if (fadesSupported()) setWindowOpacity(1.0);
        fadeInDisplay();
        return;
    }
    // Two animations on the same property would overwrite each other's values. A fade stopped
    // early does not emit finished(), so its follow-up step is skipped.
    if (fade_) fade_->stop();
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(kFadeMs);
    // With no start value the animation begins at the current opacity: a window caught at 0.4 goes
    // from 0.4 to 1.0 without a jump.
    animation->setEndValue(1.0);
    connect(animation, &QPropertyAnimation::finished, this, fadeInDisplay);
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Fades the window without hiding or closing it, so fadeIn() can bring it back. Where fades are
// not supported only the overlay reacts.
void FullScreenWindow::fadeOut() {
    fadedIn_ = false;
    if (overlay_) overlay_->fadeOut();
    if (fade_) fade_->stop();
    if (!fadesSupported()) return;
    if (!isVisible() || windowOpacity() == 0.0) {
        setWindowOpacity(0.0);
        return;
    }
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(kFadeMs);
    animation->setEndValue(0.0);
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FullScreenWindow::setShowOSD(bool show) {
    if (show) {
        // Showing counts as a mouse move: the pointer returns, the hide delay starts over, and the
        // display appears only if its setting is on.
        mouseMoved();
    } else if (overlay_) {
        overlay_->fadeOut();
    }
}

void FullScreenWindow::scheduleHide(double seconds) {
    // Registered under this window as receiver, which lets closeEvent() and the destructor drop a
    // pending hide with cancelAll(this).
    DelayedCall::performCoalesced(static_cast<QObject*>(this), kHideOperation, {}, seconds,
                                  [this] { hideMouseCursor(); });
}

void FullScreenWindow::mouseMoved() {
    if (closing_) return;
    showMouseCursor();
    scheduleHide(kHideDelay);
    if (overlay_ && showOSDSetting()) overlay_->fadeIn();
}

void FullScreenWindow::hideMouseCursor() {
    if (closing_) return;
    // The pointer stays while it rests on the display, until the next move.
    if (overlay_ && overlay_->mouseLocationInWindow()) return;
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. The flag
    // keeps repeated hides from pushing a second blank cursor that showMouseCursor() would not
    // remove.
    if (!cursorHidden_) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        cursorHidden_ = true;
    }
    if (overlay_ && showOSDSetting()) overlay_->fadeOut();
}

void FullScreenWindow::showMouseCursor() {
    if (!cursorHidden_) return;
    cursorHidden_ = false;
    QGuiApplication::restoreOverrideCursor();
}

bool FullScreenWindow::eventFilter(QObject* watched, QEvent* event) {
    // Mouse moves also pass through the filter for objects that are not widgets, so the type check
    // must come before the cast. The event is only observed, never consumed.
    if (event->type() == QEvent::MouseMove && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // A move may reach several widgets up the parent chain; reacting
        // again only schedules the same hiding anew.
        mouseMoved();
    }
    return QWidget::eventFilter(watched, event);
}

void FullScreenWindow::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window; with a modifier held, the key goes on to the default
    // handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Ctrl+= zooms in where zooming is possible, as in a reading window.
    if (event->key() == Qt::Key_Equal && (event->modifiers() & Qt::ControlModifier)) {
        performCommand(QStringLiteral("doZoomInIfPossible"), this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenWindow::changeEvent(QEvent* event) {
    // ActivationChange is sent both when the window becomes active and when it stops being so;
    // isActiveWindow() tells the two apart.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && client_ && !closing_)
        client_->fullScreenWindowDidBecomeMain();
    // The hidden pointer is the application's: another window never inherits it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) showMouseCursor();
    QWidget::changeEvent(event);
}

void FullScreenWindow::closeEvent(QCloseEvent* event) {
    // The client's callback, or a user during the fade, may ask to close again. The flag is set
    // before anything else is torn down, so the shutdown runs once.
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    setMouseTracking(false);
    qApp->removeEventFilter(this);
    DelayedCall::cancelAll(this);
    showMouseCursor();
    if (overlay_) overlay_->close();
    overlay_.reset();
    stopInputSources();

    // The reading window takes its content back (and drops the application's
    // full-screen window) before anything else can reach us.
    const std::unique_ptr<FullScreenWindowClient> client = std::move(client_);
    if (client) client->fullScreenDidClose();
    // Content the client did not take back is released, so that it is not deleted with the window.
    if (content_) takeContentView();
    if (currentWindow() == this) currentWindow() = nullptr;

    // An already transparent or hidden window has nothing to fade and takes the direct way out
    // below.
    if (fadesSupported() && isVisible() && windowOpacity() > 0.0) {
        // Fade the emptied window out; it hides and goes when the fade ends.
        event->ignore();
        if (fade_) fade_->stop();
        auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
        animation->setDuration(kFadeMs);
        animation->setEndValue(0.0);
        // The close event was ignored to keep the window on screen, so hiding and deleting it are
        // left to the end of the fade.
        connect(animation, &QPropertyAnimation::finished, this, [this] {
            hide();
            deleteLater();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    event->accept();
    // Deletion waits for the event loop because Qt is still working with this widget while it
    // delivers the close event.
    deleteLater();
}

}  // namespace vlm
