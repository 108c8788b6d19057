// The remote control while full screen lasts: a source of raw buttons, the
// click interpreter with simulated holds, and the handler that runs the
// buttons' commands on the full-screen window.
//
// start() answers null when "enableAppleRemote" is off or the source has no
// remote, and the full screen then goes without it. Stopping (or dropping
// the object) ends listening; a pending press is then dropped unreported.
#pragma once

#include <QObject>
#include <memory>

#include "reader/logic/RemoteButtonHandler.h"
#include "reader/logic/RemoteClickInterpreter.h"
#include "reader/logic/RemoteInputSource.h"

namespace vlm {

class UserDefaultsController;

class RemoteControlInput {
public:
    // `sender` is passed with the page and comic commands (the full-screen window).
    static std::unique_ptr<RemoteControlInput> start(std::unique_ptr<RemoteInputSource> source,
                                                     ReaderCommandTarget& target, QObject* sender,
                                                     UserDefaultsController* settings = nullptr);
    ~RemoteControlInput();
    RemoteControlInput(const RemoteControlInput&) = delete;
    RemoteControlInput& operator=(const RemoteControlInput&) = delete;

    void stop();
    bool isListening() const { return listening_; }

    RemoteInputSource& source() const { return *source_; }
    RemoteClickInterpreter& interpreter() { return interpreter_; }
    RemoteButtonHandler& handler() { return handler_; }

private:
    RemoteControlInput(std::unique_ptr<RemoteInputSource> source, ReaderCommandTarget& target, QObject* sender,
                       UserDefaultsController* settings);

    std::unique_ptr<RemoteInputSource> source_;
    RemoteButtonHandler handler_;
    RemoteClickInterpreter interpreter_;
    bool listening_ = false;
};

}  // namespace vlm
