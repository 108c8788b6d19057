/*
 * Maps the real-valued range held in the cell onto the integer steps 0 to 1000 of QSlider, and
 * uses the same cell for drawing and hit-testing. Program changes write the cell first and then
 * move the slider through syncSteps(). User input moves the slider, whose valueChanged writes the
 * cell and emits doubleValueChanged.
 */
#include "reader/views/OSDProgressSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vlm {

OSDProgressSlider::OSDProgressSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), cell_(std::make_unique<OSDProgressSliderCell>()) {
    cell_->setControlSize(OSDProgressSliderCell::MiniControlSize);
    cell_->setNumberOfTickMarks(0);
    cell_->setTitle({});
    cell_->setMinValue(0);
    cell_->setMaxValue(288);
    cell_->setDoubleValue(0);
    setRange(0, steps);
    setTickPosition(QSlider::NoTicks);
    setAttribute(Qt::WA_TranslucentBackground);
    syncSteps();
    connect(this, &QAbstractSlider::valueChanged, this, [this](int step) {
        // During syncSteps() the cell already holds the exact value, and writing the step back
        // would round it: in the range 0 to 288, 100 lands on step 347, which reads back as
        // 99.936.
        if (syncing_) return;
        cell_->setDoubleValue(valueForStep(step));
        emit doubleValueChanged(cell_->doubleValue());
    });
    connect(this, &QAbstractSlider::sliderMoved, this, [this] { update(); });
}

double OSDProgressSlider::valueForStep(int step) const {
    const double f = double(std::clamp(step, 0, steps)) / steps;
    return cell_->minValue() + f * (cell_->maxValue() - cell_->minValue());
}

int OSDProgressSlider::stepForValue(double value) const {
    const double span = cell_->maxValue() - cell_->minValue();
    // The negated comparison also catches a NaN span; an empty or reversed range gives step 0
    // instead of a bad division.
    if (!(span > 0) || !std::isfinite(value)) return 0;
    return int(std::lround(std::clamp((value - cell_->minValue()) / span, 0.0, 1.0) * steps));
}

void OSDProgressSlider::syncSteps() {
    syncing_ = true;
    setValue(stepForValue(cell_->doubleValue()));
    syncing_ = false;
    // Two close values can share a step, and then setValue() changes nothing, so the repaint is
    // requested here.
    update();
}

void OSDProgressSlider::setMinValue(double v) {
    cell_->setMinValue(v);
    syncSteps();
}

void OSDProgressSlider::setMaxValue(double v) {
    cell_->setMaxValue(v);
    syncSteps();
}

void OSDProgressSlider::setDoubleValue(double v) {
    cell_->setDoubleValue(v);
    syncSteps();
}

QSize OSDProgressSlider::sizeHint() const { return {160, 16}; }
QSize OSDProgressSlider::minimumSizeHint() const { return {40, 16}; }

void OSDProgressSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // While the knob is dragged without tracking, it follows the drag, not the value.
    OSDProgressSliderCell shown = *cell_;
    shown.setHighlighted(isSliderDown());
    if (isSliderDown()) shown.setDoubleValue(valueForStep(sliderPosition()));
    shown.drawWithFrame(painter, QRectF(rect()));
}

void OSDProgressSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    // The slider must already be down: only then does a new position count as a drag, which
    // changes the value at once with tracking on and waits for the release with it off.
    setSliderPosition(stepForValue(cell_->valueForPosition(event->position().x(), QRectF(rect()))));
    update();
    event->accept();
}

void OSDProgressSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    setSliderPosition(stepForValue(cell_->valueForPosition(event->position().x(), QRectF(rect()))));
    update();
    event->accept();
}

void OSDProgressSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    // On release QAbstractSlider adopts the last position as its value, so without tracking
    // valueChanged fires here.
    setSliderDown(false);
    update();
    event->accept();
}

}  // namespace vlm
