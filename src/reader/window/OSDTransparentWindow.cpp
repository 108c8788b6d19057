/*
 * Floats a child widget over its host and holds it there: an event filter on the host raises it
 * when a sibling is added and pulls it back inside when the host is resized. Frames from setFrame,
 * a drag or a host resize pass through keptInsideHost, so one set of limits holds for all three.
 */
#include "reader/window/OSDTransparentWindow.h"

#include <QChildEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <algorithm>

namespace vlm {

OSDTransparentWindow::OSDTransparentWindow(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    opacity_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity_);
    // Comes after the effect is made, because setAlphaValue uses opacity_ without a check.
    setAlphaValue(0);
    if (host) host->installEventFilter(this);
}

void OSDTransparentWindow::setAlphaValue(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    opacity_->setOpacity(alpha_);
    setAttribute(Qt::WA_TransparentForMouseEvents, alpha_ <= 0.0);
}

QRect OSDTransparentWindow::keptInsideHost(QRect frame) const {
    const QWidget* host = parentWidget();
    if (!host || host->width() <= 0 || host->height() <= 0) return frame;
    const QRect area = host->rect();
    // right() is the last pixel inside, hence the + 1: in a host 800 wide a frame of 460 may start
    // at 0 to 340. In a host 400 wide that limit would be -60; std::max lifts it to 0, since
    // std::clamp needs low <= high.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame;
}

void OSDTransparentWindow::setFrame(const QRect& frame) { setGeometry(keptInsideHost(frame)); }

bool OSDTransparentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this)
            raise();
        else if (event->type() == QEvent::Resize)
            setGeometry(keptInsideHost(geometry()));
    }
    return QWidget::eventFilter(watched, event);
}

void OSDTransparentWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    // Mixes global and host coordinates on purpose: the difference stays constant while the host
    // stands still.
    dragOffset_ = event->globalPosition().toPoint() - geometry().topLeft();
    event->accept();
}

void OSDTransparentWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    QRect frame = geometry();
    frame.moveTopLeft(event->globalPosition().toPoint() - dragOffset_);
    setGeometry(keptInsideHost(frame));
    event->accept();
}

void OSDTransparentWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    event->accept();
    emit frameMoved();
}

}  // namespace vlm
