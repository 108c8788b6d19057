// Key, wheel and page-step handling of the reader's scroll view. The scroll
// bars mirror the clip view's origin; the clip view stays the one owner of
// where the document sits.
#include "reader/views/ZEPHScrollView.h"

#include "library/SettingsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/UserDefaults.h"
#include "reader/views/CentreClipView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vlm {

namespace {

// Moves one axis and keeps it inside the document. With no delta, or a document that fits the
// bounds, the origin comes back as it was, so a centred page with a negative origin is not pulled
// to 0. For a 1000 document with 400 visible, origin 500 plus 300 gives 800, which is cut to 600;
// origin 50 minus 75 gives 0.
float clampAxis(double origin, double delta, double visible, double bounds, double document) {
    if (delta == 0 || !(document > bounds))
        return float(origin);
    float moved = float(delta + origin);
    moved = std::max(moved, 0.0f);
    return std::min(moved, float(document - visible));
}

// A bar mirrors one axis of the clip view; a centred axis shows as the bar's start.
void syncBar(QScrollBar* bar, int document, int view, float line, double origin) {
    // The range is what lies outside the view: an 800 document in a 600 view gives 0 to 200, and a
    // document that fits gives an empty range.
    bar->setRange(0, std::max(0, document - view));
    bar->setPageStep(view);
    bar->setSingleStep(int(line));
    bar->setValue(int(std::max(0.0, origin)));
}

// A missing setting or one that is not a number gives 1, so the arrow keys still move by a whole
// line.
float panningFactor() {
    const QVariant v = UserDefaultsController::shared().value(settings::acceleratedPanningFactor);
    bool ok = false;
    const float f = v.toFloat(&ok);
    return ok ? f : 1.0f;
}

}  // namespace

ScrollKeyAction scrollActionForKey(int key, Qt::KeyboardModifiers modifiers, float panningFactor,
                                   float horizontalLine, float verticalLine) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    // Shift triples the step: with factor 1 and a line of 10, Shift+Down gives a dy of -30. The
    // factor has no effect on the paging actions, which carry no distance.
    const double f = shift ? double(panningFactor) * 3 : double(panningFactor);
    if (key == Qt::Key_Space)
        key = shift ? Qt::Key_PageUp : Qt::Key_PageDown;
    using A = ScrollKeyAction;
    switch (key) {
    case Qt::Key_PageUp:
        return {A::PageUp};
    case Qt::Key_PageDown:
        return {A::PageDown};
    case Qt::Key_Left:
        return control ? A{A::PageLeft} : A{A::ScrollBy, float(-horizontalLine * f), 0};
    case Qt::Key_Right:
        return control ? A{A::PageRight} : A{A::ScrollBy, float(horizontalLine * f), 0};
    case Qt::Key_Down:
        // Down is negative because y grows upwards here; Control turns each arrow into the paging
        // step of the same direction.
        return control ? A{A::PageDown} : A{A::ScrollBy, 0, float(-verticalLine * f)};
    case Qt::Key_Up:
        return control ? A{A::PageUp} : A{A::ScrollBy, 0, float(verticalLine * f)};
    default:
        return {};
    }
}

QPointF clampedScrollOrigin(const QRectF& visible, const QSizeF& bounds, const QSizeF& document, float dx,
                            float dy) {
    return {clampAxis(visible.x(), dx, visible.width(), bounds.width(), document.width()),
            clampAxis(visible.y(), dy, visible.height(), bounds.height(), document.height())};
}

// An empty rectangle, as returned without a document, also counts as the end.
bool isAtEndOfPage(const QRectF& visible) {
    return visible.y() <= 0;
}

// The visible top is compared with the height rounded both ways, because a fractional height may
// show as either whole number: a height of 1000.4 is met by a top of 1000 or 1001.
bool isAtStartOfPage(const QRectF& visible, double documentHeight) {
    const float top = float(visible.y() + visible.height());
    const float height = float(documentHeight);
    return top == std::floor(height) || top == std::ceil(height);
}

ZEPHScrollView::ZEPHScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    clip_ = new CentreClipView;
    setViewport(clip_);
    setFocusPolicy(Qt::StrongFocus);
    // Any move of the clip view, from whatever cause, comes back through this signal, so the
    // methods that scroll need not touch the bars themselves.
    connect(clip_, &CentreClipView::boundsChanged, this, &ZEPHScrollView::syncScrollBars);
}

void ZEPHScrollView::setDocumentView(QWidget* view) {
    clip_->setDocumentView(view);
    syncScrollBars();
}

QWidget* ZEPHScrollView::documentView() const {
    return clip_->documentView();
}

// Flips the clip view's top-down rectangle. With a document 1000 high and the first 400 showing,
// the top-down y of 0 becomes 1000 - 400 = 600.
QRectF ZEPHScrollView::documentVisibleRect() const {
    const QWidget* doc = documentView();
    if (!doc)
        return {};
    const QRectF flipped = clip_->documentVisibleRect();
    return {flipped.x(), doc->height() - flipped.bottom(), flipped.width(), flipped.height()};
}

void ZEPHScrollView::scrollRectToVisible(const QRectF& visible) {
    const QWidget* doc = documentView();
    if (!doc)
        return;
    // The inverse of the flip in documentVisibleRect: y 600 with height 400 in a document of 1000
    // gives a top-down y of 0. The two must change together.
    clip_->scrollToPoint(QPointF(visible.x(), doc->height() - visible.bottom()));
}

