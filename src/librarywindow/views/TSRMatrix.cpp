/*
 * Shows the comics of a model as a grid of covers and turns mouse, key, wheel and pinch input into
 * selection changes, drags and signals. Positions come from shape_, the result of the last layout:
 * painting, hit tests and scrolling read it, while relayout and refill replace it, so it can lag
 * behind the model until the refill timer fires. A layout gate may refuse a layout; the refusal is
 * remembered in heldBack_ and made good by layOutHeldBack. Pictures come from the cover loader,
 * which is asked during painting and reports back through coverChanged. Opening, deleting and a
 * new cover height are only signalled, so the receiver has to call setCoverHeight for a zoom to
 * take effect.
 */
#include "librarywindow/views/TSRMatrix.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>
#include <utility>

#include "library/BinaryBlob.h"
#include "library/TSRUtilities.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/logic/CoverGridRoles.h"
#include "librarywindow/logic/TSRArtworkImageCell.h"
#include "librarywindow/logic/VLMCoverThumbnailLoaderJob.h"
#include "platform/ManagedObject.h"

namespace vlm {

namespace {

constexpr int kDragImageSide = 160;

QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

// The selection behind a cover: blue while the grid has the focus, gray
// otherwise, running at 45 degrees from the bottom-left corner.
QLinearGradient highlightGradient(const QRectF& r, bool focused) {
    // Qt's y axis points down, so bottomLeft is the visual lower left and stop 0 lies there.
    QLinearGradient g(r.bottomLeft(), r.topRight());
    if (focused) {
        g.setColorAt(0, rgb(0.3647, 0.6, 0.8902, 1.0));
        g.setColorAt(1, rgb(0.1451, 0.3647, 0.8039, 0.5));
    } else {
        g.setColorAt(0, QColor(Qt::gray));
        g.setColorAt(1, QColor(Qt::black));
    }
    return g;
}

// The rounded outline of a y-down rectangle.
QPainterPath roundedOutline(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    return path;
}

// The dashed outline of a cell without a picture (white inside when selected).
void drawPlaceholder(QPainter& p, const QRectF& r0, bool selected) {
    // The outline is moved in by half the line width because a stroke is centred on its path. With
    // a line of 2, an inset of 1 keeps the whole stroke inside the cell.
    const qreal l = TSRArtworkImageCell::lineWidth(r0.width());
    const QRectF outline = r0.adjusted(l / 2, l / 2, -l / 2, -l / 2);
    QPen dashed(QColor(Qt::gray), l);
    dashed.setDashPattern({5 / l, 2 / l});  // in pen widths: 5 on, 2 off
    dashed.setCapStyle(Qt::FlatCap);         // square ends would fill the gaps
    p.setRenderHint(QPainter::Antialiasing, true);
    if (selected) p.fillPath(roundedOutline(outline), QColor(255, 255, 255, 77));
    p.strokePath(roundedOutline(outline), dashed);
}

// r0 is the cell in viewport coordinates, box the wanted picture size in device pixels. The
// selection background goes down first and the picture over it. With fast set, the picture is
// stretched without smoothing even if it was made for this box.
void drawCover(QPainter& p, const QRectF& r0, const TSRArtworkImageCell* cell, QSize box, bool selected,
               bool focused, bool fast) {
    const qreal l = TSRArtworkImageCell::lineWidth(r0.width());
    const QRectF outline = r0.adjusted(l / 2, l / 2, -l / 2, -l / 2);
    if (selected) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(outline, highlightGradient(outline, focused));
        p.strokePath(roundedOutline(outline), QPen(Qt::white, l));
    }
    const QRectF fit =
        TSRArtworkImageCell::boundsRectToFitImageInRect(TSRArtworkImageCell::imageRect(r0), cell->sourceSize());
    const QImage& picture = cell->picture();
    if (!fast && cell->boxSize() == box) {
        // Made for this box: drawn pixel for pixel, centred on its place.
        const QSizeF size = QSizeF(picture.size()) / p.device()->devicePixelRatioF();
        // The picture's size is divided by the device ratio, so 300 x 400 pixels at ratio 2 cover
        // 150 x 200 points. The corner is then rounded, since a fractional position would make the
        // painter resample the picture and blur it.
        const QRectF target(fit.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.drawImage(QRectF(QPointF(std::round(target.x()), std::round(target.y())), size), picture);
        return;
    }
    // Another size: stretched until its picture is made again (smoothly
    // unless the size is still changing).
    p.setRenderHint(QPainter::SmoothPixmapTransform, !fast);
    p.drawImage(fit, picture);
    // The painter is shared by the cells of one paint, so the hint is put back before the next
    // cell is drawn.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Returns the cover at 70 percent opacity inside a one pixel frame. A cover of 160 x 100 gives an
// image of 162 x 102; the frame runs from 0.5 to 161.5 across, so the one pixel pen covers whole
// pixels at the edge.
QImage dragCoverImage(const QImage& cover) {
    QImage image(cover.size() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setOpacity(0.7);
    p.drawImage(QPoint(1, 1), cover);
    p.setOpacity(1.0);
    p.setPen(QPen(QColor(0, 0, 0, 153), 1));
    p.drawRect(QRectF(0.5, 0.5, image.width() - 1, image.height() - 1));
    return image;
}

// The cover of one dragged comic at 160 points on its longer side; none
// without one. Read from its file: the drag keeps nothing in the record.
QImage dragCover(const ManagedObject* comic) {
    // The cast gives null for a null comic, for a missing value and for a value of another type,
    // so all three end in the null image below.
    const auto* blob = dynamic_cast<const BinaryBlob*>(comic ? comic->objectForKey(QStringLiteral("coverThumbnail")) : nullptr);
    if (!blob) return {};
    // Bytes already in memory are preferred and the file is read only when there are none. A
    // failed read leaves the bytes empty.
    QByteArray bytes = blob->cachedData();
    if (bytes.isEmpty())
        bytes = VLMCoverThumbnailLoaderJob::readCoverFile(BinaryBlob::filePathForUuid(blob->currentUuid()))
                    .value_or(QByteArray());
    return VLMCoverThumbnailLoaderJob::decodeCover(bytes, QSize(kDragImageSide, kDragImageSide)).picture;
}

}  // namespace

TSRMatrix::TSRMatrix(QWidget* parent) : QAbstractItemView(parent), comicRole_(ComicRecordRole) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);  // drags start here, from covers only
    setAutoScroll(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, true);
    // setCoverHeight restarts this timer at each call, so it fires once the height has rested for
    // the whole delay. The repaint then asks for pictures of the final size.
    highQualityTimer_.setSingleShot(true);
    highQualityTimer_.setInterval(kHighQualityDelayMs);
    connect(&highQualityTimer_, &QTimer::timeout, this, [this] {
        liveResizeBySlider_ = false;
        viewport()->update();
    });
    cancelTimer_.setSingleShot(true);
    cancelTimer_.setInterval(kCancelDelayMs);
    connect(&cancelTimer_, &QTimer::timeout, this, &TSRMatrix::cancelRequestsScrolledAway);
    refillTimer_.setSingleShot(true);
    // With an interval of 0 the timer fires when control is back in the event loop, so a burst of
    // row changes ends in a single refill.
    refillTimer_.setInterval(0);
    connect(&refillTimer_, &QTimer::timeout, this, &TSRMatrix::refill);
    // An empty shape with a real cell size lets geometry calls work before a model is set.
    shape_ = CoverGridLayout::shapeFor(0, 0, CoverGridLayout::cellSizeForHeight(coverHeight_));
}

TSRMatrix::~TSRMatrix() = default;

void TSRMatrix::setModel(QAbstractItemModel* model) {
    // This has to run while model() still returns the old model. Otherwise later row changes there
    // would keep starting the refill timer.
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (model) {
        // Any change of the rows refills the grid once, on the next turn.
        const auto schedule = [this] { refillTimer_.start(); };
        // Insertions are missing here because they arrive through the rowsInserted override, which
        // starts the same timer.
        connect(model, &QAbstractItemModel::rowsRemoved, this, schedule);
        connect(model, &QAbstractItemModel::rowsMoved, this, schedule);
        connect(model, &QAbstractItemModel::layoutChanged, this, schedule);
    }
    refill();
}

void TSRMatrix::setCoverLoader(CoverArtworkLoader* loader) {
    // Just this one connection is cut, by its handle, so that a replaced loader no longer triggers
    // repaints here.
    if (loaderConnection_) disconnect(loaderConnection_);
    loader_ = loader;
    if (loader) loaderConnection_ = connect(loader, &CoverArtworkLoader::coverChanged, this, &TSRMatrix::coverChanged);
    viewport()->update();
}

void TSRMatrix::setComicRole(int role) {
    comicRole_ = role;
    viewport()->update();
}

ManagedObject* TSRMatrix::comicAt(int row) const {
    // The row is checked against the laid-out count, not the model's, so a row added since the
    // last layout gives null until the refill. During a refill the count is -1 and every row gives
    // null.
    if (!model() || row < 0 || row >= shape_.count) return nullptr;
    return objectFromValue<ManagedObject>(model()->index(row, 0, rootIndex()).data(comicRole_));
}

void TSRMatrix::setCoverHeight(double height) {
    // Written as a negation so that NaN is turned away together with zero and negative heights.
    if (!(height > 0)) return;
    // Marks the size as still changing, which makes paintEvent draw fast. This happens for an
    // unchanged height too, and the timer clears it.
    liveResizeBySlider_ = true;
    highQualityTimer_.start();
    if (height != coverHeight_) {
        coverHeight_ = height;
        // Also when the layout is held back: it keeps the sight when it runs.
        keepSightOnLayout_ = true;
        relayout();
        // relayout clears the flag itself when the shape changes. If the shape stayed the same the
        // flag would survive and a later window resize would scroll unexpectedly, so it is dropped
        // here unless a held back layout still needs it.
        if (!hasLayoutHeldBack()) keepSightOnLayout_ = false;
    }
    viewport()->update();
}

void TSRMatrix::setCoverHeightLimits(double minHeight, double maxHeight) {
    minHeight_ = minHeight;
    // The maximum is kept from falling below the minimum: limits of 100 and 50 become 100 and 100.
    // The current height is left alone.
    maxHeight_ = std::max(minHeight, maxHeight);
}

// Without a gate a layout is always allowed. A refusal records the greater of the kinds, which
// needs Refill to compare greater than Layout; otherwise a plain layout asked for later would
// replace a waiting refill.
bool TSRMatrix::mayLayOut(HeldBack kind) {
    if (!layoutGate_ || layoutGate_()) return true;
    heldBack_ = std::max(heldBack_, kind);
    return false;
}

void TSRMatrix::layOutHeldBack() {
    // relayout asks the gate again, so calling this while the gate is still closed changes nothing
    // and the request stays recorded.
    if (heldBack_ != HeldBack::None) relayout();
}

// Fits the grid to the model, the viewport width and the cover height. Returns true when it
// applied a new shape or handed over to refill, and false when it was held back or nothing
// changed; resizeEvent relies on this to know whether the scroll bars still need updating.
bool TSRMatrix::relayout() {
    if (!mayLayOut(HeldBack::Layout)) return false;
    // A refill held back comes first: the rows changed meanwhile.
    if (heldBack_ == HeldBack::Refill) {
        // This does not loop: refill clears heldBack_ before it calls relayout again, or returns
        // at once if the gate has closed.
        refill();
        return true;
    }
    heldBack_ = HeldBack::None;
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    const CoverGridShape shape =
        CoverGridLayout::shapeFor(count, viewport()->width(), CoverGridLayout::cellSizeForHeight(coverHeight_));
    if (shape == shape_) return false;
    // After a new size the first selected comic stays in sight; with none,
    // the first comic of the top row shown (in the shape still on screen)
    // stays on top.
    const bool keepSight = std::exchange(keepSightOnLayout_, false);
    const int selected = keepSight ? firstSelectedRow() : -1;
    // Has to be read before shape_ is replaced, because the scroll offset belongs to the old
    // shape. A count of -1, set by refill, means there are no old rows to go by.
    const int top = keepSight && shape_.count >= 0
                        ? CoverGridLayout::indexRangeIn(shape_, viewport()->rect().translated(contentOffset())).first
                        : -1;
    shape_ = shape;
    // The scroll ranges must be renewed before the scrolling below, since a scroll bar clamps its
    // value to its range and a grown grid would stop short.
    updateGeometries();
    viewport()->update();
    if (selected >= 0)
        scrollTo(model()->index(selected, 0, rootIndex()));
    else if (const QRect cell = CoverGridLayout::cellRect(shape_, top); top >= 0 && !cell.isNull())
        verticalScrollBar()->setValue(cell.top());
    return true;
}

void TSRMatrix::refill() {
    // This run covers whatever the timer was waiting for. If the gate refuses below, heldBack_
    // carries the request instead.
    refillTimer_.stop();
    if (!mayLayOut(HeldBack::Refill)) return;
    heldBack_ = HeldBack::None;
    if (loader_) loader_->cancelAllRequests();
    // No row count equals -1, so relayout cannot take its early return for an unchanged shape.
    shape_.count = -1;  // the count is read again whatever it is
    relayout();
    // The cursor row is a plain number and does not follow its comic when rows change; it is
    // dropped only when it lies past the new end.
    if (cursorRow_ >= shape_.count) cursorRow_ = -1;
    viewport()->update();
}

void TSRMatrix::doItemsLayout() {
    QAbstractItemView::doItemsLayout();
    relayout();
}

void TSRMatrix::reset() {
    QAbstractItemView::reset();
    // After a reset old row numbers mean nothing. Clearing the pressed row also makes a move or
    // release of a press under way do nothing.
    cursorRow_ = pressedRow_ = -1;
    refill();
}

void TSRMatrix::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    refillTimer_.start();
}

