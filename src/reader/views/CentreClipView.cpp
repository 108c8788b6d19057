// Centring and constraining of the reader's clip view. The document widget is
// moved, never the clip view, so the canvas keeps its own size and painting.
#include "reader/views/CentreClipView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>

#include <cmath>

namespace vlm {

namespace {

// Half of document minus bounds, so a clip view larger than its document gives a negative origin.
// A document of 100 in bounds of 201 gives -50.5, which rounds away from zero to -51.
float centreOf(double document, double bounds) {
    return std::round(float((document - bounds) * 0.5));
}

// Equal bounds and document reach the limits below, where the upper one is 0, so the origin is 0.
// With a document of 1000 and bounds of 300, a proposal of 900 lands on 700 and one of -20 on 0.
float constrainAxis(double proposed, double bounds, double document) {
    if (bounds > document)
        return centreOf(document, bounds);
    const float limited = float(std::max(0.0, std::min(proposed, document - bounds)));
    return std::round(limited);
}

}  // namespace

std::optional<QPointF> centredOrigin(const QPointF& origin, const QSizeF& bounds, const QSizeF& document) {
    QPointF result = origin;
    bool changed = false;
    if (bounds.width() > document.width()) {
        result.setX(centreOf(document.width(), bounds.width()));
        changed = true;
    }
    if (bounds.height() > document.height()) {
        result.setY(centreOf(document.height(), bounds.height()));
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return result;
}

QPointF constrainScrollPoint(const QPointF& proposed, const QSizeF& bounds, const QSizeF& document) {
    return {constrainAxis(proposed.x(), bounds.width(), document.width()),
            constrainAxis(proposed.y(), bounds.height(), document.height())};
}

CentreClipView::CentreClipView(QWidget* parent) : QWidget(parent) {}

void CentreClipView::setDocumentView(QWidget* view) {
    if (document_ == view)
        return;
    // Like a scroll area's widget, the replaced document goes with it.
    if (document_)
        document_->deleteLater();
    document_ = view;
    if (view) {
        // setParent() hides the widget it moves, so show() has to follow. The filter lets
        // eventFilter() see the document's own resizes.
        view->setParent(this);
        view->installEventFilter(this);
        view->show();
    }
    origin_ = {};
    scrollToPoint(origin_);
}

QWidget* CentreClipView::takeDocumentView() {
    QWidget* view = document_;
    document_ = nullptr;
    if (view) {
        view->removeEventFilter(this);
        view->hide();
        view->setParent(nullptr);
    }
    origin_ = {};
    update();
    return view;
}

QRectF CentreClipView::documentVisibleRect() const {
    if (!document_)
        return {};
    // On a centred axis the intersection cuts off the empty margin: origin -50 with bounds of 200
    // and a document of 100 leaves 0 to 100.
    const QRectF bounds(origin_, QSizeF(size()));
    return bounds.intersected(QRectF(QPointF(0, 0), QSizeF(document_->size())));
}

void CentreClipView::scrollToPoint(const QPointF& point) {
    const QSizeF doc = document_ ? QSizeF(document_->size()) : QSizeF();
    origin_ = constrainScrollPoint(point, QSizeF(size()), doc);
    placeDocument();
    emit boundsChanged();
}

void CentreClipView::centreDocument() {
    if (!document_)
        return;
    // A resize can leave the old origin past the new end of the page, so the
    // whole point is constrained again, not only the centred axes.
    const QSizeF bounds(size());
    const QSizeF doc(document_->size());
    const QPointF target = constrainScrollPoint(centredOrigin(origin_, bounds, doc).value_or(origin_), bounds, doc);
    // The widget's position is compared as well as the origin, so a document moved by other code
    // is put back. When both match, no signal goes out.
    if (target == origin_ && document_->pos() == (-origin_).toPoint())
        return;
    origin_ = target;
    placeDocument();
    update();
    emit boundsChanged();
}

void CentreClipView::placeDocument() {
    if (document_)
        document_->move((-origin_).toPoint());
}

void CentreClipView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centreDocument();
}

void CentreClipView::forwardContextMenu(QContextMenuEvent* event) {
    if (!document_) {
        event->ignore();
        return;
    }
    // The mapped position can lie outside the document. Acceptance is copied back so that a
    // request the document ignores can still travel on to the clip view's parents.
    QContextMenuEvent forwarded(event->reason(), document_->mapFrom(this, event->pos()), event->globalPos(),
                                event->modifiers());
    QCoreApplication::sendEvent(document_, &forwarded);
    event->setAccepted(forwarded.isAccepted());
}

bool CentreClipView::eventFilter(QObject* watched, QEvent* event) {
    // The document's size() is already the new one when this event arrives. A replaced document
    // awaiting deletion no longer equals document_, so its resizes are ignored.
    if (watched == document_ && event->type() == QEvent::Resize)
        centreDocument();
    return QWidget::eventFilter(watched, event);
}

}  // namespace vlm