void ZEPHScrollView::scrollDocumentViewBy(float dx, float dy) {
    const QWidget* doc = documentView();
    if (!doc)
        return;
    QRectF visible = documentVisibleRect();
    // The clip view's size decides whether an axis may move at all, while the visible rectangle's
    // size sets how far it may go.
    visible.moveTopLeft(clampedScrollOrigin(visible, QSizeF(clip_->size()), QSizeF(doc->size()), dx, dy));
    scrollRectToVisible(visible);
}

// A page step is three quarters of the visible height, so a view of 400 moves by 300 and keeps 100
// of what was showing.
void ZEPHScrollView::scrollPageDown() {
    if (isAtEndOfPage(documentVisibleRect()))
        NotificationCenter::defaultCenter().post(ZEPHScrollViewEndOfPageNotification, this);
    // The observer may have turned the page, so the step is measured afresh.
    scrollDocumentViewBy(0, float(-0.75 * documentVisibleRect().height()));
}

void ZEPHScrollView::scrollPageUp() {
    const QRectF visible = documentVisibleRect();
    const double height = documentView() ? documentView()->height() : 0;
    if (isAtStartOfPage(visible, height))
        NotificationCenter::defaultCenter().post(ZEPHScrollViewStartOfPageNotification, this);
    // The step uses the height measured before the notification, but scrollDocumentViewBy reads
    // the position again, so the clamping fits whatever page is showing by then.
    scrollDocumentViewBy(0, float(0.75 * visible.height()));
}

void ZEPHScrollView::scrollPageLeft() {
    scrollDocumentViewBy(float(-0.75 * documentVisibleRect().width()), 0);
}

void ZEPHScrollView::scrollPageRight() {
    scrollDocumentViewBy(float(0.75 * documentVisibleRect().width()), 0);
}

void ZEPHScrollView::keyPressEvent(QKeyEvent* event) {
    const ScrollKeyAction action =
        scrollActionForKey(event->key(), event->modifiers(), panningFactor(), horizontalLine_, verticalLine_);
    switch (action.kind) {
    case ScrollKeyAction::Unhandled:
        // The base class decides what becomes of a key with no scroll action; returning here skips
        // the accept below, which would claim the key.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    case ScrollKeyAction::ScrollBy:
        scrollDocumentViewBy(action.dx, action.dy);
        break;
    case ScrollKeyAction::PageUp:
        scrollPageUp();
        break;
    case ScrollKeyAction::PageDown:
        scrollPageDown();
        break;
    case ScrollKeyAction::PageLeft:
        scrollPageLeft();
        break;
    case ScrollKeyAction::PageRight:
        scrollPageRight();
        break;
    }
    event->accept();
}

void ZEPHScrollView::wheelEvent(QWheelEvent* event) {
    // One notch of a wheel (120 eighths of a degree) is one line; a positive
    // x delta asks for the left of the page, a positive y for its top.
    const QPointF notches = QPointF(event->angleDelta()) / 120.0;
    // With a line of 10, a delta of 120 up gives a dy of +10, towards the top. Finer devices send
    // parts of a notch, and 30 gives 2.5.
    scrollDocumentViewBy(float(-notches.x() * horizontalLine_), float(notches.y() * verticalLine_));
    event->accept();
}

// The bars hold absolute positions, so the deltas are ignored. While syncScrollBars writes the
// bars nothing may be sent back, or a centred page's negative origin, shown as 0 on the bar, would
// be scrolled to 0.
void ZEPHScrollView::scrollContentsBy(int, int) {
    if (syncing_)
        return;
    clip_->scrollToPoint(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

bool ZEPHScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        const bool handled = QAbstractScrollArea::viewportEvent(event);
        // The document is centred for the new size before the bars are set, since their range and
        // value derive from both.
        clip_->centreDocument();
        syncScrollBars();
        return handled;
    }
    // An event the page leaves unhandled comes back up to the viewport; it is
    // not sent down again.
    if (event->type() == QEvent::ContextMenu && !forwarding_) {
        forwarding_ = true;
        clip_->forwardContextMenu(static_cast<QContextMenuEvent*>(event));
        forwarding_ = false;
        return true;
    }
    if (event->type() == QEvent::NativeGesture && !forwarding_) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        QWidget* doc = documentView();
        const bool zoom = gesture->gestureType() == Qt::ZoomNativeGesture;
        const bool swipe = gesture->gestureType() == Qt::SwipeNativeGesture;
        // Swipes go to the document whatever the setting says; a pinch goes there only when
        // trackpad gestures are enabled.
        if (doc && (swipe || (zoom && UserDefaultsController::shared()
                                          .value(settings::enableTrackpadGestures)
                                          .toBool()))) {
            forwarding_ = true;
            QCoreApplication::sendEvent(doc, event);
            forwarding_ = false;
            return true;
        }
        // A pinch that was not passed on ends here, while other gestures go to the base class.
        if (zoom)
            return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ZEPHScrollView::syncScrollBars() {
    const QWidget* doc = documentView();
    const QSize view = clip_->size();
    const QSize docSize = doc ? doc->size() : QSize();
    const QPointF origin = clip_->boundsOrigin();
    // The flag covers both bars, because setting the first one's range or value can call
    // scrollContentsBy while the second still holds its old position. Without a document the size
    // is -1 by -1, and syncBar turns that into an empty range.
    syncing_ = true;
    syncBar(horizontalScrollBar(), docSize.width(), view.width(), horizontalLine_, origin.x());
    syncBar(verticalScrollBar(), docSize.height(), view.height(), verticalLine_, origin.y());
    syncing_ = false;
}

}  // namespace vlm
