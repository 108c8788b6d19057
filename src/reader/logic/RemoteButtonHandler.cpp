/*
 * Turns a remote button event into a reader command in two steps: the button code names a setting,
 * and the number stored there names the action. The setting and the comic's page mode are looked
 * up at each press, so changes to either apply at once. The command then goes to the target, which
 * knows the window.
 */
#include "reader/logic/RemoteButtonHandler.h"

#include <QtGlobal>

#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/UserActivity.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

bool isScrollCommand(ReaderCommand c) {
    return c == ReaderCommand::ScrollPageUp || c == ReaderCommand::ScrollPageDown ||
           c == ReaderCommand::ScrollPageLeft || c == ReaderCommand::ScrollPageRight;
}

}  // namespace

RemoteButtonHandler::RemoteButtonHandler(ReaderCommandTarget& target, QObject* sender,
                                         UserDefaultsController* settings)
    : target_(target), sender_(sender), settings_(settings ? *settings : UserDefaultsController::shared()) {}

// A button and its held form have separate settings, so each can carry its own action. A code
// without a setting gives none.
std::optional<QString> RemoteButtonHandler::settingForButton(int buttonCode) {
    using namespace settings;
    switch (buttonCode) {
        case RemoteButtonPlus: return QString::fromLatin1(remoteButtonPlus);
        case RemoteButtonMinus: return QString::fromLatin1(remoteButtonMinus);
        case RemoteButtonMenu: return QString::fromLatin1(remoteButtonMenu);
        case RemoteButtonPlay: return QString::fromLatin1(remoteButtonPlay);
        case RemoteButtonRight: return QString::fromLatin1(remoteButtonRight);
        case RemoteButtonLeft: return QString::fromLatin1(remoteButtonLeft);
        case RemoteButtonPlusHold: return QString::fromLatin1(remoteButtonPlus_Hold);
        case RemoteButtonMinusHold: return QString::fromLatin1(remoteButtonMinus_Hold);
        case RemoteButtonMenuHold: return QString::fromLatin1(remoteButtonMenu_Hold);
        case RemoteButtonPlayHold: return QString::fromLatin1(remoteButtonPlay_Hold);
        case RemoteButtonRightHold: return QString::fromLatin1(remoteButtonRight_Hold);
        case RemoteButtonLeftHold: return QString::fromLatin1(remoteButtonLeft_Hold);
        default: return std::nullopt;
    }
}

// Next and previous page trade places in page mode 2, so action 5 gives GoToPreviousPage there and
// GoToNextPage in modes 0 and 1. Comic changes, first and last page are not swapped. Numbers
// outside 1 to 10 give no command.
std::optional<ReaderCommand> RemoteButtonHandler::commandForAction(int actionCode, int pageMode) {
    const bool manga = pageMode == 2;
    switch (actionCode) {
        case 1: return ReaderCommand::ScrollPageUp;
        case 2: return ReaderCommand::ScrollPageDown;
        case 3: return ReaderCommand::ScrollPageLeft;
        case 4: return ReaderCommand::ScrollPageRight;
        case 5: return manga ? ReaderCommand::GoToPreviousPage : ReaderCommand::GoToNextPage;
        case 6: return manga ? ReaderCommand::GoToNextPage : ReaderCommand::GoToPreviousPage;
        case 7: return ReaderCommand::GoToFirstPage;
        case 8: return ReaderCommand::GoToLastPage;
        case 9: return ReaderCommand::GoToNextComic;
        case 10: return ReaderCommand::GoToPreviousComic;
        default: return std::nullopt;
    }
}

std::optional<ReaderCommand> RemoteButtonHandler::commandForButton(int buttonCode) const {
    // This code has no setting by design of the table above, so it leaves early and causes no
    // warning.
    if (buttonCode == RemoteControlSwitched) return std::nullopt;
    const auto key = settingForButton(buttonCode);
    if (!key) {
        qWarning("Unmapped event for button %d", buttonCode);
        return std::nullopt;
    }
    const QVariant value = settings_.value(*key);
    // An unset button is simply without action, and so is one whose value is not a number; neither
    // is logged.
    if (isNullValue(value)) return std::nullopt;
    bool ok = false;
    const int action = value.toInt(&ok);
    if (!ok) return std::nullopt;
    // Without a shown comic the mode stays 0, so pages are not swapped.
    int pageMode = 0;
    if (KeyValueCoding* info = target_.readerDocInfo()) pageMode = info->valueForKey(QStringLiteral("pageMode")).toInt();
    return commandForAction(action, pageMode);
}

void RemoteButtonHandler::remoteButton(int buttonCode, bool pressedDown, int /*clickCount*/) {
    // Activity is reported before any early return, so releases and buttons without an action
    // count as well.
    if (userActivity_)
        userActivity_();
    else
        updateSystemActivity();
    // Acting on the press alone keeps a press and its release from running the command twice.
    if (!pressedDown) return;
    const auto command = commandForButton(buttonCode);
    if (!command) return;
    // Scroll commands go out with a null sender, the others with the handler's own.
    target_.performReaderCommand(*command, isScrollCommand(*command) ? nullptr : sender_);
}

}  // namespace vlm
