/*
 * Builds the display and joins it to the command target that receives its clicks, to the shown
 * comic's record, whose scale factor the slider shows and writes, and to the settings that give
 * the slider's range. rebindSlider moves the observer from one record to the next, and
 * boundDocInfo decides whether the current record may still be used. A fade lives in fade_; the
 * timer advances it and copies its alpha to the window. close() is final: closed_ is not reset,
 * and after it the display no longer shows, fades or binds a record.
 */
#include "reader/window/OSDWindowController.h"

#include <QAbstractButton>
#include <QCursor>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/UserDefaults.h"
#include "reader/views/OSDProgressSlider.h"
#include "reader/views/OSDRoundedView.h"
#include "reader/window/OSDTransparentWindow.h"

namespace vlm {
namespace {

const QString kScaleFactor = QStringLiteral("scaleFactor");
constexpr int kFadeTickMs = 16;

QString frameText(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Accepts just four whole numbers with a positive width and height: "10 20 460 90" gives a frame,
// while "10 20 460", "10 20 0 90" or an empty text gives nothing, and placeWindow then uses the
// default place.
std::optional<QRect> frameFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

}  // namespace

QString OSDWindowController::frameAutosaveKey() { return QStringLiteral("FullScreenOSD"); }

// Settings passed in are held by reference and used again in the destructor, which saves the frame
// and removes the observers, so they must outlive the controller.
OSDWindowController::OSDWindowController(QWidget* host, ReaderCommandTarget* fullScreenWindow,
                                         UserDefaultsController* settings)
    : host_(host), settings_(settings ? *settings : UserDefaultsController::shared()) {
    window_ = new OSDTransparentWindow(host);
    window_->setObjectName(QStringLiteral("FullScreenOSD"));
    panel_ = new OSDRoundedView(window_);
    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    buildControls();
    // Not a fixed size: placement may round the frame one pixel larger.
    const QSize size = window_->sizeHint().expandedTo(QSize(460, 0));
    window_->setMinimumSize(size);
    window_->resize(size);
    window_->hide();
    // The host may go first and take the display with it.
    connect(window_, &QObject::destroyed, this, [this] {
        // Cleared before close(), which would otherwise call hide() on a widget that is being
        // destroyed. The panel, slider and buttons are its descendants and go with it.
        window_ = nullptr;
        panel_ = nullptr;
        slider_ = nullptr;
        buttons_.clear();
        close();
    });

    fadeTimer_.setInterval(kFadeTickMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &OSDWindowController::onFadeTick);

    // The slider's range follows the settings.
    minObserver_ = settings_.addObserver(QString::fromLatin1(settings::scaleFactorMin), [this](const QString&, const QVariant&) {
        // Runs at once on the controller's own thread and is queued from another one, so the
        // slider is touched on the controller's thread alone.
        QMetaObject::invokeMethod(this, [this] { updateSliderRange(); });
    });
    maxObserver_ = settings_.addObserver(QString::fromLatin1(settings::scaleFactorMax), [this](const QString&, const QVariant&) {
        QMetaObject::invokeMethod(this, [this] { updateSliderRange(); });
    });
    updateSliderRange();
    setFullScreenWindow(fullScreenWindow);
}

OSDWindowController::~OSDWindowController() {
    if (window_) saveFrame();
    close();
    fullScreenWindow_ = nullptr;
    if (window_) {
        // Must come before the delete: the destroyed handler would otherwise run close() and clear
        // members in the middle of this destructor.
        disconnect(window_, nullptr, this, nullptr);
        delete window_;
    }
}

void OSDWindowController::buildControls() {
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(22, 12, 22, 14);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    panel_->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; background: transparent; border: none; border-radius: 6px; padding: 3px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 30); }"
        "QToolButton:pressed, QToolButton:checked { background: rgba(255, 255, 255, 55); }"));

    // One row per button, in the order shown from left to right. adorn marks a control that stays
    // drawn as on, whatever is clicked.
    struct Control {
        ReaderCommand command;
        QStyle::StandardPixmap icon;
        const char* toolTip;
        bool adorn;
    };
    const Control controls[] = {
        {ReaderCommand::GoToPreviousComic, QStyle::SP_ArrowLeft, "Previous Comic", false},
        {ReaderCommand::GoToFirstPage, QStyle::SP_MediaSkipBackward, "First Page", false},
        {ReaderCommand::GoToPreviousPage, QStyle::SP_MediaSeekBackward, "Previous Page", false},
        {ReaderCommand::GoToNextPage, QStyle::SP_MediaSeekForward, "Next Page", false},
        {ReaderCommand::GoToLastPage, QStyle::SP_MediaSkipForward, "Last Page", false},
        {ReaderCommand::GoToNextComic, QStyle::SP_ArrowRight, "Next Comic", false},
        {ReaderCommand::TogglePageMode, QStyle::SP_FileDialogDetailedView, "Page Mode", true},
        {ReaderCommand::ToggleScaleMode, QStyle::SP_FileDialogListView, "Scale Mode", true},
        {ReaderCommand::RotateLeft, QStyle::SP_BrowserReload, "Rotate Left", false},
        {ReaderCommand::RotateRight, QStyle::SP_BrowserReload, "Rotate Right", false},
        {ReaderCommand::ToggleMagnifyingLens, QStyle::SP_FileDialogContentsView, "Magnifying Lens", false},
        {ReaderCommand::ToggleFullScreen, QStyle::SP_TitleBarNormalButton, "Exit Full Screen", false},
    };
    for (const Control& c : controls) {
        // The gaps split the row into paging and modes, then rotation and the lens, then the way
        // out of full screen.
        if (c.command == ReaderCommand::RotateLeft || c.command == ReaderCommand::ToggleFullScreen) row->addSpacing(10);
        addButton(c.command, c.icon, L(c.toolTip), c.adorn);
        row->addWidget(buttons_.value(c.command));
    }

    auto* zoom = new QHBoxLayout;
    column->addLayout(zoom);
    slider_ = new OSDProgressSlider(panel_);
    slider_->setObjectName(QStringLiteral("oSlider"));
    slider_->cell().setControlSize(OSDProgressSliderCell::MiniControlSize);
    slider_->cell().setNumberOfTickMarks(0);
    slider_->cell().setTitle({});
    slider_->setContinuous(false);
    slider_->setToolTip(L("Zoom"));
    zoom->addWidget(slider_);
    connect(slider_, &OSDProgressSlider::doubleValueChanged, this, [this](double value) {
        // Writes to the same key that updateSliderValue reads, so the record carries the zoom and
        // no command is sent. Without a record the change is dropped.
        if (KeyValueCoding* info = boundDocInfo()) info->setValueForKey(kScaleFactor, value);
    });
}

