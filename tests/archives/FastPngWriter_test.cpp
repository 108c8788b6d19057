// labels: thumbs
#include <gtest/gtest.h>

#include <QImage>

#include "archives/FastPngWriter.h"
#include "archives/ImageFixtures.h"

using vlm::fastPngData;
using vlm::test::decode;

namespace {

// A picture with every kind of pixel a row filter meets: a gradient, noise,
// and, with alpha, a transparent band and a half-transparent one.
QImage picture(QImage::Format format, int width, int height) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Whole-number quarters: at width 16, columns 0 to 3 are transparent, 4 to 7 half
            // transparent and 8 to 15 opaque. At width 1 both limits are 0, so the single pixel is
            // opaque.
            const int alpha = x < width / 4 ? 0 : x < width / 2 ? 128 : 255;
            image.setPixelColor(x, y, QColor((x * 37 + y) % 256, (y * 11) % 256, (x * y) % 256,
                                             image.hasAlphaChannel() ? alpha : 255));
        }
    return image;
}

}  // namespace

TEST(FastPngWriter, DecodesToTheSamePixels) {
    struct Case {
        const char* name;
        QImage image;
        // Whether the decoded picture must have an alpha channel; opaque and grey input must not
        // gain one.
        bool alpha;
    } cases[] = {
        {"premultiplied", picture(QImage::Format_ARGB32_Premultiplied, 37, 23), true},
        {"straight alpha", picture(QImage::Format_ARGB32, 16, 9), true},
        {"opaque", picture(QImage::Format_RGB32, 31, 17), false},
        {"grey", picture(QImage::Format_RGB32, 5, 5).convertToFormat(QImage::Format_Grayscale8), false},
        {"one pixel", picture(QImage::Format_RGB32, 1, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto png = fastPngData(c.image);
        ASSERT_TRUE(png.has_value());
        // The eight-byte PNG signature. It holds no zero byte, so the literal is compared in full.
        EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage back = decode(*png);
        // Stops here on a wrong size, before the pixels are compared.
        ASSERT_EQ(back.size(), c.image.size());
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        // Compared unpremultiplied: what the file holds.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGBA8888), c.image.convertToFormat(QImage::Format_RGBA8888));
    }
}

TEST(FastPngWriter, TextChunksAndRefusals) {
    const QImage image = picture(QImage::Format_ARGB32_Premultiplied, 8, 8);
    // The %20 must come back as written, neither decoded nor escaped again.
    const auto png = fastPngData(image, {{"Thumb::URI", "file:///comics/A%20B.cbz"}, {"Thumb::MTime", "1700000000"}});
    ASSERT_TRUE(png.has_value());
    const QImage back = decode(*png);
    EXPECT_EQ(back.text("Thumb::URI"), "file:///comics/A%20B.cbz");
    EXPECT_EQ(back.text("Thumb::MTime"), "1700000000");

    // Refusals come back as an empty optional. PNG allows keywords of 1 to 79 bytes, so 80 is the
    // first length that is too long.
    EXPECT_FALSE(fastPngData(QImage()));
    EXPECT_FALSE(fastPngData(image, {{"", "empty keyword"}}));
    EXPECT_FALSE(fastPngData(image, {{QByteArray(80, 'k'), "too long"}}));
    // The explicit length keeps the zero and the b; without it the array would end at "a", a valid
    // keyword.
    EXPECT_FALSE(fastPngData(image, {{QByteArray("a\0b", 3), "zero inside"}}));
}
