// The application's store for tests that assemble the application as
// main() does: the delegate over the library of the current XDG data folder,
// with the application controller's help hook, and handed to the controller.
#pragma once

#include <QList>
#include <memory>

namespace vlm {
class ApplicationController;
class ComicAppDelegate;
}  // namespace vlm

namespace vlm::test {

// A start-up refusal ends nothing here; exits of the way out go to `exits`.
std::unique_ptr<ComicAppDelegate> openApplicationStore(ApplicationController& controller, QList<int>& exits);

}  // namespace vlm::test
