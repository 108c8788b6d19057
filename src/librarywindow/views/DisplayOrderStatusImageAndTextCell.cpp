/*
 * Paints a table cell as a small status picture beside right-aligned text. paint() asks the model
 * for a picture name, lets the style draw the cell without its text, then puts the picture and the
 * text on top. sliceWidth gives the strip set aside for the picture; placing the picture and
 * narrowing the text area both rely on it, so the two keep to the same boundary. Pictures are
 * drawn in code once per name and kept in a static store.
 */
#include "librarywindow/views/DisplayOrderStatusImageAndTextCell.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "librarywindow/logic/ComicsTableModel.h"

namespace vlm {

namespace {

constexpr int kGap = 3;

QPixmap drawStatusImage(const QString& name) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = DisplayOrderStatusImageAndTextCell::kImageSize;
    // The pixmap is sized in device pixels but drawn on in logical units: with a ratio of 2 it
    // gets twice the side in pixels, while the shapes below keep their coordinates.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // One unit left free on each side gives the disc's smoothed edge room.
    const QRectF box(1, 1, side - 2, side - 2);
    if (name == QLatin1String("visible")) {
        // The comic open in a reading window: a blue disc with a light eye.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 220));
        p.drawEllipse(box);
        p.setBrush(Qt::white);
        p.drawEllipse(box.center(), box.width() * 0.2, box.height() * 0.2);
    } else {
        // The comic's file is missing: a red disc with an exclamation mark.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 40, 40));
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        p.drawLine(QPointF(x, box.top() + 2.2), QPointF(x, box.bottom() - 4.2));
        p.drawPoint(QPointF(x, box.bottom() - 2.0));
    }
    return pixmap;
}

}  // namespace

DisplayOrderStatusImageAndTextCell::DisplayOrderStatusImageAndTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

QPixmap DisplayOrderStatusImageAndTextCell::statusImage(const QString& name) {
    // Other names must stop here with a null pixmap, because drawStatusImage draws the
    // missing-file mark for everything but "visible".
    if (name != QLatin1String("visible") && name != QLatin1String("badurl")) return {};
    static QHash<QString, QPixmap> images;
    auto it = images.find(name);
    if (it == images.end()) it = images.insert(name, drawStatusImage(name));
    return *it;
}

int DisplayOrderStatusImageAndTextCell::sliceWidth(const QPixmap& image) const {
    // A reserved margin outranks the picture's own width, so text lines up in rows with and
    // without a picture: 16.2 is rounded up to 17 and makes a slice of 20. With neither, only the
    // gap of 3 remains.
    const int w = imageMarginReserved_ > 0 ? int(std::ceil(imageMarginReserved_))
                  : image.isNull()         ? 0
                                           : int(image.deviceIndependentSize().width());
    return w + kGap;
}

QRect DisplayOrderStatusImageAndTextCell::imageFrameForCellFrame(const QRect& cellFrame, const QPixmap& image) const {
    if (image.isNull()) return {};
    const QSize size = image.deviceIndependentSize().toSize();
    // QRect::right() is the last pixel inside, hence the + 1. A cell at x 100, 60 wide, with a
    // picture 16 wide and no reserved margin has a slice of 19 starting at 141, so the picture
    // covers 144 to 159.
    const int sliceX = imageAlignment_ == kAlignLeft ? cellFrame.x() : cellFrame.right() + 1 - sliceWidth(image);
    return QRect(sliceX + kGap, cellFrame.y() + int(std::ceil((cellFrame.height() - size.height()) * 0.5)),
                 size.width(), size.height());
}

void DisplayOrderStatusImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QPixmap image = statusImage(index.data(ComicsTableModel::StatusImageNameRole).toString());
    // The text is taken out of the option so that the style does not draw it as well.
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);  // background and selection
    // Limited to the cell's width, so in a very narrow column the text area shrinks to nothing
    // instead of turning negative.
    const int slice = std::min(sliceWidth(image), option.rect.width());
    if (!image.isNull()) painter->drawPixmap(imageFrameForCellFrame(option.rect, image).topLeft(), image);
    if (text.isEmpty()) return;
    QRect textRect = option.rect;
    if (imageAlignment_ == kAlignLeft)
        textRect.setLeft(textRect.left() + slice);
    else
        textRect.setRight(textRect.right() - slice);
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    // Elided on the left, so the end of the text stays readable; the 3 is the sum of the margins
    // of 2 and 1 pixels.
    painter->drawText(textRect.adjusted(2, 0, -1, 0), int(Qt::AlignRight | Qt::AlignVCenter),
                      opt.fontMetrics.elidedText(text, Qt::ElideLeft, textRect.width() - 3));
    painter->restore();
}

QSize DisplayOrderStatusImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const QPixmap image = statusImage(index.data(ComicsTableModel::StatusImageNameRole).toString());
    // The gap is added even without a picture, as sliceWidth does.
    return QSize(base.width() + (image.isNull() ? 0 : int(image.deviceIndependentSize().width())) + kGap, base.height());
}

}  // namespace vlm
