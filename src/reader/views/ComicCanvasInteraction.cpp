// The canvas's page-turn strips, grab scrolling, gestures and lens. The
// interaction watches the canvas's events through an event filter, so the
// canvas itself only draws; the canvas's scroll area viewport is watched too,
// so Ctrl+wheel beside a small page zooms as it does over the page.
#include "reader/views/ComicCanvasInteraction.h"

#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/UserDefaults.h"
#include "reader/views/CentreClipView.h"
#include "reader/views/ComicCanvasView.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vlm {
namespace {

// The resize-corner square that keeps the arrow cursor.
constexpr double kCornerSize = 16;
// The lens shadow: a blur of 16 points, as a Gaussian of half that deviation.
constexpr double kShadowSigma = 8;
// Four deviations of the blur: at that distance the shadow's alpha rounds to 0, so the shadow
// image has no visible outer edge. trackLens() widens its repaint areas by the same margin.
constexpr int kShadowMargin = 32;
// One wheel notch (120 eighths of a degree) with Ctrl held zooms like a pinch of 0.1.
constexpr double kWheelNotchMagnification = 0.1;

QVariant setting(const char* key) {
    return UserDefaultsController::shared().value(QLatin1String(key));
}

// The fallback stands in for an unset value only; a stored false is returned as false.
bool settingBool(const char* key, bool fallback) {
    const QVariant v = setting(key);
    return v.isNull() ? fallback : v.toBool();
}

// An unset value, text that is not a number, and an infinite or NaN number all give the fallback,
// so the zoom limits read through here are finite.
double settingDouble(const char* key, double fallback) {
    bool ok = false;
    const double d = setting(key).toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// A gloved hand pointing sideways, drawn once: index finger out, the fist
// behind it. `left` mirrors it.
bool isPanGesture(const QNativeGestureEvent* event) {
    // Begin and end events do not say which gesture they enclose, yet nativeGesture() needs both
    // around a pan: one clears the travel, the other judges it.
    const Qt::NativeGestureType type = event->gestureType();
    return type == Qt::BeginNativeGesture || type == Qt::PanNativeGesture || type == Qt::EndNativeGesture;
}

QPixmap pointingHandImage(bool left) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn. The inner
    // block then ends the painter before the image is turned into a pixmap.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (left) {
            // Together the two steps map x to 32 - x, so the fingertip at 28.5 lands at 3.5 and
            // the hand points left.
            p.translate(32, 0);
            p.scale(-1, 1);
        }
        QPainterPath hand;
        hand.addRoundedRect(QRectF(4.5, 10.5, 15, 15), 4, 4);   // the fist
        hand.addRoundedRect(QRectF(14.5, 11.5, 14, 5), 2.5, 2.5);  // the finger
        hand.addRoundedRect(QRectF(8.5, 6.5, 8, 6), 3, 3);      // the thumb
        // Merges the three overlapping shapes into one outline; otherwise the pen would also trace
        // their edges inside the hand.
        hand = hand.simplified();
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawPath(hand);
        p.drawLine(QPointF(13, 17), QPointF(18, 17));  // knuckle lines
        p.drawLine(QPointF(13, 21), QPointF(18, 21));
    }
    return QPixmap::fromImage(image);
}

// The cursors are function statics, built on the first call, because a QPixmap needs the
// application object to exist. Later calls return references to the same two cursors.
const QCursor& pointingHandCursor(bool left) {
    // Both hot spots at the centre of their image.
    static const QCursor leftCursor = [] {
        const QPixmap pixmap = pointingHandImage(true);  // "PointingHandLeft"
        return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
    }();
    static const QCursor rightCursor = [] {
        const QPixmap pixmap = pointingHandImage(false);  // "PointingHandRight"
        return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
    }();
    return left ? leftCursor : rightCursor;
}

