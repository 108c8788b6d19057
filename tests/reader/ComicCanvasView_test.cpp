// labels: canvas
#include <gtest/gtest.h>

#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "archives/ZEPHArchivePDF.h"
#include "reader/views/ComicCanvasView.h"
#include "support/TestSupport.h"
#include "PrivateHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using vlm::ComicCanvasPage;
using vlm::ComicCanvasView;
using vlm::KeyValueDictionary;

namespace {

// The settings the canvas reads live in a private HOME for the whole run.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

// A solid page with a green marker in its top-left corner, so a probe can
// tell a turned page from an upright one.
QImage page(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, w / 5, h / 5, QColor(kGreen));
    return image;
}

QByteArray jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

bool near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == 255;
}

// A reading state record and a canvas in a frameless scroll area of a given size.
struct Reader {
    std::shared_ptr<KeyValueDictionary> record;
    std::unique_ptr<QScrollArea> area;
    ComicCanvasView* canvas = nullptr;

    Reader(QVariantMap values, QSize visible, bool scrollBars = false) {
        record = std::make_shared<KeyValueDictionary>(values);
        area = std::make_unique<QScrollArea>();
        area->setFrameShape(QFrame::NoFrame);
        if (!scrollBars) {
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        area->resize(visible);
        canvas = new ComicCanvasView(QRect(QPoint(0, 0), visible), record);
        area->setWidget(canvas);
        area->show();
        QCoreApplication::processEvents();
    }

    void show(const ComicCanvasPage& first, const ComicCanvasPage& second = {}, bool firstOversized = false) {
        canvas->setSingleImage(first);
        canvas->setFacingImage(second);
        canvas->setIsSingleImageOversized(firstOversized);
        canvas->setIsFacingImageOversized(false);
        canvas->applyScrollToTopLeftIfNotBottomLeft();
        canvas->setIsDirty(true);
        canvas->setNeedsDisplay();
        QCoreApplication::processEvents();  // the queued display runs here
    }

    QImage shown() const { return canvas->displayedImage(); }
};

}  // namespace

TEST(ComicCanvasView, PageOrderOfASpread) {
    struct Case {
        int pageMode;
        float rotation;
        QSize canvas;
        QPoint firstProbe, secondProbe;  // inside the first and the second page
        QPoint marker;                   // where the first page's corner marker must be
    };
    // Pages 100 × 150 at actual size; turned sideways they stack 150 wide, 200 high.
    const Case cases[] = {
        {1, 0, {200, 150}, {50, 100}, {150, 100}, {5, 5}},        // western: first page on the left
        {1, 180, {200, 150}, {150, 50}, {50, 50}, {195, 145}},    // turned over: on the right, upside down
        {2, 0, {200, 150}, {150, 100}, {50, 100}, {105, 5}},      // manga: first page on the right
        {2, 180, {200, 150}, {50, 50}, {150, 50}, {95, 145}},     // manga turned over: back on the left
        {1, 90, {150, 200}, {100, 150}, {100, 50}, {5, 195}},     // quarter left: first page at the bottom
        {1, 270, {150, 200}, {50, 150}, {50, 50}, {145, 105}},    // quarter right: first page at the bottom
        {2, 90, {150, 200}, {100, 50}, {100, 150}, {5, 95}},      // manga sideways: first page on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.pageMode << " at " << c.rotation);
        Reader r({{"pageMode", c.pageMode}, {"scaleMode", 0}, {"scaleFactor", 1.0}, {"rotationAngle", c.rotation}},
                 {800, 600});
        r.show(page(100, 150, kRed), page(100, 150, kBlue));
        const QImage shown = r.shown();
        ASSERT_EQ(shown.size(), c.canvas);
        EXPECT_EQ(r.canvas->size(), c.canvas);
        EXPECT_TRUE(near(shown.pixel(c.firstProbe), kRed));
        EXPECT_TRUE(near(shown.pixel(c.secondProbe), kBlue));
        EXPECT_TRUE(near(shown.pixel(c.marker), kGreen));
    }
}

