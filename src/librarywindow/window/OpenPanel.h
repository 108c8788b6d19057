// The open panel of File > Open...: comic files and folders, several at
// once. A seam of one function, so that tests (and later the shared panel
// interface) put another panel in its place.
#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace vlm {

using OpenPanelRunner = std::function<QStringList(QWidget* parent)>;

// The chosen paths; empty when the panel was cancelled.
QStringList runModalOpenPanel(QWidget* parent);
// Replaces the panel (none: the file dialog again).
void setOpenPanelRunner(OpenPanelRunner runner);

}  // namespace vlm
