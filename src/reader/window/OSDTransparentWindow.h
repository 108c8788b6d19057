// The on-screen display's window: a frameless overlay floating above the
// full-screen window's content, inside that window.
//
// It has no background of its own (its panel draws one), an alpha from 0 to
// 1 (0 at first), and can be moved by dragging its background, within its
// host. While fully transparent it lets the pointer through to the page
// below. It stays above every other child of its host, including those
// added after it.
#pragma once

#include <QPoint>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace vlm {

class OSDTransparentWindow : public QWidget {
    Q_OBJECT
public:
    explicit OSDTransparentWindow(QWidget* host);

    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    // The window's frame in its host's coordinates, kept inside the host.
    void setFrame(const QRect& frame);

signals:
    // Sent when the user has dragged the window to a new place.
    void frameMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect keptInsideHost(QRect frame) const;

    QGraphicsOpacityEffect* opacity_ = nullptr;
    double alpha_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace vlm
