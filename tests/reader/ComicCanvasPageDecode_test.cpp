// labels: reader
#include <gtest/gtest.h>

#include "reader/logic/ComicCanvasPage.h"

#include <QBuffer>
#include <QImage>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

using vlm::ComicCanvasPage;

QByteArray jpegPage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// A page decoded ahead of its turn on another thread is the one the canvas
// then gets, and callers racing for it all get a whole page.
TEST(ComicCanvasPageDecode, AReducedDecodeIsDoneOnceAndShared) {
    const ComicCanvasPage page = ComicCanvasPage::fromData(jpegPage(1600, 2400));
    ASSERT_FALSE(page.isNull());
    const QSize target(380, 560);  // a quarter of the page is the cheapest decode that covers it

    QList<QImage> racing = QtConcurrent::blockingMapped(QList<int>{0, 1, 2, 3, 4, 5, 6, 7},
                                                        [&](int) { return page.imageAtLeast(target); });
    for (const QImage& image : racing) {
        ASSERT_EQ(image.size(), QSize(400, 600));
        EXPECT_EQ(image.cacheKey(), racing.front().cacheKey()) << "decoded more than once";
    }
    EXPECT_EQ(page.imageAtLeast(target).cacheKey(), racing.front().cacheKey());
    // Another reduction decodes afresh; a copy of the page shares what was kept.
    EXPECT_EQ(page.imageAtLeast(QSize(700, 1100)).size(), QSize(800, 1200));
    const ComicCanvasPage copy = page;
    EXPECT_EQ(copy.imageAtLeast(QSize(700, 1100)).cacheKey(), page.imageAtLeast(QSize(790, 1190)).cacheKey());
}

}  // namespace
