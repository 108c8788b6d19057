// labels: thumbs
#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include "archives/ImageFixtures.h"
#include "archives/TSRThumbnailMaker.h"

using vlm::TSRThumbnailMaker;
using namespace vlm::test;

namespace {

// A BMP header with the given dimensions and no pixel data behind it.
QByteArray bmpHeader(qint32 width, qint32 height) {
    // The zero fill matters as well: the compression field at offset 30 stays 0, which means plain
    // pixels. The other fields are little-endian at fixed offsets: pixel data at 54, right after
    // the 14-byte file header and the 40-byte info header, then width, height, one plane and 24
    // bits per pixel.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(width, b.data() + 18);
    qToLittleEndian<qint32>(height, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b;
}

}  // namespace

TEST(TSRThumbnailMaker, ThumbnailSizes) {
    struct Case { int w, h; quint32 dimension; QSize expected; };
    const Case cases[] = {
        {2000, 3000, 384, {256, 384}},  // page thumbnail
        {3000, 2000, 512, {512, 341}},  // cover, landscape
        {400, 400, 384, {384, 384}},
        {100, 50, 384, {100, 50}},      // never enlarged
    };
    // The longer side is brought down to `dimension` and the other side follows in proportion.
    // 2000x3000 at 384 scales by 0.128 to 256x384; 3000x2000 at 512 gives 2000 * 512 / 3000 =
    // 341.33, hence 341.
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(c.w).arg(c.h).arg(c.dimension).toStdString());
        QVariantMap props;
        QString type;
        const auto thumb = TSRThumbnailMaker::thumbnailDataForImageData(makeJpeg(c.w, c.h), &props,
                                                                        &type, c.dimension, 10240);
        ASSERT_TRUE(thumb.has_value());
        EXPECT_TRUE(thumb->startsWith("\xff\xd8"));  // JPEG
        EXPECT_EQ(decode(*thumb).size(), c.expected);
        // Properties and type describe the source picture, not the thumbnail: a 2000x3000 page
        // reports 2000 and 3000 although the result is 256x384.
        EXPECT_EQ(props.value("PixelWidth").toInt(), c.w);
        EXPECT_EQ(props.value("PixelHeight").toInt(), c.h);
        EXPECT_EQ(type, "public.jpeg");
    }
}

TEST(TSRThumbnailMaker, ExifOrientationGivesUprightThumbnail) {
    // Stored 300x200, left half red; orientation 6 means "turn clockwise to view",
    // so the upright picture is 200x300 with red on top.
    const QByteArray jpeg = withExifOrientation(makeSplitJpeg(300, 200, Qt::red, Qt::blue), 6);
    QVariantMap props;
    // The limit of 150 applies to the upright picture: 200x300 is halved to 100x150. Without the
    // turn the result would be 150x100. The null type pointer shows that an output can be left
    // out.
    const auto thumb = TSRThumbnailMaker::thumbnailDataForImageData(jpeg, &props, nullptr, 150, 0);
    ASSERT_TRUE(thumb.has_value());
    const QImage image = decode(*thumb);
    ASSERT_EQ(image.size(), QSize(100, 150));
    // The colours meet at row 75, so rows 20 and 130 are well away from the seam, where JPEG
    // blends them. The threshold is 200 and not 255 because JPEG is lossy.
    EXPECT_GT(qRed(image.pixel(50, 20)), 200);
    EXPECT_GT(qBlue(image.pixel(50, 130)), 200);
    EXPECT_EQ(props.value("Orientation").toInt(), 6);
    EXPECT_EQ(props.value("PixelWidth").toInt(), 300);  // stored size, as the decoder reports it
}

