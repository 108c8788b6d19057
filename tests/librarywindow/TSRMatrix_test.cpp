// labels: librarywindow
// The cover grid as a view: its layout at any width, clicks and keys on a
// shared selection, covers asked for when drawn and cancelled when scrolled
// away, and sizes that stretch before they are remade.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QItemSelectionModel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "CoverLibrary.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/views/TSRMatrix.h"
#include "platform/OperationQueue.h"

namespace vlm {
namespace {

using Cell = TSRArtworkImageCell;

// A shown grid over a list of 13 comics, with a real loader and queue behind it. At 500 points
// wide, cells of 82 by 128 with 1 point between them make six columns, and the row and column
// numbers in the tests follow from that.
class TSRMatrixTest : public testing::Test {
protected:
    // Without a frame or scroll bars the viewport is exactly as large as the view, 500 by 400. The
    // events are processed at the end so that the first layout has run before a test reads the
    // shape.
    void SetUp() override {
        fill(13);
        view_.setModel(&model_);
        view_.setCoverLoader(&loader_);
        view_.setFrameShape(QFrame::NoFrame);
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.resize(500, 400);
        view_.show();
        QCoreApplication::processEvents();
    }
    // Puts new comics in place of the model's rows. The earlier ones stay in the library, so a
    // test can still look up their cells after a refill.
    void fill(int count, bool covers = false) {
        model_.setComics(library_.addComics(count, covers ? test::jpegCover({64, 100}) : QByteArray()));
    }
    // The middle of a comic's cell, in viewport coordinates.
    QPoint at(int row) const { return view_.visualRect(model_.index(row)).center(); }
    // The cell must be in sight, as the click goes to its middle in the viewport. The 13 comics of
    // SetUp end at 386 points, inside the 400, so they need no scrolling.
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view_.viewport(), Qt::LeftButton, modifiers, at(row));
    }
    // Sorted, because the selection model lists rows by its ranges and not in ascending order.
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& i : view_.selectionModel()->selectedRows()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // repaint() draws before it returns, and drawing is what asks for covers; the events then let
    // queued work in this thread run.
    void paint() {
        view_.viewport()->repaint();
        QCoreApplication::processEvents();
    }

    // The order of these members matters: C++ destroys them in reverse, so the view goes before
    // the loader it points to, the loader before the queue it was built on, and the model before
    // the library its comics came from.
    test::CoverLibrary library_;
    test::ComicListModel model_;
    // Fatal stops the whole test program at the first breach of the item model contract, whichever
    // test caused it.
    QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
    OperationQueue queue_{"covers", 2};
    CoverArtworkLoader loader_{queue_};
    TSRMatrix view_;
};

// Rows are 129 points apart, so comic 12, alone in row 2, starts at 2 * 129 = 258.
TEST_F(TSRMatrixTest, LaysOutAtAnyWidthAndReflowsWhenTheColumnsChange) {
    EXPECT_EQ(view_.shape().columns, 6);
    EXPECT_EQ(view_.shape().rows, 3);
    EXPECT_EQ(view_.visualRect(model_.index(12)), QRect(0, 258, 82, 128));

    // 30 points hold no whole cell, yet one column must remain, or there would be no row to put a
    // comic in.
    view_.resize(30, 400);  // narrower than one cell
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.shape().columns, 1);
    EXPECT_EQ(view_.shape().rows, 13);
    paint();

    // Twelve comics fill two rows at six columns and still take two at seven (590 / 83). A layout
    // renewed only when the row count changes would leave comic 6 at the start of the second row.
    fill(12);
    view_.resize(500, 400);
    QCoreApplication::processEvents();
    ASSERT_EQ(view_.shape().rows, 2);
    const QRect before = view_.visualRect(model_.index(6));
    view_.resize(590, 400);  // seven columns, still two rows
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.shape().columns, 7);
    EXPECT_NE(view_.visualRect(model_.index(6)), before) << "the comic moved up a row";

    model_.setComics({});
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.shape().count, 0);
    paint();
}

