/*
 * Paints a fixed-height title bar and passes a click on it on as keyboard focus to another view.
 */
#include "librarywindow/views/SourceHeaderView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Localized.h"

namespace vlm {

SourceHeaderView::SourceHeaderView(QWidget* parent) : QWidget(parent), title_(L("Source")) {
    setFixedHeight(kHeight);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
}

void SourceHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF r(rect());
    QLinearGradient metal(r.topLeft(), r.bottomLeft());
    metal.setColorAt(0, QColor(0xf4, 0xf4, 0xf4));
    metal.setColorAt(1, QColor(0xc8, 0xc8, 0xc8));
    painter.fillRect(r, metal);
    // The light copy goes first and half a pixel lower, so the black title covers it and only a
    // light lower edge shows.
    painter.setPen(QColor(255, 255, 255, 178));
    painter.drawText(r.translated(0, 0.5), Qt::AlignCenter, title_);
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignCenter, title_);
    painter.setPen(QPen(Qt::darkGray, 1.0));
    // Centred on half pixels, a line one unit wide fills a single row or column of pixels.
    if (top_) painter.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
    if (right_) painter.drawLine(QPointF(r.width() - 0.5, 0), QPointF(r.width() - 0.5, r.height()));
    if (left_) painter.drawLine(QPointF(0.5, 0), QPointF(0.5, r.height()));
}

void SourceHeaderView::mousePressEvent(QMouseEvent* event) {
    // A view that has been deleted reads as null here.
    if (associatedView_ && associatedView_->focusPolicy() != Qt::NoFocus)
        associatedView_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

}  // namespace vlm
