/*
 * Arranges one or two pages on a canvas and scales the result to the visible area. layoutCanvas
 * chooses the single or the paired layout; both build the arrangement at scale 1, take the factor
 * from that canvas (or from the options in scale mode 0), and multiply the canvas and rectangles
 * by it last. In a pair the equalising has to come before the fit, since it changes the canvas
 * being fitted.
 */
#include "reader/logic/ComicCanvasLayout.h"

#include <algorithm>

namespace vlm {
namespace {

QRectF scaled(const QRectF& r, float factor) {
    const double f = factor;
    return QRectF(r.x() * f, r.y() * f, r.width() * f, r.height() * f);
}

ComicCanvasLayout layoutOnePage(const ComicCanvasPageGeometry& page,
                                const ComicCanvasLayoutOptions& o) {
    const bool horizontal = isRotationHorizontal(o.rotationAngle);
    const QSizeF size = page.size;
    QSizeF canvas = size;
    float factor = o.scaleFactor;
    if (o.scaleMode != 0) {
        // A lone page in a two-page mode is shown at the scale a pair of such
        // pages would have.
        QSizeF fit = size;
        // With a 100 × 150 page, bounds of 400 × 300 and scale mode 1, fit becomes 200 × 150 and
        // the factor 2; the page alone would also be limited to 2 by its height, but in fit width
        // it would get 4 instead of 2.
        if (o.pageMode != 0 && !page.isOversized) {
            if (horizontal)
                fit.setHeight(fit.height() * 2);
            else
                fit.setWidth(fit.width() * 2);
        }
        // Only fit width keeps the doubled area as the canvas, with the page centred in it: a 100
        // wide page on a 200 wide canvas starts at x = 50. Fit window borrows just the factor.
        if (o.scaleMode == 2)
            canvas = fit;
        factor = computeScaleFactorForRect(fit, o.bounds, o.scaleMode == 2);
    }
    QRectF target(QPointF(0, 0), canvas);
    if (o.scaleMode == 2)
        target = QRectF((canvas.width() - size.width()) * 0.5, (canvas.height() - size.height()) * 0.5,
                        size.width(), size.height());

    ComicCanvasLayout layout;
    layout.canvasSizePreScaling = canvas;
    layout.scaleFactor = factor;
    layout.canvasSize = canvas * double(factor);
    layout.pages.push_back({0, size, target, scaled(target, factor)});
    return layout;
}

ComicCanvasLayout layoutTwoPages(const ComicCanvasPageGeometry& first,
                                 const ComicCanvasPageGeometry& second,
                                 const ComicCanvasLayoutOptions& o) {
    const bool horizontal = isRotationHorizontal(o.rotationAngle);
    const bool secondFirst = drawsSecondSlotFirst(o.rotationAngle, o.pageMode);
    const ComicCanvasPageGeometry& a = secondFirst ? second : first;
    const ComicCanvasPageGeometry& b = secondFirst ? first : second;
    double wA = a.size.width(), hA = a.size.height();
    double wB = b.size.width(), hB = b.size.height();

    if (o.autoResizeFacingImages && a.size != b.size && !a.isOversized && !b.isOversized &&
        !a.size.isEmpty() && !b.size.isEmpty()) {
        // The ratio is taken along the edge the pages share: widths when stacked, heights when
        // side by side. Heights 95 and 100 give 0.95, so page A grows by 1 / 0.95 to 100, its
        // width in proportion. The empty-size checks above keep the divisor from being zero.
        const float r = horizontal ? float(wA / wB) : float(hA / hB);
        if (double(r) >= kAutoResizeThreshold) {
            if (r > 1.0f) {
                wB *= r;
                hB *= r;
            } else {
                const float grow = 1.0f / r;
                wA *= grow;
                hA *= grow;
            }
        }
    }

    QSizeF canvas;
    QRectF rectA, rectB;
    // Sideways pages are stacked along y, which grows upwards, so B lies above A.
    if (horizontal) {
        canvas = QSizeF(std::max(float(wA), float(wB)), hA + hB);
        rectA = QRectF(0, 0, wA, hA);
        rectB = QRectF(0, hA, wB, hB);
    } else {
        canvas = QSizeF(wA + wB, std::max(float(hA), float(hB)));
        // Negative when A is the shorter: heights 100 and 150 give -50, so A is raised by 50 and
        // both pages end at y = 150.
        const float d = float(hA - hB);
        // The tops of the two pages line up.
        rectA = QRectF(0, d < 0 ? -double(d) : 0.0, wA, hA);
        rectB = QRectF(wA, d < 0 ? 0.0 : double(d), wB, hB);
    }

    const float factor = o.scaleMode == 0
                             ? o.scaleFactor
                             : computeScaleFactorForRect(canvas, o.bounds, o.scaleMode == 2);
    ComicCanvasLayout layout;
    layout.canvasSizePreScaling = canvas;
    layout.scaleFactor = factor;
    layout.canvasSize = canvas * double(factor);
    // The slot number leads back from drawing order to display order. The source size stays the
    // page's own, while the rectangles carry any enlargement.
    layout.pages.push_back({secondFirst ? 1 : 0, a.size, rectA, scaled(rectA, factor)});
    layout.pages.push_back({secondFirst ? 0 : 1, b.size, rectB, scaled(rectB, factor)});
    return layout;
}

}  // namespace

bool isRotationHorizontal(float rotationAngle) {
    return rotationAngle == 90.0f || rotationAngle == 270.0f;
}

float computeScaleFactorForRect(const QSizeF& rect, const QSizeF& bounds, bool fullWidth) {
    // Written as negated comparisons so that NaN sides are turned away along with zero and
    // negative ones.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return 1.0f;
    const float across = float(bounds.width() / rect.width());
    if (fullWidth)
        return across;
    return std::min(across, float(bounds.height() / rect.height()));
}

bool drawsSecondSlotFirst(float rotationAngle, unsigned pageMode) {
    // The two conditions cancel out: manga at 180 degrees draws the first slot first, just as a
    // western pair at 0 does.
    return (rotationAngle == 180.0f) != (pageMode == 2);
}

ComicCanvasLayout layoutCanvas(const ComicCanvasPageGeometry& first,
                               const std::optional<ComicCanvasPageGeometry>& second,
                               const ComicCanvasLayoutOptions& options) {
    return second ? layoutTwoPages(first, *second, options) : layoutOnePage(first, options);
}

}  // namespace vlm