// The gate is asked when a layout is due. While it answers false the old shape stays whole, and
// several reasons to lay out are settled by a single later run.
TEST_F(TSRMatrixTest, LayoutsHeldBackByTheGateRunOnceWhenItOpens) {
    bool open = false;
    int asked = 0;
    view_.setLayoutGate([&] {
        ++asked;
        return open;
    });
    const CoverGridShape before = view_.shape();  // 13 comics, 6 columns
    // A refill, a resize and a size change: all held back, the old shape kept.
    fill(20);
    QCoreApplication::processEvents();
    view_.resize(300, 400);
    QCoreApplication::processEvents();
    view_.setCoverHeight(64);
    EXPECT_EQ(view_.shape(), before);
    EXPECT_TRUE(view_.hasLayoutHeldBack());
    EXPECT_GT(asked, 0);
    // The shape counts 13 comics while the model already has 20, so drawing must cope with the two
    // disagreeing.
    paint();  // the old shape over the new rows draws

    view_.layOutHeldBack();
    // layOutHeldBack() asks the gate again rather than forcing the layout, and what was held back
    // stays held.
    EXPECT_EQ(view_.shape(), before) << "still shut";
    open = true;
    view_.layOutHeldBack();
    EXPECT_FALSE(view_.hasLayoutHeldBack());
    EXPECT_EQ(view_.shape().count, 20);
    EXPECT_EQ(view_.shape().cellSize, CoverGridLayout::cellSizeForHeight(64));
    // The one run takes in all three changes: 20 comics, cells 41 points wide with 1 between, and
    // a width of 300, which gives 7 columns.
    EXPECT_EQ(view_.shape().columns, 300 / (41 + 1));

    // With nothing held back, there is nothing to do; a resize while open
    // lays out at once, as without a gate.
    view_.layOutHeldBack();
    view_.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.shape().columns, 500 / 42);
}

TEST_F(TSRMatrixTest, ClicksSelectAddAndExtend) {
    QItemSelectionModel shared(&model_);
    view_.setSelectionModel(&shared);  // the comics table's
    click(2);
    EXPECT_EQ(selectedRows(), QList<int>{2});
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), (QList<int>{2, 4}));
    // Control on a selected comic takes it out again and leaves 4 alone.
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), QList<int>{4});
    // The range starts at 4, although 2 was the last comic clicked; a start at 2 would have
    // selected 2 to 7.
    click(7, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (QList<int>{4, 5, 6, 7})) << "from the current comic, keeping the selection";
    click(1);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    // Cell 0 covers x from 0 to 81 and cell 1 starts at 83, so x = 82 belongs to neither. The
    // click after it lands one column right of comic 12, where a comic 13 would be.
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, QPoint(82, 10));  // the spacing between cells
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, at(12) + QPoint(83, 0));  // after the last comic
    EXPECT_EQ(selectedRows(), QList<int>{1}) << "no comic, no change";

    QMenu menu;
    menu.addAction("Open");
    view_.setContextMenu(&menu);
    // Built by hand because QTest::mouseClick sends mouse events and no context menu event. The
    // menu has to open without blocking: QMenu::exec() would keep sendEvent() from returning until
    // it closed.
    QContextMenuEvent right(QContextMenuEvent::Mouse, at(9), view_.viewport()->mapToGlobal(at(9)));
    QCoreApplication::sendEvent(view_.viewport(), &right);
    EXPECT_EQ(selectedRows(), QList<int>{9}) << "a right click selects the comic under it first";
    EXPECT_TRUE(menu.isVisible());
    // An open popup takes the mouse, so it is closed before the double click.
    menu.hide();

    QSignalSpy open(&view_, &TSRMatrix::openTriggered);
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, at(3));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0][0].toModelIndex().row(), 3);
}

