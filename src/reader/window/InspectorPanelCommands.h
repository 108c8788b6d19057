// The reading window's commands that belong to the inspector panels and to
// full screen: showing the image-information and colour-correction panels
// (the colours item shows the colour-correction panel too), and passing the
// on-screen-display option to the full-screen window.
#pragma once

namespace vlm {

class ComicViewCommands;
class ComicWindowController;

// Registers the handlers on a reading window's commands.
void installInspectorPanelCommands(ComicViewCommands& commands, ComicWindowController& controller);

}  // namespace vlm
