/*
 * Paints a rounded black panel at 85 percent opacity, then its white outline, over a transparent
 * widget background.
 */
#include "reader/views/OSDRoundedView.h"

#include <QPainter>

#include "library/TSRUtilities.h"

namespace vlm {

OSDRoundedView::OSDRoundedView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void OSDRoundedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel pen is centred on the path and reaches 1 pixel outside it, so without the inset
    // the widget's edge would clip the outline.
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QPainterPath path = TSRUtilities::bezierPathWithRoundedRect(r, float(radius));
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.85f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.8f), 2));
    painter.drawPath(path);
}

}  // namespace vlm