// The soft black shadow under the lens: a blurred square is the product of
// two blurred edges, so it is computed exactly rather than by repeated blurs.
const QImage& lensShadow() {
    static const QImage shadow = [] {
        const int side = int(kLensSize) + 2 * kShadowMargin;
        // One row of the blurred square's profile serves both directions, as the alpha at x, y is
        // the product of the two profile values.
        std::vector<double> edge(size_t(side), 0);
        const double k = 1.0 / (kShadowSigma * std::numbers::sqrt2);
        for (int i = 0; i < side; ++i) {
            const double t = i + 0.5;
            // The first erf term rises at the lens's near edge and the second takes it away at the
            // far edge. With a lens much wider than the blur, the profile is about 1 in the middle
            // and 0.5 on an edge, which gives an alpha near 128 along a side and near 64 at a
            // corner.
            edge[size_t(i)] = 0.5 * (std::erf((t - kShadowMargin) * k) - std::erf((t - kShadowMargin - kLensSize) * k));
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = qRgba(0, 0, 0, int(std::lround(255 * edge[size_t(x)] * edge[size_t(y)])));
        }
        return image;
    }();
    return shadow;
}

}  // namespace

// Half-open test: the left and top edges belong to the rectangle, the right and bottom ones do
// not. A point at x = 100 is outside a rectangle from 0 to 100, and an empty rectangle contains no
// point.
bool rectContainsPoint(const QRectF& rect, const QPointF& point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

CanvasCursorStrips cursorStripsForVisibleRect(const QRectF& visible, unsigned pageMode, bool canSelectNext,
                                              bool canSelectPrevious) {
    const QString next = QString::fromLatin1(ComicCanvasNextPageCursorRectNotification);
    const QString previous = QString::fromLatin1(ComicCanvasPreviousPageCursorRectNotification);
    // Page mode 2 swaps the sides: the left strip then means the next page, and the active flags
    // swap along with the names.
    const bool manga = pageMode == 2;
    CanvasCursorStrips strips;
    strips.leftNotification = manga ? next : previous;
    strips.rightNotification = manga ? previous : next;
    strips.leftActive = manga ? canSelectNext : canSelectPrevious;
    strips.rightActive = manga ? canSelectPrevious : canSelectNext;
    // Each strip is a sixth of the visible width: with 600 points showing from x = 0, the strips
    // cover 0 to 100 and 500 to 600. Both follow the visible part, not the whole canvas.
    const double w = float(visible.width() / 6);
    strips.left = QRectF(visible.x(), visible.y(), w, visible.height());
    strips.right = QRectF(visible.x() + visible.width() - w, visible.y(), w, visible.height());
    return strips;
}

// The active flags play no part here; they affect the cursor only, so a click on an inactive strip
// still yields its name. A point between the strips gives an empty string, which callers read as
// no strip.
QString notificationForClick(const CanvasCursorStrips& strips, const QPointF& point) {
    if (rectContainsPoint(strips.left, point))
        return strips.leftNotification;
    if (rectContainsPoint(strips.right, point))
        return strips.rightNotification;
    return {};
}

// The order of the tests sets the priority. A running drag keeps the closed hand even over a
// strip, and the corner square comes before the strips because the right strip covers the same
// corner.
CanvasCursor cursorAtPoint(const CanvasCursorStrips& strips, const QRectF& visible, bool isGrabScrollDragging,
                           bool canGrab, const QPointF& point) {
    if (!rectContainsPoint(visible, point))
        return CanvasCursor::Arrow;
    if (isGrabScrollDragging)
        return CanvasCursor::ClosedHand;
    const QRectF corner(visible.right() - kCornerSize, visible.bottom() - kCornerSize, kCornerSize, kCornerSize);
    if (rectContainsPoint(corner, point))
        return CanvasCursor::Arrow;
    if (strips.leftActive && rectContainsPoint(strips.left, point))
        return CanvasCursor::PointingLeft;
    if (strips.rightActive && rectContainsPoint(strips.right, point))
        return CanvasCursor::PointingRight;
    return canGrab ? CanvasCursor::OpenHand : CanvasCursor::Arrow;
}

// Overflow along one axis is enough; a canvas that fits exactly on both cannot be grabbed.
bool canGrabScroll(const QSizeF& visible, const QSizeF& canvas) {
    return visible.width() < canvas.width() || canvas.height() > visible.height();
}

// Horizontal movement wins: dy counts only when dx is exactly 0. The helpers below therefore
// return a delta with at most one non-zero axis.
SwipeAction swipeActionForDelta(double dx, double dy) {
    if (dx > 0)
        return SwipeAction::LeftStrip;
    if (dx < 0)
        return SwipeAction::RightStrip;
    if (dy > 0)
        return SwipeAction::CyclePageMode;
    if (dy < 0)
        return SwipeAction::CycleScaleMode;
    return SwipeAction::None;
}

QPointF swipeDeltaForAngle(double degrees) {
    if (!std::isfinite(degrees))
        return {};
    const double radians = degrees * std::numbers::pi / 180.0;
    // The signs match swipeActionForDelta(): 0 degrees gives dx = -1 and the right strip, 180 the
    // left strip, 90 gives dy = 1 and cycles the page mode, 270 cycles the scale mode.
    const double dx = -std::cos(radians), dy = std::sin(radians);
    constexpr double kTiny = 1e-6;
    if (std::abs(dx) >= std::abs(dy))
        return std::abs(dx) < kTiny ? QPointF() : QPointF(dx > 0 ? 1 : -1, 0);
    return QPointF(0, dy > 0 ? 1 : -1);
}

// The longer axis decides, a tie counting as horizontal, and its travel must reach
// kPanSwipeDistance. The sign is inverted: travel towards negative x gives dx = 1 and so the left
// strip.
QPointF swipeDeltaForPanTravel(const QPointF& travel) {
    const double x = travel.x(), y = travel.y();
    if (!std::isfinite(x) || !std::isfinite(y))
        return {};
    if (std::abs(x) >= std::abs(y))
        return std::abs(x) < kPanSwipeDistance ? QPointF() : QPointF(x < 0 ? 1 : -1, 0);
    return std::abs(y) < kPanSwipeDistance ? QPointF() : QPointF(0, y < 0 ? 1 : -1);
}

// Runs 0, 1, 2 and back to 0; a value above 2 also restarts at 0.
unsigned nextModeInCycle(unsigned mode) {
    return mode >= 2 ? 0 : mode + 1;
}

// The magnification is added, not multiplied: 1.0 with 0.1 gives 1.1, and with limits 0.2 and 1.8,
// 1.75 with 0.1 stops at 1.8. Scale modes other than 0 give no result, so magnify() writes
// nothing.
std::optional<float> pinchedScaleFactor(unsigned scaleMode, bool gesturesEnabled, float current,
                                        double magnification, double minimum, double maximum) {
    if (!gesturesEnabled || scaleMode != 0)
        return std::nullopt;
    double z = double(current) + magnification;
    // Must come before the limits: NaN fails both comparisons and would pass through them
    // unchanged.
    if (!std::isfinite(z))
        return std::nullopt;
    if (minimum > z)
        z = minimum;
    else if (z > maximum)
        z = maximum;
    return float(z);
}

// Centres the lens on the point, then pushes it back inside the visible rectangle. The nesting of
// min and max decides what happens when the lens does not fit: across, the right limit wins and
// the lens sticks out on the left.
QRectF lensRectForPoint(const QRectF& visible, const QPointF& point) {
    const double half = kLensSize / 2;
    const double x = std::min(double(float(visible.right() - kLensSize)), std::max(visible.left(), point.x() - half));
    // Top-down: a visible canvas lower than the lens keeps the lens's top at its top.
    const double y = std::max(visible.top(), std::min(double(float(visible.bottom() - kLensSize)), point.y() - half));
    return QRectF(x, y, kLensSize, kLensSize);
}

// Picks the image and the square of its pixels that the lens shows. Below scale 1 the point is
// divided by the scale: (100, 60) at 0.5 becomes (200, 120), and the 128-pixel square starts at
// (136, 56). At scale 1 the same point takes 64 pixels from (68, 28).
LensSource lensSourceForPoint(const QPointF& point, float renderedScaleFactor) {
    const bool reduced = renderedScaleFactor < 1.0f;
    // A canvas composed for no room at all has no scale to undo: nothing to show.
    if (!std::isfinite(renderedScaleFactor) || !(renderedScaleFactor > 0.0f))
        return {reduced, QRect()};
    const QPointF centre = reduced ? point / double(renderedScaleFactor) : point;
    const double s = reduced ? 128 : 64;
    const double left = std::max(0.0, centre.x()) - s / 2, top = std::max(0.0, centre.y()) - s / 2;
    // Far beyond any bitmap, the square is only kept within whole-number range.
    constexpr double kFar = 1e9;
    // Converting a double beyond int's range is undefined, so this test has to precede the casts
    // below.
    if (!std::isfinite(left) || !std::isfinite(top) || left > kFar || top > kFar)
        return {reduced, QRect()};
    // Rounding outwards keeps partly covered pixels: a left edge of 68.5 with a side of 64 spans
    // 68 to 133, so the square is 65 wide.
    const int x0 = int(std::floor(left)), y0 = int(std::floor(top));
    const int x1 = int(std::ceil(left + s)), y1 = int(std::ceil(top + s));
    return {reduced, QRect(x0, y0, x1 - x0, y1 - y0)};
}

ComicCanvasInteraction::ComicCanvasInteraction(ComicCanvasView* canvas) : canvas_(canvas) {
    // Without tracking, move events arrive only while a button is held, and neither the cursor nor
    // the lens would follow a hovering pointer.
    canvas_->setMouseTracking(true);
    canvas_->installEventFilter(this);
    connect(canvas_, &ComicCanvasView::canvasComposed, this, &ComicCanvasInteraction::resetCursorRects);
    watchViewport();
}

ComicCanvasInteraction::~ComicCanvasInteraction() {
    if (viewport_)
        viewport_->removeEventFilter(this);
    // The canvas is used here without a null test, so it must still exist when the interaction is
    // destroyed.
    canvas_->removeEventFilter(this);
}

// Runs at construction and again whenever the canvas gets a new parent, so the filter moves to the
// scroll area that now encloses it. Outside a scroll area viewport_ becomes null.
void ComicCanvasInteraction::watchViewport() {
    QAbstractScrollArea* area = canvas_->enclosingScrollArea();
    QWidget* viewport = area ? area->viewport() : nullptr;
    if (viewport == viewport_)
        return;
    if (viewport_)
        viewport_->removeEventFilter(this);
    viewport_ = viewport;
    if (viewport)
        viewport->installEventFilter(this);
}

QRectF ComicCanvasInteraction::visibleRect() const {
    const QRectF bounds(QPointF(0, 0), QSizeF(canvas_->size()));
    const QAbstractScrollArea* area = canvas_->enclosingScrollArea();
    if (!area)
        return bounds;
    const QWidget* viewport = area->viewport();
    // Going through global coordinates works however many widgets lie between canvas and viewport.
    // A canvas shifted 100 points left in a viewport 300 wide shows 100 to 400; the intersection
    // then trims a viewport larger than the canvas.
    const QPoint origin = canvas_->mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0)));
    return bounds.intersected(QRectF(origin, QSizeF(viewport->size())));
}

