/*
 * Tracks the application's main window from Qt's focus changes and tells the derived panel through
 * two virtual calls, and saves the panel's frame as it moves, resizes or hides. Nothing is saved
 * until showPanel() has restored the old frame.
 */
#include "reader/window/InspectorPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include "reader/window/WindowFrameAutosave.h"

namespace vlm {

namespace {

// Compares the whole type, since Qt::Dialog, Qt::Tool and Qt::Popup contain the Qt::Window bit too
// and would pass a bit test.
bool canBecomeMain(const QWidget* widget) {
    if (!widget || !widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window;
}

QWidget* widgetForWindow(QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

}  // namespace

QWidget* InspectorPanel::currentMainWindow() {
    QWidget* active = QApplication::activeWindow();
    return canBecomeMain(active) ? active : nullptr;
}

InspectorPanel::InspectorPanel(const QString& autosaveName, const QString& title)
    : QWidget(nullptr, Qt::Tool), autosaveName_(autosaveName) {
    setWindowTitle(title);
    // A panel takes the keyboard only when one of its controls needs it.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &InspectorPanel::focusWindowChanged);
}

// A null window, as when the application loses the focus, changes nothing. main_ clears itself
// when its window is deleted, so no resign call is made for it.
void InspectorPanel::focusWindowChanged(QWindow* window) {
    QWidget* widget = widgetForWindow(window);
    if (!canBecomeMain(widget) || widget == main_) return;
    if (QWidget* old = main_) windowResignedMain(old);
    main_ = widget;
    windowBecameMain(widget);
}

void InspectorPanel::showPanel() {
    // Restored once, before the first show(), so that early moves and resizes cannot overwrite the
    // saved frame.
    if (!frameRestored_) {
        frameRestored_ = true;
        windowframe::restore(this, autosaveName_);
    }
    show();
    raise();
}

void InspectorPanel::moveEvent(QMoveEvent* event) {
    if (frameRestored_ && isVisible()) windowframe::save(this, autosaveName_);
    QWidget::moveEvent(event);
}

void InspectorPanel::resizeEvent(QResizeEvent* event) {
    if (frameRestored_ && isVisible()) windowframe::save(this, autosaveName_);
    QWidget::resizeEvent(event);
}

void InspectorPanel::hideEvent(QHideEvent* event) {
    if (frameRestored_) windowframe::save(this, autosaveName_);
    QWidget::hideEvent(event);
}

}  // namespace vlm
