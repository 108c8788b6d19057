// labels: canvas
#include <gtest/gtest.h>

#include "platform/Archiver.h"
#include "reader/logic/ComicColorCorrection.h"
#include "reader/logic/ZEPH_CIImage_Extensions.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

namespace ci = vlm::ZEPH_CIImage_Extensions;
using vlm::ComicColorCorrection;

namespace {

// The default format has no alpha channel; tests about transparency pass an ARGB format.
QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Every pixel distinct, so a wrong pixel mapping cannot go unnoticed.
QImage numbered(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // The colour encodes the position: pixel (2, 1) becomes (20, 10, 7). Coordinates up to 25 fit
    // a colour channel, which is ample for the small pages used here.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 7));
    return image;
}

// The default tolerance of one level allows for rounding in either direction.
void expectNear(QRgb px, int r, int g, int b, int tolerance = 1) {
    EXPECT_NEAR(qRed(px), r, tolerance);
    EXPECT_NEAR(qGreen(px), g, tolerance);
    EXPECT_NEAR(qBlue(px), b, tolerance);
}

}  // namespace

TEST(ImageFilters, NeutralSettingsReturnTheSameImage) {
    const QImage page = numbered(5, 4);
    // Each entry is an input that must count as "nothing to do", including unusable ones: a factor
    // of 0, NaN, or a negative angle, which is ignored and not turned the other way.
    struct Case {
        const char* what;
        std::function<QImage(const QImage&)> apply;
    };
    const Case cases[] = {
        {"rotation 0", [](const QImage& i) { return ci::rotateDegrees(i, 0); }},
        {"rotation 360", [](const QImage& i) { return ci::rotateDegrees(i, 360); }},
        {"negative rotation", [](const QImage& i) { return ci::rotateDegrees(i, -90); }},
        {"lanczos factor 1", [](const QImage& i) { return ci::lanczosScaleTransformByFactor(i, 1); }},
        {"lanczos factor 0", [](const QImage& i) { return ci::lanczosScaleTransformByFactor(i, 0); }},
        {"lanczos NaN", [](const QImage& i) { return ci::lanczosScaleTransformByFactor(i, NAN); }},
        {"sharpness 0", [](const QImage& i) { return ci::sharpenLuminanceByFactor(i, 0); }},
        {"colour controls 1 0 1", [](const QImage& i) { return ci::colorControlsWithSaturation(i, 1, 0, 1); }},
        {"zero bias", [](const QImage& i) { return ci::colorMatrixWithBiasVector(i, {}); }},
        {"untouched correction", [](const QImage& i) { return ComicColorCorrection{}.apply(i); }},
        {"pure white and black points", [](const QImage& i) {
             // Stored points can be neutral too: white leaves 1 - 1 = 0 and black subtracts 0, so
             // the bias is zero although both colours are valid.
             ComicColorCorrection c;
             c.whitePoint = Qt::white;
             c.blackPoint = Qt::black;
             EXPECT_TRUE(c.isNeutral());
             return c.apply(i);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage out = c.apply(page);
        // QImage shares its pixels between copies until one is written to, so equal addresses
        // prove that the filter handed back its input. constBits() is used because bits() would
        // detach and make the addresses differ.
        EXPECT_EQ(out.constBits(), page.constBits());  // not even a copy
        EXPECT_EQ(out, page);
    }
}

TEST(ImageFilters, QuarterTurnsMoveEveryPixelExactly) {
    // Unequal sides, so a result whose width and height were not swapped fails the size check.
    const int w = 3, h = 2;
    const QImage page = numbered(w, h);
    struct Case {
        float degrees;
        QSize size;
        // Written for source coordinates. With w = 3 and h = 2, the top-right pixel (2, 0) goes to
        // (0, 0) at 90 degrees, to (0, 1) at 180 and to (1, 2) at 270.
        std::function<QPoint(int, int)> target;  // where source pixel (x, y) lands
    };
    const Case cases[] = {
        // 90 turns to the left on screen: the top-right corner becomes the top-left one.
        {90, {h, w}, [&](int x, int y) { return QPoint(y, w - 1 - x); }},
        {180, {w, h}, [&](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); }},
        {270, {h, w}, [&](int x, int y) { return QPoint(h - 1 - y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const QImage out = ci::rotateDegrees(page, c.degrees);
        // Has to stop the test on failure, since the loop below would otherwise read pixels
        // outside the image.
        ASSERT_EQ(out.size(), c.size);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(out.pixel(c.target(x, y)), page.pixel(x, y)) << x << "," << y;
    }
    // A free angle still gives an image that starts at 0,0 and holds the whole page.
    const QImage tilted = ci::rotateDegrees(filled(100, 50, Qt::red), 45);
    // The bounding box of a 100 by 50 page at 45 degrees is (100 + 50) * 0.7071 = 106.07 on each
    // side, 107 when rounded up to whole pixels.
    EXPECT_NEAR(tilted.width(), 107, 2);
    EXPECT_NEAR(tilted.height(), 107, 2);
    // The corners of the box lie outside the tilted page and must be transparent, while its centre
    // is still page.
    EXPECT_EQ(qAlpha(tilted.pixel(0, 0)), 0);
    expectNear(tilted.pixel(tilted.width() / 2, tilted.height() / 2), 255, 0, 0);
}

TEST(ImageFilters, LanczosReductionDoesNotAlias) {
    // A one-pixel checkerboard reduced tenfold must turn an even grey; a
    // resampler that picks or blends only neighbouring pixels keeps stripes.
    QImage board(400, 300, QImage::Format_RGB32);
    // Black and white alternate along both axes, so any area average is 127.5, about 128, whatever
    // the position.
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage small = ci::lanczosScaleTransformByFactor(board, 0.1f);
    ASSERT_EQ(small.size(), QSize(40, 30));
    // The outermost pixels are left out, because the filter reaches past the image there and the
    // average can differ.
    for (int y = 1; y < small.height() - 1; ++y)
        for (int x = 1; x < small.width() - 1; ++x)
            ASSERT_NEAR(qGray(small.pixel(x, y)), 128, 3) << x << "," << y;

    // Weights sum to exactly one: a flat page stays exactly flat, both ways.
    for (QSize size : {QSize(37, 11), QSize(250, 90)}) {
        // The first size reduces and the second enlarges. Neither keeps the 120 by 45 proportions,
        // so the axes are scaled independently.
        const QImage out = ci::lanczosScaleToSize(filled(120, 45, QColor(200, 100, 50)), size);
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < size.height(); y += 5)
            for (int x = 0; x < size.width(); x += 5)
                ASSERT_EQ(out.pixel(x, y), qRgb(200, 100, 50));
    }

    // Ringing on a hard transparent edge never leaves an invalid premultiplied pixel.
    QImage edge(60, 60, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    // The temporary painter ends with this statement, so painting is finished before the image is
    // read.
    QPainter(&edge).fillRect(20, 20, 20, 20, Qt::white);
    // Neither 60 / 23 nor 60 / 17 is a whole number, so output pixels straddle the edge, where the
    // negative lobes of a Lanczos kernel overshoot.
    const QImage reduced = ci::lanczosScaleToSize(edge, {23, 17});
    EXPECT_EQ(reduced.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            const QRgb px = reduced.pixel(x, y);
            // In this format pixel() returns the stored, premultiplied values, in which no colour
            // channel may exceed alpha.
            ASSERT_LE(qRed(px), qAlpha(px));
        }
    // An empty target size gives a null image.
    EXPECT_TRUE(ci::lanczosScaleToSize(edge, {0, 5}).isNull());
}

TEST(ImageFilters, SharpeningLiftsEdgesOnly) {
    QImage page(40, 10, QImage::Format_RGB32);
    page.fill(qRgb(60, 60, 60));
    // The edge lies between columns 19 and 20. The flat samples at 5 and 35 are about 15 pixels
    // away, out of reach of the sharpening.
    QPainter(&page).fillRect(20, 0, 20, 10, QColor(180, 180, 180));
    const QImage out = ci::sharpenLuminanceByFactor(page, 1.0f);
    EXPECT_EQ(out.pixel(5, 5), page.pixel(5, 5));    // flat areas keep their value
    EXPECT_EQ(out.pixel(35, 5), page.pixel(35, 5));
    EXPECT_LT(qGray(out.pixel(19, 5)), 60);          // dark side of the edge darker
    EXPECT_GT(qGray(out.pixel(20, 5)), 180);         // bright side brighter
}

TEST(ImageFilters, ColourControls) {
    const QImage page = filled(4, 4, QColor(100, 150, 200));
    // The fields s, b and c are saturation, brightness and contrast in the order of the call; the
    // rest is the expected colour.
    struct Case {
        const char* what;
        float s, b, c;
        int r, g, bl;
    };
    // Luminance of (100, 150, 200) with Rec. 709 weights: 142.
    const Case cases[] = {
        {"saturation 0 gives the luminance", 0, 0, 1, 142, 142, 142},
        {"saturation 2 doubles the distance from it", 2, 0, 1, 58, 158, 255},
        {"brightness adds to every channel", 1, 0.2f, 1, 151, 201, 251},
        {"contrast stretches about the middle", 1, 0, 2, 73, 173, 255},
        {"brightness then contrast", 1, -0.1f, 0.5f, 101, 126, 151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saturation 2 gives 2 * 100 - 142 = 58, and blue, 2 * 200 - 142 = 258, is clipped to 255.
        // Brightness 0.2 adds 51 levels. Contrast 2 gives (100 - 127.5) * 2 + 127.5 = 72.5. The
        // last row fixes the order: 100 - 25.5 = 74.5, then (74.5 - 127.5) * 0.5 + 127.5 = 101;
        // contrast first would give about 88.
        expectNear(ci::colorControlsWithSaturation(page, c.s, c.b, c.c).pixel(1, 1), c.r, c.g, c.bl);
    }
    // Transparent pixels stay transparent under a brightness lift.
    QImage clear = filled(2, 2, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
    // With alpha 0 the only valid premultiplied value is 0, so the lift must not leave any colour
    // behind.
    EXPECT_EQ(ci::colorControlsWithSaturation(clear, 1, 0.5f, 1).pixel(0, 0), 0u);
    // A half-transparent pixel is corrected on its own colour, not the premultiplied one.
    QImage half = filled(1, 1, QColor(100, 100, 100, 128), QImage::Format_ARGB32);
    // The result is premultiplied and is converted back before comparing. The pixel's own 100 + 51
    // gives 151; adding 51 to the premultiplied 50 would come out near 201. Rounding at half alpha
    // explains the wider tolerance.
    const QRgb lifted = qUnpremultiply(ci::colorControlsWithSaturation(half, 1, 0.2f, 1).pixel(0, 0));
    EXPECT_NEAR(qAlpha(lifted), 128, 1);
    EXPECT_NEAR(qRed(lifted), 151, 2);
}

TEST(ImageFilters, WhiteAndBlackPointBias) {
    struct Case {
        const char* what;
        QColor white, black;
        // The expected bias is (1 - white) - black per channel, with a missing point adding
        // nothing. White 0.8 with black 0.1 gives 1 - 0.8 - 0.1 = 0.1.
        QVector3D bias;
    };
    const Case cases[] = {
        {"none stored", {}, {}, {0, 0, 0}},
        {"grey 0.8 white point", QColor::fromRgbF(0.8f, 0.8f, 0.8f), {}, {0.2f, 0.2f, 0.2f}},
        {"with a grey 0.1 black point", QColor::fromRgbF(0.8f, 0.8f, 0.8f), QColor::fromRgbF(0.1f, 0.1f, 0.1f),
         {0.1f, 0.1f, 0.1f}},
        {"red white point", QColor::fromRgbF(1, 0, 0), {}, {0, 1, 1}},
        {"black point alone", {}, QColor::fromRgbF(0.1f, 0.2f, 0.3f), {-0.1f, -0.2f, -0.3f}},
        {"a colour of another model is taken as RGB", QColor::fromHsvF(0, 0, 0.8f), {}, {0.2f, 0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComicColorCorrection corr;
        // An invalid colour in the table stands for a record without one, so it is passed on as an
        // empty QVariant.
        corr.whitePoint = ComicColorCorrection::colorFromValue(c.white.isValid() ? QVariant(c.white) : QVariant());
        corr.blackPoint = ComicColorCorrection::colorFromValue(c.black.isValid() ? QVariant(c.black) : QVariant());
        const QVector3D bias = corr.biasVector();
        // QColor keeps 16 bits per channel, so 0.8 is not stored exactly and the comparison needs
        // a small tolerance.
        EXPECT_NEAR(bias.x(), c.bias.x(), 1e-4);
        EXPECT_NEAR(bias.y(), c.bias.y(), 1e-4);
        EXPECT_NEAR(bias.z(), c.bias.z(), 1e-4);
        // The corrected pixel lies within one level of the exact value.
        const QImage out = corr.apply(filled(3, 3, QColor(100, 120, 140)));
        // Computed unrounded and clipped to the channel range: with the red white point, green
        // would be 120 + 255 = 375 and ends at 255.
        auto expected = [](int v, float b) { return std::clamp(v + double(b) * 255.0, 0.0, 255.0); };
        const QRgb px = out.pixel(1, 1);
        EXPECT_NEAR(qRed(px), expected(100, c.bias.x()), 1.0);
        EXPECT_NEAR(qGreen(px), expected(120, c.bias.y()), 1.0);
        EXPECT_NEAR(qBlue(px), expected(140, c.bias.z()), 1.0);
    }
}

TEST(ImageFilters, StoredColourValues) {
    EXPECT_FALSE(ComicColorCorrection::colorFromValue(QVariant()).isValid());
    // A colour name is not accepted as a stored value, although QColor itself could parse it.
    EXPECT_FALSE(ComicColorCorrection::colorFromValue(QString("white")).isValid());
    // Colours come as the record stores them: archived colour data.
    const auto grey = vlm::Archiver::archivedData(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    // archivedData() returns an optional that is dereferenced below, so the test cannot go on
    // without a value.
    ASSERT_TRUE(grey);
    EXPECT_NEAR(ComicColorCorrection::colorFromValue(*grey).redF(), 0.5, 1e-3);
    const auto notAColour = vlm::Archiver::archivedData(QString("white"));
    ASSERT_TRUE(notAColour);
    // Here the archive is readable but holds a string; the next two checks use bytes that are no
    // archive and an archive cut short by two bytes. Each must give an invalid colour.
    EXPECT_FALSE(ComicColorCorrection::colorFromValue(*notAColour).isValid());
    EXPECT_FALSE(ComicColorCorrection::colorFromValue(QByteArray("garbage")).isValid());
    EXPECT_FALSE(ComicColorCorrection::colorFromValue(grey->left(grey->size() - 2)).isValid());

    // Numbers read from a record; unreadable ones keep their neutral value.
    const QVariantMap record{{"ciSaturation", 0.5}, {"ciBrightness", "x"}, {"ciContrast", QVariant()},
                             {"ciSharpness", 0.3}, {"ciWhitePointColor", QColor(Qt::gray)}};
    // The values come through a lookup function, so the correction does not depend on the type of
    // the record.
    const auto c = ComicColorCorrection::fromValues([&](const QString& k) { return record.value(k); });
    EXPECT_FLOAT_EQ(c.saturation, 0.5f);
    EXPECT_FLOAT_EQ(c.brightness, 0.0f);
    EXPECT_FLOAT_EQ(c.contrast, 1.0f);
    EXPECT_FLOAT_EQ(c.sharpness, 0.3f);
    EXPECT_TRUE(c.whitePoint.isValid());
    EXPECT_FALSE(c.blackPoint.isValid());
    // Saturation alone still runs the colour controls.
    EXPECT_TRUE(c.appliesColorControls());
}