void TSRMatrix::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

void TSRMatrix::coverChanged(const ManagedObjectID& objectID) {
    const QRect visible = viewport()->rect().translated(contentOffset());
    const auto [first, last] = CoverGridLayout::indexRangeIn(shape_, visible);
    // Just the rows in view are searched, as others are drawn afresh when scrolled in. The loop
    // goes on after a match, so a comic standing in two rows gets both repainted.
    for (int row = first; row <= last; ++row)
        if (const ManagedObject* comic = comicAt(row); comic && comic->objectID() == objectID)
            viewport()->update(CoverGridLayout::cellRect(shape_, row).translated(-contentOffset()));
}

void TSRMatrix::cancelRequestsScrolledAway() {
    if (!loader_) return;
    // Comics in view are collected by object ID, and requests for any others are dropped.
    // scrollContentsBy starts the timer that leads here.
    QSet<ManagedObjectID> shown;
    const QRect visible = viewport()->rect().translated(contentOffset());
    const auto [first, last] = CoverGridLayout::indexRangeIn(shape_, visible);
    for (int row = first; row <= last; ++row)
        if (const ManagedObject* comic = comicAt(row)) shown.insert(comic->objectID());
    loader_->cancelRequestsExcept(shown);
}

QSize TSRMatrix::pictureBox(const QRectF& cell) const {
    // The size is in device pixels with fractions cut off: 100.5 x 150 points at ratio 1.5 give
    // 150 x 225. drawCover compares this value with the box the picture was made for, so both must
    // come from the same calculation.
    const QSizeF box = TSRArtworkImageCell::imageRect(cell).size() * devicePixelRatioF();
    return QSize(int(box.width()), int(box.height()));
}