void OSDWindowController::addButton(ReaderCommand command, int standardIcon, const QString& toolTip, bool adorn) {
    auto* button = new QToolButton(panel_);
    button->setObjectName(QString::fromLatin1(readerCommandName(command)));
    button->setIcon(panel_->style()->standardIcon(QStyle::StandardPixmap(standardIcon)));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    if (adorn) {
        button->setCheckable(true);
        button->setChecked(true);
    }
    connect(button, &QAbstractButton::clicked, this, [this, button, command, adorn] {
        // The click has already unchecked the button by now. It is checked again before the
        // command goes out, so the receiver sees a sender that is on.
        if (adorn) osdAdornButtonClicked(button);
        send(command, button);
    });
    buttons_.insert(command, button);
}

void OSDWindowController::send(ReaderCommand command, QAbstractButton* sender) {
    if (fullScreenWindow_) fullScreenWindow_->performReaderCommand(command, sender);
}

void OSDWindowController::osdAdornButtonClicked(QAbstractButton* sender) {
    if (sender) sender->setChecked(true);
}

void OSDWindowController::setFullScreenWindow(ReaderCommandTarget* window) {
    fullScreenWindow_ = window;
    rebindSlider();
}

// The only way the record should be reached. A record owned by a shared_ptr counts as gone once
// its weak reference has expired, so the stale pointer is not followed. One that is not shared
// cannot be watched like this and is returned as it is, so rebindSlider has to be called before
// such a record dies.
KeyValueCoding* OSDWindowController::boundDocInfo() const {
    if (!docInfo_) return nullptr;
    if (docInfoShared_ && docInfoWeak_.expired()) return nullptr;
    return docInfo_;
}

