// Saving and restoring a window's frame under an autosave name, in the user
// settings, as panels and floating displays keep their place between runs.
//
// The frame is kept as Qt's window geometry bytes under the name itself. A
// restore that finds nothing, or a frame that no longer lies on any screen,
// changes nothing and answers false, so the caller places the window itself.
#pragma once

#include <QString>

class QWidget;

namespace vlm::windowframe {

bool restore(QWidget* window, const QString& autosaveName);
void save(const QWidget* window, const QString& autosaveName);

}  // namespace vlm::windowframe
