/*
 * Shows an item in the desktop's file manager through an asynchronous D-Bus call, or opens its
 * parent folder when there is no bus or the call fails. Either way ends in revealFinished: before
 * revealItem returns when there is no bus, otherwise later, when the answer arrives. Moving to the
 * Trash is passed straight to FileSystem.
 */
#include "librarywindow/logic/DesktopServices.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "platform/FileSystem.h"

namespace vlm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");

// Another process reads the resulting URL, so a relative path must be resolved here. cleanPath
// also drops a trailing slash: without it the parent of "/a/b/" would come out as "/a/b" instead
// of "/a".
QString absolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

FreedesktopFileManager::FreedesktopFileManager(QDBusConnection bus, OpenUrl openUrl, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), openUrl_(std::move(openUrl)) {
    if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QDBusMessage FreedesktopFileManager::showItemsMessage(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolutePath(path)).toString()} << QString();
    return call;
}

QUrl FreedesktopFileManager::fallbackFolder(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(absolutePath(path)).path());
}

void FreedesktopFileManager::revealItem(const QString& path) {
    if (!bus_.isConnected()) return openFolder(path);
    // The watcher is owned by this object, which is also the connection's context, so an answer
    // arriving after destruction runs nothing.
    QDBusPendingCallWatcher* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(showItemsMessage(path)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError()) return openFolder(path);
        emit revealFinished(path, true);
    });
}

void FreedesktopFileManager::openFolder(const QString& path) {
    openUrl_(fallbackFolder(path));
    emit revealFinished(path, false);
}

std::optional<QString> FreedesktopTrash::moveToTrash(const QString& path, Error* error) {
    return FileSystem::moveToTrash(path, error);
}

}  // namespace vlm
