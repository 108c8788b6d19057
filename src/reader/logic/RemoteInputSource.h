// A source of remote-control buttons: the stand-in for the infrared
// remote's listener. It reports raw button codes (2 to 64 for the six
// buttons, 8192 when the remote went to another program) going down and
// coming up, on the main thread, only while it listens; while it listens
// the events it reports reach nothing else.
#pragma once

#include <functional>

namespace vlm {

class RemoteInputSource {
public:
    using EventFn = std::function<void(int buttonCode, bool pressedDown)>;

    virtual ~RemoteInputSource() = default;
    virtual bool isRemoteAvailable() const = 0;
    // Starts reporting to `fn`; false when no remote can be listened to.
    virtual bool startListening(EventFn fn) = 0;
    // Stops reporting; safe to repeat.
    virtual void stopListening() = 0;
};

// A remote driven by the caller (tests, the command-line probe).
class ScriptedRemoteSource : public RemoteInputSource {
public:
    bool isRemoteAvailable() const override { return available; }
    bool startListening(EventFn fn) override;
    void stopListening() override { fn_ = nullptr; }
    bool isListening() const { return bool(fn_); }

    // Reports an event when listening; false otherwise.
    bool send(int buttonCode, bool pressedDown);

    bool available = true;

private:
    EventFn fn_;
};

}  // namespace vlm
