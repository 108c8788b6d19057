// labels: library
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <zlib.h>

#include "library/TSRUtilities.h"
#include "library/ZEPHValueTransformers.h"
#include "support/TestSupport.h"

using vlm::TSRUtilities;

namespace {
// Creates an empty file, or empties an existing one. A failed assertion leaves only this helper,
// and the calling test runs on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
// The tEXt chunks of a PNG file (Qt's reader folds keys that hold "::").
QMap<QByteArray, QByteArray> pngTextChunks(const QString& path) {
    QFile f(path);
    QMap<QByteArray, QByteArray> chunks;
    // An unreadable file gives an empty map, so the comparisons in the test fail instead of the
    // parser.
    if (!f.open(QIODevice::ReadOnly)) return chunks;
    const QByteArray d = f.readAll();
    // Skips the 8-byte PNG signature. Each chunk has a 4-byte length, a 4-byte type, n bytes of
    // data and a 4-byte checksum, hence 12 + n per step.
    for (qsizetype i = 8; i + 12 <= d.size();) {
        // The length is big-endian: bytes 0, 0, 1, 44 give 300. The casts keep bytes above 127
        // from being sign-extended.
        const quint32 n = (quint8(d[i]) << 24) | (quint8(d[i + 1]) << 16) | (quint8(d[i + 2]) << 8) | quint8(d[i + 3]);
        // Stops at a chunk that claims more data than the file holds; the sum is done in qsizetype
        // so that a huge length can't wrap around.
        if (i + 12 + qsizetype(n) > d.size()) break;
        const QByteArray type = d.mid(i + 4, 4);
        const QByteArray body = d.mid(i + 8, n);
        // The first zero byte ends the keyword; the text follows it.
        const qsizetype zero = body.indexOf('\0');
        if (type == "tEXt") chunks.insert(body.left(zero), body.mid(zero + 1));
        if (type == "zTXt") {  // keyword, 0, method byte, zlib stream
            QByteArray out(4096, '\0');
            // Holds the buffer's capacity on entry and the unpacked length on return. Text longer
            // than 4096 bytes makes uncompress fail, and the chunk is left out of the map.
            uLongf size = out.size();
            const QByteArray packed = body.mid(zero + 2);
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(packed.constData()), packed.size()) == Z_OK)
                chunks.insert(body.left(zero), out.left(size));
        }
        // The checksum is stepped over without being verified.
        i += 12 + n;
    }
    return chunks;
}

}  // namespace

TEST(TSRUtilities, UniquePaths) {
    vlm::test::TempHome home;
    const QString dir = home.path();
    EXPECT_EQ(TSRUtilities::pathWithUniqueCounter(dir + "/x.jpg"), dir + "/x.jpg");
    touch(dir + "/x.jpg");
    touch(dir + "/x 1.jpg");
    // The counter goes before the extension and takes the first free number: 1 exists, so 2 is
    // returned.
    EXPECT_EQ(TSRUtilities::pathWithUniqueCounter(dir + "/x.jpg"), dir + "/x 2.jpg");
    touch(dir + "/Comic");
    // With no extension the counter goes at the end.
    EXPECT_EQ(TSRUtilities::pathWithUniqueCounter(dir + "/Comic"), dir + "/Comic 1");
    // A dangling link counts as taken: nothing may be written through it.
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/link.cbz"));
    // QFile::exists follows links and reports false for a dangling one, so the link itself has to
    // be detected.
    EXPECT_EQ(TSRUtilities::pathWithUniqueCounter(dir + "/link.cbz"), dir + "/link 1.cbz");

    // Unlike pathWithUniqueCounter, this creates the file and so claims the name, which is why the
    // same call below moves on to 2.
    const auto made = TSRUtilities::createFileWithUniqueCounter(dir + "/link.cbz");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, dir + "/link 1.cbz");
    EXPECT_FALSE(QFile::exists(dir + "/nowhere"));
    EXPECT_EQ(TSRUtilities::createFileWithUniqueCounter(dir + "/link.cbz"), dir + "/link 2.cbz");
    // A missing folder is reported as a failure and not created.
    EXPECT_FALSE(TSRUtilities::createFileWithUniqueCounter(dir + "/missing-folder/a.cbz"));
}

