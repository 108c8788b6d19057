#include "reader/logic/RemoteClickInterpreter.h"

#include <QPointer>

#include "reader/logic/RemoteButtonHandler.h"

namespace vlm {

RemoteClickInterpreter::RemoteClickInterpreter(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {
    holdTimer_.setSingleShot(true);
    connect(&holdTimer_, &QTimer::timeout, this, &RemoteClickInterpreter::holdTimeout);
}

int RemoteClickInterpreter::holdCodeFor(int buttonCode) {
    switch (buttonCode) {
        case RemoteButtonPlus:
        case RemoteButtonMinus:
        case RemoteButtonMenu:
        case RemoteButtonPlay:
        case RemoteButtonRight:
        case RemoteButtonLeft: return buttonCode << 6;
        default: return 0;
    }
}

void RemoteClickInterpreter::report(int buttonCode, bool pressedDown) {
    // The sink may end this object; it runs from a copy.
    const Sink sink = sink_;
    sink(buttonCode, pressedDown, 1);
}

void RemoteClickInterpreter::finishPendingAsClick() {
    if (!pending_) return;
    holdTimer_.stop();
    const int code = pending_;
    pending_ = 0;
    // A command run for the press may close the full screen and with it this
    // interpreter: the release goes out only while it still exists.
    QPointer<RemoteClickInterpreter> alive(this);
    report(code, true);
    if (alive) report(code, false);
}

void RemoteClickInterpreter::endHold() {
    if (!holding_) return;
    const int code = holding_;
    holding_ = 0;
    report(code, false);
}

void RemoteClickInterpreter::rawButton(int buttonCode, bool pressedDown) {
    const int hold = holdCodeFor(buttonCode);
    if (!simulatesHold_ || !hold) {
        if (pressedDown) {
            if (plainDown_ == buttonCode && hold) return;  // auto-repeat of a button already down
            if (hold) plainDown_ = buttonCode;
        } else if (hold) {
            if (plainDown_ != buttonCode) return;  // a release without its press
            plainDown_ = 0;
        }
        report(buttonCode, pressedDown);
        return;
    }
    if (pressedDown) {
        if (pending_ == buttonCode || holding_ == hold) return;
        QPointer<RemoteClickInterpreter> alive(this);
        finishPendingAsClick();
        if (!alive) return;
        endHold();
        if (!alive) return;
        pending_ = buttonCode;
        holdTimer_.start(holdDelayMs_);
        return;
    }
    if (pending_ == buttonCode)
        finishPendingAsClick();
    else if (holding_ == hold)
        endHold();
}

void RemoteClickInterpreter::holdTimeout() {
    holdTimer_.stop();
    if (!pending_) return;
    holding_ = holdCodeFor(pending_);
    pending_ = 0;
    report(holding_, true);
}

}  // namespace vlm
