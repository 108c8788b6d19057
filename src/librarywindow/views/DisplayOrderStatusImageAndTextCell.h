// The comics table's status cell: a comic's status image beside an
// optional text (a reading list's place in the list, right-aligned).
//
// The image comes from the row's status image name (ComicsTableModel's
// StatusImageNameRole): "visible" for the comic being read, "badurl" for a
// comic whose file is missing; the images are drawn here once per size.
// With the image at the left (imageAlignment() == kAlignLeft) a slice of
// imageMarginReserved() + 3 points (the image's own width when the margin is
// 0) is cut from the cell's left edge for it, otherwise from the right edge;
// the text takes the rest.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace vlm {

class DisplayOrderStatusImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr unsigned kAlignLeft = 4;
    static constexpr int kImageSize = 12;

    explicit DisplayOrderStatusImageAndTextCell(QObject* parent = nullptr);

    unsigned imageAlignment() const { return imageAlignment_; }
    void setImageAlignment(unsigned alignment) { imageAlignment_ = alignment; }
    double imageMarginReserved() const { return imageMarginReserved_; }
    void setImageMarginReserved(double margin) { imageMarginReserved_ = margin; }

    // The image for a status image name; null for an empty or unknown name.
    static QPixmap statusImage(const QString& name);
    // Where the image goes in `cellFrame` (empty without an image).
    QRect imageFrameForCellFrame(const QRect& cellFrame, const QPixmap& image) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    int sliceWidth(const QPixmap& image) const;

    unsigned imageAlignment_ = kAlignLeft;
    double imageMarginReserved_ = 0;
};

}  // namespace vlm
