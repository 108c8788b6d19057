// The cover grid: the comics of a list model drawn as covers, row by row.
//
// The grid reads one column of any QAbstractItemModel (CoverGridRoles.h:
// the comic record under ComicRecordRole, or the role set here) and keeps
// its selection in a QItemSelectionModel, which the comics table may share:
// then the two views always show one selection. The layout is
// CoverGridLayout's (one column at least, whatever the width); it is made
// again when the width, the count or the cover height changes the shape,
// and costs nothing per comic, so 100,000 comics lay out at once.
//
// Covers come from a CoverArtworkLoader: a cell asks for its cover when it
// is drawn, and requests of rows scrolled away are cancelled at most every
// kCancelDelayMs while the grid scrolls (and once after it stops). A change
// of the rows (reset, insert, remove, move) refills the grid: every request
// is cancelled and the cells ask again when next drawn; the covers already
// decoded stay, as they belong to their comics, not to places in the grid.
//
// Sizes: setCoverHeight (the slider's, the keys', a pinch's setting)
// stretches the pictures already made, without smoothing, and
// kHighQualityDelayMs after the last change the cells make their pictures
// at the new size. A new size keeps the first selected cover in sight (with
// no selection, the first cover of the top row on top), also when its
// layout was held back and runs later. The keys + and -, Ctrl+wheel and, when enabled, a
// touchpad pinch choose a new height (coverHeightChosen); whoever keeps the
// setting answers with setCoverHeight.
//
// Mouse and keys: a click selects the comic under it (in its cover, or
// anywhere in a placeholder), Ctrl+click adds or removes it, Shift+click
// adds the range from the current comic (the anchor) to it; the action
// happens when the button goes up, or first thing when a drag starts from
// an unselected cover. Arrows move by the layout's rules, with Shift
// extending from the anchor. Double click, Return and Space open the comic
// (openTriggered), Delete and Backspace ask to delete the selection
// (deleteTriggered). A drag carries ComicDragPayload's contents for the
// selected comics, with the cover (160 points) or a badge as its image.
#pragma once

#include <QAbstractItemView>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "librarywindow/logic/CoverGridLayout.h"
#include "platform/ManagedObjectID.h"

#include <QMenu>

namespace vlm {

class CoverArtworkLoader;
class ManagedObject;

class TSRMatrix : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kHighQualityDelayMs = 200;
    static constexpr int kCancelDelayMs = 40;
    static constexpr double kInitialCoverHeight = 128;

    explicit TSRMatrix(QWidget* parent = nullptr);
    ~TSRMatrix() override;

    void setModel(QAbstractItemModel* model) override;
    // Not owned; none draws placeholders only.
    void setCoverLoader(CoverArtworkLoader* loader);
    CoverArtworkLoader* coverLoader() const { return loader_; }
    void setComicRole(int role);
    int comicRole() const { return comicRole_; }
    ManagedObject* comicAt(int row) const;
    // The lowest selected row; -1 with no selection.
    int firstSelectedRow() const;

    double coverHeight() const { return coverHeight_; }
    void setCoverHeight(double height);
    void setCoverHeightLimits(double minHeight, double maxHeight);
    double minCoverHeight() const { return minHeight_; }
    double maxCoverHeight() const { return maxHeight_; }
    // The pictures are being stretched while the size changes.
    bool isLiveResizeBySlider() const { return liveResizeBySlider_; }
    void setPinchZoomEnabled(bool enabled) { pinchZoomEnabled_ = enabled; }
    bool isPinchZoomEnabled() const { return pinchZoomEnabled_; }

    const CoverGridShape& shape() const { return shape_; }
    // Whether the grid may lay out now (none: always). A layout or refill
    // asked for while it may not is held back, as one, until
    // layOutHeldBack(): the grid keeps its old shape meanwhile.
    void setLayoutGate(std::function<bool()> gate) { layoutGate_ = std::move(gate); }
    bool hasLayoutHeldBack() const { return heldBack_ != HeldBack::None; }
    // Runs the layout held back, if the gate lets it now.
    void layOutHeldBack();
    // The menu a right click on the selection opens (not owned).
    void setContextMenu(QMenu* menu) { menu_ = menu; }

    // The row whose cell takes a click at `point` (viewport coordinates): its
    // cover, or the whole cell while it shows a placeholder; -1 for none.
    int rowAt(const QPoint& point) const;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

signals:
    void openTriggered(const QModelIndex& index);
    void deleteTriggered();
    void coverHeightChosen(int height);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    enum class Action { Plain, Toggle, Extend };
    static Action actionFor(Qt::KeyboardModifiers modifiers);
    void performAction(int row, Action action);
    int referenceRow() const;
    int anchorRow() const;
    bool relayout();
    void refill();
    // False, holding back `kind`, while the gate shuts layouts out.
    enum class HeldBack { None, Layout, Refill };
    bool mayLayOut(HeldBack kind);
    void cancelRequestsScrolledAway();
    void coverChanged(const ManagedObjectID& objectID);
    QSize pictureBox(const QRectF& cell) const;
    const QImage& placeholder(QSize cellSize, bool selected) const;
    QPoint contentOffset() const { return QPoint(horizontalOffset(), verticalOffset()); }

    QPointer<CoverArtworkLoader> loader_;
    QMetaObject::Connection loaderConnection_;
    int comicRole_;
    double coverHeight_ = kInitialCoverHeight;
    double minHeight_ = 64;
    double maxHeight_ = 384;
    bool liveResizeBySlider_ = false;
    bool pinchZoomEnabled_ = true;
    CoverGridShape shape_;
    std::function<bool()> layoutGate_;
    HeldBack heldBack_ = HeldBack::None;
    // A new size waits for its layout to keep the selected cover in sight.
    bool keepSightOnLayout_ = false;
    QTimer highQualityTimer_;
    QTimer cancelTimer_;
    QTimer refillTimer_;
    QPointer<QMenu> menu_;
    int pressedRow_ = -1;
    QPoint pressedPos_;
    Qt::KeyboardModifiers pressedModifiers_;
    bool dragStarted_ = false;
    int cursorRow_ = -1;  // the cell last moved to or clicked
    int wheelZoomRemainder_ = 0;
    mutable QImage placeholders_[2];  // not selected, selected
};

}  // namespace vlm