// --- Geometry --------------------------------------------------------------

int TSRMatrix::horizontalOffset() const { return horizontalScrollBar()->value(); }
int TSRMatrix::verticalOffset() const { return verticalScrollBar()->value(); }

QRect TSRMatrix::visualRect(const QModelIndex& index) const {
    // The shared selection holds whole rows, so indexes of other columns can arrive here. Column 0
    // alone stands for the cover; the rest get an empty rectangle.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0) return {};
    return CoverGridLayout::cellRect(shape_, index.row()).translated(-contentOffset());
}

// Returns -1 for a point outside the grid's cells and also for one inside a cell but off its
// clickable part, whose extent depends on whether a picture is there. A click beside a cover
// therefore counts as a click on nothing.
int TSRMatrix::rowAt(const QPoint& point) const {
    const int row = CoverGridLayout::indexAt(shape_, point + contentOffset());
    const ManagedObject* comic = comicAt(row);
    if (!comic) return -1;
    const TSRArtworkImageCell* cell = loader_ ? loader_->cellForComic(comic->objectID()) : nullptr;
    const QRectF clickable = TSRArtworkImageCell::clickableRect(CoverGridLayout::cellRect(shape_, row),
                                                                cell && cell->hasPicture());
    return clickable.contains(point + contentOffset()) ? row : -1;
}

