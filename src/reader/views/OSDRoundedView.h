// The on-screen display's panel: a dark translucent rounded rectangle with a
// light outline, behind the display's controls.
#pragma once

#include <QWidget>

namespace vlm {

class OSDRoundedView : public QWidget {
    Q_OBJECT
public:
    explicit OSDRoundedView(QWidget* parent = nullptr);

    static constexpr qreal inset = 2;
    static constexpr qreal radius = 25;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vlm
