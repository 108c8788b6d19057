// The media and volume keys as the remote's buttons, for one window.
//
// Volume up and down stand for Plus and Minus, the menu key for Menu, play /
// pause for Play, next and previous track for Right and Left. While
// listening, those keys pressed in the window (or any of its children) are
// taken before the focused widget sees them and reported as raw buttons;
// the keyboard's auto-repeat is dropped, so a key held down is one press and
// one release, and the click interpreter tells holds by the time between
// them. Other keys and other windows are left alone. Key presses reach the
// program only while one of its windows is active, so a remote is always
// "available" here.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "reader/logic/RemoteInputSource.h"

namespace vlm {

class KeyboardRemoteSource : public QObject, public RemoteInputSource {
    Q_OBJECT
public:
    explicit KeyboardRemoteSource(QWidget* window, QObject* parent = nullptr);
    ~KeyboardRemoteSource() override;

    bool isRemoteAvailable() const override { return true; }
    bool startListening(EventFn fn) override;
    void stopListening() override;

    // The raw button of a Qt key code, 0 for keys that are no button.
    static int remoteButtonForKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    EventFn fn_;
    bool installed_ = false;
};

}  // namespace vlm
