/*
 * Turns media and volume key events into remote button reports through an event filter on the
 * application object. startListening() stores the callback and installs the filter, eventFilter()
 * maps the window's keys and calls back, and stopListening(), which the destructor also runs,
 * undoes both.
 */
#include "reader/views/KeyboardRemoteSource.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "reader/logic/RemoteButtonHandler.h"

namespace vlm {

KeyboardRemoteSource::KeyboardRemoteSource(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

KeyboardRemoteSource::~KeyboardRemoteSource() { stopListening(); }

int KeyboardRemoteSource::remoteButtonForKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_VolumeUp: return RemoteButtonPlus;
        case Qt::Key_VolumeDown: return RemoteButtonMinus;
        case Qt::Key_Menu: return RemoteButtonMenu;
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaPause:
        case Qt::Key_MediaTogglePlayPause: return RemoteButtonPlay;
        case Qt::Key_MediaNext: return RemoteButtonRight;
        case Qt::Key_MediaPrevious: return RemoteButtonLeft;
        default: return 0;
    }
}

bool KeyboardRemoteSource::startListening(EventFn fn) {
    if (!window_ || !QCoreApplication::instance()) return false;
    fn_ = std::move(fn);
    // A second call only replaces the callback; the flag keeps the filter from being installed
    // again.
    if (!installed_) {
        QCoreApplication::instance()->installEventFilter(this);
        installed_ = true;
    }
    return true;
}

void KeyboardRemoteSource::stopListening() {
    fn_ = nullptr;
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
}

bool KeyboardRemoteSource::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees events for every object in the program, so anything that is not a widget of
    // this window is passed on.
    if (!fn_ || !window_ || !widget || widget->window() != window_->window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int button = remoteButtonForKey(key->key());
    if (!button) return false;
    // Taking the shortcut override keeps a menu shortcut on the same key
    // from running as well.
    key->accept();
    // An accepted override is followed by the ordinary KeyPress, which does the reporting, so one
    // press is not counted twice.
    if (type == QEvent::ShortcutOverride || key->isAutoRepeat()) return true;
    // The copy keeps the callable alive if the callback itself calls stopListening(), which clears
    // fn_.
    const EventFn fn = fn_;
    fn(button, type == QEvent::KeyPress);
    return true;
}

}  // namespace vlm
