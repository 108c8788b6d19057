/*
 * Composes one or two comic pages into a canvas bitmap, colour-corrects it and shows it in a
 * widget that normally sits inside a scroll area. A change only sets flags and calls
 * setNeedsDisplay(), which queues a single displayIfNeeded(). That pass runs renderCanvas(),
 * prepareDisplayedImage() and scrollAfterComposition() in this order, as each step relies on the
 * sizes left by the one before. isDirty_ asks for a new composition, while a false
 * correctedCanvasIsCurrent_ asks only for new colours. paintEvent() just draws the image and
 * rectangle prepared earlier. isInDrawRect_ keeps the widget's own resizing from starting another
 * round.
 */
#include "reader/views/ComicCanvasView.h"

#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "reader/views/ComicCanvasInteraction.h"
#include "reader/logic/ComicColorCorrection.h"
#include "reader/logic/ParallelWork.h"
#include "reader/logic/ZEPH_CIImage_Extensions.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

namespace vlm {
namespace {

namespace ci = ZEPH_CIImage_Extensions;

// Keys whose changes the canvas answers, in the order it registers them.
const char* const kObservedKeys[] = {"scaleMode",         "rotationAngle",     "scaleFactor",
                                     "ciWhitePointColor", "ciBlackPointColor", "ciSaturation",
                                     "ciBrightness",      "ciContrast",        "ciSharpness"};

// A canvas or page bitmap beyond this many pixels is not made (a corrupt
// zoom factor must not exhaust memory); the page is left blank instead.
constexpr qint64 kMaxBitmapPixels = 120'000'000;

// Negative angles and those past a full turn count too: -90 and 450 leave no remainder, while 45
// leaves 45 and takes the slower free-angle path.
bool isQuarterTurn(float angle) { return std::fmod(double(angle), 90.0) == 0.0; }

// The width is widened to 64 bits before the multiplication, because the product of two large int
// sides would overflow and could slip under the limit. 12000 x 10000 is exactly the limit and
// still passes.
bool bitmapSizeIsSane(const QSize& size) {
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= kMaxBitmapPixels;
}

// The whole pixels a rectangle covers, its edges rounded.
QRect snapped(const QRectF& r) {
    // The edges are rounded, not the width, so abutting pages stay abutting. Pages spanning 0 to
    // 100.4 and 100.4 to 200.8 become 0 to 100 and 100 to 201, with neither gap nor overlap.
    const int left = int(std::lround(r.left())), top = int(std::lround(r.top()));
    return QRect(left, top, int(std::lround(r.right())) - left, int(std::lround(r.bottom())) - top);
}

QSize roundedSize(const QSizeF& s) {
    // Such values would not fit an int after rounding. The default QSize returned instead is
    // invalid, so bitmapSizeIsSane() turns it down.
    if (!std::isfinite(s.width()) || !std::isfinite(s.height()) || s.width() > 1e9 || s.height() > 1e9)
        return {};
    return QSize(int(std::lround(s.width())), int(std::lround(s.height())));
}

}  // namespace

ComicCanvasView::ComicCanvasView(const QRect& frame, std::shared_ptr<KeyValueCoding> dataSource,
                                 QWidget* parent)
    : QWidget(parent) {
    setGeometry(frame);
    setAttribute(Qt::WA_AcceptTouchEvents);
    liveResizeTimer_.setSingleShot(true);
    liveResizeTimer_.setInterval(kLiveResizeSettleMs);
    connect(&liveResizeTimer_, &QTimer::timeout, this, &ComicCanvasView::endLiveResize);
    // Nothing up to the last line may use interaction_, which is made at the end, when the canvas
    // is otherwise set up.
    setDataSource(std::move(dataSource));
    watchEnclosingScrollArea();
    interaction_ = std::make_unique<ComicCanvasInteraction>(this);
}

ComicCanvasView::~ComicCanvasView() {
    // The interaction holds a plain pointer to this canvas, so it goes first, while the canvas is
    // still whole. The last call, setDataSource(nullptr), removes the observers, whose callbacks
    // capture this.
    interaction_.reset();
    if (watchedViewport_)
        watchedViewport_->removeEventFilter(this);
    lensCanvasImage_ = {};
    canvasImage_ = {};
    singleImage_ = {};
    facingImage_ = {};
    setDataSource(nullptr);
}

// The old source loses its observers before it is let go, otherwise its callbacks would go on
// reaching this canvas. Null is allowed and leaves the canvas without a source. No redraw is
// requested here.
void ComicCanvasView::setDataSource(std::shared_ptr<KeyValueCoding> dataSource) {
    if (dataSource_)
        dataSource_->removeObserver(this);
    dataSource_ = std::move(dataSource);
    if (!dataSource_)
        return;
    for (const char* key : kObservedKeys) {
        const QString name = QString::fromLatin1(key);
        dataSource_->addObserver(this, name, [this, name](const KeyValueChange& change) {
            observe(name, change.newValue);
        });
    }
}

// Without a source this is an invalid QVariant, which the readers below turn into page mode 0,
// scale mode 0, angle 0 and scale factor 1.
QVariant ComicCanvasView::value(const char* key) const {
    return dataSource_ ? dataSource_->valueForKey(QString::fromLatin1(key)) : QVariant();
}

// The page mode is read at composition but is not among kObservedKeys, so a change to it alone
// does not reach observe().
unsigned ComicCanvasView::pageMode() const { return value("pageMode").toUInt(); }

unsigned ComicCanvasView::scaleMode() const { return value("scaleMode").toUInt(); }

float ComicCanvasView::scaleFactor() const {
    // A record without a usable factor shows the page at its own size.
    bool ok = false;
    const float f = value("scaleFactor").toFloat(&ok);
    return ok && std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

float ComicCanvasView::rotationAngle() const {
    const float a = value("rotationAngle").toFloat();
    return std::isfinite(a) ? a : 0.0f;
}

void ComicCanvasView::observe(const QString& key, const QVariant& newValue) {
    // Colour keys leave isDirty_ alone: the composed canvas is kept and only corrected again, so
    // neither the layout nor the scroll position is touched.
    if (key.startsWith(QLatin1String("ci"))) {
        correctedCanvasIsCurrent_ = false;
        setNeedsDisplay();
        return;
    }
    // An invalid value would also convert to 0, hence the isValid() test; it takes the ordinary
    // path below and leaves the scale factor as it is.
    if (key == QLatin1String("scaleMode") && newValue.isValid() && newValue.toUInt() == 0) {
        // Actual size starts at 100 %; the change of the factor recomposes.
        if (dataSource_)
            dataSource_->setValueForKey(QStringLiteral("scaleFactor"), QVariant(double(1.0f)));
        return;
    }
    applyScrollToTopLeft();
    isDirty_ = true;
    setNeedsDisplay();
}

// The composition is needed for the widget's size as well as for sharpness: once the flag is off,
// the actual-size branch of prepareDisplayedImage() no longer resizes the widget, and
// renderCanvas() does.
void ComicCanvasView::stopLiveScaling() {
    isLiveScaling_ = false;
    isDirty_ = true;
    setNeedsDisplay();
}

void ComicCanvasView::setCanSelectNext(std::function<bool()> query) {
    interaction_->setCanSelectNext(std::move(query));
}

void ComicCanvasView::setCanSelectPrevious(std::function<bool()> query) {
    interaction_->setCanSelectPrevious(std::move(query));
}

void ComicCanvasView::setIsShowingLens(bool on) {
    isShowingLens_ = on;
    if (on) {
        interaction_->placeLensAtPointer();
        // The scale-1 canvas for the lens is made only by renderCanvas(), and only while the lens
        // is on, so switching it on has to force a composition.
        isDirty_ = true;
        setNeedsDisplay();
    }
}

// Several changes within one pass of the event loop share one queued display: if the scale mode
// and the angle both change, the pages are composed once. Until then update() can only repaint the
// previous image.
void ComicCanvasView::setNeedsDisplay() {
    update();
    if (displayQueued_)
        return;
    displayQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a request made during displayIfNeeded() queues a
            // further pass instead of being lost.
            displayQueued_ = false;
            displayIfNeeded();
        },
        Qt::QueuedConnection);
}

