// The remote's buttons turned into reader commands.
//
// Each button code the click interpreter reports (a press, or a hold when
// the button stays down) has a setting that holds its action code, read at
// every event, so a change in the preferences applies at the next press.
// Only presses act; every event, released or not, first tells the desktop
// that the user is active. Next and previous page swap in manga page mode,
// so that the button meaning "forward" follows the reading direction.
// Unknown button codes are logged and ignored; the code of a remote handed
// to another program is ignored silently; settings without a value or with
// an action outside 1 to 10 do nothing.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "reader/logic/ReaderCommandTarget.h"

class QObject;

namespace vlm {

class UserDefaultsController;

// Button codes as the click interpreter reports them.
enum RemoteButtonCode : int {
    RemoteButtonPlus = 2,
    RemoteButtonMinus = 4,
    RemoteButtonMenu = 8,
    RemoteButtonPlay = 16,
    RemoteButtonRight = 32,
    RemoteButtonLeft = 64,
    RemoteButtonPlusHold = 128,
    RemoteButtonMinusHold = 256,
    RemoteButtonMenuHold = 512,
    RemoteButtonPlayHold = 1024,
    RemoteButtonRightHold = 2048,
    RemoteButtonLeftHold = 4096,
    RemoteControlSwitched = 8192,  // the remote went to another program
};

class RemoteButtonHandler {
public:
    // `sender` goes with the page and comic commands (the full-screen window);
    // the scroll commands have none. `settings` defaults to the shared controller.
    RemoteButtonHandler(ReaderCommandTarget& target, QObject* sender,
                        UserDefaultsController* settings = nullptr);

    // One event from the click interpreter (the click count is not used).
    void remoteButton(int buttonCode, bool pressedDown, int clickCount = 1);

    // The setting holding a button's action; none for codes outside the table
    // (8192 included).
    static std::optional<QString> settingForButton(int buttonCode);
    // The command of an action code, with the manga swap for page mode 2.
    static std::optional<ReaderCommand> commandForAction(int actionCode, int pageMode);
    // The command a press of the button runs now, from the settings.
    std::optional<ReaderCommand> commandForButton(int buttonCode) const;

    // Replaces the user-activity call (tests); empty restores it.
    void setUserActivityCall(std::function<void()> call) { userActivity_ = std::move(call); }

private:
    ReaderCommandTarget& target_;
    QObject* sender_;
    UserDefaultsController& settings_;
    std::function<void()> userActivity_;
};

}  // namespace vlm
