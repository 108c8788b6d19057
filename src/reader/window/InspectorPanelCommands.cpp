/*
 * Connects the reading window's panel commands to the shared panels, and the display switch to the
 * full-screen window.
 */
#include "reader/window/InspectorPanelCommands.h"

#include <QPointer>

#include "platform/ManagedObject.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/FullScreenWindow.h"
#include "reader/window/ImageCorrectionWindowController.h"
#include "reader/window/ImageInfoWindowController.h"

namespace vlm {

void installInspectorPanelCommands(ComicViewCommands& commands, ComicWindowController& controller) {
    // The handlers may outlive the controller, so they hold it weakly and do nothing once it is
    // gone.
    const QPointer<ComicWindowController> c(&controller);
    commands.setCommandHandler(ComicViewCommand::ShowImageInfoPanel, [c](QObject*) {
        if (!c) return;
        ImageInfoWindowController& panel = ImageInfoWindowController::sharedInstance();
        panel.showPanel();
        // Set directly because a panel first made by this command was not there to hear its window
        // become main.
        panel.setComicPage(c->selectedComicPage());
    });
    const auto showCorrection = [c](QObject*) {
        if (!c) return;
        ImageCorrectionWindowController& panel = ImageCorrectionWindowController::sharedInstance();
        panel.showPanel();
        panel.setDocument(&c->document());
    };
    commands.setCommandHandler(ComicViewCommand::ShowImageCorrectionInfoPanel, showCorrection);
    commands.setCommandHandler(ComicViewCommand::OrderFrontColorPanel, showCorrection);
    // Looks up the full-screen window at each call, so outside full screen it does nothing.
    commands.extensions().setFullScreenShowOSD = [](bool show) {
        if (FullScreenWindow* full = FullScreenWindow::current()) full->setShowOSD(show);
    };
}

}  // namespace vlm
