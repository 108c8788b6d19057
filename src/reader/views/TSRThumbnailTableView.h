// The pages drawer's table: one column of page thumbnails in reading order.
//
// Rows are dragged within the table to move pages, and out of it to other
// programs as page image files. A drag carries "VLMComicPagePBoardType" (the
// archived index set of the dragged rows), the page names as plain text (one
// a line) and the page files as a URI list; the files are written only when
// a destination asks for them, so a drag within the drawer writes nothing.
// The table takes a drop only from itself (never from another window's
// table, whatever it carries) and only into a gap between rows.
//
// A right click on a row that is not selected adds it to the selection
// before the table's menu opens. A placard (the bookmarks button) sits at
// one end of the vertical scroll bar, which is always shown so the placard
// always is.
#pragma once

#include <QList>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <optional>

#include "platform/IndexSet.h"
#include "reader/logic/ComicPagesTableModel.h"

namespace vlm {

class TSRThumbnailTableView : public QListView {
    Q_OBJECT
public:
    static constexpr auto& kPagesDragType = ComicPagesTableModel::kPagesDragType;

    // What the drawer decides for the table.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Moves the dragged rows into the gap before `row`; false refuses.
        virtual bool acceptDrop(const IndexSet& rows, int row) = 0;
        // The files of the dragged rows, written when a destination asks.
        virtual QList<QUrl> promisedFilesForRows(const IndexSet& rows) = 0;
    };

    explicit TSRThumbnailTableView(QWidget* parent = nullptr);
    ~TSRThumbnailTableView() override;

    ComicPagesTableModel* pagesModel() const { return model_; }
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    IndexSet selectedRows() const;
    // Selects the rows (none: clears), keeping `current` as the current row.
    void selectRows(const IndexSet& rows, std::optional<int> current = std::nullopt);

    bool inDragState() const { return inDragState_; }
    void setInDragState(bool inDrag) { inDragState_ = inDrag; }

    // The placard (owned; a replaced one is deleted) and its end of the
    // scroll bar: 0 the top, any other the bottom.
    void setPlacard(QWidget* placard);
    QWidget* placard() const { return placard_; }
    int placardSide() const { return placardSide_; }
    void setPlacardSide(int side);

    // The menu a right click opens (not owned).
    void setTableMenu(QMenu* menu) { menu_ = menu; }

    // The drag contents for the rows (the caller owns it).
    QMimeData* mimeDataForRows(const IndexSet& rows) const;
    // The rows a drag carries; absent without "VLMComicPagePBoardType" data
    // or when it cannot be read.
    static std::optional<IndexSet> draggedRows(const QMimeData* data);
    // Whether a drag from `source` carrying `data` may drop here.
    bool validateDrop(const QObject* source, const QMimeData* data) const;
    // The drop of a validated drag into the gap before `row`.
    bool acceptDrop(const QMimeData* data, int row);

signals:
    // The selection changed through the user (a click, a key, a menu).
    void rowsSelected();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    std::optional<int> gapForIndicator(const QPoint& pos) const;
    void placePlacard();

    ComicPagesTableModel* model_ = nullptr;
    Delegate* delegate_ = nullptr;
    QPointer<QMenu> menu_;
    QPointer<QWidget> placard_;
    int placardSide_ = 0;
    bool inDragState_ = false;
    bool selectingProgrammatically_ = false;
    std::optional<int> dropGap_;
};

}  // namespace vlm
