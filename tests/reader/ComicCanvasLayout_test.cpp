// labels: canvas
#include <gtest/gtest.h>

#include "reader/logic/ComicCanvasLayout.h"

#include <optional>

using vlm::ComicCanvasLayoutOptions;
using vlm::ComicCanvasPageGeometry;

namespace {

// Checks how one or two comic pages are placed on a canvas, by comparing computed layouts with
// results worked out by hand. A table of cases built with opts goes through vlm::layoutCanvas, and
// scale, canvas size and page rectangles are compared within small tolerances. Pages are matched
// by position in the list, so the order of the expected entries is part of what is tested. Two
// shorter tests cover the values before scaling and the helper functions for scale, rotation,
// threshold and flipping.
struct Expected {
    int slot;
    QRectF rect;  // bottom-left convention, as composed
};

struct Case {
    const char* what;
    ComicCanvasPageGeometry first;
    // Empty for a lone page, which is laid out differently in a pair mode than in single-page
    // mode.
    std::optional<ComicCanvasPageGeometry> second;
    ComicCanvasLayoutOptions options;
    // In actual size (scale mode 0) this equals the requested scale factor; in the fitting modes
    // it follows from the bounds.
    float factor;
    // Can be larger than the area the pages cover, as when a lone page is centred on a doubled
    // canvas.
    QSizeF canvas;     // after scaling
    // Listed from left to right, or from bottom to top when the pages are stacked, so slot 1 may
    // come first.
    std::vector<Expected> pages;
};

// Page mode is 0 for single, 1 for western and 2 for manga; scale mode is 0 for actual size, 1 for
// fit to window and 2 for fit to width.
ComicCanvasLayoutOptions opts(unsigned pageMode, unsigned scaleMode, QSizeF bounds, float rotation = 0,
                              float scaleFactor = 1.0f, bool autoResize = true) {
    // The fields are filled by position, and here the scale factor precedes the rotation, the
    // reverse of the parameter order above. Both are floats, so a swap would compile silently.
    return {pageMode, scaleMode, scaleFactor, rotation, autoResize, bounds};
}

// The tolerance absorbs single-precision scale factors and expected values rounded to three
// decimals, such as 666.667.
void expectRect(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 0.01);
    EXPECT_NEAR(got.y(), want.y(), 0.01);
    EXPECT_NEAR(got.width(), want.width(), 0.01);
    EXPECT_NEAR(got.height(), want.height(), 0.01);
}

}  // namespace

