/*
 * Joins a button source, the click interpreter and the command handler into one chain, in which
 * each raw event passes through the interpreter to the handler. start() builds the chain and
 * returns it only once the source listens; destruction goes through stop().
 */
#include "reader/logic/RemoteControlInput.h"

#include "library/SettingsKeys.h"
#include "platform/UserDefaults.h"

namespace vlm {

RemoteControlInput::RemoteControlInput(std::unique_ptr<RemoteInputSource> source, ReaderCommandTarget& target,
                                       QObject* sender, UserDefaultsController* settings)
    : source_(std::move(source)),
      handler_(target, sender, settings),
      interpreter_([this](int code, bool down, int clicks) { handler_.remoteButton(code, down, clicks); }) {
    interpreter_.setSimulatesHoldEvents(true);
}

std::unique_ptr<RemoteControlInput> RemoteControlInput::start(std::unique_ptr<RemoteInputSource> source,
                                                              ReaderCommandTarget& target, QObject* sender,
                                                              UserDefaultsController* settings) {
    UserDefaultsController& values = settings ? *settings : UserDefaultsController::shared();
    // The order matters: a null source is ruled out before it is asked for a remote.
    if (!source || !values.value(QString::fromLatin1(settings::enableAppleRemote)).toBool() ||
        !source->isRemoteAvailable())
        return nullptr;
    std::unique_ptr<RemoteControlInput> input(new RemoteControlInput(std::move(source), target, sender, settings));
    RemoteControlInput* self = input.get();
    // The callback holds a bare pointer, which stays valid because moving the unique_ptr leaves
    // the object in place and the destructor stops listening first.
    if (!self->source_->startListening([self](int code, bool down) { self->interpreter_.rawButton(code, down); }))
        return nullptr;
    self->listening_ = true;
    return input;
}

RemoteControlInput::~RemoteControlInput() { stop(); }

void RemoteControlInput::stop() {
    if (!listening_) return;
    listening_ = false;
    source_->stopListening();
}

}  // namespace vlm