void ComicCanvasView::displayIfNeeded() {
    // Without a first page there is nothing to compose, even if a facing page is set; the old
    // picture is dropped once and repainted as blank.
    if (singleImage_.isNull()) {
        if (!displayedImage_.isNull()) {
            displayedImage_ = {};
            update();
        }
        return;
    }
    if (isInDrawRect_)
        return;
    isInDrawRect_ = true;
    // Decided before renderCanvas(), which fills canvasImage_ and so would change the answer
    // needed for the scrolling below. A composition that failed leaves the canvas null and is
    // tried again at the next call.
    const bool compose = canvasImage_.isNull() || isDirty_;
    if (compose)
        renderCanvas();
    prepareDisplayedImage();
    if (compose)
        scrollAfterComposition();
    isDirty_ = false;
    isInDrawRect_ = false;
    update();
}

QAbstractScrollArea* ComicCanvasView::enclosingScrollArea() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    return nullptr;
}

// The area the fit modes work with, always starting at 0,0. If either scroll bar is switched off
// for good, everything inside the frame counts, including room the other bar may occupy. Outside a
// scroll area the result is empty.
QRect ComicCanvasView::boundsForEnclosingScrollView() const {
    QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return {};
    if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
        area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        return area->viewport()->rect();
    return QRect(QPoint(0, 0), area->contentsRect().size());
}