QModelIndex TSRMatrix::indexAt(const QPoint& point) const {
    const int row = rowAt(point);
    return row >= 0 && model() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TSRMatrix::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect cell = CoverGridLayout::cellRect(shape_, index.isValid() ? index.row() : -1);
    if (cell.isNull()) return;
    const int height = viewport()->height(), top = verticalOffset();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
        case PositionAtTop: bar->setValue(cell.top()); break;
        // QRect::bottom() is the last pixel inside, hence the + 1. A cell from 500 to 699 in a
        // viewport 600 high gives 699 + 1 - 600 = 100.
        case PositionAtBottom: bar->setValue(cell.bottom() + 1 - height); break;
        case PositionAtCenter: bar->setValue(cell.center().y() - height / 2); break;
        case EnsureVisible:
            if (cell.top() < top)
                bar->setValue(cell.top());
            else if (cell.bottom() >= top + height)
                bar->setValue(cell.bottom() + 1 - height);
            break;
    }
    // Sideways the view moves by the least distance that shows the cell, whatever the hint says.
    const int left = horizontalOffset(), width = viewport()->width();
    if (cell.left() < left)
        horizontalScrollBar()->setValue(cell.left());
    else if (cell.right() >= left + width)
        horizontalScrollBar()->setValue(cell.right() + 1 - width);
}

