// The top-level window of a reading window controller. It only reports its
// window events (close, resize, zoom, becoming or ceasing to be the active
// window) to its controller, which decides everything.
#pragma once

#include <QMainWindow>
#include <QPointer>

namespace vlm {

class ComicWindowController;

class ComicReadingWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ComicReadingWindow(ComicWindowController* controller);

    ComicWindowController* windowController() const { return controller_; }
    // The controller is going away: events are no longer reported.
    void detachController() { controller_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ComicWindowController* controller_;
};

}  // namespace vlm