void OSDWindowController::unbindDocInfo() {
    // A record that has already gone is skipped here, yet the fields below are still reset.
    if (KeyValueCoding* info = boundDocInfo()) info->removeObserver(this);
    docInfo_ = nullptr;
    docInfoWeak_.reset();
    docInfoShared_ = false;
}

void OSDWindowController::rebindSlider() {
    KeyValueCoding* info = (fullScreenWindow_ && !closed_) ? fullScreenWindow_->readerDocInfo() : nullptr;
    // The same record keeps its observer, so a repeated call does not register twice. The test for
    // null matters when the old record has expired: both sides are then null and compare equal,
    // but the leftover fields still need clearing.
    if (info != boundDocInfo() || !info) {
        unbindDocInfo();
        if (info) {
            docInfo_ = info;
            docInfoWeak_ = info->weak_from_this();
            // weak_from_this() gives an empty reference for an object that no shared_ptr owns, so
            // expiry at this moment means "not shared" rather than "gone".
            docInfoShared_ = !docInfoWeak_.expired();
            info->addObserver(this, kScaleFactor, [this](const KeyValueChange&) { updateSliderValue(); });
        }
    }
    updateSliderValue();
}

void OSDWindowController::updateSliderRange() {
    if (closed_ || !slider_) return;
    bool okMin = false, okMax = false;
    const double min = settings_.value(QString::fromLatin1(settings::scaleFactorMin)).toDouble(&okMin);
    const double max = settings_.value(QString::fromLatin1(settings::scaleFactorMax)).toDouble(&okMax);
    // A setting that does not convert to a number leaves that end of the range as it was.
    if (okMin) slider_->setMinValue(min);
    if (okMax) slider_->setMaxValue(max);
}

void OSDWindowController::updateSliderValue() {
    KeyValueCoding* info = boundDocInfo();
    if (!slider_) return;
    // With no record the slider is disabled and keeps its last position.
    slider_->setEnabled(info != nullptr);
    if (!info) return;
    bool ok = false;
    const double value = info->valueForKey(kScaleFactor).toDouble(&ok);
    if (ok) slider_->setDoubleValue(value);
}

QRect OSDWindowController::defaultFrame(const QRectF& visible, const QSize& size) {
    // Centred across, a quarter of the free height above the bottom edge.
    const double x = visible.x() + (visible.width() - size.width()) * 0.5;
    // y grows downwards, so three quarters of the free height go above. A 460 x 100 display in a
    // 1920 x 1080 area has 980 free: it lands at x 730, y 735 and leaves 245 below.
    const double y = visible.y() + (visible.height() - size.height()) * 0.75;
    // Rounds outwards to whole pixels. In an area 1921 wide, x is 730.5: left becomes 730, right
    // 1191, and the width 461 instead of 460.
    const int left = int(std::floor(x)), top = int(std::floor(y));
    const int right = int(std::ceil(x + size.width())), bottom = int(std::ceil(y + size.height()));
    return QRect(left, top, right - left, bottom - top);
}

QRect OSDWindowController::visibleFrameInHost(QScreen* screen) const {
    if (!host_) return {};
    const QRect hostRect = host_->rect();
    if (!screen) return hostRect;
    const QRect available = screen->availableGeometry();
    // The screen's area is global while frames here are relative to the host, so it is mapped
    // first and then cut to the part the host covers.
    const QRect mapped(host_->mapFromGlobal(available.topLeft()), available.size());
    const QRect visible = mapped.intersected(hostRect);
    return visible.isEmpty() ? hostRect : visible;
}

