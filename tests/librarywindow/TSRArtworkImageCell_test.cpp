// labels: librarywindow
// One cover cell: its states and what moves it between them, and the
// geometry it is drawn and clicked by.
#include <gtest/gtest.h>

#include <functional>

#include "librarywindow/logic/TSRArtworkImageCell.h"

namespace vlm {
namespace {

using Cell = TSRArtworkImageCell;

// QImage(size, format) leaves its pixels uninitialised, so the fill gives them a defined value;
// the cases ask whether a picture is there, not what it shows.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// The image rectangle of an 82 by 128 cell: 82 less 6 on both sides, 128 less 4 above and below.
const QSize kBox(70, 120);

// A fresh cell runs the steps of one row. beginRequest() hands out a serial, and endReloading() or
// cancelRequest() acts only if that serial still names the open request.
TEST(TSRArtworkImageCell, StateTable) {
    const struct {
        const char* what;
        std::function<void(Cell&)> steps;
        Cell::LoadingState state;
        bool hasPicture;
        bool asksAgain;  // at the next draw in the same box
    } cases[] = {
        {"new", [](Cell&) {}, Cell::MustLoad, false, true},
        {"loading", [](Cell& c) { c.beginRequest(); }, Cell::LoadRequested, false, false},
        {"loaded",
         [](Cell& c) { c.endReloading(c.beginRequest(), picture({70, 105}), {512, 768}, kBox); },
         Cell::LoadEnded, true, false},
        {"no cover (or bytes that do not decode)",
         [](Cell& c) { c.endReloading(c.beginRequest(), QImage(), {}, kBox); }, Cell::NoCover, false, false},
        {"refilled while loading: the request is cancelled",
         [](Cell& c) { c.cancelRequest(c.beginRequest()); }, Cell::MustLoad, false, true},
        {"refilled while loading, then the old answer arrives",
         [](Cell& c) {
             // The serial is kept past its cancellation: the late picture carries it, and the cell
             // must stay at MustLoad without a picture.
             const quint64 old = c.beginRequest();
             c.cancelRequest(old);
             c.endReloading(old, picture({70, 105}), {512, 768}, kBox);
         },
         Cell::MustLoad, false, true},
        {"an answer to a replaced request",
         [](Cell& c) {
             // Two requests were begun, so the old serial no longer matches. Taking its picture
             // would end the second request with the answer to the first.
             const quint64 old = c.beginRequest();
             c.cancelRequest(old);
             c.beginRequest();
             c.endReloading(old, picture({70, 105}), {512, 768}, kBox);
         },
         Cell::LoadRequested, false, false},
        {"a second answer to one request",
         [](Cell& c) {
             // The first answer closes the request, so the picture that follows under the same
             // serial is dropped and NoCover stands.
             const quint64 serial = c.beginRequest();
             c.endReloading(serial, QImage(), {}, kBox);
             c.endReloading(serial, picture({70, 105}), {512, 768}, kBox);
         },
         Cell::NoCover, false, false},
        {"a new cover after none",
         [](Cell& c) {
             // NoCover asks for nothing at the next draw; needsReloadImage() is what takes the
             // cell back to MustLoad.
             c.endReloading(c.beginRequest(), QImage(), {}, kBox);
             c.needsReloadImage();
         },
         Cell::MustLoad, false, true},
        {"a rebuild at another size, cancelled: the old picture stays",
         [](Cell& c) {
             // The picture was made for 60 by 100. Cancelling its rebuild returns to LoadEnded,
             // not MustLoad, and the cell still asks again because kBox is another size.
             c.endReloading(c.beginRequest(), picture({60, 90}), {512, 768}, QSize(60, 100));
             c.cancelRequest(c.beginRequest());
         },
         Cell::LoadEnded, true, true},
    };
    for (const auto& c : cases) {
        Cell cell;
        c.steps(cell);
        EXPECT_EQ(cell.loadingState(), c.state) << c.what;
        EXPECT_EQ(cell.hasPicture(), c.hasPicture) << c.what;
        EXPECT_EQ(cell.needsRequest(kBox, false), c.asksAgain) << c.what;
    }
}

// The second argument of needsRequest() stands for fast drawing: while it is true, a picture of
// the wrong size is good enough.
TEST(TSRArtworkImageCell, AnotherSizeAsksAgainOnlyOutsideFastDrawing) {
    Cell cell;
    cell.endReloading(cell.beginRequest(), picture({70, 105}), {512, 768}, kBox);
    EXPECT_FALSE(cell.needsRequest(kBox, false));
    EXPECT_FALSE(cell.needsRequest(QSize(100, 170), true)) << "while the size changes: stretched";
    EXPECT_TRUE(cell.needsRequest(QSize(100, 170), false));
    // From here a request is open, so the same box that asked a moment ago must not ask twice.
    cell.beginRequest();
    EXPECT_TRUE(cell.hasPicture()) << "the old picture shows until the new one comes";
    EXPECT_FALSE(cell.needsRequest(QSize(100, 170), false));
}

// The insets are counted in line widths: three at the left and right, two above and below. At
// width 160 the line is 2.5, so the image starts at (7.5, 5) and measures 160 - 15 by 128 - 10.
TEST(TSRArtworkImageCell, LineWidthsAndInsets) {
    const struct {
        double width;
        qreal line;
        QRectF image;
    } cases[] = {
        {82, 2.0, QRectF(6, 4, 70, 120)},
        {128, 2.0, QRectF(6, 4, 116, 120)},
        {160, 2.5, QRectF(7.5, 5, 145, 118)},
    };
    for (const auto& c : cases) {
        const QRectF cell(0, 0, c.width, 128);
        EXPECT_EQ(Cell::lineWidth(c.width), c.line) << c.width;
        EXPECT_EQ(Cell::imageRect(cell), c.image) << c.width;
        EXPECT_EQ(Cell::clickableRect(cell, true), c.image);
        EXPECT_EQ(Cell::clickableRect(cell, false), cell) << "a placeholder takes clicks anywhere";
    }
}

// The smaller of the two scales wins. For 512 by 800 in 70 by 120 it is 70 / 512, giving a height
// of 109.375 from 5.3125 to 114.6875; moved out to whole points that is 5 to 115, or 110. A
// picture of zero size has no scale and gives an empty rectangle.
TEST(TSRArtworkImageCell, AspectFit) {
    const struct {
        const char* what;
        QRectF rect;
        QSizeF picture;
        QRectF fit;
    } cases[] = {
        {"a tall cover in a wide rectangle: full height, centred", QRectF(0, 0, 200, 100), {50, 100},
         QRectF(75, 0, 50, 100)},
        {"a wide cover in a tall rectangle: full width, centred", QRectF(10, 10, 100, 300), {200, 100},
         QRectF(10, 135, 100, 50)},
        {"edges move out to whole points", QRectF(0, 0, 70, 120), {512, 800}, QRectF(0, 5, 70, 110)},
        {"no picture", QRectF(0, 0, 70, 120), {0, 0}, QRectF()},
    };
    for (const auto& c : cases) EXPECT_EQ(Cell::boundsRectToFitImageInRect(c.rect, c.picture), c.fit) << c.what;
}

}  // namespace
}  // namespace vlm