bool ComicCanvasInteraction::canGrabScroll() const {
    return vlm::canGrabScroll(visibleRect().size(), QSizeF(canvas_->size()));
}

// The strips stay frozen during a drag, although each scroll step moves the canvas and brings
// control back here. A callback that is not set counts as a page being available.
void ComicCanvasInteraction::resetCursorRects() {
    if (!isGrabScrollDragging_) {
        const bool next = !canSelectNext_ || canSelectNext_();
        const bool previous = !canSelectPrevious_ || canSelectPrevious_();
        strips_ = cursorStripsForVisibleRect(visibleRect(), canvas_->pageMode(), next, previous);
    }
    if (canvas_->underMouse())
        applyCursor(canvas_->mapFromGlobal(QCursor::pos()));
}

void ComicCanvasInteraction::applyCursor(const QPointF& point) {
    switch (cursorAtPoint(strips_, visibleRect(), isGrabScrollDragging_, canGrabScroll(), point)) {
    case CanvasCursor::Arrow:
        canvas_->setCursor(Qt::ArrowCursor);
        break;
    case CanvasCursor::OpenHand:
        canvas_->setCursor(Qt::OpenHandCursor);
        break;
    case CanvasCursor::ClosedHand:
        canvas_->setCursor(Qt::ClosedHandCursor);
        break;
    case CanvasCursor::PointingLeft:
        canvas_->setCursor(pointingHandCursor(true));
        break;
    case CanvasCursor::PointingRight:
        canvas_->setCursor(pointingHandCursor(false));
        break;
    }
}

