// The source list's cell: a list's icon 3 points from the left edge,
// centred vertically, and its name in the rest of the cell, with a count
// badge at the right for a node that has one; a section heading as a small
// bold caption. Editing a name happens in the frame right of the icon, with
// the whole name selected.
//
// The rows come from VLMSourceListManager (DisplayRole, DecorationRole,
// IsHeadingRole, BadgeRole).
#pragma once

#include <QStyledItemDelegate>

namespace vlm {

class GroupImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kImageInset = 3;

    explicit GroupImageAndTextCell(QObject* parent = nullptr);

    // Where the image and the text go in `cellFrame`.
    static QRect imageFrameForCellFrame(const QRect& cellFrame, const QSize& image);
    static QRect textFrameForCellFrame(const QRect& cellFrame, const QSize& image);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

}  // namespace vlm