// The base class calls this for keys that keyPressEvent passes on, such as Home, End and the page
// keys. An invalid index means no move.
QModelIndex TSRMatrix::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int from = referenceRow();
    int row = -1;
    // Comics per page: whole rows that fit, at least one, times the columns. A viewport of 650
    // with a row pitch of 200 and 5 columns gives 3 * 5 = 15.
    const int perPage = std::max(1, viewport()->height() / (shape_.cellSize.height() + CoverGridLayout::kSpacing)) *
                        shape_.columns;
    switch (cursorAction) {
        case MoveLeft: row = CoverGridLayout::indexAfterMove(shape_, from, CoverGridLayout::Move::Left); break;
        case MoveRight: row = CoverGridLayout::indexAfterMove(shape_, from, CoverGridLayout::Move::Right); break;
        case MoveUp: row = CoverGridLayout::indexAfterMove(shape_, from, CoverGridLayout::Move::Up); break;
        case MoveDown: row = CoverGridLayout::indexAfterMove(shape_, from, CoverGridLayout::Move::Down); break;
        case MoveHome: row = shape_.count > 0 ? 0 : -1; break;
        case MoveEnd: row = shape_.count - 1; break;
        // Going past the top stops in the first row of the same column. From row 7 with 5 columns
        // and 15 per page, the result is max(2, -8) = 2.
        case MovePageUp: row = from < 0 ? -1 : std::max(from % shape_.columns, from - perPage); break;
        case MovePageDown:
            // Going past the end lands on the last comic, whatever its column: from 20 by 15 in a
            // grid of 30 gives 29.
            row = from < 0 ? -1 : (from + perPage < shape_.count ? from + perPage : shape_.count - 1);
            break;
        case MoveNext:
        case MovePrevious: break;
    }
    return row >= 0 && model() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TSRMatrix::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    if (!selectionModel() || !model()) return;
    // The rectangle comes in viewport coordinates and may be drawn in any direction, so it is
    // normalized and moved into content coordinates.
    const QRect area = rect.normalized().translated(contentOffset());
    const auto [first, last] = CoverGridLayout::indexRangeIn(shape_, area);
    QItemSelection selection;
    int runStart = -1;
    // Neighbouring hits are joined into ranges. With 4 columns and an area over the middle two of
    // the first two grid rows, rows 1-2 and 5-6 become two ranges. The loop runs one step past the
    // last row so that a run still open there is closed.
    for (int row = first; row <= last + 1; ++row) {
        const bool inside = row <= last && CoverGridLayout::cellRect(shape_, row).intersects(area);
        if (inside && runStart < 0) runStart = row;
        if (!inside && runStart >= 0) {
            selection.select(model()->index(runStart, 0, rootIndex()), model()->index(row - 1, 0, rootIndex()));
            runStart = -1;
        }
    }
    // An empty selection is passed on as well, so that flags with Clear empty the selection when
    // the area touches no cell.
    selectionModel()->select(selection, flags | QItemSelectionModel::Rows);
}