TEST(TSRUtilities, UuidForm) {
    const QString a = TSRUtilities::uuidString();
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(a.size(), 36);
    EXPECT_EQ(a, a.toUpper());
    EXPECT_NE(a, TSRUtilities::uuidString());
}

TEST(TSRUtilities, RoundedRectangle) {
    // 100 x 40 with radius 25: the radius becomes 20, so the left edge is a half circle.
    const QPainterPath clamped = TSRUtilities::bezierPathWithRoundedRect(QRectF(0, 0, 100, 40), 25);
    EXPECT_EQ(clamped.boundingRect(), QRectF(0, 0, 100, 40));
    // The path starts in the middle of the bottom edge, since y grows downwards in Qt.
    EXPECT_EQ(clamped.elementAt(0).x, 50);
    EXPECT_EQ(clamped.elementAt(0).y, 40);
    // The left arc is centred on (20, 20) with radius 20. This point is 19 away and inside; (1, 5)
    // is about 24 away and outside, though within the bounding rectangle.
    EXPECT_TRUE(clamped.contains(QPointF(1, 20)));
    EXPECT_FALSE(clamped.contains(QPointF(1, 5)));
    EXPECT_FALSE(clamped.contains(QPointF(99, 35)));
    EXPECT_TRUE(clamped.contains(QPointF(50, 1)));

    const QPainterPath plain = TSRUtilities::bezierPathWithRoundedRect(QRectF(0, 0, 100, 40), 0);
    // With radius 0 the corners stay square, so a point right beside one is inside.
    EXPECT_TRUE(plain.contains(QPointF(0.5, 0.5)));
    EXPECT_EQ(plain.boundingRect(), QRectF(0, 0, 100, 40));

    // Zero width or negative height gives an empty path.
    EXPECT_TRUE(TSRUtilities::bezierPathWithRoundedRect(QRectF(0, 0, 0, 40), 5).isEmpty());
    EXPECT_TRUE(TSRUtilities::bezierPathWithRoundedRect(QRectF(0, 0, 10, -1), 5).isEmpty());
}

TEST(TSRUtilities, BitmapContexts) {
    const auto image = TSRUtilities::createBitmapContext(3, 2);
    ASSERT_TRUE(image);
    // 3 pixels of 4 bytes each, without padding.
    EXPECT_EQ(image->bytesPerLine(), 12);
    // A new bitmap starts fully transparent, not with leftover memory.
    EXPECT_EQ(image->pixel(0, 0), 0u);
    EXPECT_FALSE(TSRUtilities::createBitmapContext(0, 5));
    EXPECT_FALSE(TSRUtilities::createBitmapContext(-1, 5));
    // 2^40 pixels, far beyond what can be allocated; in the next case one row alone takes more
    // bytes than an int can count.
    EXPECT_FALSE(TSRUtilities::createBitmapContext(1 << 20, 1 << 20));
    EXPECT_FALSE(TSRUtilities::createBitmapContext(std::numeric_limits<int>::max(), 1));
}

TEST(TSRUtilities, DragImageHasBadgeOverTheRightEdge) {
    QImage page(40, 60, QImage::Format_ARGB32);
    page.fill(Qt::blue);
    const QImage drag = TSRUtilities::dragImage(page, 12);
    // The badge sticks out past the right edge, so the picture grows in width but keeps the page's
    // height.
    EXPECT_GT(drag.width(), 40);
    EXPECT_EQ(drag.height(), 60);
    // The page is drawn at 0.7 opacity: partly transparent blue.
    const QColor bottomLeft = drag.pixelColor(2, 58);
    // This corner is away from the badge and shows only the page. The tolerance absorbs rounding
    // to 8 bits, as 0.7 * 255 is 178.5.
    EXPECT_NEAR(bottomLeft.alphaF(), 0.7, 0.02);
    EXPECT_EQ(bottomLeft.red(), 0);

    // A null page still gives a picture to drag, at least 48 pixels high.
    const QImage fallback = TSRUtilities::dragImage(QImage(), 3);
    EXPECT_FALSE(fallback.isNull());
    EXPECT_GE(fallback.height(), 48);
}

