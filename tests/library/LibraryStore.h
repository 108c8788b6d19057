// A library store for record tests: the application's model over an SQLite
// file in a temporary folder, and a switch that makes every later save fail.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/ManagedObjectContext.h"

namespace vlm::test {

class LibraryStore {
public:
    LibraryStore();
    ManagedObjectContext& context() { return *context_; }
    const QString& path() const { return path_; }
    // Another context on the same store: it sees only what was saved.
    std::unique_ptr<ManagedObjectContext> newContext() const;
    // Installs (or removes) triggers that abort every write to the store's tables.
    bool setWritesFail(bool fail);

private:
    QTemporaryDir dir_;
    QString path_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
};

// A comic with reading state, as record creation makes one.
ManagedObject* insertComic(ManagedObjectContext& context, const QString& title, const QString& path = {});

}  // namespace vlm::test