QRegion TSRMatrix::visualRegionForSelection(const QItemSelection& selection) const {
    const QRect visible = viewport()->rect().translated(contentOffset());
    const auto [first, last] = CoverGridLayout::indexRangeIn(shape_, visible);
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex()) continue;
        // Each range is cut to the rows in view, so a huge selection costs no more than a
        // screenful of cells per range.
        for (int row = std::max(first, range.top()); row <= std::min(last, range.bottom()); ++row)
            region += CoverGridLayout::cellRect(shape_, row).translated(-contentOffset());
    }
    return region;
}

void TSRMatrix::updateGeometries() {
    const QSize content = CoverGridLayout::contentSize(shape_);
    const int rowPitch = shape_.cellSize.height() + CoverGridLayout::kSpacing;
    // The range is what does not fit: content of 1000 in a viewport of 600 scrolls from 0 to 400,
    // and content that fits gives 0. A shrinking range also pulls the current value back into it.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, rowPitch / 4));
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, (shape_.cellSize.width() + CoverGridLayout::kSpacing) / 4));
    QAbstractItemView::updateGeometries();
}

void TSRMatrix::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // A resize can leave the shape as it was, for instance when just the height changed, yet the
    // scroll ranges and page steps depend on the viewport size.
    if (!relayout()) updateGeometries();
}

void TSRMatrix::scrollContentsBy(int dx, int dy) {
    QAbstractItemView::scrollContentsBy(dx, dy);
    // At most every kCancelDelayMs while scrolling, and once after it stops.
    if (!cancelTimer_.isActive()) cancelTimer_.start();
}

// --- Drawing ---------------------------------------------------------------

void TSRMatrix::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QPoint offset = contentOffset();
    const QRect area = event->rect().translated(offset);
    const auto [first, last] = CoverGridLayout::indexRangeIn(shape_, area);
    const bool focused = hasFocus();
    QItemSelectionModel* selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        const QRect cellRect = CoverGridLayout::cellRect(shape_, row);
        // The row range can include cells beside the damaged area, which are skipped before the
        // loader is asked for them.
        if (!cellRect.intersects(area)) continue;
        ManagedObject* comic = comicAt(row);
        if (!comic) continue;
        const QRectF r0 = QRectF(cellRect.translated(-offset));
        const QSize box = pictureBox(r0);
        // The loader learns the wanted size and whether it is still changing. Without a loader, or
        // while the cell has no picture, the placeholder is drawn.
        const TSRArtworkImageCell* cell =
            loader_ ? loader_->displayCoverArtworkForCell(comic, box, liveResizeBySlider_) : nullptr;
        const bool selected = selection && selection->isSelected(model()->index(row, 0, rootIndex()));
        if (cell && cell->hasPicture())
            drawCover(p, r0, cell, box, selected, focused, liveResizeBySlider_);
        else
            p.drawImage(r0.topLeft(), placeholder(r0.size().toSize(), selected));
    }
}

const QImage& TSRMatrix::placeholder(QSize cellSize, bool selected) const {
    // Dashed strokes are slow to draw: a fast scroll shows a screen of them
    // at every frame, so each is drawn once per size and copied.
    const qreal ratio = devicePixelRatioF();
    QImage& image = placeholders_[selected ? 1 : 0];
    // The size is compared after rounding because of fractional ratios: a width of 101 at 1.5
    // makes 152 pixels, which is 101.33 points and rounds back to 101. An exact comparison would
    // remake the image for every cell.
    if (image.isNull() || image.deviceIndependentSize().toSize() != cellSize || image.devicePixelRatio() != ratio) {
        image = QImage(cellSize * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so it is cleared before the outline is drawn.
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawPlaceholder(p, QRectF(QPointF(), QSizeF(cellSize)), selected);
    }
    return image;
}

void TSRMatrix::focusInEvent(QFocusEvent* event) {
    QAbstractItemView::focusInEvent(event);
    // The selection gradient depends on the focus, so gaining or losing it repaints the covers.
    viewport()->update();
}

void TSRMatrix::focusOutEvent(QFocusEvent* event) {
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

// --- Selection, mouse and keys --------------------------------------------

TSRMatrix::Action TSRMatrix::actionFor(Qt::KeyboardModifiers modifiers) {
    // Control is tested first, so with Control and Shift both held the click toggles.
    if (modifiers & Qt::ControlModifier) return Action::Toggle;
    if (modifiers & Qt::ShiftModifier) return Action::Extend;
    return Action::Plain;
}

// The fixed end of a Shift selection: the current row while it is still selected, otherwise the
// first selected row, or -1 with no selection.
int TSRMatrix::anchorRow() const {
    QItemSelectionModel* selection = selectionModel();
    if (!selection) return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current)) return current.row();
    return firstSelectedRow();
}

