/*
 * Turns Qt events into signals and passes each event on to QMainWindow, so the window's normal
 * behaviour stays. Most come from the window's own handlers; Alt presses and releases come from a
 * filter on the whole application.
 */
#include "librarywindow/window/VLMAppWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindowStateChangeEvent>

namespace vlm {

VLMAppWindow::VLMAppWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("oDatabaseWindow"));
    // Modifier presses go to the focused child first: watch them on their way.
    qApp->installEventFilter(this);
}

void VLMAppWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) emit activeChanged(isActiveWindow());
    if (event->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const auto zoomed = Qt::WindowMaximized | Qt::WindowFullScreen;
        // Only crossing between zoomed and not zoomed counts: normal to maximised emits, maximised
        // to full screen does not, as both states are in the mask.
        if (bool(old & zoomed) != bool(windowState() & zoomed)) emit zoomStarting();
    }
    QMainWindow::changeEvent(event);
}

void VLMAppWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    emit resized();
}

bool VLMAppWindow::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of every object in the program, so the widget check must come
    // before the cast, and window() leaves out other windows.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            // Window systems differ in whether the event's own key counts.
            const bool down = event->type() == QEvent::KeyPress;
            // With Ctrl held, pressing Alt reports Ctrl and Alt, and releasing it reports Ctrl
            // alone.
            emit modifiersChanged(down ? key->modifiers() | Qt::AltModifier : key->modifiers() & ~Qt::AltModifier);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void VLMAppWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QMainWindow::closeEvent(event);
}

}  // namespace vlm
