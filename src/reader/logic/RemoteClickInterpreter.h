// Raw remote buttons turned into the codes the remote handler acts on.
//
// A listener reports a button going down and coming up. With simulated hold
// events on, a button that has a hold code is not reported at once: released
// before the hold delay it is reported as a press and a release of its own
// code; still down when the delay ends it is reported as a press of its hold
// code (the button code << 6, 128 to 4096), and its release as the release
// of that hold code. A repeated down of the button already down (key
// auto-repeat) is swallowed; a second button going down ends the first one's
// pending click first. Codes without a hold (8192, unknown codes) pass
// through unchanged. The hold delay runs on a single-shot timer that tests
// step with holdTimeout().
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace vlm {

class RemoteClickInterpreter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(int buttonCode, bool pressedDown, int clickCount)>;

    explicit RemoteClickInterpreter(Sink sink, QObject* parent = nullptr);

    void setSimulatesHoldEvents(bool on) { simulatesHold_ = on; }
    bool simulatesHoldEvents() const { return simulatesHold_; }
    void setHoldDelay(int milliseconds) { holdDelayMs_ = milliseconds; }
    int holdDelay() const { return holdDelayMs_; }

    // One raw event from the listener.
    void rawButton(int buttonCode, bool pressedDown);
    // The hold delay of the pending press has passed.
    void holdTimeout();
    bool isHoldPending() const { return pending_ != 0; }

    // The hold code of a button (0 for codes without one).
    static int holdCodeFor(int buttonCode);

private:
    void report(int buttonCode, bool pressedDown);
    void finishPendingAsClick();
    void endHold();

    Sink sink_;
    QTimer holdTimer_;
    bool simulatesHold_ = false;
    int holdDelayMs_ = 500;
    int pending_ = 0;  // down, hold not yet decided
    int holding_ = 0;  // hold code reported down
    int plainDown_ = 0;  // reported down without hold simulation
};

}  // namespace vlm
