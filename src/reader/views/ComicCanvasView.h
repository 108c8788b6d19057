// The page canvas of a reading window: shows the current spread (one page or
// two facing pages) composed at the display scale and colour-corrected.
//
// Invariants:
// - All work happens outside paintEvent: composing the spread (page order,
//   rotation, fitting, equalising facing pages, resampling) runs only when the
//   canvas is dirty, and the colour step runs when a correction or the
//   composed image changed. Both run in displayIfNeeded(), which
//   setNeedsDisplay() queues once per turn of the event loop; paintEvent only
//   draws the cached, corrected image.
// - The viewing values are read from the data source (the comic's reading
//   state record) by key each time they are needed; the canvas observes the
//   keys that change what it shows, and writes "scaleFactor" back only when
//   the scale mode becomes actual size.
// - A second page is never drawn without a first one.
// Lives on the main thread, as the document view of a scroll area.
#pragma once

#include "reader/logic/ComicCanvasLayout.h"
#include "reader/logic/ComicCanvasPage.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractScrollArea;

namespace vlm {

class ComicCanvasInteraction;
class KeyValueCoding;

class ComicCanvasView : public QWidget {
    Q_OBJECT
public:
    ComicCanvasView(const QRect& frame, std::shared_ptr<KeyValueCoding> dataSource,
                    QWidget* parent = nullptr);
    ~ComicCanvasView() override;

    std::shared_ptr<KeyValueCoding> dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<KeyValueCoding> dataSource);

    // PDF mode: the slots hold PDF pages, drawn as vectors at the display scale.
    bool isPDF() const { return isPDF_; }
    void setIsPDF(bool on) { isPDF_ = on; }

    // The spread, set by the reading window for every new spread, followed by
    // applyScrollToTopLeftIfNotBottomLeft(), setIsDirty(true), setNeedsDisplay().
    const ComicCanvasPage& singleImage() const { return singleImage_; }
    void setSingleImage(const ComicCanvasPage& page) { singleImage_ = page; }
    const ComicCanvasPage& facingImage() const { return facingImage_; }
    void setFacingImage(const ComicCanvasPage& page) { facingImage_ = page; }
    bool isSingleImageOversized() const { return isSingleImageOversized_; }
    void setIsSingleImageOversized(bool on) { isSingleImageOversized_ = on; }
    bool isFacingImageOversized() const { return isFacingImageOversized_; }
    void setIsFacingImageOversized(bool on) { isFacingImageOversized_ = on; }

    void applyScrollToTopLeft() { scrollToTopLeft_ = true; }
    void applyScrollToBottomLeft() { scrollToBottomLeft_ = true; }
    void applyScrollToTopLeftIfNotBottomLeft() { scrollToTopLeft_ = !scrollToBottomLeft_; }
    bool scrollToTopLeft() const { return scrollToTopLeft_; }
    bool scrollToBottomLeft() const { return scrollToBottomLeft_; }

