// The full-screen on-screen display: a translucent panel with the reading
// controls and a zoom slider, floating over the full-screen window's page.
//
// The controls send their commands to the full-screen window with the
// button as sender, so that the reading window controller swaps next and
// previous for them in manga page mode. The zoom slider spans
// "scaleFactorMin" to "scaleFactorMax" and shows the shown comic's
// "scaleFactor"; it is not continuous, so the zoom changes once, when the
// knob is released. The display fades in and out (OSDFadeState) on a timer
// of its own; a fade-out is refused while the pointer is over the display.
// Its place is saved under "FullScreenOSD" when the controller goes, and
// restored when it still lies on the screen's visible frame; otherwise it
// sits centred, a quarter of the free height above the bottom.
#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>

#include "reader/logic/OSDFadeState.h"
#include "reader/logic/ReaderCommandTarget.h"

class QAbstractButton;
class QScreen;
class QWidget;

namespace vlm {

class KeyValueCoding;
class OSDProgressSlider;
class OSDRoundedView;
class OSDTransparentWindow;
class UserDefaultsController;

class OSDWindowController : public QObject {
    Q_OBJECT
public:
    // The setting the display's frame is saved under, as "x y width height"
    // in the host's coordinates.
    static QString frameAutosaveKey();

    // The display is made inside `host` (the full-screen window), transparent.
    explicit OSDWindowController(QWidget* host, ReaderCommandTarget* fullScreenWindow = nullptr,
                                 UserDefaultsController* settings = nullptr);
    ~OSDWindowController() override;

    OSDTransparentWindow* window() const { return window_; }
    OSDRoundedView* roundedView() const { return panel_; }
    OSDProgressSlider* oSlider() const { return slider_; }
    // The control that sends `command`, if the display has one.
    QAbstractButton* buttonForCommand(ReaderCommand command) const { return buttons_.value(command); }

    ReaderCommandTarget* fullScreenWindow() const { return fullScreenWindow_; }
    void setFullScreenWindow(ReaderCommandTarget* window);
    // The full-screen window shows another comic (or none): the slider follows it.
    void rebindSlider();

    // Placement.
    static QRect defaultFrame(const QRectF& visibleFrame, const QSize& size);
    void setDefaultFrameForScreen(QScreen* screen);
    void setDefaultFrameForVisibleFrame(const QRect& visibleFrame);
    // The saved frame when it meets the visible frame, else the default place.
    void placeWindow(QScreen* screen = nullptr);
    void saveFrame() const;
    // The screen's visible frame in the host's coordinates (the host's own
    // rectangle when the screen is unknown or elsewhere).
    QRect visibleFrameInHost(QScreen* screen) const;

    // Fades.
    void fadeIn();
    void fadeOut();
    void advanceFade(int elapsedMs);
    const OSDFadeState& fadeState() const { return fade_; }
    unsigned lastFadeOperation() const { return fade_.lastFadeOperation(); }
    bool isFadeTimerActive() const { return fadeTimer_.isActive(); }

    // Whether the pointer is over the display now.
    bool mouseLocationInWindow() const;
    // Replaces where the pointer is read from, in global coordinates (tests).
    void setPointerLocator(std::function<QPoint()> locator) { pointer_ = std::move(locator); }

    void showWindow();
    // Stops the fades, drops the slider's bindings and hides the display.
    void close();

    // Keeps a toggle-style control shown as on.
    void osdAdornButtonClicked(QAbstractButton* sender);

private:
    void buildControls();
    void addButton(ReaderCommand command, int standardIcon, const QString& toolTip, bool adorn = false);
    void send(ReaderCommand command, QAbstractButton* sender);
    void updateSliderRange();
    void updateSliderValue();
    void unbindDocInfo();
    KeyValueCoding* boundDocInfo() const;
    void onFadeTick();

    QPointer<QWidget> host_;
    ReaderCommandTarget* fullScreenWindow_ = nullptr;
    UserDefaultsController& settings_;
    OSDTransparentWindow* window_ = nullptr;  // null once the host has taken it down
    OSDRoundedView* panel_ = nullptr;
    OSDProgressSlider* slider_ = nullptr;
    QMap<ReaderCommand, QAbstractButton*> buttons_;
    OSDFadeState fade_;
    QTimer fadeTimer_;
    QElapsedTimer fadeClock_;
    std::function<QPoint()> pointer_;
    // The reading state the slider shows; the weak reference tells when a
    // shared record has gone.
    KeyValueCoding* docInfo_ = nullptr;
    std::weak_ptr<KeyValueCoding> docInfoWeak_;
    bool docInfoShared_ = false;
    quint64 minObserver_ = 0;
    quint64 maxObserver_ = 0;
    bool closed_ = false;
};

}  // namespace vlm