// Only a first click can turn a page. The second press of a double click arrives with a count of
// 2, falls through, and is posted as a double click even over a strip.
bool ComicCanvasInteraction::mouseDownForCursorRect(const QPointF& point, int clickCount) {
    if (clickCount != 1)
        return false;
    const QString name = notificationForClick(strips_, point);
    if (name.isEmpty())
        return false;
    post(name);
    return true;
}

void ComicCanvasInteraction::post(const QString& name) {
    NotificationCenter::defaultCenter().post(name, canvas_);
}

bool ComicCanvasInteraction::mousePress(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton)
        return false;
    // Disarming first means a press that ends on a strip or as a double click cannot leave an
    // earlier grab armed. The strips are then refreshed, so the click is tested against the
    // current view and page mode.
    grabArmed_ = false;
    resetCursorRects();
    if (mouseDownForCursorRect(event->position(), clickCount))
        return true;
    if (clickCount == 2) {
        post(QString::fromLatin1(ComicCanvasDoubleClickNotification));
        return true;
    }
    if (canGrabScroll()) {
        // Global coordinates: the canvas moves under the pointer as it scrolls.
        startPt_ = event->globalPosition();
        startOrigin_ = visibleRect().topLeft();
        grabArmed_ = true;
    }
    return true;
}

