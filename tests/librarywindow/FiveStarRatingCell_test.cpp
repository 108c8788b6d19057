// labels: librarywindow
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "librarywindow/logic/TableColumnConfiguration.h"
#include "librarywindow/views/FiveStarRatingCell.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Answers the cell's question whether a press may rate. Tests flip `allow` to have presses
// refused.
struct Host : FiveStarRatingProtocol {
    bool canEditFiveStarRatingAtPoint(const QPoint&) override { return allow; }
    bool allow = true;
};

// A table of three rows with the columns title (100), rating (92), series (100).
struct Fixture {
    // Puts the ratings 1, 2 and 3 into rows 0 to 2. The columns take 292 of the 400 points, which
    // leaves an empty strip on the right that the tracking test uses as a place outside all
    // columns.
    Fixture() : model(3, 3), cell(&table, &host) {
        const char* ids[] = {"title", "rating", "series"};
        for (int c = 0; c < 3; ++c) model.setHeaderData(c, Qt::Horizontal, ids[c], ColumnIdentifierRole);
        for (int r = 0; r < 3; ++r) model.setData(model.index(r, 1), r + 1, Qt::EditRole);
        table.setModel(&model);
        table.setItemDelegateForColumn(1, &cell);
        table.horizontalHeader()->resizeSection(0, 100);
        table.horizontalHeader()->resizeSection(1, 92);
        table.horizontalHeader()->resizeSection(2, 100);
        table.verticalHeader()->hide();
        table.resize(400, 200);
        table.show();
        // The tests take their pointer positions from visualRect(), so the table is shown before a
        // position is asked for.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    // The point at x within the rating cell of `row`.
    QPoint inRating(int row, int x) {
        return table.visualRect(model.index(row, 1)).topLeft() + QPoint(x, 5);
    }

    // The order of these members matters: the cell is built with pointers to the table and the
    // host, so it comes last and is destroyed first.
    QStandardItemModel model;
    QTableView table;
    Host host;
    FiveStarRatingCell cell;
};

// A drag that began in a rating cell stays bound to that row. Moving right of the column gives the
// highest rating and moving left of it gives 0, even when the pointer is over another row by then.
TEST(FiveStarRatingCell, TracksThePointerAcrossColumns) {
    Fixture f;
    ASSERT_TRUE(f.cell.startTracking(f.inRating(0, 40)));
    f.cell.continueTracking(f.inRating(0, 40) + QPoint(100, 0));  // over "series"
    const QPoint left = f.table.visualRect(f.model.index(1, 0)).center();
    f.cell.continueTracking(left);  // over "title", another row
    const auto atLeft = f.cell.stopTracking(left);
    ASSERT_TRUE(atLeft.has_value());
    // The pointer was released over row 1, yet the result names row 0, where the press was.
    EXPECT_EQ(atLeft->index, f.model.index(0, 1));
    EXPECT_EQ(atLeft->rating, 0);

    // With margins of 6 and slots of 16, x = 75 lies in the fifth slot: (75 - 6) / 16 is 4.3,
    // hence a rating of 5.
    ASSERT_TRUE(f.cell.startTracking(f.inRating(2, 75)));
    // Beyond the last column and below the rows: unchanged.
    f.cell.continueTracking(QPoint(390, 10));
    // At x = 20 the first slot would give 1, so keeping 5 shows that a point below the rows is not
    // rated.
    f.cell.continueTracking(f.inRating(2, 20) + QPoint(0, 150));
    const auto kept = f.cell.stopTracking(QPoint(390, 190));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->rating, 5);
    // The cell writes nothing itself.
    EXPECT_EQ(f.model.index(2, 1).data(Qt::EditRole).toInt(), 3);
}

TEST(FiveStarRatingCell, PressesThatMayNotRateStartNothing) {
    Fixture f;
    f.host.allow = false;
    EXPECT_FALSE(f.cell.startTracking(f.inRating(0, 40)));
    f.host.allow = true;
    EXPECT_FALSE(f.cell.startTracking(f.table.visualRect(f.model.index(0, 0)).center()));  // another column
    // The host allows ratings again here, so the refusal that follows comes from the cell's own
    // switch.
    f.cell.setEditable(false);
    EXPECT_FALSE(f.cell.startTracking(f.inRating(0, 40)));
    // Without a started tracking there is no result to hand out.
    EXPECT_EQ(f.cell.stopTracking(f.inRating(0, 40)), std::nullopt);
}