int TSRMatrix::firstSelectedRow() const {
    QItemSelectionModel* selection = selectionModel();
    if (!selection) return -1;
    int first = -1;
    // The ranges of a selection are in no fixed order, so all of them are looked at.
    for (const QItemSelectionRange& range : selection->selection())
        if (range.parent() == rootIndex() && (first < 0 || range.top() < first)) first = range.top();
    return first;
}

int TSRMatrix::referenceRow() const {
    QItemSelectionModel* selection = selectionModel();
    if (!selection || !model()) return -1;
    // The row last acted on counts only while it is still selected. A change made elsewhere, a
    // Toggle that switched it off or a move by the base class can leave it unselected; the last
    // selected row is then used.
    if (cursorRow_ >= 0 && cursorRow_ < shape_.count && selection->isSelected(model()->index(cursorRow_, 0, rootIndex())))
        return cursorRow_;
    int last = -1;
    for (const QItemSelectionRange& range : selection->selection())
        if (range.parent() == rootIndex()) last = std::max(last, range.bottom());
    return last;
}

// Whole rows are selected: a table sharing the selection shows them so.
void TSRMatrix::performAction(int row, Action action) {
    QItemSelectionModel* selection = selectionModel();
    if (!selection || !comicAt(row)) return;
    const QModelIndex index = model()->index(row, 0, rootIndex());
    const int anchor = anchorRow();
    // Extending adds to the selection and leaves the current index alone, so the anchor stays put.
    // After a click on 3, Shift clicks on 6 and then 1 select 3-6 and add 1-3. Without an anchor
    // it falls through to a plain selection.
    if (action == Action::Extend && anchor >= 0) {
        const int from = std::min(anchor, row), to = std::max(anchor, row);
        selection->select(QItemSelection(model()->index(from, 0, rootIndex()), model()->index(to, 0, rootIndex())),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else if (action == Action::Toggle) {
        selection->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        // NoUpdate moves the current index, and so the next anchor, without touching the selection
        // just made.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    cursorRow_ = row;
}

void TSRMatrix::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    // A press is only recorded; the selection changes on release or when a drag starts. That way
    // pressing a cover in a multiple selection can drag all of it. A press off the covers stores
    // -1, and its release leaves the selection as it is.
    pressedRow_ = rowAt(event->position().toPoint());
    pressedPos_ = event->position().toPoint();
    pressedModifiers_ = event->modifiers();
    dragStarted_ = false;
    event->accept();
}

void TSRMatrix::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressedRow_ < 0 || dragStarted_) return;
    if ((event->position().toPoint() - pressedPos_).manhattanLength() < QApplication::startDragDistance()) return;
    // Set before startDrag because QDrag::exec can process events before it returns, and a further
    // move must not start a second drag.
    dragStarted_ = true;
    // An unselected cover is first selected with the modifiers held at the press, so that the drag
    // contains it. A selected one drags the whole selection unchanged.
    if (!selectionModel()->isSelected(model()->index(pressedRow_, 0, rootIndex())))
        performAction(pressedRow_, actionFor(pressedModifiers_));
    startDrag(Qt::CopyAction);
}

void TSRMatrix::mouseReleaseEvent(QMouseEvent* event) {
    // After a drag the click is not carried out, which keeps a multiple selection from collapsing
    // to the pressed cover.
    if (event->button() == Qt::LeftButton && !dragStarted_ && pressedRow_ >= 0)
        performAction(pressedRow_, actionFor(pressedModifiers_));
    pressedRow_ = -1;
    dragStarted_ = false;
    event->accept();
}

void TSRMatrix::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt sends this event in place of the second press, so the press is recorded here for the
    // release that follows.
    mousePressEvent(event);
    if (pressedRow_ >= 0) emit openTriggered(model()->index(pressedRow_, 0, rootIndex()));
}

