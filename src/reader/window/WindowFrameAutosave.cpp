/*
 * Stores a window's geometry under a name and puts it back only if some screen still shows part of
 * it.
 */
#include "reader/window/WindowFrameAutosave.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/UserDefaults.h"

namespace vlm::windowframe {

bool restore(QWidget* window, const QString& autosaveName) {
    if (!window || autosaveName.isEmpty()) return false;
    const QByteArray saved = UserDefaults::standard().value(autosaveName).toByteArray();
    if (saved.isEmpty()) return false;
    // Kept for undoing: restoreGeometry has already moved the window by the time its frame can be
    // compared with the screens. Overlapping one screen's available area is enough to accept it.
    const QRect before = window->geometry();
    if (!window->restoreGeometry(saved)) return false;
    const QRect frame = window->frameGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame)) return true;
    window->setGeometry(before);
    return false;
}

void save(const QWidget* window, const QString& autosaveName) {
    if (!window || autosaveName.isEmpty()) return;
    UserDefaults::standard().setValue(autosaveName, window->saveGeometry());
}

}  // namespace vlm::windowframe
