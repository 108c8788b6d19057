/*
 * Keeps one listener callback and hands it scripted events.
 */
#include "reader/logic/RemoteInputSource.h"

namespace vlm {

bool ScriptedRemoteSource::startListening(EventFn fn) {
    if (!available) return false;
    fn_ = std::move(fn);
    return true;
}

bool ScriptedRemoteSource::send(int buttonCode, bool pressedDown) {
    if (!fn_) return false;
    // Runs a copy, because the callback may stop listening and clear fn_.
    const EventFn fn = fn_;
    fn(buttonCode, pressedDown);
    return true;
}

}  // namespace vlm