TEST(ComicCanvasLayout, Spreads) {
    const QSizeF big(10000, 10000);
    // Take the lone 1000 × 1500 page fitted to a width of 800 in a pair mode: the canvas counts as
    // 2000 wide, so the scale is 800 / 2000 = 0.4, the canvas is 800 × 600, and the 400 wide page
    // starts at x = 200. When equalising, a shorter page B always grows, while a shorter page A
    // grows only from the threshold up: 950 / 1000 does, 850 / 1000 does not. With y counted from
    // the bottom, that page sits at 1000 - 850 = 150 to align the tops.
    const Case cases[] = {
        // --- one page
        {"single page, fit to window", {{1000, 1500}}, {}, opts(0, 1, {1600, 1000}), 1000.0f / 1500,
         {666.667, 1000}, {{0, {0, 0, 666.667, 1000}}}},
        {"single page, fit to width", {{1000, 1500}}, {}, opts(0, 2, {800, 600}), 0.8f, {800, 1200},
         {{0, {0, 0, 800, 1200}}}},
        {"single page, actual size at 75 %", {{1000, 1500}}, {}, opts(0, 0, {10, 10}, 0, 0.75f), 0.75f,
         {750, 1125}, {{0, {0, 0, 750, 1125}}}},
        {"lone page in a pair mode, fit width: centred on a doubled canvas", {{1000, 1500}}, {},
         opts(1, 2, {800, 1000}), 0.4f, {800, 600}, {{0, {200, 0, 400, 600}}}},
        {"lone page in a pair mode, fit window: the scale of a pair", {{1000, 1500}}, {},
         opts(2, 1, {1600, 1000}), 0.6666667f, {666.667, 1000}, {{0, {0, 0, 666.667, 1000}}}},
        {"lone oversized page in a pair mode: no doubling", {{1500, 1000}, true}, {}, opts(1, 1, {1600, 1000}),
         1.0f, {1500, 1000}, {{0, {0, 0, 1500, 1000}}}},
        {"lone page turned sideways doubles its height", {{1500, 1000}}, {}, opts(1, 2, {1500, 900}, 90), 1.0f,
         {1500, 2000}, {{0, {0, 500, 1500, 1000}}}},
        {"lone page in actual size ignores the pair mode", {{1000, 1500}}, {}, opts(1, 0, {800, 600}), 1.0f,
         {1000, 1500}, {{0, {0, 0, 1000, 1500}}}},

        // --- order of two pages
        {"western at 0: the first page on the left", {{700, 1000}}, {{{600, 1000}}}, opts(1, 0, big), 1.0f,
         {1300, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 0, 600, 1000}}}},
        {"western at 180: the first page on the right", {{700, 1000}}, {{{600, 1000}}}, opts(1, 0, big, 180),
         1.0f, {1300, 1000}, {{1, {0, 0, 600, 1000}}, {0, {600, 0, 700, 1000}}}},
        {"manga at 0: the first page on the right", {{700, 1000}}, {{{600, 1000}}}, opts(2, 0, big), 1.0f,
         {1300, 1000}, {{1, {0, 0, 600, 1000}}, {0, {600, 0, 700, 1000}}}},
        {"manga at 180: the first page on the left", {{700, 1000}}, {{{600, 1000}}}, opts(2, 0, big, 180),
         1.0f, {1300, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 0, 600, 1000}}}},
        {"western at 90: stacked, the first page at the bottom", {{1000, 700}}, {{{1000, 600}}},
         opts(1, 0, big, 90), 1.0f, {1000, 1300}, {{0, {0, 0, 1000, 700}}, {1, {0, 700, 1000, 600}}}},
        {"manga at 270: the second page at the bottom", {{1000, 700}}, {{{800, 600}}}, opts(2, 0, big, 270),
         1.0f, {1000, 1300}, {{1, {0, 0, 800, 600}}, {0, {0, 600, 1000, 700}}}},

        // --- fitting a pair
        {"pair fit to window", {{1000, 1500}}, {{{1000, 1500}}}, opts(1, 1, {1920, 1080}), 0.72f,
         {1440, 1080}, {{0, {0, 0, 720, 1080}}, {1, {720, 0, 720, 1080}}}},
        {"pair fit to width", {{1000, 1500}}, {{{1000, 1500}}}, opts(1, 2, {1000, 700}), 0.5f, {1000, 750},
         {{0, {0, 0, 500, 750}}, {1, {500, 0, 500, 750}}}},

        // --- equalising facing pages (western, 0 degrees: page A is the left page)
        {"heights 1000 and 800: the right page grows by 1.25", {{700, 1000}}, {{{560, 800}}}, opts(1, 0, big),
         1.0f, {1400, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 0, 700, 1000}}}},
        {"heights 950 and 1000: the left page grows by 1000/950", {{665, 950}}, {{{700, 1000}}},
         opts(1, 0, big), 1.0f, {1400, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 0, 700, 1000}}}},
        {"heights 850 and 1000: nothing grows, the left page is raised by 150", {{600, 850}}, {{{700, 1000}}},
         opts(1, 0, big), 1.0f, {1300, 1000}, {{0, {0, 150, 600, 850}}, {1, {600, 0, 700, 1000}}}},
        {"heights 900 and 1000: just below the threshold", {{600, 900}}, {{{700, 1000}}}, opts(1, 0, big), 1.0f,
         {1300, 1000}, {{0, {0, 100, 600, 900}}, {1, {600, 0, 700, 1000}}}},
        {"heights 1000 and 400: the right page grows whatever its height", {{700, 1000}}, {{{300, 400}}},
         opts(1, 0, big), 1.0f, {1450, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 0, 750, 1000}}}},
        {"setting off: the shorter page is lowered to align tops", {{700, 1000}}, {{{560, 800}}},
         opts(1, 0, big, 0, 1.0f, false), 1.0f, {1260, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 200, 560, 800}}}},
        {"an oversized page is never equalised", {{700, 1000}}, {{{560, 800}, true}}, opts(1, 0, big), 1.0f,
         {1260, 1000}, {{0, {0, 0, 700, 1000}}, {1, {700, 200, 560, 800}}}},
        {"manga: the shorter second page is page A and, 20 % shorter, is not enlarged", {{700, 1000}},
         {{{560, 800}}}, opts(2, 0, big), 1.0f, {1260, 1000},
         {{1, {0, 200, 560, 800}}, {0, {560, 0, 700, 1000}}}},
        {"manga: a taller second page enlarges the first", {{560, 800}}, {{{700, 1000}}}, opts(2, 0, big), 1.0f,
         {1400, 1000}, {{1, {0, 0, 700, 1000}}, {0, {700, 0, 700, 1000}}}},
        {"turned sideways the widths are compared", {{1000, 700}}, {{{800, 560}}}, opts(1, 0, big, 90), 1.0f,
         {1000, 1400}, {{0, {0, 0, 1000, 700}}, {1, {0, 700, 1000, 700}}}},
        {"equalised pair fitted to the window", {{700, 1000}}, {{{560, 800}}}, opts(1, 1, {700, 500}), 0.5f,
         {700, 500}, {{0, {0, 0, 350, 500}}, {1, {350, 0, 350, 500}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = vlm::layoutCanvas(c.first, c.second, c.options);
        EXPECT_NEAR(layout.scaleFactor, c.factor, 1e-5);
        EXPECT_NEAR(layout.canvasSize.width(), c.canvas.width(), 0.01);
        EXPECT_NEAR(layout.canvasSize.height(), c.canvas.height(), 0.01);
        // Ties the two canvas sizes together: the unscaled width times the factor must give the
        // scaled width.
        EXPECT_NEAR(layout.canvasSizePreScaling.width() * layout.scaleFactor, c.canvas.width(), 0.01);
        // Must stop the test on a mismatch, because the loop below indexes the layout's pages by
        // the expected count.
        ASSERT_EQ(layout.pages.size(), c.pages.size());
        for (size_t i = 0; i < c.pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(layout.pages[i].slot, c.pages[i].slot);
            expectRect(layout.pages[i].rect, c.pages[i].rect);
        }
    }
}

// The 560 × 800 page grows by 1000 / 800 = 1.25 to 700 × 1000, making the unscaled canvas 1400 ×
// 1000 even though the fitted scale is 0.5.
TEST(ComicCanvasLayout, UnscaledRectsAndSourceSizes) {
    // The lens canvas draws at scale 1 and the pages are drawn from their own
    // extents, so an equalised page keeps its source size.
    const auto layout = vlm::layoutCanvas({{700, 1000}}, {{{560, 800}}}, opts(1, 1, {700, 500}));
    ASSERT_EQ(layout.pages.size(), 2u);
    expectRect(layout.pages[1].unscaledRect, {700, 0, 700, 1000});
    EXPECT_EQ(layout.pages[1].sourceSize, QSizeF(560, 800));
    EXPECT_EQ(layout.canvasSizePreScaling, QSizeF(1400, 1000));
}

TEST(ComicCanvasLayout, ScaleFactorAndFlags) {
    EXPECT_FLOAT_EQ(vlm::computeScaleFactorForRect({2000, 1500}, {800, 1000}, true), 0.4f);
    // The smaller ratio wins: 800 / 2000 is 0.4, but 300 / 1500 is 0.2.
    EXPECT_FLOAT_EQ(vlm::computeScaleFactorForRect({2000, 1500}, {800, 300}, false), 0.2f);
    // A page without width yields a neutral scale of 1 instead of a division by zero.
    EXPECT_FLOAT_EQ(vlm::computeScaleFactorForRect({0, 1500}, {800, 300}, false), 1.0f);
    // Empty bounds are not treated that way: the scale simply becomes 0.
    EXPECT_FLOAT_EQ(vlm::computeScaleFactorForRect({100, 100}, {0, 0}, false), 0.0f);
    for (float angle : {90.0f, 270.0f})
        EXPECT_TRUE(vlm::isRotationHorizontal(angle));
    // Only exactly 90 and 270 count as sideways. Angles are not normalised, so 450 and -90 are
    // rejected although they describe the same quarter turns.
    for (float angle : {0.0f, 180.0f, 89.9f, 450.0f, -90.0f})
        EXPECT_FALSE(vlm::isRotationHorizontal(angle));
    // 900 / 1000 in single precision lies just below the threshold; 0.9 in double does not.
    EXPECT_LT(double(900.0f / 1000.0f), vlm::kAutoResizeThreshold);
    // The table's row with heights 900 and 1000 depends on this narrow gap, so changing the
    // precision of the ratio could change whether that page grows.
    EXPECT_GE(0.9, vlm::kAutoResizeThreshold);
    // Flipping measures y from the opposite edge: 1000 - 150 - 850 = 0, with x and the size
    // unchanged.
    EXPECT_EQ(vlm::flippedRect({0, 150, 600, 850}, 1000), QRectF(0, 0, 600, 850));
}
