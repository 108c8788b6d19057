/*
 * Connects the reader's ShowComicInfoPanel command to the comic info editor. The wrapped window
 * maker calls the given maker first and then registers the handler on the window it made; the
 * handler looks up the comic and the editor each time it runs.
 */
#include "librarywindow/window/ComicInfoCommands.h"

#include <QPointer>

#include "librarywindow/window/ComicInfoWindowController.h"
#include "reader/logic/ComicDocument.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"

namespace vlm {

void installComicInfoCommand(ComicViewCommands& commands, ComicWindowController& controller,
                             ComicInfoEditorProvider editor) {
    // The QPointer turns null when the controller is destroyed, so a late call does nothing.
    const QPointer<ComicWindowController> c(&controller);
    commands.setCommandHandler(ComicViewCommand::ShowComicInfoPanel, [c, editor](QObject*) {
        if (!c) return;
        ManagedObject* comic = c->document().comicBook();
        if (!comic) return;
        ComicInfoWindowController& panel = editor ? editor() : ComicInfoWindowController::sharedInstance();
        panel.setComicBook(comic);
        panel.showWindow();
    });
}

ComicDocumentController::WindowMaker windowMakerWithComicInfo(ComicDocumentController::WindowMaker maker,
                                                              ComicInfoEditorProvider editor) {
    return [maker = std::move(maker), editor](ComicDocument& document) -> std::unique_ptr<ComicDocumentWindow> {
        std::unique_ptr<ComicDocumentWindow> window = maker ? maker(document) : nullptr;
        // A null window or one of another type fails the cast and is returned without the handler.
        if (auto* controller = dynamic_cast<ComicWindowController*>(window.get()))
            installComicInfoCommand(*ComicViewCommands::of(*controller), *controller, editor);
        return window;
    };
}

}  // namespace vlm
