// The library's own model in memory, with comics whose pages the pages
// drawer's tests reorder, hide and bookmark.
#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include "platform/ManagedObjectContext.h"

namespace vlm::test {

class DrawerLibrary {
public:
    DrawerLibrary();
    ManagedObjectContext& context() { return *context_; }
    // A comic (with reading state) whose pages are `names`, numbered 1..n
    // in that order; `path` is its file.
    ManagedObject* makeComic(const QStringList& names, const QString& path = QStringLiteral("/comics/Test.cbz"));
    // "p1.jpg" ... "p<count>.jpg".
    ManagedObject* makeComic(int count);

private:
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
};

// The comic's visible pages by display order, as a reading window lists them.
QList<ManagedObject*> visiblePages(const ManagedObject* comic);
QStringList namesOf(const QList<ManagedObject*>& pages);
QList<int> displayOrdersOf(const QList<ManagedObject*>& pages);
// The page named `name` of the comic.
ManagedObject* pageNamed(const ManagedObject* comic, const QString& name);

}  // namespace vlm::test
