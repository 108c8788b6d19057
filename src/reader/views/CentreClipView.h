// The clip view of the reader's scroll view: it shows a window onto its
// document view and keeps a document smaller than itself centred.
//
// The bounds origin is the point of the document shown at the clip view's top
// left, in the document's own top-left coordinates. Along an axis where the
// document is smaller than the clip view the origin is negative and centres
// it; along the other axes it stays within [0, document − bounds], so no
// space beyond the page is ever shown. Every change of the clip view's or the
// document's size re-centres and is announced by boundsChanged().
#pragma once

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace vlm {

// The origin that centres a document along the axes where the bounds are
// larger than it, keeping `origin` along the others; none when no axis needs it.
std::optional<QPointF> centredOrigin(const QPointF& origin, const QSizeF& bounds, const QSizeF& document);
// Where a proposed origin lands: centred along axes larger than the document,
// else limited to [0, document − bounds]; both coordinates in whole points.
QPointF constrainScrollPoint(const QPointF& proposed, const QSizeF& bounds, const QSizeF& document);

class CentreClipView : public QWidget {
    Q_OBJECT

public:
    explicit CentreClipView(QWidget* parent = nullptr);

    // The document becomes a child of this view; a previous one is deleted.
    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return document_; }
    // Hands the document back without deleting it: it is hidden and has no
    // parent any more, and the clip view shows nothing.
    QWidget* takeDocumentView();

    QPointF boundsOrigin() const { return origin_; }
    // Scrolls to `point` after constraining it.
    void scrollToPoint(const QPointF& point);
    // The part of the document that is showing, in its own top-left coordinates.
    QRectF documentVisibleRect() const;
    // Re-centres after the clip view's frame changed. The scroll area routes
    // its viewport's resize events to itself, so it calls this.
    void centreDocument();
    // A right click beside a small page shows the page's own menu too.
    void forwardContextMenu(QContextMenuEvent* event);

signals:
    void boundsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDocument();

    QPointer<QWidget> document_;
    QPointF origin_;
};

}  // namespace vlm