TEST_F(TSRMatrixTest, DrawsPlaceholdersCoversAndTheSelection) {
    QList<ManagedObject*> comics{library_.addComic("no cover"), library_.addComic("cover", test::jpegCover({512, 800}, Qt::red))};
    model_.setComics(comics);
    // A black background makes the colours below predictable: whatever is drawn half transparent
    // can be worked out from its own colour alone.
    view_.viewport()->setAutoFillBackground(true);
    QPalette palette = view_.viewport()->palette();
    palette.setColor(QPalette::Base, Qt::black);
    view_.viewport()->setPalette(palette);
    paint();
    // Both counts must reach zero, since a request may have left the pending ones while its job
    // still runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader_.pendingRequests() == 0 && loader_.jobsInFlight() == 0; }, 10000));
    const auto pixel = [&](int row, QPoint offset) {
        // grab() draws the viewport anew at each call, so a sample shows the selection and focus
        // of that moment.
        return view_.viewport()->grab().toImage().pixelColor(view_.visualRect(model_.index(row)).topLeft() + offset);
    };
    // Cell 0 (82 x 128): the dashed gray outline runs 1 point inside the edge.
    EXPECT_EQ(pixel(0, {41, 41}), QColor(Qt::black)) << "an empty placeholder";
    EXPECT_GT(pixel(0, {1, 64}).red(), 60) << "its gray outline";
    {
        // Dashed, 5 on and 2 off: gaps along the left side.
        int dark = 0;
        // Of the 80 points sampled, 2 in 7 fall in a gap, about 23. A solid line would give 0 and
        // a missing one 80; the wide bounds leave room for smoothed dash ends.
        for (int y = 20; y < 100; ++y) dark += pixel(0, {1, y}).red() < 30;
        EXPECT_GT(dark, 10) << "gaps in the outline";
        EXPECT_LT(dark, 40);
    }
    // The middle of the cell. The bound is below 255 because JPEG does not keep colours exactly.
    EXPECT_GT(pixel(1, {41, 64}).red(), 200) << "the cover, in its image rectangle";
    EXPECT_EQ(pixel(1, {3, 64}), QColor(Qt::black)) << "nothing behind an unselected cover";

    view_.selectionModel()->select(QItemSelection(model_.index(0), model_.index(1)), QItemSelectionModel::Select);
    QApplication::setActiveWindow(&view_);
    view_.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_.hasFocus(); }, 2000));
    // White at 0.3 over black is 0.3 * 255 = 76.5.
    const QColor white = pixel(0, {41, 41});
    EXPECT_NEAR(white.red(), 77, 3) << "a selected placeholder is filled with white at 0.3";
    // The image rectangle starts at x = 6, so x = 4 shows what lies behind the cover and not the
    // cover itself.
    const QColor blue = pixel(1, {4, 64});
    EXPECT_GT(blue.blue(), blue.red() + 40) << "a selected cover lies on blue while the grid has the focus";
    view_.clearFocus();
    QTest::qWait(10);
    const QColor gray = pixel(1, {4, 64});
    EXPECT_LT(std::abs(gray.blue() - gray.red()), 10) << "and on gray without it";
    // Black would also pass as equal parts of blue and red, so the backing must be shown to be
    // there at all.
    EXPECT_GT(gray.red(), 10);
}

TEST_F(TSRMatrixTest, KeysMoveOpenDeleteAndResize) {
    view_.setFocus();
    QSignalSpy open(&view_, &TSRMatrix::openTriggered), remove(&view_, &TSRMatrix::deleteTriggered),
        height(&view_, &TSRMatrix::coverHeightChosen);
    QTest::keyClick(&view_, Qt::Key_Right);
    EXPECT_TRUE(selectedRows().isEmpty()) << "no selection: arrows do nothing";

    // Comics 0 to 5, 6 to 11 and 12 make up the three rows. Left from 6 goes on to 5, the end of
    // the row above, while right from 5 stays; down from 7 would reach 13, which does not exist,
    // so it stays too.
    const struct {
        const char* what;
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> selected;
    } cases[] = {
        {"right", 0, Qt::Key_Right, {}, {1}},
        {"right from the last column", 5, Qt::Key_Right, {}, {5}},
        {"left from the first column", 6, Qt::Key_Left, {}, {5}},
        {"down onto an empty place", 7, Qt::Key_Down, {}, {7}},
        {"down", 6, Qt::Key_Down, {}, {12}},
        {"up from the first row", 3, Qt::Key_Up, {}, {3}},
        {"shift-right extends", 2, Qt::Key_Right, Qt::ShiftModifier, {2, 3}},
    };
    for (const auto& c : cases) {
        // A plain click first leaves one comic selected and current, so no row depends on the one
        // before it.
        click(c.from);
        QTest::keyClick(&view_, c.key, c.modifiers);
        EXPECT_EQ(selectedRows(), c.selected) << c.what;
    }
    // Carries on from the last row of the table, which selected 2 and 3; a row added after it
    // would change this result.
    QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (QList<int>{2, 3, 4})) << "again from the cell last moved to";

    click(8);
    QTest::keyClick(&view_, Qt::Key_Return);
    QTest::keyClick(&view_, Qt::Key_Space);
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[1][0].toModelIndex().row(), 8);
    QTest::keyClick(&view_, Qt::Key_Delete);
    QTest::keyClick(&view_, Qt::Key_Backspace);
    EXPECT_EQ(remove.size(), 2);

    // Up from 380 gives 384 and down from 70 gives 64. The two signals come from the keys:
    // setCoverHeight() itself sends none, or there would be four.
    view_.setCoverHeight(380);
    QTest::keyClick(&view_, Qt::Key_Plus);
    view_.setCoverHeight(70);
    QTest::keyClick(&view_, Qt::Key_Minus);
    ASSERT_EQ(height.size(), 2);
    EXPECT_EQ(height[0][0].toInt(), 384);
    EXPECT_EQ(height[1][0].toInt(), 64);
}

