/*
 * Passes Qt's window events on to the controller and, once a close is permitted, leaves
 * destruction to the document instead of to Qt.
 */
#include "reader/window/ComicReadingWindow.h"

#include <QCloseEvent>
#include <QEvent>

#include "reader/window/ComicWindowController.h"

namespace vlm {

ComicReadingWindow::ComicReadingWindow(ComicWindowController* controller) : controller_(controller) {
    // close() must only hide the window: the document's later teardown destroys it, and
    // WA_DeleteOnClose would add a second deletion.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void ComicReadingWindow::closeEvent(QCloseEvent* event) {
    if (!controller_) return QMainWindow::closeEvent(event);
    if (!controller_->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    ComicDocument& document = controller_->document();
    // The document is destroyed on a later turn, taking the controller and
    // this window with it.
    document.close();
}

void ComicReadingWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (controller_) controller_->windowDidResize();
}

void ComicReadingWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (!controller_) return;
    if (event->type() == QEvent::ActivationChange) {
        // The active state has already changed when ActivationChange arrives, so isActiveWindow()
        // tells a gain from a loss.
        if (isActiveWindow())
            controller_->windowDidBecomeMain();
        else
            controller_->windowDidResignMain();
    } else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        controller_->windowShouldZoom();
    }
}

}  // namespace vlm