// A drag is measured from the press, not from the last move, so rounding does not add up. Starting
// at origin 200, a hand moved 30 to the right asks for origin 170. Returning true keeps the event
// from the canvas.
bool ComicCanvasInteraction::mouseMove(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // A drag that began on a strip, or on a canvas that fitted, moves nothing.
        if (!grabArmed_ || !canGrabScroll())
            return grabArmed_;
        // The drag starts with the first move rather than the press, so a plain click does not
        // show the closed hand.
        if (!isGrabScrollDragging_) {
            isGrabScrollDragging_ = true;
            canvas_->setCursor(Qt::ClosedHandCursor);
        }
        // The page follows the hand.
        scrollToOrigin(startOrigin_ - (event->globalPosition() - startPt_));
        return true;
    }
    trackLens(event->position());
    applyCursor(event->position());
    return false;
}

bool ComicCanvasInteraction::mouseRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return false;
    // Kept before the flag is cleared, because the result tells whether this release ends a press
    // that had armed a grab.
    const bool armed = grabArmed_;
    grabArmed_ = false;
    if (isGrabScrollDragging_) {
        // Cleared before resetCursorRects(), which would otherwise leave the strips where they
        // were when the drag began.
        isGrabScrollDragging_ = false;
        resetCursorRects();
        applyCursor(event->position());
    }
    return armed;
}

// A CentreClipView directly above the canvas does its own limiting and centring. Otherwise the
// scroll bars take the rounded origin and hold it within their ranges; with neither, nothing
// moves.
void ComicCanvasInteraction::scrollToOrigin(const QPointF& origin) {
    if (auto* clip = qobject_cast<CentreClipView*>(canvas_->parentWidget())) {
        clip->scrollToPoint(origin);
        return;
    }
    if (QAbstractScrollArea* area = canvas_->enclosingScrollArea()) {
        area->horizontalScrollBar()->setValue(int(std::lround(origin.x())));
        area->verticalScrollBar()->setValue(int(std::lround(origin.y())));
    }
}

// Sets the lens position from the current pointer, for use when no mouse move has supplied one. It
// changes state only and requests no repaint.
void ComicCanvasInteraction::placeLensAtPointer() {
    lensPoint_ = canvas_->mapFromGlobal(QCursor::pos().toPointF());
    lensWasVisible_ = rectContainsPoint(visibleRect(), lensPoint_);
}