    bool isLiveScaling() const { return isLiveScaling_; }
    void startLiveScaling() { isLiveScaling_ = true; }
    void stopLiveScaling();

    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool on) { isDirty_ = on; }
    // Queues displayIfNeeded() (once, however often it is asked) and a repaint.
    void setNeedsDisplay();
    // Composes and corrects now when anything is out of date.
    void displayIfNeeded();

    // Clicks, drags, gestures, cursors and the lens (ComicCanvasInteraction.h).
    ComicCanvasInteraction& interaction() const { return *interaction_; }
    // The reading window's answers to whether a spread follows or precedes the
    // current one, asked before the page-turn strips are offered; unset answers yes.
    void setCanSelectNext(std::function<bool()> query);
    void setCanSelectPrevious(std::function<bool()> query);

    bool isShowingLens() const { return isShowingLens_; }
    // Switching the lens on composes the lens canvas at the next display.
    void setIsShowingLens(bool on);
    void setShowingLens(bool on) { setIsShowingLens(on); }

    // Viewing values as read from the data source.
    unsigned pageMode() const;
    unsigned scaleMode() const;
    float scaleFactor() const;
    float rotationAngle() const;
    bool isShowingFacingPages() const { return pageMode() != 0; }
    bool isRotationHorizontal() const { return vlm::isRotationHorizontal(rotationAngle()); }

    // The nearest scroll area the canvas sits in; null outside one.
    QAbstractScrollArea* enclosingScrollArea() const;
    // The area the canvas is fitted to: the viewport when the scroll area
    // may show both scroll bars, else the scroll area's contents; empty
    // outside a scroll area.
    QRect boundsForEnclosingScrollView() const;
    static float computeScaleFactorForRect(const QRectF& rect, const QRectF& bounds, bool fullWidth);
    // False (and nothing changes) when the canvas already has that size.
    bool resizeFrameAndBoundsToSize(const QSize& size);

    // The geometry step (rotation) for a page image, and the colour step for
    // the composed canvas, with the data source's current values.
    QImage applyFilters(const QImage& image) const;
    QImage applyColorFilters(const QImage& image) const;

    // Composes the spread into canvasImage() (and the lens canvas when due).
    void renderCanvas();

    QImage canvasImage() const { return canvasImage_; }
    QImage lensCanvasImage() const { return lensCanvasImage_; }
    // What paintEvent draws: the canvas corrected (and, in fit-width, brought
    // to the visible width); null when nothing is shown.
    QImage displayedImage() const { return displayedImage_; }
    float renderedCanvasScaleFactor() const { return renderedCanvasScaleFactor_; }
    QSizeF renderedCanvasSizePreScaling() const { return renderedCanvasSizePreScaling_; }
    // Where each page of the last composition landed, page A first, in the
    // top-left coordinates of the canvas image (unscaledRect: of the lens canvas).
    const ComicCanvasLayout& renderedLayout() const { return renderedLayout_; }

    // How long a run of scroll-area resizes may pause before it counts as
    // finished and the canvas is composed for the final size.
    static constexpr int kLiveResizeSettleMs = 150;

signals:
    // A new composition changed the canvas; page-turn strips and other
    // size-dependent state should follow.
    void canvasComposed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant value(const char* key) const;
    void observe(const QString& key, const QVariant& newValue);
    void watchEnclosingScrollArea();
    void endLiveResize();
    void prepareDisplayedImage();
    void scrollAfterComposition();
    QImage composePages(const ComicCanvasLayout& layout, bool atScaleOne) const;
    // Both run on helper threads too: they take every viewing value as an argument.
    static QImage pageImageForTarget(const ComicCanvasPage& page, const QSize& target, float angle);
    static QImage renderPDFPage(const ZEPHArchivePDFPage& page, float scaleFactor, float angle);

    std::shared_ptr<KeyValueCoding> dataSource_;
    ComicCanvasPage singleImage_;
    ComicCanvasPage facingImage_;
    QImage canvasImage_;
    QImage lensCanvasImage_;
    QImage correctedCanvas_;  // canvasImage_ after the colour step
    QImage displayedImage_;
    ComicCanvasLayout renderedLayout_;
    QSizeF renderedCanvasSizePreScaling_;
    float renderedCanvasScaleFactor_ = 1.0f;
    QRect drawRect_;  // where paintEvent puts displayedImage_
    // What displayedImage_ was made for.
    struct DisplayState {
        unsigned scaleMode = 0;
        QSize bounds;
        bool liveResize = false;
        bool liveScaling = false;
        float scaleFactor = 0;
        bool operator==(const DisplayState&) const = default;
    };
    DisplayState displayState_;
    bool smoothDraw_ = true;
    bool isSingleImageOversized_ = false;
    bool isFacingImageOversized_ = false;
    bool isShowingLens_ = false;
    bool isPDF_ = false;
    bool isDirty_ = false;
    bool isInDrawRect_ = false;
    bool scrollToTopLeft_ = false;
    bool scrollToBottomLeft_ = false;
    bool isLiveScaling_ = false;
    bool isInLiveResize_ = false;
    bool correctedCanvasIsCurrent_ = false;
    bool displayQueued_ = false;
    QPointer<QWidget> watchedViewport_;
    QTimer liveResizeTimer_;
    std::unique_ptr<ComicCanvasInteraction> interaction_;
};

}  // namespace vlm
