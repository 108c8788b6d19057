// The borderless window that covers a screen while a comic is read in full
// screen. It shows one reading window's scroll view (with the page canvas),
// forwards the reading commands to that reading window, hides the pointer
// when it rests, and hosts the on-screen display and the remote and motion
// input sources for as long as it is open.
//
// Invariants:
// - At most one full-screen window exists in the application (current());
//   it is made when full screen starts, handed from one reading window to
//   the next while full screen lasts, and dropped when full screen ends.
// - The content view belongs to the reading window: the full-screen window
//   only borrows it and hands it back through its client before it goes.
// - Closing never waits: the content goes back at once and, where the window
//   system can fade windows, the emptied window fades out on its own and is
//   deleted afterwards.
// - The pointer is hidden at most once (one override cursor) and shown again
//   at the next move or when the window closes.
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/DelayedCall.h"
#include "reader/logic/ReaderCommandTarget.h"

class QPropertyAnimation;
class QScreen;
class QVBoxLayout;

namespace vlm {

class FullScreenWindow;
class KeyValueCoding;

// What the full-screen window needs of the reading window whose content it shows.
class FullScreenWindowClient {
public:
    virtual ~FullScreenWindowClient() = default;
    // A forwarded reading command ("doZoomIn", ...) with its original sender.
    virtual void performFullScreenCommand(const QString& action, QObject* sender) = 0;
    // The reading window's own validation of a menu command; it may retitle the item.
    virtual bool validateFullScreenCommand(const QString& action, QString* title) = 0;
    virtual void fullScreenWindowDidBecomeMain() = 0;
    // The window has closed: the client takes its content back and drops the
    // application's full-screen window.
    virtual void fullScreenDidClose() = 0;
    // The shown comic's reading state record (the display's zoom slider); may be null.
    virtual KeyValueCoding* viewingRecord() const = 0;
};

// The on-screen display, a child of the full-screen window shown above its content.
class FullScreenOverlay {
public:
    virtual ~FullScreenOverlay() = default;
    virtual QWidget* widget() = 0;
    // Restores the saved place when it lies on the screen's visible area,
    // else takes the default place for that screen.
    virtual void placeForScreen(QScreen* screen) = 0;
    // The window shows another reading window's comic now.
    virtual void contentChanged() {}
    virtual void fadeIn() = 0;
    virtual void fadeOut() = 0;
    // Whether the pointer is over the display now.
    virtual bool mouseLocationInWindow() const = 0;
    // Stops its fades and saves its place; the window drops it afterwards.
    virtual void close() = 0;
};

// A remote-control or motion input source, running while the window is open.
class FullScreenInputSource {
public:
    virtual ~FullScreenInputSource() = default;
    // Opens the device; false when there is none (the window goes without it).
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Seconds between polls by the window's timer; 0 when the source reports by itself.
    virtual double pollInterval() const { return 0; }
    virtual void poll() {}
};

class FullScreenWindow : public QWidget, public ReaderCommandTarget {
    Q_OBJECT

public:
    using OverlayMaker = std::function<std::unique_ptr<FullScreenOverlay>(FullScreenWindow&)>;
    using InputSourceMaker = std::function<std::unique_ptr<FullScreenInputSource>(FullScreenWindow&)>;

    // What the window makes when it opens. By default: the on-screen display,
    // the media keys as the remote, the IIO accelerometer as the motion
    // sensor. An empty maker means none of that kind.
    static void setOverlayMaker(OverlayMaker maker);
    static void setRemoteSourceMaker(InputSourceMaker maker);  // used when "enableAppleRemote" is on
    static void setMotionSourceMaker(InputSourceMaker maker);  // used when "enableMotionSensor" is on
    static OverlayMaker defaultOverlayMaker();
    static InputSourceMaker defaultRemoteSourceMaker();
    static InputSourceMaker defaultMotionSourceMaker();

    // Brings the library window forward; called when the pointer leaves the
    // full-screen window for a place outside it (another screen). None by
    // default; the library window installs itself.
    static void setLibraryWindowRaiser(std::function<void()> raise);
    static void raiseLibraryWindow();

    // The application's full-screen window, or null outside full screen.
    static FullScreenWindow* current();
    static void setCurrent(FullScreenWindow* window);

    // A window covering `screen` (the primary screen when null), showing
    // `contentView`. It starts transparent and hidden; showAndFadeIn() shows it.
    FullScreenWindow(QWidget* contentView, QScreen* screen);
    ~FullScreenWindow() override;

    // The reading window shown now; the window keeps its client until it
    // closes or is handed to another reading window.
    FullScreenWindowClient* comicWindowController() const { return client_.get(); }
    void setComicWindowController(std::unique_ptr<FullScreenWindowClient> client);

    QWidget* contentView() const { return content_; }
    // Takes the content in (reparenting it); a previous content is released first.
    void setContentView(QWidget* view);
    // Releases the content (no longer a child of this window) and answers it.
    QWidget* takeContentView();

    FullScreenOverlay* osdWindowController() const { return overlay_.get(); }
    FullScreenInputSource* remoteSource() const { return remote_.get(); }
    FullScreenInputSource* motionSource() const { return motion_.get(); }
    bool isPolling() const { return motionTimer_.isActive(); }

    // The commands passed on unchanged to the reading window, by the names of
    // the reading window's actions ("doZoomIn"; "doZoomIn:" is taken as well).
    static const QStringList& forwardedCommands();
    // The commands that do nothing in full screen and whose items are disabled.
    static const QStringList& disabledCommands();
    // Runs a command sent to this window: forwarded, swallowed (disabled) or,
    // for anything else, false (not handled here).
    bool performCommand(const QString& action, QObject* sender);
    // ReaderCommandTarget, for the display's controls and the remote and
    // motion inputs: the scroll commands go straight to the reading window,
    // the others as commands sent to this window.
    void performReaderCommand(ReaderCommand command, QObject* sender) override;
    KeyValueCoding* readerDocInfo() const override;
    // Menu validation while this window is main; `title` may be changed.
    bool validateMenuItem(const QString& action, QString* title);

    void showAndFadeIn();
    // Fades the window in (once; a second fade-in changes nothing), then the
    // display when it is wanted.
    void fadeIn();
    void fadeOut();
    void setShowOSD(bool show);
    // As a mouse move does: the pointer shows, its hiding is scheduled anew
    // and the display fades in when it is wanted.
    void mouseMoved();
    void hideMouseCursor();
    bool isMouseCursorHidden() const { return cursorHidden_; }
    bool isClosing() const { return closing_; }

    // Whether this window system fades windows (window opacity).
    static bool fadesSupported();

    static constexpr double kFirstHideDelay = 3.0;
    static constexpr double kHideDelay = 2.0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startInputSources();
    void stopInputSources();
    void showMouseCursor();
    void scheduleHide(double seconds);
    bool showOSDSetting() const;

    std::unique_ptr<FullScreenWindowClient> client_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    std::unique_ptr<FullScreenOverlay> overlay_;
    std::unique_ptr<FullScreenInputSource> remote_;
    std::unique_ptr<FullScreenInputSource> motion_;
    RepeatingTimer motionTimer_;
    QPointer<QPropertyAnimation> fade_;
    bool cursorHidden_ = false;
    bool fadedIn_ = false;
    bool closing_ = false;
};

}  // namespace vlm