TEST(TSRThumbnailMaker, AlphaIsLaidOnWhiteBeforeJpeg) {
    QImage clear(60, 40, QImage::Format_ARGB32);
    // Qt::transparent is black with alpha 0. Dropping the alpha channel without a white background
    // would therefore give black, and the gray value checked below would be near 0.
    clear.fill(Qt::transparent);
    QVariantMap props;
    QString type;
    const auto thumb = TSRThumbnailMaker::thumbnailDataForImageData(encodeImage(clear, "png"), &props,
                                                                    &type, 384, 0);
    ASSERT_TRUE(thumb.has_value());
    const QImage image = decode(*thumb);
    EXPECT_GT(qGray(image.pixel(30, 20)), 245);
    EXPECT_EQ(type, "public.png");
    EXPECT_TRUE(props.value("HasAlpha").toBool());
}

TEST(TSRThumbnailMaker, SquareIconGeometry) {
    struct Case { int w, h; QRect picture; };
    const Case cases[] = {
        {300, 600, QRect(128, 0, 256, 512)},  // tall: bands left and right
        {600, 300, QRect(0, 128, 512, 256)},  // wide: bands above and below
        {50, 50, QRect(0, 0, 512, 512)},      // small pictures are enlarged to fill
    };
    // The picture is scaled until its longer side fills the square, then centred: 300x600 becomes
    // 256x512, leaving (512 - 256) / 2 = 128 columns on either side. QRect::right() is left +
    // width - 1, here 383, so columns 129 and 382 must be opaque and 126 and 385 clear. The
    // columns directly at the edge are not sampled, which leaves room for smoothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.w).arg(c.h).toStdString());
        const auto square = TSRThumbnailMaker::squareThumbnailDataForImageData(makeJpeg(c.w, c.h), 512);
        ASSERT_TRUE(square.has_value());
        const QImage image = decode(*square).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(512, 512));
        const QPoint mid = c.picture.center();
        EXPECT_EQ(qAlpha(image.pixel(mid)), 255);
        EXPECT_EQ(qAlpha(image.pixel(c.picture.left() + 1, mid.y())), 255);
        EXPECT_EQ(qAlpha(image.pixel(c.picture.right() - 1, mid.y())), 255);
        // A picture that touches this edge has no band beside it, and left - 2 would lie outside
        // the image.
        if (c.picture.left() > 0) {
            EXPECT_EQ(qAlpha(image.pixel(c.picture.left() - 2, mid.y())), 0);
            EXPECT_EQ(qAlpha(image.pixel(c.picture.right() + 2, mid.y())), 0);
        }
        if (c.picture.top() > 0) {
            EXPECT_EQ(qAlpha(image.pixel(mid.x(), c.picture.top() - 2)), 0);
            EXPECT_EQ(qAlpha(image.pixel(mid.x(), c.picture.bottom() + 2)), 0);
        }
    }
}

