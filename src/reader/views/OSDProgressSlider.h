// The on-screen display's zoom slider: a horizontal slider over a range of
// real numbers, drawn by OSDProgressSliderCell.
//
// The slider keeps its real range and value in its cell and maps them onto
// steps for the underlying slider. A new slider has the mini size, no tick
// marks, no title, the range 0 to 288 and the value 0. With continuous off
// (the display's choice), doubleValueChanged is sent once, when the knob is
// released; setting the value from the program never sends it.
#pragma once

#include <QSlider>
#include <memory>

#include "reader/logic/OSDProgressSliderCell.h"

namespace vlm {

class OSDProgressSlider : public QSlider {
    Q_OBJECT
public:
    explicit OSDProgressSlider(QWidget* parent = nullptr);

    OSDProgressSliderCell& cell() { return *cell_; }
    const OSDProgressSliderCell& cell() const { return *cell_; }

    double minValue() const { return cell_->minValue(); }
    double maxValue() const { return cell_->maxValue(); }
    double doubleValue() const { return cell_->doubleValue(); }
    void setMinValue(double v);
    void setMaxValue(double v);
    void setDoubleValue(double v);
    void setContinuous(bool on) { setTracking(on); }
    bool isContinuous() const { return hasTracking(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int steps = 1000;

signals:
    void doubleValueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void syncSteps();
    double valueForStep(int step) const;
    int stepForValue(double value) const;

    std::unique_ptr<OSDProgressSliderCell> cell_;
    bool syncing_ = false;
};

}  // namespace vlm
