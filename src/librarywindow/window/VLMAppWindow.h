// The library window's top-level window. It tells its controller what the
// window system does to it: activation, maximising and restoring (a zoom),
// resizes, and the modifier keys while it has the keyboard.
#pragma once

#include <QMainWindow>

namespace vlm {

class VLMAppWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit VLMAppWindow(QWidget* parent = nullptr);

signals:
    void activeChanged(bool active);
    // Maximised or restored: the resize that follows is the zoom's.
    void zoomStarting();
    void resized();
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    void closing();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace vlm
