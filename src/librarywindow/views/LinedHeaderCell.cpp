/*
 * Lets the base style paint each header part, then draws the lines over it, so that the part's
 * background cannot cover them. Other control elements pass through unchanged.
 */
#include "librarywindow/views/LinedHeaderCell.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace vlm {

// QProxyStyle takes ownership of `base`, so do not pass a style that something else owns.
LinedHeaderCell::LinedHeaderCell(QStyle* base) : QProxyStyle(base) {}

void LinedHeaderCell::setDrawSortIndicator(int section, bool flag) {
    if (flag)
        withoutIndicator_.remove(section);
    else
        withoutIndicator_.insert(section);
}

void LinedHeaderCell::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    if (element == CE_HeaderEmptyArea) {
        // The header beyond the last column carries the lines on too.
        QProxyStyle::drawControl(element, option, painter, widget);
        drawLines(option->rect, painter, widget);
        return;
    }
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_Header || !header) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The option is const and belongs to the caller, so the indicator is removed from a copy.
    QStyleOptionHeader copy = *header;
    if (!drawSortIndicator(header->section)) copy.sortIndicator = QStyleOptionHeader::None;
    QProxyStyle::drawControl(element, &copy, painter, widget);
    drawLines(header->rect, painter, widget);
}

// The lines run across the whole header; each section and the empty area
// beyond the last one draw their part.
void LinedHeaderCell::drawLines(const QRect& rect, QPainter* painter, const QWidget* widget) {
    painter->save();
    painter->setPen(QPen(lineColor(), 1.0));
    const QRectF r(rect);
    // A pen 1 wide centred on a half coordinate fills exactly one row: in a header 24 high, 0.5
    // covers row 0 and 23.5 covers row 23. Taking the widget's height rather than the section's
    // keeps the pieces level.
    const qreal top = widget ? 0.5 : r.top() + 0.5;
    const qreal bottom = widget ? widget->height() - 0.5 : r.bottom() + 0.5;
    painter->drawLine(QPointF(r.left(), top), QPointF(r.right() + 1, top));
    painter->drawLine(QPointF(r.left(), bottom), QPointF(r.right() + 1, bottom));
    painter->restore();
}

}  // namespace vlm