void OSDWindowController::setDefaultFrameForVisibleFrame(const QRect& visibleFrame) {
    if (!window_) return;
    window_->setFrame(defaultFrame(QRectF(visibleFrame), window_->size()));
    window_->update();
}

void OSDWindowController::setDefaultFrameForScreen(QScreen* screen) {
    setDefaultFrameForVisibleFrame(visibleFrameInHost(screen));
}

void OSDWindowController::placeWindow(QScreen* screen) {
    if (!window_) return;
    const QRect visible = visibleFrameInHost(screen);
    const auto saved = frameFromText(settings_.value(frameAutosaveKey()).toString());
    if (saved && saved->intersects(visible)) {
        // Just the saved position is used; the size stays the window's own, so a change in the
        // controls' size is not undone by an old frame. The saved size counts only in the test
        // above. setFrame may still shift the result to fit the host.
        window_->setFrame(QRect(saved->topLeft(), window_->size()));
        return;
    }
    setDefaultFrameForVisibleFrame(visible);
}

void OSDWindowController::saveFrame() const {
    if (window_) settings_.setValue(frameAutosaveKey(), frameText(window_->geometry()));
}

void OSDWindowController::showWindow() {
    if (closed_ || !window_) return;
    window_->show();
    window_->raise();
}

bool OSDWindowController::mouseLocationInWindow() const {
    // A hidden display answers false, so a pointer resting where it would be does not count as
    // hovering.
    if (!window_ || !window_->isVisible()) return false;
    const QPoint pointer = pointer_ ? pointer_() : QCursor::pos();
    // Built from mapToGlobal because geometry() is relative to the host, while the pointer is in
    // global coordinates.
    const QRect frame(window_->mapToGlobal(QPoint(0, 0)), window_->size());
    return frame.contains(pointer);
}

void OSDWindowController::fadeIn() {
    if (closed_) return;
    // The full-screen window may have set the alpha itself.
    if (!fade_.isAnimating()) fade_.setAlpha(window_->alphaValue());
    fade_.fadeIn();
    // The clock starts together with the timer, so the first tick does not count the idle time
    // before the fade. When a fade is turned round midway the timer is already active, and both
    // run on undisturbed.
    if (fade_.isAnimating() && !fadeTimer_.isActive()) {
        fadeClock_.start();
        fadeTimer_.start();
    }
}

void OSDWindowController::fadeOut() {
    if (closed_) return;
    // Between fades the window's alpha is the truth, so the fade starts from there. window_ needs
    // no check here: losing the window closes the controller.
    if (!fade_.isAnimating()) fade_.setAlpha(window_->alphaValue());
    fade_.fadeOut(mouseLocationInWindow());
    if (fade_.isAnimating() && !fadeTimer_.isActive()) {
        fadeClock_.start();
        fadeTimer_.start();
    }
}

void OSDWindowController::advanceFade(int elapsedMs) {
    const bool running = fade_.step(elapsedMs);
    // The alpha is copied before the timer is stopped, so the last step's value reaches the window
    // too.
    if (window_) window_->setAlphaValue(fade_.alpha());
    if (!running) fadeTimer_.stop();
}

void OSDWindowController::onFadeTick() {
    // restart() returns the time since the last tick and begins the next span. A tick that comes
    // after 40 ms moves the fade on by 40, not by kFadeTickMs.
    const int elapsed = int(fadeClock_.restart());
    advanceFade(elapsed);
}

void OSDWindowController::close() {
    fade_.stopAnimations();
    fadeTimer_.stop();
    // Can be reached more than once, from a caller, from the window's end and from the destructor.
    // Past this check the observers are removed a single time.
    if (closed_) return;
    closed_ = true;
    unbindDocInfo();
    settings_.removeObserver(minObserver_);
    settings_.removeObserver(maxObserver_);
    if (window_) window_->hide();
}

}  // namespace vlm