float ComicCanvasView::computeScaleFactorForRect(const QRectF& rect, const QRectF& bounds, bool fullWidth) {
    // The vlm:: prefix is needed because this member hides the free function of the same name.
    return vlm::computeScaleFactorForRect(rect.size(), bounds.size(), fullWidth);
}

bool ComicCanvasView::resizeFrameAndBoundsToSize(const QSize& size) {
    if (this->size() == size)
        return false;
    resize(size);
    return true;
}

// Turns the image only; colour is applied later, to the whole canvas, by applyColorFilters(). At
// angle 0 the image is handed back without any resampling.
QImage ComicCanvasView::applyFilters(const QImage& image) const {
    if (image.isNull())
        return image;
    const float angle = rotationAngle();
    return angle != 0.0f ? ci::rotateDegrees(image, angle) : image;
}

QImage ComicCanvasView::applyColorFilters(const QImage& image) const {
    const auto correction = ComicColorCorrection::fromValues(
        [this](const QString& key) { return dataSource_ ? dataSource_->valueForKey(key) : QVariant(); });
    return correction.apply(image);
}

// Measures the pages, has them laid out, composes the canvas and gives the widget its size. The
// measured sizes already include the rotation, so the layout works with pages as they will appear.
void ComicCanvasView::renderCanvas() {
    if (singleImage_.isNull())
        return;
    const float angle = rotationAngle();
    const bool horizontal = vlm::isRotationHorizontal(angle);
    auto geometry = [&](const ComicCanvasPage& page, bool oversized) -> std::optional<ComicCanvasPageGeometry> {
        QSizeF size;
        if (page.isPDF())
            size = page.pdfPage()->size();
        else if (isQuarterTurn(angle))
            size = page.pixelSize();
        else  // a free angle: the rotated extent is what the rotation makes
            size = applyFilters(page.image()).size();
        if (size.isEmpty())
            return std::nullopt;
        // A page of 1000 x 1500 lying on its side is laid out as 1500 x 1000.
        if (horizontal)
            size.transpose();
        return ComicCanvasPageGeometry{size, oversized};
    };
    const auto first = geometry(singleImage_, isSingleImageOversized_);
    // The first page carries the layout: if it has no size, the whole canvas is dropped. A facing
    // page without a size is merely left out, and the first is laid out alone.
    if (!first) {
        canvasImage_ = {};
        correctedCanvasIsCurrent_ = false;
        return;
    }
    const auto second = facingImage_.isNull() ? std::nullopt : geometry(facingImage_, isFacingImageOversized_);

    ComicCanvasLayoutOptions options;
    options.pageMode = pageMode();
    options.scaleMode = scaleMode();
    options.scaleFactor = scaleFactor();
    options.rotationAngle = angle;
    options.bounds = boundsForEnclosingScrollView().size();
    if (second) {
        const QVariant setting = UserDefaultsController::shared().value(QLatin1String(settings::autoResizeFacingImages));
        // A setting that was never stored counts as on.
        options.autoResizeFacingImages = setting.isNull() || setting.toBool();
    }
    renderedLayout_ = layoutCanvas(*first, second, options);
    renderedCanvasSizePreScaling_ = renderedLayout_.canvasSizePreScaling;
    renderedCanvasScaleFactor_ = renderedLayout_.scaleFactor;

    // Only a reduced canvas lacks detail the lens could show; at factor 1 or more the lens reads
    // the composed canvas itself.
    if (isShowingLens_ && renderedCanvasScaleFactor_ < 1.0f)
        lensCanvasImage_ = composePages(renderedLayout_, true);
    canvasImage_ = composePages(renderedLayout_, false);
    correctedCanvasIsCurrent_ = false;
    // Report page rectangles the way the image holds them.
    for (ComicCanvasPlacement& p : renderedLayout_.pages) {
        // This must follow both compositions, because composePages() flips the rectangles itself
        // and would otherwise turn them upside down again.
        p.rect = flippedRect(p.rect, renderedLayout_.canvasSize.height());
        p.unscaledRect = flippedRect(p.unscaledRect, renderedLayout_.canvasSizePreScaling.height());
    }
    resizeFrameAndBoundsToSize(canvasImage_.size());
    emit canvasComposed();
}

