/*
 * Sets up a tool button that opens its menu on a plain press, and draws its bookmark ribbon in
 * code instead of loading an image.
 */
#include "reader/views/ZEPHPullDownImageButton.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/Localized.h"

namespace vlm {

ZEPHPullDownImageButton::ZEPHPullDownImageButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIcon(bookmarkIcon());
    setToolTip(L("Bookmarks"));
    setAccessibleName(L("Bookmarks"));
    // The whole button opens the menu; no separate arrow.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
}

QIcon ZEPHPullDownImageButton::bookmarkIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The ribbon is half the square wide and centred. For side 16, w is 8, x is 4, and it runs
    // from 1.6 to 14.4, with the notch's tip at 10.4.
    const qreal w = side * 0.5, x = (side - w) / 2, top = side * 0.1, bottom = side * 0.9;
    QPainterPath ribbon;
    ribbon.moveTo(x, top);
    ribbon.lineTo(x + w, top);
    ribbon.lineTo(x + w, bottom);
    ribbon.lineTo(x + w / 2, bottom - w / 2);
    ribbon.lineTo(x, bottom);
    ribbon.closeSubpath();
    p.fillPath(ribbon, QColor(200, 40, 40));
    return QIcon(pixmap);
}

}  // namespace vlm