TEST(ComicCanvasView, FittingAndTheLonePage) {
    struct Case {
        const char* what;
        int pageMode, scaleMode;
        bool pair, oversized;
        QSize visible, canvas;
        QPoint blank, inked;  // a transparent point and a page point of the canvas
    };
    const Case cases[] = {
        {"pair fit to window", 1, 1, true, false, {1000, 600}, {800, 600}, {-1, -1}, {790, 590}},
        {"pair fit to width", 1, 2, true, false, {500, 300}, {500, 375}, {-1, -1}, {499, 374}},
        {"lone page fit to width sits in the middle", 1, 2, false, false, {800, 300}, {800, 600}, {100, 300}, {400, 300}},
        {"lone page fit to window at a pair's scale", 2, 1, false, false, {1600, 600}, {400, 600}, {-1, -1}, {399, 300}},
        {"lone oversized page alone", 1, 1, false, true, {1600, 600}, {400, 600}, {-1, -1}, {399, 300}},
        {"single page fit to window", 0, 1, false, false, {1600, 600}, {400, 600}, {-1, -1}, {200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r({{"pageMode", c.pageMode}, {"scaleMode", c.scaleMode}, {"scaleFactor", 1.0}}, c.visible);
        const QImage first = c.oversized ? page(1500, 1000, kRed) : page(1000, 1500, kRed);
        r.show(first, c.pair ? ComicCanvasPage(page(1000, 1500, kBlue)) : ComicCanvasPage(), c.oversized);
        QSize expected = c.canvas;
        if (c.oversized)
            expected = QSize(900, 600);
        EXPECT_EQ(r.shown().size(), expected);
        if (c.blank.x() >= 0) {
            EXPECT_EQ(qAlpha(r.shown().pixel(c.blank)), 0);
        }
        EXPECT_EQ(qAlpha(r.shown().pixel(c.inked)), 255);
    }
}

TEST(ComicCanvasView, ObservedKeys) {
    Reader r({{"pageMode", 1}, {"scaleMode", 1}, {"scaleFactor", 0.5}}, {400, 300});
    r.show(page(100, 150, kRed), page(100, 150, kBlue));
    const QImage composed = r.canvas->canvasImage();
    // Nothing corrected: the canvas is drawn as composed, not even copied.
    EXPECT_EQ(r.shown().constBits(), composed.constBits());

    // A colour change redisplays without composing again.
    r.record->setValueForKey("ciBrightness", 0.2);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.canvas->canvasImage().constBits(), composed.constBits());
    EXPECT_NE(r.shown(), composed);
    EXPECT_GT(qRed(r.shown().pixel(200, 200)), 0);
    EXPECT_GT(qGreen(r.shown().pixel(200, 200)), 40);

    // A rotation composes again and asks for the top-left corner.
    r.record->setValueForKey("rotationAngle", 90.0);
    EXPECT_TRUE(r.canvas->scrollToTopLeft());
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.canvas->scrollToTopLeft());
    EXPECT_NE(r.canvas->canvasImage().constBits(), composed.constBits());
    EXPECT_EQ(r.canvas->canvasImage().size(), QSize(150, 200) * 1.5);

    // Actual size starts at 100 %.
    r.record->setValueForKey("scaleMode", 0);
    EXPECT_DOUBLE_EQ(r.record->valueForKey("scaleFactor").toDouble(), 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.shown().size(), QSize(150, 200));
    EXPECT_FLOAT_EQ(r.canvas->renderedCanvasScaleFactor(), 1.0f);

    // A replaced data source is no longer heard.
    auto old = r.record;
    r.canvas->setDataSource(std::make_shared<KeyValueDictionary>(QVariantMap{{"scaleMode", 0}}));
    EXPECT_FALSE(old->hasObservers());
}

TEST(ComicCanvasView, PagesFromBytes) {
    Reader r({{"pageMode", 1}, {"scaleMode", 1}}, {400, 300});
    r.show(ComicCanvasPage::fromData(jpeg(page(2000, 3000, kRed))),
           ComicCanvasPage::fromData(jpeg(page(2000, 3000, kBlue))));
    ASSERT_EQ(r.shown().size(), QSize(400, 300));
    EXPECT_TRUE(near(r.shown().pixel(100, 150), kRed));
    EXPECT_TRUE(near(r.shown().pixel(300, 150), kBlue));
    EXPECT_TRUE(near(r.shown().pixel(3, 3), kGreen));

    // A page whose data break after a good header is blank; its partner still shows.
    QByteArray broken = jpeg(page(100, 150, kBlue));
    broken.truncate(broken.size() / 3);
    broken.append(QByteArray(64, '\0'));
    r.show(page(100, 150, kRed), ComicCanvasPage::fromData(broken));
    EXPECT_TRUE(near(r.shown().pixel(50, 100), kRed));

    // No first page: nothing is drawn, even with a second one.
    r.show(ComicCanvasPage::fromData("not an image"), page(100, 150, kBlue));
    EXPECT_TRUE(r.shown().isNull());
    r.show(ComicCanvasPage(), page(100, 150, kBlue));
    EXPECT_TRUE(r.shown().isNull());
}

TEST(ComicCanvasView, LensCanvas) {
    Reader r({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 0.5}}, {400, 300});
    r.canvas->setIsShowingLens(true);
    r.show(page(100, 150, kRed));
    EXPECT_EQ(r.canvas->lensCanvasImage().size(), QSize(100, 150));
    EXPECT_EQ(r.shown().size(), QSize(50, 75));

    Reader one({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, {400, 300});
    one.canvas->setIsShowingLens(true);
    one.show(page(100, 150, kRed));
    EXPECT_TRUE(one.canvas->lensCanvasImage().isNull());  // nothing to magnify beyond the canvas
}