// One decode gives the cover a new comic gets and its square icon: the cover
// is the very thumbnail of thumbnailDataForImageData, the square is laid out
// as squareThumbnailDataForImageData lays it out, at the size asked for.
TEST(TSRThumbnailMaker, CoverAndSquareFromOneDecode) {
    struct Case {
        const char* name;
        QByteArray page;
        QSize cover;
        QRect picture;  // in the 256 square
    } cases[] = {
        {"page", makeJpeg(800, 1200), {341, 512}, QRect(43, 0, 171, 256)},
        {"wide", makeJpeg(600, 300), {512, 256}, QRect(0, 64, 256, 128)},
        {"small", makeJpeg(100, 200), {100, 200}, QRect(64, 0, 128, 256)},
        {"turned", withExifOrientation(makeSplitJpeg(300, 200, Qt::red, Qt::blue), 6), {200, 300},
         QRect(43, 0, 171, 256)},
    };
    // In the 256 square, 800x1200 scales to 170.67x256, rounded to 171, and the margin (256 - 171)
    // / 2 = 42.5 becomes 43. "small" shows how the two results differ: the cover stays 100x200,
    // since covers are not enlarged, while the square grows the same page to 128x256.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto images = TSRThumbnailMaker::coverImagesForImageData(c.page, 512, 256);
        ASSERT_TRUE(images.has_value());
        // Byte equality, not just equal size: both functions must scale and encode the page in the
        // same way. A change to the thumbnail path that bypasses the cover path fails here.
        EXPECT_EQ(images->thumbnail, TSRThumbnailMaker::thumbnailDataForImageData(c.page, nullptr, nullptr, 512, 0));
        EXPECT_EQ(decode(images->thumbnail).size(), c.cover);
        const QImage square = images->square.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(square.size(), QSize(256, 256));
        const QPoint mid = c.picture.center();
        EXPECT_EQ(qAlpha(square.pixel(mid)), 255);
        EXPECT_EQ(qAlpha(square.pixel(c.picture.left() + 1, mid.y())), 255);
        EXPECT_EQ(qAlpha(square.pixel(c.picture.right() - 1, mid.y())), 255);
        if (c.picture.left() > 2) {
            EXPECT_EQ(qAlpha(square.pixel(c.picture.left() - 2, mid.y())), 0);
            EXPECT_EQ(qAlpha(square.pixel(c.picture.right() + 2, mid.y())), 0);
        }
        if (c.picture.top() > 2) {
            EXPECT_EQ(qAlpha(square.pixel(mid.x(), c.picture.top() - 2)), 0);
            EXPECT_EQ(qAlpha(square.pixel(mid.x(), c.picture.bottom() + 2)), 0);
        }
    }
    // Upright: red on top.
    const auto turned = TSRThumbnailMaker::coverImagesForImageData(cases[3].page, 512, 256);
    // The square has its colour seam at row 128, and rows 20 and 236 lie far on either side of it.
    // Column 128 is inside the picture, which spans columns 43 to 213. `turned` comes from
    // cases[3], so reordering the table changes what is tested here.
    EXPECT_GT(qRed(turned->square.pixel(128, 20)), 200);
    EXPECT_GT(qBlue(turned->square.pixel(128, 236)), 200);
    // No square asked for, or no image.
    EXPECT_TRUE(TSRThumbnailMaker::coverImagesForImageData(cases[0].page, 512, 0)->square.isNull());
    EXPECT_FALSE(TSRThumbnailMaker::coverImagesForImageData("no image", 512, 256));
    // The two sizes are not treated alike: a square size of 0 still gives a result with a null
    // square, but a cover size of 0 gives no result at all.
    EXPECT_FALSE(TSRThumbnailMaker::coverImagesForImageData(cases[0].page, 0, 256));
}

TEST(TSRThumbnailMaker, BytesThatAreNoImageLeaveOutputsUntouched) {
    // Twenty bytes keep the JPEG signature but end before a frame header could state the
    // dimensions, so recognising the format is not enough to succeed.
    QByteArray truncatedJpeg = makeJpeg(64, 64).left(20);
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("hello, this is text"),
        QByteArray("%PDF-1.4\n"),
        truncatedJpeg,
        bmpHeader(0, 0),            // zero-size picture
        bmpHeader(100000, 100000),  // dimensions beyond the limits
    };
    for (const auto& bytes : inputs) {
        SCOPED_TRACE(bytes.left(12).toHex().toStdString());
        // The sentinels catch partial writes: on failure neither output may be cleared, extended
        // or replaced, so a caller's earlier values survive. The same props and type go through
        // two calls before they are compared.
        QVariantMap props{{"sentinel", 1}};
        QString type = "sentinel";
        EXPECT_FALSE(TSRThumbnailMaker::thumbnailDataForImageData(bytes, &props, &type, 384, 0));
        EXPECT_FALSE(TSRThumbnailMaker::squareThumbnailDataForImageData(bytes, 512));
        TSRThumbnailMaker::getImageProperties(&props, &type, bytes);
        EXPECT_EQ(props, (QVariantMap{{"sentinel", 1}}));
        EXPECT_EQ(type, "sentinel");
    }
}

