// labels: librarywindow
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "librarywindow/views/RatingTableView.h"
#include "TableFixtures.h"
#include "platform/KeyValue.h"

namespace vlm {
namespace {

using test::send;

// Whether anything is drawn near the middle of slot `slot` (1 to 5) of a
// 92-point cell: slots are 16 points wide from x = 6.
bool slotIsDrawn(const QImage& image, int slot) {
    // Column 2 lies left of slot 1, which starts at x = 6, so it gives the cell's plain colour to
    // compare with.
    const QColor background = image.pixelColor(2, image.height() / 2);
    const int left = 6 + (slot - 1) * 16;
    // Scans the middle 8 columns and 7 rows of the slot, so a neighbour's edge does not count.
    // Slot 3 starts at 6 + 2 * 16 = 38 and is read from x = 42 to 49.
    for (int x = left + 4; x < left + 12; ++x)
        for (int y = image.height() / 2 - 3; y <= image.height() / 2 + 3; ++y)
            if (image.pixelColor(x, y) != background) return true;
    return false;
}

// A shown view of 92 by 20 points on one comic with rating 2. The size matters: the tests' click
// positions and slotIsDrawn both rely on the slot layout of a 92-point cell.
struct Fixture {
    Fixture() {
        view.setContent(&comic);
        view.resize(92, 20);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The destructor body runs before the members go, so the view lets go of the comic while both
    // still exist.
    ~Fixture() { view.setContent(nullptr); }
    QWidget* viewport() { return view.viewport(); }

    // Declared before the view and therefore destroyed after it, since the view is given a bare
    // pointer to it.
    KeyValueDictionary comic{{{"rating", 2}}};
    RatingTableView view;
};

TEST(RatingTableView, DraggingAcrossTheStarsSetsTheRatingAtTheRelease) {
    Fixture f;
    QSignalSpy chosen(&f.view, &RatingTableView::ratingChosen);
    send(f.viewport(), QEvent::MouseButtonPress, QPoint(7, 10), Qt::LeftButton);
    EXPECT_TRUE(f.view.ratingCell()->isTracking());
    // The press at x = 7 was in slot 1 and x = 75 is in slot 5 (70 to 85). The next move has x =
    // 40, which is slot 3, so a final rating of 3 would mean the position below the row was
    // counted.
    send(f.viewport(), QEvent::MouseMove, QPoint(75, 10), Qt::LeftButton);
    // Below the row: the rating stays as the pointer left it.
    send(f.viewport(), QEvent::MouseMove, QPoint(40, 300), Qt::LeftButton);
    EXPECT_EQ(f.comic.valueForKey("rating").toInt(), 2);  // nothing stored before the release
    send(f.viewport(), QEvent::MouseButtonRelease, QPoint(40, 300), Qt::NoButton);
    EXPECT_FALSE(f.view.ratingCell()->isTracking());
    EXPECT_EQ(f.comic.valueForKey("rating").toInt(), 5);
    // One signal for the whole drag, although the pointer passed from star 1 to star 5.
    ASSERT_EQ(chosen.count(), 1);

    send(f.viewport(), QEvent::MouseButtonPress, QPoint(40, 10), Qt::LeftButton);
    send(f.viewport(), QEvent::MouseButtonRelease, QPoint(40, 10), Qt::NoButton);
    EXPECT_EQ(f.comic.valueForKey("rating").toInt(), 3);
    // x = 2 is left of the first slot, which is how a click sets the rating to 0.
    send(f.viewport(), QEvent::MouseButtonPress, QPoint(2, 10), Qt::LeftButton);
    send(f.viewport(), QEvent::MouseButtonRelease, QPoint(2, 10), Qt::NoButton);
    EXPECT_EQ(f.comic.valueForKey("rating").toInt(), 0);
}

TEST(RatingTableView, DrawsGreyStarsAndNeverCrosses) {
    Fixture f;
    f.comic.setValueForKey("rating", 3);
    const QImage three = f.view.viewport()->grab().toImage();
    for (int slot = 1; slot <= 5; ++slot) EXPECT_EQ(slotIsDrawn(three, slot), slot <= 3) << slot;

    // Rating 0 draws nothing, and the row is never highlighted.
    f.comic.setValueForKey("rating", 0);
    f.view.selectAll();
    const QImage none = f.view.viewport()->grab().toImage();
    for (int slot = 1; slot <= 5; ++slot) EXPECT_FALSE(slotIsDrawn(none, slot)) << slot;
}

TEST(RatingTableView, WithoutContentThereIsNothingToRate) {
    Fixture f;
    f.view.setContent(nullptr);
    EXPECT_EQ(f.view.model()->rowCount(), 0);
    send(f.viewport(), QEvent::MouseButtonPress, QPoint(40, 10), Qt::LeftButton);
    EXPECT_FALSE(f.view.ratingCell()->isTracking());
    send(f.viewport(), QEvent::MouseButtonRelease, QPoint(40, 10), Qt::NoButton);
    // The fixture still holds the comic, so a press that reached it would show here: x = 40 would
    // have stored 3.
    EXPECT_EQ(f.comic.valueForKey("rating").toInt(), 2);
}

}  // namespace
}  // namespace vlm
