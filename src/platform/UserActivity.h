// Telling the desktop that the user is active, so that the screen saver and
// display sleep stay off while the user reads with other input than the
// mouse and keyboard (a remote, say).
//
// The call goes to the session's screen-saver service over D-Bus
// (org.freedesktop.ScreenSaver, SimulateUserActivity) without waiting for an
// answer; with no session bus or no such service it does nothing, and it
// never starts a bus of its own. The
// handler can be replaced (tests, tools) and restored with an empty one.
#pragma once

#include <functional>

namespace vlm {

void updateSystemActivity();
void setSystemActivityHandler(std::function<void()> handler);

}  // namespace vlm