// An empty point means the pointer has left. lensWasVisible_ records whether a lens has to be
// erased, so moves outside the visible part cause no repaints once it is gone.
void ComicCanvasInteraction::trackLens(const std::optional<QPointF>& point) {
    if (!canvas_->isShowingLens())
        return;
    const QRectF visible = visibleRect();
    // Only the old and the new lens (with their shadows) need drawing again.
    const auto dirty = [&](const QPointF& p) {
        return lensRectForPoint(visible, p)
            .adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin)
            .toAlignedRect();
    };
    const QPointF old = lensPoint_;
    if (point)
        lensPoint_ = *point;
    if (point && rectContainsPoint(visible, lensPoint_)) {
        if (lensWasVisible_)
            canvas_->update(dirty(old));
        canvas_->update(dirty(lensPoint_));
        lensWasVisible_ = true;
    } else if (lensWasVisible_) {
        canvas_->update(dirty(old));
        lensWasVisible_ = false;
    }
}

// The pointer gives the lens's place through lensRectForPoint() and its content through
// lensSourceForPoint(); the two are separate, so a lens pushed in from an edge still shows what
// lies under the pointer.
void ComicCanvasInteraction::drawLens(QPainter& painter) const {
    const QRectF visible = visibleRect();
    if (!rectContainsPoint(visible, lensPoint_))
        return;
    const QRectF lens = lensRectForPoint(visible, lensPoint_);
    const LensSource source = lensSourceForPoint(lensPoint_, canvas_->renderedCanvasScaleFactor());
    const QImage image = source.fromLensCanvas ? canvas_->lensCanvasImage() : canvas_->canvasImage();

    const QWidget* backdrop = viewport_ ? viewport_.data() : canvas_->parentWidget();
    const QColor background =
        backdrop ? backdrop->palette().color(backdrop->backgroundRole()) : canvas_->palette().color(QPalette::Window);

    painter.save();
    // The shadow image is larger than the lens by the margin on every side, hence the shift up and
    // left.
    painter.drawImage(lens.topLeft() - QPointF(kShadowMargin, kShadowMargin), lensShadow());
    painter.fillRect(lens.adjusted(1.5, 1.5, -1.5, -1.5), background);
    // Only the part of the source square that lies on the image is drawn, in
    // its place within the lens; the rest shows the background.
    const QRectF wanted(source.rect);
    // At scale 1 a pointer at x = 20 wants pixels from -12 to 52. The image supplies 0 to 52, so
    // the target starts 12 × kx inside the lens and the strip to its left keeps the background.
    const QRectF available = wanted.intersected(QRectF(image.rect()));
    if (!image.isNull() && !available.isEmpty()) {
        const double kx = lens.width() / wanted.width(), ky = lens.height() / wanted.height();
        const QRectF target(lens.x() + (available.x() - wanted.x()) * kx, lens.y() + (available.y() - wanted.y()) * ky,
                            available.width() * kx, available.height() * ky);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(target, image, available);
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(lens);
    painter.restore();
}

bool ComicCanvasInteraction::wheel(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    // Partial notches from fine wheels count in proportion: a delta of 60 is half a notch and adds
    // 0.05 to the scale.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        magnify(notches * kWheelNotchMagnification);
    return true;  // a Ctrl+wheel never scrolls, even where it cannot zoom
}

bool ComicCanvasInteraction::nativeGesture(QNativeGestureEvent* event) {
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture:
        magnify(event->value());
        return true;
    case Qt::SwipeNativeGesture: {
        const QPointF delta = swipeDeltaForAngle(event->value());
        swipe(delta.x(), delta.y());
        return true;
    }
    case Qt::BeginNativeGesture:
        // Begin and end return false, so they also reach the normal handling. A gesture without
        // pan events between them ends with zero travel, which is no swipe as long as
        // kPanSwipeDistance is above zero.
        panTravel_ = {};
        return false;
    case Qt::PanNativeGesture:
        panTravel_ += event->delta();
        return true;
    case Qt::EndNativeGesture: {
        const QPointF delta = swipeDeltaForPanTravel(panTravel_);
        // Cleared before swipe() runs, so whatever its notification or record change sets off
        // finds no old travel.
        panTravel_ = {};
        swipe(delta.x(), delta.y());
        return false;
    }
    default:
        return false;
    }
}