// The target is the page's place on the canvas, after rotation. A free angle has to be turned
// first, since only the turned image has the extent that is scaled. For a sideways turn into 1500
// x 1000, the page is scaled to 1000 x 1500 and then rotated.
QImage ComicCanvasView::pageImageForTarget(const ComicCanvasPage& page, const QSize& target, float angle) {
    if (!isQuarterTurn(angle))
        return ci::lanczosScaleToSize(ci::rotateDegrees(page.image(), angle), target);
    // Scaling before a quarter turn gives the same pixels and turns far fewer.
    const QSize unturned = vlm::isRotationHorizontal(angle) ? target.transposed() : target;
    return ci::rotateDegrees(ci::lanczosScaleToSize(page.imageAtLeast(unturned), unturned), angle);
}

QImage ComicCanvasView::composePages(const ComicCanvasLayout& layout, bool atScaleOne) const {
    const QSizeF canvasSize = atScaleOne ? layout.canvasSizePreScaling : layout.canvasSize;
    const QSize pixels = roundedSize(canvasSize);
    if (!bitmapSizeIsSane(pixels))
        return {};
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    // A new QImage holds undefined pixels, and gaps or blank pages are never painted over, so the
    // canvas has to be cleared.
    canvas.fill(Qt::transparent);

    // The pages are decoded (or rendered) and resampled side by side: a page
    // turn waits for the slower page, not for both in turn.
    struct Work {
        const ComicCanvasPage* page;
        QRectF rect;
        QRect target;
        QImage image;
    };
    std::vector<Work> work;
    for (const ComicCanvasPlacement& placement : layout.pages) {
        const ComicCanvasPage& page = placement.slot == 0 ? singleImage_ : facingImage_;
        // The layout counts y from the bottom edge and QPainter from the top, so the rectangle is
        // flipped within the height of the canvas being made, scaled or not.
        const QRectF rect = flippedRect(atScaleOne ? placement.unscaledRect : placement.rect, canvasSize.height());
        work.push_back({&page, rect, snapped(rect), {}});
    }
    // The record is read here, on the main thread, never by the helper thread.
    const float factor = atScaleOne ? 1.0f : layout.scaleFactor;
    const float angle = rotationAngle();
    auto prepare = [factor, angle](Work& w) {
        if (w.page->isPDF())
            w.image = renderPDFPage(*w.page->pdfPage(), factor, angle);
        else if (bitmapSizeIsSane(w.target.size()))
            w.image = pageImageForTarget(*w.page, w.target.size(), angle);
    };
    // The list is complete before the work starts, so no element moves, and each call writes only
    // the image of its own element. Painting stays outside, since the pages share one QPainter.
    forEachInParallel(int(work.size()), [&](int i) { prepare(work[size_t(i)]); });

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Work& w : work) {
        if (w.image.isNull())  // a page that cannot be drawn stays blank
            continue;
        // An image that fits its whole-pixel place is copied there unchanged; drawing it into the
        // fractional rectangle would resample it a second time and blur it.
        if (w.image.size() == w.target.size())
            painter.drawImage(w.target.topLeft(), w.image);
        else  // a PDF rendering, a pixel larger or smaller than its place
            painter.drawImage(w.rect, w.image);
    }
    return canvas;
}

