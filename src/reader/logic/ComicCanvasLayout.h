// The geometry of a spread on the page canvas, as pure functions of the
// viewing values: which page is drawn first, the fit factor, the equalising of
// facing pages and where each page lands.
//
// Coordinates follow the canvas's own convention: the origin is the
// bottom-left corner and y grows upwards, so "page A at (0, 150)" means page
// A is raised by 150. flippedRect() turns such a rectangle into the top-left
// convention of QImage and QWidget. Page sizes are those after the rotation
// step (a PDF page's crop box with its sides exchanged at 90 and 270
// degrees). Values kept in single precision mirror the reading window's
// stored numbers, so the thresholds below fall exactly where readers see them.
#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace vlm {

// True only for exactly 90 or 270 degrees.
bool isRotationHorizontal(float rotationAngle);

// With fullWidth, bounds width / rectangle width; else the smaller of the
// width and height quotients. A rectangle without area gives 1.
float computeScaleFactorForRect(const QSizeF& rect, const QSizeF& bounds, bool fullWidth);

// In a two-page spread the second slot is drawn first (at the origin) when
// exactly one of these holds: the spread is turned by 180 degrees; the page
// mode is manga (2).
bool drawsSecondSlotFirst(float rotationAngle, unsigned pageMode);

// The smallest height (width when turned sideways) ratio of two facing pages
// at which the shorter page is still enlarged to match. A ratio whose
// single-precision value is that of 0.9 falls just below it.
inline constexpr double kAutoResizeThreshold = 0.8999999985098839;

struct ComicCanvasPageGeometry {
    QSizeF size;           // after the rotation step
    bool isOversized = false;
};

struct ComicCanvasLayoutOptions {
    unsigned pageMode = 0;       // 0 single, 1 western pair, 2 manga pair
    unsigned scaleMode = 1;      // 0 actual size × scaleFactor, 1 fit window, 2 fit width
    float scaleFactor = 1.0f;    // used in scale mode 0
    float rotationAngle = 0.0f;  // degrees
    bool autoResizeFacingImages = true;
    QSizeF bounds;               // the visible area the canvas is fitted to
};

struct ComicCanvasPlacement {
    int slot = 0;          // 0: the spread's first page in display order; 1: its second
    QSizeF sourceSize;     // the page's own (rotated, not equalised) size
    QRectF unscaledRect;   // where the page lands at scale 1
    QRectF rect;           // where it lands on the composed canvas
};

struct ComicCanvasLayout {
    QSizeF canvasSizePreScaling;
    float scaleFactor = 1.0f;
    QSizeF canvasSize;                       // canvasSizePreScaling × scaleFactor
    std::vector<ComicCanvasPlacement> pages; // in drawing order: page A, then page B
};

// One page when `second` is empty, else two facing pages.
ComicCanvasLayout layoutCanvas(const ComicCanvasPageGeometry& first,
                               const std::optional<ComicCanvasPageGeometry>& second,
                               const ComicCanvasLayoutOptions& options);

// A rectangle of the bottom-left canvas convention in top-left coordinates.
inline QRectF flippedRect(const QRectF& rect, double canvasHeight) {
    return QRectF(rect.x(), canvasHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

}  // namespace vlm
