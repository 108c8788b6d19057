/*
 * Builds a delegate, lends it to the controller by plain pointer and returns its ownership to the
 * caller; the exit function refers to `exits`, which must outlive its use.
 */
#include "ApplicationFixtures.h"

#include "library/ComicAppDelegate.h"
#include "librarywindow/window/ApplicationController.h"

namespace vlm::test {

std::unique_ptr<ComicAppDelegate> openApplicationStore(ApplicationController& controller, QList<int>& exits) {
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] {};
    hooks.showHelp = controller.showHelpHook();
    auto delegate = std::make_unique<ComicAppDelegate>(hooks);
    controller.setDelegate(delegate.get());
    controller.setExit([&exits](int status) { exits << status; });
    return delegate;
}

}  // namespace vlm::test