QImage ComicCanvasView::renderPDFPage(const ZEPHArchivePDFPage& page, float scaleFactor, float angle) {
    // Rasterised at the display scale, never at the page's natural size.
    const QSizeF points = page.size();
    // This size serves only the limit check; render() is given the factor itself. It is cut off,
    // not rounded: 595.5 points at factor 1.5 make 893.25, hence 893. A page reduced to less than
    // one pixel stays blank.
    const QSize size(int(float(points.width() * scaleFactor)), int(float(points.height() * scaleFactor)));
    if (!bitmapSizeIsSane(size))
        return {};
    const std::optional<QImage> rendered = page.render(scaleFactor);
    return rendered ? ci::rotateDegrees(*rendered, angle) : QImage();
}

void ComicCanvasView::prepareDisplayedImage() {
    if (canvasImage_.isNull()) {
        displayedImage_ = {};
        return;
    }
    const QRect bounds = boundsForEnclosingScrollView();
    const unsigned mode = scaleMode();
    // Asked again with nothing changed (a plain redisplay), the last image stands.
    const DisplayState state{mode, bounds.size(), isInLiveResize_, isLiveScaling_, scaleFactor()};
    // The state holds what this method depends on besides the canvas and its colours. A new input
    // that affects the result must be added to it, or changes to it will be skipped here.
    if (correctedCanvasIsCurrent_ && !displayedImage_.isNull() && state == displayState_)
        return;
    displayState_ = state;
    // The corrected canvas is kept apart from the displayed one, so the steps of a live resize
    // reuse it instead of correcting the colours each time.
    if (!correctedCanvasIsCurrent_) {
        correctedCanvas_ = applyColorFilters(canvasImage_);
        correctedCanvasIsCurrent_ = true;
    }
    const int w = correctedCanvas_.width(), h = correctedCanvas_.height();
    displayedImage_ = correctedCanvas_;
    if (mode != 0 && isInLiveResize_) {
        // The last canvas is only stretched until the resize settles.
        float k = float(double(bounds.width()) / w);
        // Mode 1 must fit the height as well. A canvas of 800 x 1200 in an area of 1000 x 900 gets
        // the smaller of 1.25 and 0.75 and becomes 600 x 900; mode 2 would keep 1.25 and become
        // 1000 x 1500.
        if (mode == 1)
            k = std::min(k, float(double(bounds.height()) / h));
        const QSize size = roundedSize(QSizeF(w * double(k), h * double(k)));
        resizeFrameAndBoundsToSize(size);
        drawRect_ = QRect(QPoint(0, 0), size);
        // The image keeps its old size and paintEvent() stretches it. Smoothing is limited to
        // canvases under 200 pixels wide, as it costs more on each repaint of a large one.
        smoothDraw_ = w < 200;
    } else if (mode != 0) {
        // Mode 2 brings the composed canvas to the width of the visible area, whatever width the
        // composition gave it. Other fit modes show the composed canvas as it is.
        if (mode == 2)
            displayedImage_ = ci::lanczosScaleTransformByFactor(correctedCanvas_, float(double(bounds.width()) / w));
        resizeFrameAndBoundsToSize(displayedImage_.size());
        drawRect_ = QRect(QPoint(0, 0), displayedImage_.size());
        smoothDraw_ = true;
    } else if (isLiveScaling_) {
        // Computed from the unscaled size, not from the last canvas, so rounding does not add up
        // over a long pinch: 1000 x 1500 at factor 0.5 is 500 x 750 whatever came before.
        const QSize size = roundedSize(renderedCanvasSizePreScaling_ * double(scaleFactor()));
        resizeFrameAndBoundsToSize(size);
        drawRect_ = QRect(QPoint(0, 0), size);
        smoothDraw_ = true;
    } else {
        drawRect_ = QRect(QPoint(0, 0), displayedImage_.size());
        smoothDraw_ = true;
    }
}