// Paints the rating cell of row 0 (rating `rating`) into an image of the given width.
QImage paintCell(Fixture& f, int rating, int width, bool selected) {
    // paint() is given an index and no rating, so the value has to be in the model first.
    f.model.setData(f.model.index(0, 1), rating, Qt::EditRole);
    QImage image(width, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 20);
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    f.cell.paint(&painter, option, f.model.index(0, 1));
    return image;
}

// Tells for each of the five slots whether something is drawn in its middle. It fits images 92
// wide and 20 high: slot 0 is probed at x 11 to 16, slot 4 at x 75 to 80, both at y 7 to 13. A
// star and a cross count alike.
QList<bool> drawnSlots(const QImage& image) {
    // Taken inside the left margin, where no slot reaches, so it is the right colour for plain and
    // for highlighted cells.
    const QColor background = image.pixelColor(2, 10);
    QList<bool> drawn;
    for (int slot = 0; slot < 5; ++slot) {
        bool any = false;
        for (int x = 6 + slot * 16 + 5; x < 6 + slot * 16 + 11; ++x)
            for (int y = 7; y <= 13; ++y) any = any || image.pixelColor(x, y) != background;
        drawn << any;
    }
    return drawn;
}

TEST(FiveStarRatingCell, HighlightedRowsShowCrossesInEmptySlots) {
    Fixture f;
    // Three stars and two crosses: all five slots are marked, which is why the unhighlighted case
    // below is needed to tell them apart.
    EXPECT_EQ(drawnSlots(paintCell(f, 3, 92, true)), (QList<bool>{true, true, true, true, true}));
    EXPECT_EQ(drawnSlots(paintCell(f, 0, 92, true)), (QList<bool>{true, true, true, true, true}));
    EXPECT_EQ(drawnSlots(paintCell(f, 3, 92, false)), (QList<bool>{true, true, true, false, false}));
    EXPECT_EQ(drawnSlots(paintCell(f, 0, 92, false)), (QList<bool>{false, false, false, false, false}));
    f.cell.setDisallowHighlighting(true);
    // The row is still painted as selected, but the empty slots show no crosses any more.
    EXPECT_EQ(drawnSlots(paintCell(f, 2, 92, true)), (QList<bool>{true, true, false, false, false}));
}

TEST(FiveStarRatingCell, NarrowCellsDrawNoSlots) {
    Fixture f;
    // The two margins of 6 use up 12 points, so at these widths nothing is left for a slot.
    for (int width : {12, 10, 1}) {
        const QImage image = paintCell(f, 5, width, false);
        const QColor background = image.pixelColor(0, 0);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 20; ++y) ASSERT_EQ(image.pixelColor(x, y), background) << width;
    }
}

TEST(FiveStarRatingCell, StarComesFromAFontThatHasTheGlyph) {
    // A value that is no result, so the check below proves that starShape() wrote to it.
    QString family = "unset";
    const QPainterPath drawn = FiveStarRatingCell::starShape({"No Such Family Anywhere"}, &family);
    EXPECT_TRUE(family.isEmpty());
    // With no usable font there is still a shape, and it fits the same unit width as a glyph.
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_LE(drawn.boundingRect().right(), 1.0001);
    EXPECT_GE(drawn.boundingRect().left(), -0.0001);

    // What follows needs an installed font; the fallback has been checked by now.
    if (!QFontDatabase::families().contains("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    const QPainterPath glyph = FiveStarRatingCell::starShape({"No Such Family Anywhere", "DejaVu Sans"}, &family);
    EXPECT_EQ(family, "DejaVu Sans");
    EXPECT_FALSE(glyph.isEmpty());
    // The glyph is scaled by its longer side, so that side measures exactly 1.
    EXPECT_NEAR(std::max(glyph.boundingRect().width(), glyph.boundingRect().height()), 1.0, 1e-6);
    EXPECT_FALSE(FiveStarRatingCell::starFontFamily().isEmpty());
}

}  // namespace
}  // namespace vlm