void TSRMatrix::keyPressEvent(QKeyEvent* event) {
    const auto chooseHeight = [this](int direction) {
        emit coverHeightChosen(CoverGridLayout::heightAfterStep(coverHeight_, direction, minHeight_, maxHeight_));
    };
    // With Shift the moving end is cursorRow_ while the anchor stays: from 4, Shift and Right
    // twice select 4-5 and then 4-6.
    const auto move = [this, event](CoverGridLayout::Move m) {
        const int to = CoverGridLayout::indexAfterMove(shape_, referenceRow(), m);
        if (to < 0) return;
        performAction(to, event->modifiers() & Qt::ShiftModifier ? Action::Extend : Action::Plain);
        scrollTo(model()->index(to, 0, rootIndex()));
    };
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: chooseHeight(+1); break;
        case Qt::Key_Minus: chooseHeight(-1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (const int row = referenceRow(); row >= 0) emit openTriggered(model()->index(row, 0, rootIndex()));
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: emit deleteTriggered(); break;
        case Qt::Key_Left: move(CoverGridLayout::Move::Left); break;
        case Qt::Key_Right: move(CoverGridLayout::Move::Right); break;
        case Qt::Key_Up: move(CoverGridLayout::Move::Up); break;
        case Qt::Key_Down: move(CoverGridLayout::Move::Down); break;
        // Returns before the accept below, so the base class decides whether the key counts as
        // handled.
        default: QAbstractItemView::keyPressEvent(event); return;
    }
    event->accept();
}

void TSRMatrix::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractItemView::wheelEvent(event);
        return;
    }
    // One size step per notch (120), fine wheels adding up to it.
    wheelZoomRemainder_ += event->angleDelta().y();
    // Division cuts towards zero and the rest is kept with its sign. Three turns of 50 add up to
    // 150, which is one step with 30 left over; -150 gives one step down with -30 left.
    const int steps = wheelZoomRemainder_ / 120;
    wheelZoomRemainder_ -= steps * 120;
    if (steps != 0) {
        // Several steps are worked out on a local copy and sent as one signal, so the grid is not
        // laid out for sizes in between.
        double height = coverHeight_;
        for (int i = 0; i < std::abs(steps); ++i)
            height = CoverGridLayout::heightAfterStep(height, steps > 0 ? +1 : -1, minHeight_, maxHeight_);
        emit coverHeightChosen(int(height));
    }
    event->accept();
}

bool TSRMatrix::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && pinchZoomEnabled_) {
            emit coverHeightChosen(
                CoverGridLayout::heightAfterMagnification(coverHeight_, gesture->value(), minHeight_, maxHeight_));
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The tooltip goes by the whole cell, not by the clickable part that rowAt uses, so it
        // also shows beside a narrow cover.
        const ManagedObject* comic = comicAt(CoverGridLayout::indexAt(shape_, help->pos() + contentOffset()));
        if (comic)
            QToolTip::showText(help->globalPos(), comic->valueForKey(QStringLiteral("title")).toString(), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

void TSRMatrix::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos());
    // A right click on an unselected cover selects just that one; on a selected cover or on empty
    // space the selection stays, and the menu serves it.
    if (row >= 0 && !selectionModel()->isSelected(model()->index(row, 0, rootIndex())))
        performAction(row, Action::Plain);
    if (menu_ && selectionModel() && selectionModel()->hasSelection()) menu_->popup(event->globalPos());
    event->accept();
}

void TSRMatrix::startDrag(Qt::DropActions) {
    if (!selectionModel() || !model()) return;
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (index.parent() == rootIndex()) rows.push_back(index.row());
    // The selection lists its rows in no fixed order; sorting makes the dragged comics follow the
    // order of the grid.
    std::sort(rows.begin(), rows.end());
    QList<ManagedObject*> comics;
    for (int row : rows)
        if (ManagedObject* comic = comicAt(row)) comics.push_back(comic);
    if (comics.empty()) return;
    // Made on the heap because Qt deletes the drag object itself once the drag is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(ComicDragPayload::mimeData(comics, comics.front()->managedObjectContext()));
    // A single comic shows its own cover. Several comics, or one without a readable cover, get the
    // general image made from their number.
    const QImage cover = comics.size() == 1 ? dragCover(comics.front()) : QImage();
    const QImage image =
        cover.isNull() ? TSRUtilities::dragImage(QImage(), unsigned(comics.size())) : dragCoverImage(cover);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace vlm
