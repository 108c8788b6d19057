#include "platform/UserActivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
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

void notifyScreenSaver() {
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
