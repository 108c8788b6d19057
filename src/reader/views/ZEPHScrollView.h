// The scroll view that holds the page canvas of a reading window.
//
// Keys and the wheel move the page by fixed steps clamped to the page; Page
// Down with the bottom of the page showing and Page Up with its top showing
// post "ZEPHScrollViewEndOfPageNotification" and
// "ZEPHScrollViewStartOfPageNotification" (object: this view) before the step,
// so the reading window can turn to the next or previous spread. The viewport
// is a CentreClipView, which keeps a small page centred.
//
// The decisions are pure functions below. They use the page's bottom-up
// convention (y grows upwards, y 0 is the bottom edge of the page), in which
// the "origin y is 0 or less" test means the bottom is showing; the widget
// converts from Qt's top-down scroll positions.
#pragma once

#include <QAbstractScrollArea>
#include <QRectF>
#include <QSizeF>

namespace vlm {

class CentreClipView;

// What a key asks of the scroll view.
struct ScrollKeyAction {
    enum Kind { Unhandled, ScrollBy, PageUp, PageDown, PageLeft, PageRight };
    Kind kind = Unhandled;
    float dx = 0;  // ScrollBy only, in the bottom-up convention
    float dy = 0;
    bool operator==(const ScrollKeyAction&) const = default;
};

ScrollKeyAction scrollActionForKey(int key, Qt::KeyboardModifiers modifiers, float panningFactor,
                                   float horizontalLine, float verticalLine);
// The new origin of `visible` (bottom-up) after a clamped scroll by (dx, dy);
// an axis along which the document fits in `bounds` never moves.
QPointF clampedScrollOrigin(const QRectF& visible, const QSizeF& bounds, const QSizeF& document, float dx,
                            float dy);
bool isAtEndOfPage(const QRectF& visible);
bool isAtStartOfPage(const QRectF& visible, double documentHeight);

class ZEPHScrollView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ZEPHScrollView(QWidget* parent = nullptr);

    CentreClipView* clipView() const { return clip_; }
    void setDocumentView(QWidget* view);
    QWidget* documentView() const;

    float horizontalLineScroll() const { return horizontalLine_; }
    void setHorizontalLineScroll(float points) { horizontalLine_ = points; }
    float verticalLineScroll() const { return verticalLine_; }
    void setVerticalLineScroll(float points) { verticalLine_ = points; }

    // The showing part of the document, bottom-up.
    QRectF documentVisibleRect() const;
    void scrollDocumentViewBy(float dx, float dy);
    void scrollPageDown();
    void scrollPageUp();
    void scrollPageLeft();
    void scrollPageRight();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void syncScrollBars();
    // Scrolls so that the bottom-up rectangle's origin is showing at the top left.
    void scrollRectToVisible(const QRectF& visible);

    CentreClipView* clip_ = nullptr;
    float horizontalLine_ = 10;
    float verticalLine_ = 10;
    bool syncing_ = false;
    bool forwarding_ = false;
};

}  // namespace vlm