TEST(ComicCanvasView, ScrollsToBottomLeftWhenAsked) {
    Reader r({{"pageMode", 0}, {"scaleMode", 2}}, {300, 200}, true);
    r.canvas->applyScrollToBottomLeft();
    r.show(page(100, 400, kRed));
    QScrollBar* v = r.area->verticalScrollBar();
    EXPECT_GT(v->maximum(), 0);
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_FALSE(r.canvas->scrollToBottomLeft());
    // Both flags set: top-left wins and bottom-left stays for later.
    r.canvas->applyScrollToBottomLeft();
    r.canvas->applyScrollToTopLeft();
    r.canvas->setIsDirty(true);
    r.canvas->displayIfNeeded();
    EXPECT_EQ(v->value(), 0);
    EXPECT_TRUE(r.canvas->scrollToBottomLeft());
}

TEST(ComicCanvasView, LiveResizeStretchesThenComposes) {
    Reader r({{"pageMode", 0}, {"scaleMode", 1}}, {300, 300});
    r.show(page(100, 100, kRed));
    const QImage composed = r.canvas->canvasImage();
    ASSERT_EQ(composed.size(), QSize(300, 300));
    r.area->resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.canvas->canvasImage().constBits(), composed.constBits());  // only stretched
    EXPECT_EQ(r.canvas->size(), QSize(200, 200));
    QTest::qWait(ComicCanvasView::kLiveResizeSettleMs + 100);
    EXPECT_EQ(r.canvas->canvasImage().size(), QSize(200, 200));
}

TEST(ComicCanvasView, ComposedBeforeTheWindowShowsThenFitted) {
    // The reading window hands over the first spread before its window is
    // laid out; the canvas follows the size the window finally gets.
    auto record = std::make_shared<KeyValueDictionary>(QVariantMap{{"pageMode", 0}, {"scaleMode", 1}});
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new ComicCanvasView(QRect(0, 0, 10, 10), record);
    area.setWidget(canvas);
    canvas->setSingleImage(page(100, 100, kRed));
    canvas->setIsDirty(true);
    canvas->displayIfNeeded();
    area.resize(300, 300);
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas->canvasImage().size(), QSize(300, 300));
    EXPECT_EQ(canvas->displayedImage().size(), QSize(300, 300));
}

TEST(ComicCanvasView, ComposesWhileThePoolIsBusy) {
    // Page-loader work may hold every pool thread; a page turn must still
    // finish, on the main thread alone if need be.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started, release;
    pool->start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();
    Reader r({{"pageMode", 1}, {"scaleMode", 1}}, {300, 200});
    r.show(page(600, 900, kRed), page(600, 900, kBlue));
    EXPECT_EQ(r.shown().size(), QSize(267, 200));
    release.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

TEST(ComicCanvasView, AutoResizeSettingOff) {
    auto& settings = vlm::UserDefaultsController::shared();
    settings.setValue("autoResizeFacingImages", false);
    Reader r({{"pageMode", 1}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, {800, 600});
    r.show(page(70, 100, kRed), page(56, 80, kBlue));
    EXPECT_EQ(r.shown().size(), QSize(126, 100));
    EXPECT_EQ(qAlpha(r.shown().pixel(100, 5)), 255);  // the shorter page hangs from the top
    EXPECT_EQ(qAlpha(r.shown().pixel(100, 95)), 0);
    settings.revertToInitialValue("autoResizeFacingImages");
    r.show(page(70, 100, kRed), page(56, 80, kBlue));
    EXPECT_EQ(r.shown().size(), QSize(140, 100));
}

TEST(ComicCanvasView, PDFPagesDrawnAtTheDisplayScale) {
    // A page of 100 × 200 points whose top half is green.
    QTemporaryDir dir;
    const QString path = dir.filePath("comic.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(100, 200), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 100, 100), Qt::green);
    }
    const auto archive = vlm::ZEPHArchivePDF::open(path);
    ASSERT_TRUE(archive);
    const auto files = archive->archivedFiles();
    ASSERT_TRUE(files && !files->isEmpty());
    const auto pdfPage = archive->pdfPageForArchivedFilename(files->first().name());
    ASSERT_TRUE(pdfPage);

    Reader r({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.5}, {"rotationAngle", 90.0}}, {800, 600});
    r.canvas->setIsPDF(true);
    r.show(ComicCanvasPage(*pdfPage));
    ASSERT_EQ(r.shown().size(), QSize(300, 150));  // turned a quarter left, at 1.5 pixels a point
    EXPECT_TRUE(near(r.shown().pixel(50, 75), kGreen));  // the top half now on the left
    EXPECT_TRUE(near(r.shown().pixel(250, 75), qRgb(255, 255, 255)));
    // Edges stay sharp: the page was drawn at this scale, not enlarged from a smaller bitmap.
    EXPECT_TRUE(near(r.shown().pixel(148, 75), kGreen, 10));
    EXPECT_TRUE(near(r.shown().pixel(152, 75), qRgb(255, 255, 255), 10));
}