TEST(TSRUtilities, CustomIconIsAFreedesktopThumbnail) {
    vlm::test::TempHome home;
    // The space and the # must be percent-encoded in the thumbnail's URI, where a bare # would
    // start a fragment.
    const QString comic = home.file("My Comic #1.cbz");
    touch(comic);
    QImage cover(300, 450, QImage::Format_RGB32);
    cover.fill(Qt::red);
    ASSERT_TRUE(TSRUtilities::setCustomIcon(cover, comic));

    const QString thumb = TSRUtilities::customIconPath(comic);
    EXPECT_TRUE(thumb.startsWith(home.path() + "/.cache/thumbnails/large/"));
    const auto text = pngTextChunks(thumb);
    // The URI and the modification time in whole seconds tie the thumbnail to this file and to its
    // current state.
    EXPECT_EQ(text.value("Thumb::URI"), QUrl::fromLocalFile(comic).toEncoded());
    EXPECT_EQ(text.value("Thumb::MTime"), QByteArray::number(QFileInfo(comic).lastModified().toSecsSinceEpoch()));
    const QImage icon(thumb);
    ASSERT_FALSE(icon.isNull());
    // Fitted into 256 x 256 with the proportions kept: 300 * 256 / 450 gives 170 x 256.
    EXPECT_EQ(icon.size(), QSize(300, 450).scaled(256, 256, Qt::KeepAspectRatio));
    // Group and others must not be able to read the thumbnail.
    EXPECT_EQ(QFile::permissions(thumb) & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Each call fails for one reason: no such comic, bytes that don't decode, a null image.
    EXPECT_FALSE(TSRUtilities::setCustomIcon(cover, home.file("missing.cbz")));
    EXPECT_FALSE(TSRUtilities::setCustomIconData("not an image", comic));
    EXPECT_FALSE(TSRUtilities::setCustomIcon(QImage(), comic));

    EXPECT_EQ(TSRUtilities::finderLabelColorOfPath(comic), 0u);
    // Only label 0, which is also what reading returns, is accepted here; 2 is refused.
    EXPECT_TRUE(TSRUtilities::setFinderLabelColor(0, comic));
    EXPECT_FALSE(TSRUtilities::setFinderLabelColor(2, comic));
}

TEST(ValueTransformers, Table) {
    // Registration has to come before the first lookup by name; an unknown name gives null.
    vlm::registerLibraryValueTransformers();
    const auto get = [](const char* name) { return vlm::ValueTransformer::valueTransformerForName(name); };
    ASSERT_TRUE(get("SetCounter"));
    EXPECT_FALSE(get("NoSuchTransformer"));

    // Fractions are cut toward zero: -7.9 gives -7, and 0.999 gives 99, so 100 percent appears
    // only when complete. Numbers too large for an int stop at its maximum, and an invalid value
    // counts as 0.
    struct Case {
        const char* name;
        QVariant input;
        qint64 expected;
    } cases[] = {
        {"SetCounter", QVariantList{}, 0},
        {"SetCounter", QVariantList{1, 2, 3}, 3},
        {"SetCounter", QVariant(), 0},
        {"NumberToInt", 7.9, 7},
        {"NumberToInt", -7.9, -7},
        {"NumberToInt", 1e20, 2147483647},
        {"FloatToPercentage", 0.756, 75},
        {"FloatToPercentage", 0.999, 99},
        {"FloatToPercentage", 1.0, 100},
        {"FloatToPercentage", QVariant(), 0},
    };
    for (const Case& c : cases) {
        const auto t = get(c.name);
        EXPECT_EQ(t->transformedValue(c.input).toLongLong(), c.expected) << c.name << " " << c.input.toString().toStdString();
        // The transformers work one way, since the cut-off fraction or the set behind a count
        // can't be recovered.
        EXPECT_FALSE(t->allowsReverseTransformation());
    }
}
