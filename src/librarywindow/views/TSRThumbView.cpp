/*
 * Decodes the JPEG bytes once, when they are set, and scales the held image at each repaint. The
 * static fitting function does the geometry; the two shorter overloads feed it the image's size
 * and alignment, and paintEvent goes through them, so a caller asking for the rectangle gets the
 * one painted, before the drawing margin comes off. A null image_ selects the placeholder.
 */
#include "librarywindow/views/TSRThumbView.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vlm {

TSRThumbView::TSRThumbView(QWidget* parent) : QWidget(parent) {
    titleFont_ = font();
    titleFont_.setPixelSize(20);  // points of the original, one pixel each
    // Qt then skips erasing the background, so paintEvent has to fill the whole widget before it
    // draws anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSRThumbView::setJPEGImageData(const QByteArray& bytes) {
    // Cleared first, so that empty bytes or a failed decode cannot leave the previous cover
    // showing.
    image_ = QImage();
    if (!bytes.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The JPEG decoder and no other: no guessing from the content.
        QImageReader reader(&buffer, "jpeg");
        reader.setDecideFormatFromContent(false);
        reader.setAutoDetectImageFormat(false);
        QImage decoded;
        if (reader.read(&decoded)) image_ = decoded;
    }
    update();
}

QRect TSRThumbView::boundsRectToFitImageInRect(const QSize& image, const QRectF& r, int alignment) {
    // Also keeps zero heights and widths out of the divisions below.
    if (image.isEmpty() || r.isEmpty()) return {};
    const float w = float(image.width());
    const float h = float(image.height());
    QRectF fit;
    // A 200x300 image in a 300x300 rectangle (1 > 0.67) is bound by height: 200 wide, starting at
    // x 50. In 100x300 (0.33) it is bound by width: 150 high, at y 75 when centred or 0 at the
    // top.
    if (r.width() / r.height() > double(w / h)) {
        const float width = w * float(r.height()) / h;
        fit = QRectF(r.x() + (r.width() - width) / 2, r.y(), width, r.height());
    } else {
        const float height = h * float(r.width()) / w;
        const double y = alignment == AlignTop ? r.top() : r.y() + (r.height() - height) / 2;
        fit = QRectF(r.x(), y, r.width(), height);
    }
    // Rounding outward never cuts the fit: edges 10.4 and 20.2 become 10 and 21, a width of 11.
    const int left = int(std::floor(fit.left())), top = int(std::floor(fit.top()));
    const int right = int(std::ceil(fit.right())), bottom = int(std::ceil(fit.bottom()));
    return QRect(left, top, right - left, bottom - top);
}

QRect TSRThumbView::boundsRectToFitImageInRect(const QRectF& rect) const {
    return boundsRectToFitImageInRect(image_.size(), rect, imageAlignment_);
}

QRect TSRThumbView::boundsRectToFitImage() const { return boundsRectToFitImageInRect(QRectF(rect())); }

void TSRThumbView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.fillRect(bounds, backgroundColor_);
    if (image_.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        if (drawMissingBorder_) {
            // The pen straddles its path, so half its thickness is added: 5 + 2 / 2 = 6 puts the
            // line's outer edge at the margin of 5.
            const qreal inset = missingBorderMargin_ + missingBorderThickness_ / 2;
            QPen pen(missingBorderColor_, missingBorderThickness_);
            // Qt's dash lengths count in line widths.
            pen.setDashPattern({3, 1.5});
            pen.setCapStyle(Qt::FlatCap);  // square ends would shorten the gaps
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), borderCornerRadius_,
                                    borderCornerRadius_);
        }
        if (!title_.isEmpty()) {
            painter.setFont(titleFont_);
            painter.setPen(QColor(Qt::darkGray));
            painter.drawText(bounds, Qt::AlignCenter, title_);
        }
    } else {
        QRectF fit = boundsRectToFitImage();
        if (drawingMargin_ > 0) fit.adjust(drawingMargin_, drawingMargin_, -drawingMargin_, -drawingMargin_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fit, image_);
    }
    if (drawFrameBorder_) {
        painter.setPen(QPen(QColor(Qt::gray), 0.5));
        painter.drawRect(bounds);
    }
}

}  // namespace vlm
