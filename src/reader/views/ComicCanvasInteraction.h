// Mouse, wheel, gesture and cursor behaviour of the page canvas, and its
// magnifying lens.
//
// The canvas never turns pages itself. A click in the left or right strip of
// the visible canvas, or a horizontal swipe, posts the strip's notification
// (object: the canvas) and a double click posts
// "ComicCanvasDoubleClickNotification"; the reading window decides what can
// be done. Dragging a canvas larger than the visible area scrolls it by
// hand; a vertical swipe cycles the page or scale mode; a pinch (or
// Ctrl+wheel) changes the zoom factor in actual-size mode.
//
// Invariants:
// - The strips are recomputed at every cursor computation outside a
//   grab-scroll drag; a drag keeps the last ones. A click is tested against
//   the stored strips whether or not they are active (an inactive strip only
//   lacks its pointing-hand cursor).
// - Only a drag that began with a grab press on a scrollable canvas scrolls.
// - The lens is drawn from the composed canvas (or the canvas at scale 1 when
//   the display is reduced), never from the colour-corrected image.
//
// The decisions are plain functions below, in the canvas's top-down
// coordinates, so they can be checked without a window.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QMouseEvent;
class QNativeGestureEvent;
class QPainter;
class QWheelEvent;
class QWidget;

namespace vlm {

class ComicCanvasView;

// The two page-turn strips of a visible rectangle.
struct CanvasCursorStrips {
    QRectF left, right;
    QString leftNotification, rightNotification;
    bool leftActive = false;
    bool rightActive = false;
};

// Manga order (`pageMode` 2) turns forward from the left strip.
CanvasCursorStrips cursorStripsForVisibleRect(const QRectF& visible, unsigned pageMode, bool canSelectNext,
                                              bool canSelectPrevious);
// The notification a single click at `point` posts; empty outside both strips.
QString notificationForClick(const CanvasCursorStrips& strips, const QPointF& point);
// Half-open on the right and bottom edges, so abutting rectangles never share a point.
bool rectContainsPoint(const QRectF& rect, const QPointF& point);

enum class CanvasCursor { Arrow, OpenHand, ClosedHand, PointingLeft, PointingRight };
CanvasCursor cursorAtPoint(const CanvasCursorStrips& strips, const QRectF& visible, bool isGrabScrollDragging,
                           bool canGrabScroll, const QPointF& point);
// A canvas can be dragged when part of it is out of sight.
bool canGrabScroll(const QSizeF& visible, const QSizeF& canvas);

// What a swipe asks for.
enum class SwipeAction { None, LeftStrip, RightStrip, CyclePageMode, CycleScaleMode };
// Horizontal first: a positive dx is the left strip's turn; then a positive dy
// cycles the page mode and a negative one the scale mode.
SwipeAction swipeActionForDelta(double dx, double dy);
// A swipe's direction from the angle a native swipe gesture reports: 180
// degrees is dx +1, 0 is dx −1, 90 is dy +1 and 270 is dy −1.
QPointF swipeDeltaForAngle(double degrees);
// Where the platform reports a three-finger swipe only as a pan (Wayland),
// the pan's whole travel (top-down) counts as a swipe once it is long enough,
// along its longer axis: travel to the left is dx +1, upwards dy +1.
inline constexpr double kPanSwipeDistance = 60;
QPointF swipeDeltaForPanTravel(const QPointF& travel);
// 0 → 1 → 2 → 0; a value past the last mode (a damaged record) starts again at 0.
unsigned nextModeInCycle(unsigned mode);

// The zoom factor a pinch of `magnification` leads to; none when pinches do
// nothing (gestures off, or a fit mode).
std::optional<float> pinchedScaleFactor(unsigned scaleMode, bool gesturesEnabled, float current,
                                        double magnification, double minimum, double maximum);

inline constexpr double kLensSize = 128;
// The lens square centred on `point`, kept inside the visible canvas `visible`;
// where that is narrower (or lower) than the lens, the lens's right (top)
// edge lines up with the visible canvas's.
QRectF lensRectForPoint(const QRectF& visible, const QPointF& point);
// Where the lens takes its picture from: the canvas at scale 1 when the
// display is reduced (a 128 square around the point at that scale), else the
// displayed canvas (a 64 square, shown twice as large). Whole pixels.
struct LensSource {
    bool fromLensCanvas = false;
    QRect rect;
    bool operator==(const LensSource&) const = default;
};
LensSource lensSourceForPoint(const QPointF& point, float renderedScaleFactor);

// The interaction of one canvas; made and owned by the canvas, it watches the
// canvas's (and its scroll area's viewport's) events.
class ComicCanvasInteraction : public QObject {
    Q_OBJECT

public:
    explicit ComicCanvasInteraction(ComicCanvasView* canvas);
    ~ComicCanvasInteraction() override;

    // Asked before the strips are offered; unset answers yes.
    void setCanSelectNext(std::function<bool()> query) { canSelectNext_ = std::move(query); }
    void setCanSelectPrevious(std::function<bool()> query) { canSelectPrevious_ = std::move(query); }

    // The showing part of the canvas, in its own coordinates.
    QRectF visibleRect() const;
    bool canGrabScroll() const;
    bool isGrabScrollDragging() const { return isGrabScrollDragging_; }
    const CanvasCursorStrips& cursorStrips() const { return strips_; }
    QPointF lensPoint() const { return lensPoint_; }

    // Recomputes the strips (outside a drag) and the cursor under the pointer.
    void resetCursorRects();
    // A single click in a strip posts its notification; true when it did.
    bool mouseDownForCursorRect(const QPointF& point, int clickCount);

    // The lens starts where the pointer is when it is switched on.
    void placeLensAtPointer();
    void drawLens(QPainter& painter) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mousePress(QMouseEvent* event, int clickCount);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    void trackLens(const std::optional<QPointF>& point);
    bool wheel(QWheelEvent* event);
    bool nativeGesture(QNativeGestureEvent* event);
    void swipe(double dx, double dy);
    void magnify(double magnification);
    void post(const QString& name);
    void applyCursor(const QPointF& point);
    void scrollToOrigin(const QPointF& origin);
    void watchViewport();

    ComicCanvasView* canvas_;
    QPointer<QWidget> viewport_;
    std::function<bool()> canSelectNext_;
    std::function<bool()> canSelectPrevious_;
    CanvasCursorStrips strips_;
    QPointF startPt_;      // the pointer, in global coordinates, when a grab press began
    QPointF startOrigin_;  // the visible origin at that moment
    QPointF lensPoint_;
    bool grabArmed_ = false;
    bool isGrabScrollDragging_ = false;
    bool lensWasVisible_ = false;
    QPointF panTravel_;  // of the native pan under way
};

}  // namespace vlm