// Strip swipes only post a notification, while the vertical ones write the next mode to the
// canvas's data source and do nothing when there is none.
void ComicCanvasInteraction::swipe(double dx, double dy) {
    const std::shared_ptr<KeyValueCoding> record = canvas_->dataSource();
    const unsigned pageMode = canvas_->pageMode();
    // Swipes turn whether or not a strip is active; the window ignores a turn it cannot make.
    const CanvasCursorStrips strips = cursorStripsForVisibleRect(visibleRect(), pageMode, true, true);
    switch (swipeActionForDelta(dx, dy)) {
    case SwipeAction::None:
        break;
    case SwipeAction::LeftStrip:
        post(strips.leftNotification);
        break;
    case SwipeAction::RightStrip:
        post(strips.rightNotification);
        break;
    case SwipeAction::CyclePageMode:
        if (record)
            record->setValueForKey(QStringLiteral("pageMode"), int(nextModeInCycle(pageMode)));
        break;
    case SwipeAction::CycleScaleMode:
        if (record)
            record->setValueForKey(QStringLiteral("scaleMode"), int(nextModeInCycle(canvas_->scaleMode())));
        break;
    }
}

// The new scale goes to the data source, not straight to the canvas. At a limit the clamped value
// equals the current one, and the comparison below then avoids a pointless write.
void ComicCanvasInteraction::magnify(double magnification) {
    const std::shared_ptr<KeyValueCoding> record = canvas_->dataSource();
    if (!record)
        return;
    const float current = canvas_->scaleFactor();
    const std::optional<float> z = pinchedScaleFactor(
        canvas_->scaleMode(), settingBool(settings::enableTrackpadGestures, true), current, magnification,
        settingDouble(settings::scaleFactorMin, 0.2), settingDouble(settings::scaleFactorMax, 1.8));
    if (z && *z != current)
        record->setValueForKey(QStringLiteral("scaleFactor"), double(*z));
}

// A true result stops the event before the canvas or viewport sees it. Cases that break reach the
// base class, which returns false, so the widget still handles its own moves, resizes and leaves.
bool ComicCanvasInteraction::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_) {
        switch (event->type()) {
        case QEvent::ParentChange:
            watchViewport();
            break;
        case QEvent::MouseButtonPress:
            return mousePress(static_cast<QMouseEvent*>(event), 1);
        case QEvent::MouseButtonDblClick:
            return mousePress(static_cast<QMouseEvent*>(event), 2);
        case QEvent::MouseMove:
            return mouseMove(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return mouseRelease(static_cast<QMouseEvent*>(event));
        case QEvent::Enter:
        case QEvent::Move:
        case QEvent::Resize:
            // Scrolling moves the canvas in its clip view: the strips follow.
            resetCursorRects();
            break;
        case QEvent::Leave:
            trackLens(std::nullopt);
            break;
        case QEvent::Wheel:
            return wheel(static_cast<QWheelEvent*>(event));
        case QEvent::NativeGesture:
            return nativeGesture(static_cast<QNativeGestureEvent*>(event));
        default:
            break;
        }
    } else if (watched == viewport_) {
        // A viewport resize can change the visible part while the canvas itself neither moves nor
        // resizes, so the strips are refreshed from here too.
        if (event->type() == QEvent::Resize)
            resetCursorRects();
        else if (event->type() == QEvent::Wheel)
            return wheel(static_cast<QWheelEvent*>(event));
        else if (event->type() == QEvent::NativeGesture && isPanGesture(static_cast<QNativeGestureEvent*>(event)))
            return nativeGesture(static_cast<QNativeGestureEvent*>(event));  // the scroll view passes on only pinch and swipe
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vlm
