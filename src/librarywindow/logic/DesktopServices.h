// What the library's comic commands ask of the desktop: showing a file in
// the file manager, and moving an item to the Trash. Each is a small
// interface, so the commands run in tests without a session bus and without
// touching the user's Trash; the freedesktop implementations below are what
// the application uses.
//
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/Error.h"

namespace vlm {

class FileManagerReveal {
public:
    virtual ~FileManagerReveal() = default;
    // Shows the item at `path` selected in a file-manager window; returns at
    // once, and whatever goes wrong later is not reported back.
    virtual void revealItem(const QString& path) = 0;
};

// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1
// ShowItems, never waiting for the answer). With no bus, or when the call
// comes back as an error (no file manager offers the service), the item's
// folder is opened instead, which every desktop can do.
class FreedesktopFileManager : public QObject, public FileManagerReveal {
    Q_OBJECT
public:
    using OpenUrl = std::function<bool(const QUrl&)>;

    // `bus` is the session bus unless a test gives another; `openUrl` opens
    // the fallback folder (QDesktopServices::openUrl when empty).
    explicit FreedesktopFileManager(QDBusConnection bus = QDBusConnection::sessionBus(), OpenUrl openUrl = {},
                                    QObject* parent = nullptr);

    void revealItem(const QString& path) override;

    // The ShowItems call for the item (its file URL, no start-up id).
    static QDBusMessage showItemsMessage(const QString& path);
    // The folder opened in place of the call: the item's parent folder.
    static QUrl fallbackFolder(const QString& path);

signals:
    // The call was answered (`shown`) or the folder was opened instead.
    void revealFinished(const QString& path, bool shownByFileManager);

private:
    void openFolder(const QString& path);

    QDBusConnection bus_;
    OpenUrl openUrl_;
};

class ItemTrash {
public:
    virtual ~ItemTrash() = default;
    // Moves the file or folder into the Trash; the path it has there, or
    // absent with the error.
    virtual std::optional<QString> moveToTrash(const QString& path, Error* error) = 0;
};

// The freedesktop Trash of the item's volume (FileSystem::moveToTrash).
class FreedesktopTrash : public ItemTrash {
public:
    std::optional<QString> moveToTrash(const QString& path, Error* error) override;
};

}  // namespace vlm