// Each request is used up by one composition, even without a scroll area. Top left wins if both
// are set. The bars' limits are read only now, after the widget has its new size, because the
// maximum depends on it.
void ComicCanvasView::scrollAfterComposition() {
    QAbstractScrollArea* area = enclosingScrollArea();
    if (scrollToTopLeft_) {
        if (area) {
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
        }
        scrollToTopLeft_ = false;
    } else if (scrollToBottomLeft_) {
        if (area) {
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
        scrollToBottomLeft_ = false;
    }
}

// Moves the event filter to the viewport of the present scroll area, or to none. It can be called
// at any time; an unchanged viewport keeps its filter.
void ComicCanvasView::watchEnclosingScrollArea() {
    QAbstractScrollArea* area = enclosingScrollArea();
    QWidget* viewport = area ? area->viewport() : nullptr;
    if (viewport == watchedViewport_)
        return;
    if (watchedViewport_)
        watchedViewport_->removeEventFilter(this);
    watchedViewport_ = viewport;
    if (viewport)
        viewport->installEventFilter(this);
}

void ComicCanvasView::endLiveResize() {
    isInLiveResize_ = false;
    // Runs once no further resize has restarted the timer. Only the fit modes depend on the
    // visible area, so actual size needs no new composition.
    if (scaleMode() != 0) {
        isDirty_ = true;
        setNeedsDisplay();
    }
}

bool ComicCanvasView::event(QEvent* event) {
    // A canvas is often created first and put into its scroll area afterwards, so the viewport is
    // looked up again whenever the parent changes.
    if (event->type() == QEvent::ParentChange)
        watchEnclosingScrollArea();
    return QWidget::event(event);
}

bool ComicCanvasView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedViewport_ && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Resizes during our own display pass are left out: composing can make scroll bars come or
        // go, which resizes the viewport and would otherwise start the next composition without
        // end.
        const bool fits = scaleMode() != 0 && !singleImage_.isNull() && !isInDrawRect_ &&
                          resize->size() != resize->oldSize();
        if (fits && (canvasImage_.isNull() || !window()->isVisible() || !resize->oldSize().isValid())) {
            // The window is being laid out for the first time, or there was no
            // room at all before: compose for the new size straight away.
            isDirty_ = true;
            setNeedsDisplay();
        } else if (fits) {
            // A resize of the visible area is a live resize: the canvas is
            // stretched now and composed once the resizing pauses.
            isInLiveResize_ = true;
            liveResizeTimer_.start();
            isInDrawRect_ = true;  // our own resize must not start another round
            prepareDisplayedImage();
            isInDrawRect_ = false;
            update();
        }
    }
    // The event is only observed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ComicCanvasView::paintEvent(QPaintEvent*) {
    // The page is tested as well, so that a removed page disappears at once, even before the
    // queued display has dropped its image.
    if (displayedImage_.isNull() || singleImage_.isNull())
        return;
    QPainter painter(this);
    // At equal sizes the pixels are copied one to one. They differ only while a live resize or
    // live scaling stretches the last canvas. The lens is drawn last, on top of the page.
    if (drawRect_.size() == displayedImage_.size()) {
        painter.drawImage(drawRect_.topLeft(), displayedImage_);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothDraw_);
        painter.drawImage(drawRect_, displayedImage_);
    }
    if (isShowingLens_)
        interaction_->drawLens(painter);
}

}  // namespace vlm