TEST(TSRThumbnailMaker, ResolutionAndMetadataGroups) {
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::gray);
    // Qt keeps whole dots per metre: 300 / 0.0254 rounds to 11811, which converts back to
    // 299.9994, so the reported DPI has to be rounded, not cut off. Different values for the two
    // axes reveal a swap of width and height.
    page.setDotsPerMeterX(qRound(300 / 0.0254));
    page.setDotsPerMeterY(qRound(150 / 0.0254));
    struct Case { QByteArray bytes; int dpiWidth, dpiHeight; const char* group; };
    const Case cases[] = {
        {encodeImage(page, "jpeg"), 300, 150, "{JFIF}"},
        {encodeImage(page, "png"), 300, 150, "{PNG}"},
        {withExifOrientation(makeJpeg(30, 20), 8), 0, 0, "{TIFF}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        QVariantMap props;
        TSRThumbnailMaker::getImageProperties(&props, nullptr, c.bytes);
        ASSERT_TRUE(props.value(c.group).canConvert<QVariantMap>());
        // A zero in the table means that the resolution is not checked for that case.
        if (c.dpiWidth) {
            EXPECT_EQ(props.value("DPIWidth").toInt(), c.dpiWidth);
            EXPECT_EQ(props.value("DPIHeight").toInt(), c.dpiHeight);
        }
    }
    QVariantMap props;
    TSRThumbnailMaker::getImageProperties(&props, nullptr, withExifOrientation(makeJpeg(30, 20), 8));
    // The orientation is reported twice, inside the {TIFF} group and at the top level, and both
    // must agree.
    EXPECT_EQ(props.value("{TIFF}").toMap().value("Orientation").toInt(), 8);
    EXPECT_EQ(props.value("Orientation").toInt(), 8);

    // A damaged EXIF segment (offsets past its end) gives the picture's own properties only.
    QByteArray damaged = withExifOrientation(makeJpeg(30, 20), 6);
    // The index skips the 2-byte start marker, the segment's marker and length (4), the "Exif"
    // identifier (6), and the byte-order mark with its magic number (4). It relies on the EXIF
    // segment coming directly after the start marker. In either byte order the new offset is at
    // least 127, beyond the few bytes that a single tag takes.
    damaged[2 + 4 + 6 + 4] = '\x7f';  // the first directory's offset, far outside the segment
    // The map still holds the {TIFF} group from the call above, which would make the last check
    // fail.
    props.clear();
    TSRThumbnailMaker::getImageProperties(&props, nullptr, damaged);
    EXPECT_EQ(props.value("PixelWidth").toInt(), 30);
    EXPECT_FALSE(props.contains("{TIFF}"));
}

TEST(TSRThumbnailMaker, PropertiesWithoutDecodingAndTheirNames) {
    QImage gray(30, 20, QImage::Format_Grayscale8);
    gray.fill(128);
    QVariantMap props;
    QString type;
    TSRThumbnailMaker::getImageProperties(&props, &type, encodeImage(gray, "png"));
    EXPECT_EQ(props.value("PixelWidth").toInt(), 30);
    EXPECT_EQ(props.value("PixelHeight").toInt(), 20);
    // The colour model follows the stored channels: the 8-bit gray image is encoded as a gray PNG,
    // not as RGB. With no orientation tag the key is absent, not set to a default.
    EXPECT_EQ(props.value("ColorModel").toString(), "Gray");
    EXPECT_FALSE(props.contains("Orientation"));
    EXPECT_EQ(type, "public.png");

    EXPECT_EQ(vlm::ImageIOLocalizedString("PixelWidth"), "Pixel Width");
    EXPECT_EQ(vlm::ImageIOLocalizedString("public.jpeg"), "public.jpeg");  // type identifiers stay as they are
    // An unknown key comes back unchanged, so a caller has something to show for properties
    // without a display name.
    EXPECT_EQ(vlm::ImageIOLocalizedString("NoSuchKey"), "NoSuchKey");
}
