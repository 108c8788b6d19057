/*
 * Computes where a cover is drawn and clicked, and tracks the loading of its picture. A draw asks
 * needsRequest, then beginRequest hands out a serial that must come back through endReloading or
 * cancelRequest; state and serial together decide whether that answer still counts.
 */
#include "librarywindow/logic/TSRArtworkImageCell.h"

#include <cmath>

namespace vlm {

qreal TSRArtworkImageCell::lineWidth(qreal cellWidth) { return cellWidth <= 128 ? 2.0 : 2.5; }

QRectF TSRArtworkImageCell::imageRect(const QRectF& cell) {
    const qreal l = lineWidth(cell.width());
    return cell.adjusted(3 * l, 2 * l, -3 * l, -2 * l);
}

QRectF TSRArtworkImageCell::clickableRect(const QRectF& cell, bool hasPicture) {
    return hasPicture ? imageRect(cell) : cell;
}

QRectF TSRArtworkImageCell::boundsRectToFitImageInRect(const QRectF& r, const QSizeF& picture) {
    // Also keeps the divisions below from dividing by zero.
    if (picture.isEmpty() || r.isEmpty()) return {};
    const float w = float(picture.width()), h = float(picture.height());
    QRectF fit;
    if (r.width() / r.height() > w / h) {
        const float width = w * float(r.height()) / h;
        fit = QRectF(r.x() + (r.width() - width) / 2, r.y(), width, r.height());
    } else {
        const float height = h * float(r.width()) / w;
        fit = QRectF(r.x(), r.y() + (r.height() - height) / 2, r.width(), height);
    }
    // Rounding outwards never cuts the picture: 200 x 300 fitted into 100 x 100 at the origin
    // spans x from 16.67 to 83.33, which becomes 16 to 84.
    const qreal left = std::floor(fit.left()), top = std::floor(fit.top());
    return QRectF(left, top, std::ceil(fit.right()) - left, std::ceil(fit.bottom()) - top);
}

bool TSRArtworkImageCell::needsRequest(QSize box, bool fastDrawing) const {
    switch (state_) {
        case MustLoad: return true;
        case LoadEnded: return !hasPicture() || (!fastDrawing && box != boxSize_);
        // A request is already under way, so further draws must not start another.
        case LoadRequested:
        case NoCover: return false;
    }
    return false;
}

quint64 TSRArtworkImageCell::beginRequest() {
    state_ = LoadRequested;
    return ++serial_;
}

bool TSRArtworkImageCell::endReloading(quint64 serial, const QImage& picture, QSize sourceSize, QSize box) {
    // The serial alone is not enough: cancelRequest leaves it unchanged, so a late answer to a
    // cancelled request is stopped by the state.
    if (serial != serial_ || state_ != LoadRequested) return false;
    picture_ = picture;
    sourceSize_ = picture.isNull() ? QSize() : sourceSize;
    boxSize_ = picture.isNull() ? QSize() : box;
    state_ = picture.isNull() ? NoCover : LoadEnded;
    return true;
}

bool TSRArtworkImageCell::cancelRequest(quint64 serial) {
    if (serial != serial_ || state_ != LoadRequested) return false;
    // The old picture keeps its boxSize_, so a draw at another size can ask again.
    state_ = hasPicture() ? LoadEnded : MustLoad;
    return true;
}

void TSRArtworkImageCell::needsReloadImage() {
    picture_ = QImage();
    sourceSize_ = boxSize_ = QSize();
    state_ = MustLoad;
    ++serial_;
}

}  // namespace vlm