// One wheel notch (120) takes 128 to 144. The pinch of 0.5 gives 128 * 1.5 = 192 and not 144 *
// 1.5, because the view reports the chosen height and does not apply it itself.
TEST_F(TSRMatrixTest, CtrlWheelAndPinchChooseSizes) {
    QSignalSpy height(&view_, &TSRMatrix::coverHeightChosen);
    const QPointF inside(at(0));
    QWheelEvent zoom(inside, view_.viewport()->mapToGlobal(inside), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_.viewport(), &zoom);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, inside, inside,
                              view_.viewport()->mapToGlobal(inside), 0.5, QPointF());
    QCoreApplication::sendEvent(view_.viewport(), &pinch);
    ASSERT_EQ(height.size(), 2);
    EXPECT_EQ(height[0][0].toInt(), 144);
    EXPECT_EQ(height[1][0].toInt(), 192);

    view_.setPinchZoomEnabled(false);
    QCoreApplication::sendEvent(view_.viewport(), &pinch);
    EXPECT_EQ(height.size(), 2);
}

TEST_F(TSRMatrixTest, CoversAreAskedForWhenDrawnAndCancelledWhenScrolledAway) {
    // With the queue suspended no cover can arrive, so the requests can be counted while they are
    // open.
    queue_.setSuspended(true);
    const qint64 before = loader_.counts().requests;
    fill(240, true);  // 40 rows
    QCoreApplication::processEvents();
    paint();
    // Row 3 starts at 3 * 129 = 387, just inside the 400 points; row 4 would start at 516.
    const qint64 shown = 6 * 4;  // 400 points show rows 0 to 3
    EXPECT_EQ(loader_.counts().requests - before, shown) << "only the cells drawn";
    const ManagedObject* top = model_.comics()[0];
    EXPECT_EQ(loader_.cellForComic(top->objectID())->loadingState(), Cell::LoadRequested);

    view_.verticalScrollBar()->setValue(view_.verticalScrollBar()->maximum());
    paint();
    // Cancelling waits for kCancelDelayMs after the scroll, so the test waits well past it before
    // it looks.
    QTest::qWait(TSRMatrix::kCancelDelayMs * 3);
    EXPECT_EQ(loader_.cellForComic(top->objectID())->loadingState(), Cell::MustLoad) << "scrolled away: cancelled";
    // At the bottom, rows 36 to 39 are in sight, again four rows of six; a larger number would
    // mean the top rows still had their requests.
    EXPECT_EQ(loader_.pendingRequests(), shown);
    queue_.setSuspended(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader_.pendingRequests() == 0 && loader_.jobsInFlight() == 0; }, 10000));
    const ManagedObject* last = model_.comics().last();
    EXPECT_EQ(loader_.cellForComic(last->objectID())->loadingState(), Cell::LoadEnded);

    view_.verticalScrollBar()->setValue(0);
    paint();
    EXPECT_EQ(loader_.cellForComic(top->objectID())->loadingState(), Cell::LoadRequested) << "asks again";
}

TEST_F(TSRMatrixTest, ASizeChangeStretchesUntilItStopsAndThenRemakesThePictures) {
    fill(6, true);
    QCoreApplication::processEvents();
    paint();
    // The pictures must be in place first, or the paints below would have first requests to make
    // and the count would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader_.pendingRequests() == 0 && loader_.jobsInFlight() == 0; }, 10000));
    paint();
    const qint64 requests = loader_.counts().requests;
    view_.setCoverHeight(160);
    EXPECT_TRUE(view_.isLiveResizeBySlider());
    paint();
    view_.setCoverHeight(200);
    paint();
    EXPECT_EQ(loader_.counts().requests, requests) << "stretched, not remade";
    // Nothing tells the view that the resizing is over; it must find that out by itself once the
    // height has stopped changing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_.isLiveResizeBySlider(); }, 2000));
    paint();
    // At 200 points the six covers stand in two rows of three, both partly or wholly in sight, so
    // all six ask once; remaking them at 160 as well would add twelve.
    EXPECT_EQ(loader_.counts().requests, requests + 6) << "remade once, at the last size";
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader_.pendingRequests() == 0 && loader_.jobsInFlight() == 0; }, 10000));
    const Cell* cell = loader_.cellForComic(model_.comics()[0]->objectID());
    // The cell is 129 wide at this height, and three lines of 2.5 on both sides take 15. The 64 by
    // 100 cover fills that width: 114 wide makes it about 178 high, less than the 190 there are.
    EXPECT_EQ(cell->picture().width(), 129 - 15) << "the new image rectangle";
}

