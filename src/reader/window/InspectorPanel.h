// The base of the reader's floating inspector panels: a tool window that
// keeps its frame under an autosave name and follows the application's main
// window.
//
// The main window is the last ordinary top-level window that took the focus;
// tool windows, dialogs and popups (the panels themselves, their colour
// dialogs) never become main, so working in a panel keeps what it shows.
// When another window becomes main the panel hears windowResignedMain for
// the old one first, then windowBecameMain for the new one.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QWindow;

namespace vlm {

class InspectorPanel : public QWidget {
    Q_OBJECT

public:
    // The top-level widget the panels take for the main window now (null when none).
    static QWidget* currentMainWindow();

    QString frameAutosaveName() const { return autosaveName_; }
    // Shows the panel in front, where it was last left.
    void showPanel();

    // Following the main window; public so the reading windows and tests can
    // tell a panel directly.
    virtual void windowBecameMain(QWidget* window) = 0;
    virtual void windowResignedMain(QWidget* window) = 0;

protected:
    InspectorPanel(const QString& autosaveName, const QString& title);

    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void focusWindowChanged(QWindow* window);

    QString autosaveName_;
    QPointer<QWidget> main_;
    bool frameRestored_ = false;
};

}  // namespace vlm
