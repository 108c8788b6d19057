// The drawing of the on-screen display's zoom slider: a dark field, a
// rounded translucent bar and a round knob, drawn from the cell's range and
// value.
//
// The knob of size (iw, ih) in bounds of width bw sits at
// x = ceil(fraction × (bw − iw − 4)) + 2, so at x = 2 at the minimum and at
// bw − iw − 2 at the maximum; the fraction is clamped to 0..1 and is 0 for
// an empty range, so the knob never leaves the bar. A copy of a cell is a
// fresh, unconfigured cell.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <memory>

class QPainter;

namespace vlm {

class OSDProgressSliderCell {
public:
    enum ControlSize { RegularControlSize = 0, SmallControlSize = 1, MiniControlSize = 2 };

    OSDProgressSliderCell() = default;
    // A fresh cell, not a copy of this one's settings.
    std::unique_ptr<OSDProgressSliderCell> copy() const { return std::make_unique<OSDProgressSliderCell>(); }

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    double doubleValue() const { return value_; }
    void setMinValue(double v) { min_ = v; }
    void setMaxValue(double v) { max_ = v; }
    void setDoubleValue(double v) { value_ = v; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size) { controlSize_ = size; }
    int numberOfTickMarks() const { return tickMarks_; }
    void setNumberOfTickMarks(int n) { tickMarks_ = n; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    void drawWithFrame(QPainter& painter, const QRectF& frame) const;
    void drawBarInside(QPainter& painter, const QRectF& rect) const;
    void drawKnob(QPainter& painter, const QRectF& bounds) const;

    // The value's place on the bar, 0 to 1.
    double fraction() const;
    // Where the knob is drawn in bounds of that size.
    QPointF knobOrigin(const QRectF& bounds) const;
    // The value for a pointer at x in bounds of that width (the knob's centre follows it).
    double valueForPosition(double x, const QRectF& bounds) const;
    // The bar inside the control's frame.
    static QRectF barRect(const QRectF& frame);

    // "FSSliderThumbOn" (pressed) and "FSSliderThumbOff" (at rest).
    static const QImage& knobImage(bool highlighted);

private:
    double min_ = 0;
    double max_ = 1;
    double value_ = 0;
    bool highlighted_ = false;
    ControlSize controlSize_ = RegularControlSize;
    int tickMarks_ = 0;
    QString title_;
};

}  // namespace vlm