TEST_F(TSRMatrixTest, ASizeChangeKeepsTheFirstSelectedCoverInSight) {
    fill(600);
    QCoreApplication::processEvents();
    // The whole cell must lie in the viewport, not just a part. At 384 points a cell nearly fills
    // the 400, which leaves the scroll position little play.
    const auto inSight = [&](int row) { return view_.viewport()->rect().contains(view_.visualRect(model_.index(row))); };
    view_.selectionModel()->select(model_.index(300), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_.selectionModel()->select(model_.index(450), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view_.scrollTo(model_.index(300));
    ASSERT_TRUE(inSight(300));
    for (double height : {64.0, 384.0, 200.0}) {
        // No events are processed before the check, so the layout and the scroll must both be done
        // when setCoverHeight() returns.
        view_.setCoverHeight(height);
        EXPECT_TRUE(inSight(300)) << "at height " << height;
        paint();
    }

    // With no selection, the first comic of the top row stays on top.
    view_.selectionModel()->clearSelection();
    view_.setCoverHeight(128);
    view_.verticalScrollBar()->setValue(20 * 129);  // row 20 on top: comic 120
    // Comic 120 falls in row 120 / 11 = 10, and rows are now 65 apart, so the bar must stand at
    // 650.
    view_.setCoverHeight(64);                       // 11 columns of 65 points
    EXPECT_EQ(view_.verticalScrollBar()->value(), 10 * 65);
}

TEST_F(TSRMatrixTest, ASizeChangeHeldBackKeepsTheSightWhenItsLayoutRuns) {
    fill(600);
    QCoreApplication::processEvents();
    bool open = true;
    view_.setLayoutGate([&] { return open; });
    const auto inSight = [&](int row) { return view_.viewport()->rect().contains(view_.visualRect(model_.index(row))); };

    // The first selected cover, scrolled to at 128 points, after a change
    // to 384 made while the layout was held back (an import, a shut pane).
    view_.selectionModel()->select(model_.index(300), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_.selectionModel()->select(model_.index(450), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view_.scrollTo(model_.index(300));
    ASSERT_TRUE(inSight(300));
    open = false;
    // Neither layout nor scroll can happen yet, so the view has to remember which comic to keep in
    // sight until the gate opens.
    view_.setCoverHeight(384);
    ASSERT_TRUE(view_.hasLayoutHeldBack());
    open = true;
    view_.layOutHeldBack();
    ASSERT_EQ(view_.shape().cellSize, CoverGridLayout::cellSizeForHeight(384));
    EXPECT_TRUE(inSight(300));
    paint();

    // With no selection, the first comic of the top row stays on top; a
    // later layout of its own (a resize) scrolls nowhere.
    view_.selectionModel()->clearSelection();
    view_.setCoverHeight(128);
    view_.verticalScrollBar()->setValue(20 * 129);  // row 20 on top: comic 120
    open = false;
    view_.setCoverHeight(64);
    open = true;
    view_.layOutHeldBack();
    EXPECT_EQ(view_.verticalScrollBar()->value(), 10 * 65);  // 11 columns of 65 points
    // The remembered comic is used up by the layout above. Were it kept, this resize to nine
    // columns would scroll back to comic 120.
    view_.verticalScrollBar()->setValue(0);
    view_.resize(400, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.verticalScrollBar()->value(), 0);
}

TEST_F(TSRMatrixTest, ARefillCancelsTheRequestsOfTheOldRows) {
    fill(6, true);
    QCoreApplication::processEvents();
    // Keeps the first six requests open until the refill, so that there is something to cancel.
    queue_.setSuspended(true);
    paint();
    EXPECT_EQ(loader_.pendingRequests(), 6);
    const QList<ManagedObject*> old = model_.comics();
    fill(6, true);
    QCoreApplication::processEvents();
    for (const ManagedObject* comic : old)
        EXPECT_EQ(loader_.cellForComic(comic->objectID())->loadingState(), Cell::MustLoad);
    // Whether the new rows were drawn by now is left open, so 0 to 6 are allowed; old requests
    // still open would show as more once the new rows had asked.
    EXPECT_LE(loader_.pendingRequests(), 6) << "at most the new rows, once drawn";
    queue_.setSuspended(false);
    paint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader_.pendingRequests() == 0 && loader_.jobsInFlight() == 0; }, 10000));
    EXPECT_EQ(loader_.cellForComic(model_.comics()[0]->objectID())->loadingState(), Cell::LoadEnded);
    // Looked at again after the queue has run: no late answer may reach a cell whose request was
    // cancelled.
    EXPECT_EQ(loader_.cellForComic(old[0]->objectID())->loadingState(), Cell::MustLoad);
}

}  // namespace
}  // namespace vlm
