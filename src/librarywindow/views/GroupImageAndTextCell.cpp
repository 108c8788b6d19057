/*
 * Lays out a source list row inside its cell: the icon at the left, the badge at the right, and
 * the title shortened to what is left between them. Painting and editing take the title's left
 * edge from the same textFrameForCellFrame, so the editor opens where the name is drawn. Headings
 * take a separate, earlier path through paint.
 */
#include "librarywindow/views/GroupImageAndTextCell.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "librarywindow/logic/VLMSourceListManager.h"

namespace vlm {

namespace {

QSize imageSize(const QModelIndex& index) {
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    // The default QSize is (-1, -1): isEmpty() is true for it, and its height loses against the
    // font's in sizeHint.
    return image.isNull() ? QSize() : image.size();
}

QFont headingFont(QFont font) {
    font.setBold(true);
    // QFontInfo gives the pixel size in use, where QFont::pixelSize() is -1 for a font set in
    // points. 13 pixels become 11, and 10 become 9, the lower limit.
    font.setPixelSize(std::max(9, QFontInfo(font).pixelSize() - 2));
    return font;
}

}  // namespace

GroupImageAndTextCell::GroupImageAndTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

QRect GroupImageAndTextCell::imageFrameForCellFrame(const QRect& cellFrame, const QSize& image) {
    if (image.isEmpty()) return {};
    // A 16-point image in a 24-point row starts 4 below the top; an image taller than the row
    // sticks out equally above and below.
    const int y = cellFrame.top() + (cellFrame.height() - image.height()) / 2;
    return QRect(QPoint(cellFrame.left() + kImageInset, y), image);
}

QRect GroupImageAndTextCell::textFrameForCellFrame(const QRect& cellFrame, const QSize& image) {
    // A 16-point icon takes 3 + 16 + 3 = 22 points from the left; without an icon just the 3-point
    // inset remains.
    const int strip = kImageInset + (image.isEmpty() ? 0 : image.width() + kImageInset);
    return cellFrame.adjusted(strip, 0, 0, 0);
}

void GroupImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();

    if (index.data(VLMSourceListManager::IsHeadingRole).toBool()) {
        // Headings: no selection, no icon; a small caption on the bottom half.
        painter->setFont(headingFont(opt.font));
        painter->setPen(opt.palette.color(QPalette::Disabled, QPalette::Text));
        const QRect text = option.rect.adjusted(kImageInset + 2, 0, -2, -2);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, opt.text);
        painter->restore();
        return;
    }

    // The background and selection as the style draws them, without text or icon.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    // updateEditorGeometry insets by the same 4 points; change both together, or the editor shifts
    // against the title.
    const QRect cell = option.rect.adjusted(4, 0, 0, 0);
    if (!image.isNull()) painter->drawImage(imageFrameForCellFrame(cell, image.size()), image);
    QRect text = textFrameForCellFrame(cell, image.size()).adjusted(0, 0, -4, 0);

    const qint64 badge = index.data(VLMSourceListManager::BadgeRole).toLongLong();
    // A row without a badge must answer -1: a missing value converts to 0 and would be drawn as a
    // badge reading 0.
    if (badge != -1) {
        const QString count = QString::number(badge);
        const QFontMetrics metrics(opt.font);
        const int width = metrics.horizontalAdvance(count) + 10;
        // The pill is the number's width plus 10, so digits 14 points wide give a pill of 24.
        const QRect pill(text.right() - width, text.center().y() - metrics.height() / 2, width, metrics.height());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(opt.palette.color(QPalette::Mid));
        painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        painter->setPen(opt.palette.color(QPalette::BrightText));
        painter->drawText(pill, Qt::AlignCenter, count);
        // The title's frame now ends 4 points before the pill; this has to precede the eliding
        // below, which uses the frame's width.
        text.setRight(pill.left() - 4);
    }

    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive,
                                      selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    // The title is read from the model again because opt.text was cleared for the background.
    const QString title = QFontMetrics(opt.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}

QSize GroupImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    const QSize image = imageSize(index);
    const int text = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    const int height = std::max(metrics.height(), image.height()) + 6;
    if (index.data(VLMSourceListManager::IsHeadingRole).toBool()) return QSize(text + 2 * kImageInset, height + 6);
    // The closing 8 points are the 4 that paint takes off at each side. A 50-point name with a
    // 16-point icon asks for 50 + 3 + 19 + 8 = 80.
    return QSize(text + kImageInset + (image.isEmpty() ? 0 : image.width() + kImageInset) + 8, height);
}

void GroupImageAndTextCell::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The base class fills in the text first; selecting before that would be undone when the text
    // is set.
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

void GroupImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    editor->setGeometry(textFrameForCellFrame(option.rect.adjusted(4, 0, 0, 0), imageSize(index)));
}

}  // namespace vlm
