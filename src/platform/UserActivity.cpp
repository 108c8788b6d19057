#include "platform/UserActivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QtGlobal>
#include <mutex>

namespace vlm {
namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& handlerSlot() {
    static std::function<void()> h;
    return h;
}

// Whether a session bus can be reached without starting one: an address in
// the environment, or the per-user bus socket of the session manager.
bool sessionBusAdvertised() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void notifyScreenSaver() {
    // Never let a first button press launch a bus daemon.
    static const bool advertised = sessionBusAdvertised();
    if (!advertised) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                       service, QStringLiteral("SimulateUserActivity"));
    // Never start a service for this, and never wait: the answer (or the
    // error of a desktop without the service) is dropped.
    call.setAutoStartService(false);
    bus.send(call);
}

}  // namespace

void updateSystemActivity() {
    std::function<void()> handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    if (handler)
        handler();
    else
        notifyScreenSaver();
}

void setSystemActivityHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex());
    handlerSlot() = std::move(handler);
}

}  // namespace vlm
