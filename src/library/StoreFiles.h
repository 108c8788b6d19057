// A store file together with the side files SQLite keeps beside it
// ("-journal", "-wal", "-shm"). They belong to the store: a hot journal
// left at a path would be played back into whatever store is put there
// next, so the side files are moved, copied and removed with their store,
// never left behind.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Error.h"

namespace vlm {

class StoreFiles {
public:
    StoreFiles() = delete;

    using Rename = std::function<bool(const QString& from, const QString& to)>;

    static const QStringList& sideSuffixes();
    // The store's files that exist: the store first, then its side files.
    static QStringList existingFiles(const QString& storePath);

    // Moves the store and its side files to `to` (nothing may be there).
    // All or nothing: after a failure whatever moved is moved back.
    // `rename` replaces the plain rename (tests inject failures).
    static bool move(const QString& from, const QString& to, Error* error = nullptr, const Rename& rename = {});
    // Copies the store and its side files to `to`, created exclusively.
    static bool copy(const QString& from, const QString& to, Error* error = nullptr);
    // Removes the store and its side files (regular files only).
    static void remove(const QString& storePath);
};

}  // namespace vlm
