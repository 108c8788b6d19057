/*
 * Draws the slider and converts between its value and a horizontal position. The drawing goes from
 * value to fraction to knob origin, and valueForPosition runs the same geometry backwards for the
 * pointer. Both leave 2 units free at each end, so a change to the margin or knob size must reach
 * both.
 */
#include "reader/logic/OSDProgressSliderCell.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "library/TSRUtilities.h"

namespace vlm {
namespace {

constexpr int knobSize = 12;

QImage drawKnobImage(bool highlighted) {
    QImage image(knobSize, knobSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));
    p.setBrush(highlighted ? QColor::fromRgbF(0.75f, 0.75f, 0.75f) : QColor::fromRgbF(1, 1, 1));
    // The half-pixel inset keeps the 1-pixel outline inside the image instead of clipping it at
    // the edges.
    p.drawEllipse(QRectF(0.5, 0.5, knobSize - 1, knobSize - 1));
    return image;
}

}  // namespace

const QImage& OSDProgressSliderCell::knobImage(bool highlighted) {
    // Both images are drawn on the first call and kept, so the returned reference stays valid.
    static const QImage on = drawKnobImage(true);
    static const QImage off = drawKnobImage(false);
    return highlighted ? on : off;
}

double OSDProgressSliderCell::fraction() const {
    const double span = max_ - min_;
    // Written as a negated test so that a NaN range also gives 0, as an empty or reversed one
    // does.
    if (!(span > 0) || !std::isfinite(value_)) return 0;
    return std::clamp((value_ - min_) / span, 0.0, 1.0);
}

QPointF OSDProgressSliderCell::knobOrigin(const QRectF& bounds) const {
    const QImage& image = knobImage(highlighted_);
    const float iw = float(image.width()), ih = float(image.height());
    const float bw = float(bounds.width()), bh = float(bounds.height());
    // In a width of 116 the 12-pixel knob has 100 to travel: a fraction of 0.253 gives ceil(25.3)
    // + 2 = 28.
    const float x = std::ceil(float(fraction()) * (bw - iw - 4.0f)) + 2.0f;
    const float y = (bh - ih) * 0.5f;
    return {bounds.x() + x, bounds.y() + y};
}

double OSDProgressSliderCell::valueForPosition(double x, const QRectF& bounds) const {
    const double iw = knobImage(false).width();
    const double track = bounds.width() - iw - 4;
    if (!(track > 0)) return min_;
    // Half the knob is taken off so its centre meets the pointer: at width 116, x = 58 gives (58 -
    // 2 - 6) / 100 = 0.5.
    const double f = std::clamp((x - bounds.x() - 2 - iw / 2) / track, 0.0, 1.0);
    return min_ + f * (max_ - min_);
}

QRectF OSDProgressSliderCell::barRect(const QRectF& frame) {
    const double h = 6;
    return {frame.x() + 2, frame.y() + (frame.height() - h) / 2, std::max(0.0, frame.width() - 4), h};
}

void OSDProgressSliderCell::drawBarInside(QPainter& painter, const QRectF& rect) const {
    const QPainterPath path = TSRUtilities::bezierPathWithRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.2f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.8f), 1));
    painter.drawPath(path);
}

void OSDProgressSliderCell::drawKnob(QPainter& painter, const QRectF& bounds) const {
    // Mode and opacity are left changed on the painter; drawWithFrame undoes them with its save
    // and restore, a direct caller must do so itself.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(knobOrigin(bounds), knobImage(highlighted_));
}

void OSDProgressSliderCell::drawWithFrame(QPainter& painter, const QRectF& frame) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.85f));
    drawBarInside(painter, barRect(frame));
    drawKnob(painter, frame);
    painter.restore();
}

}  // namespace vlm
