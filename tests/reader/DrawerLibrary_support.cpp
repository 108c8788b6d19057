/*
 * Builds comics in an in-memory store and reads their pages back, so the drawer's tests need no
 * file on disk. The constructor ties a context to a coordinator that already holds the store, and
 * makeComic inserts the records there. The free functions read from the comic again on every call,
 * so they show whatever a test has changed since. Pages come back as plain pointers to records
 * inserted into the library's context.
 */
#include "DrawerLibrary.h"

#include <algorithm>

#include "library/LibraryModel.h"
#include "platform/ManagedObject.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

DrawerLibrary::DrawerLibrary() {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    coordinator_->addPersistentStore(PersistentStoreCoordinator::InMemoryStoreType(), QString());
    context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

// The record in docInfo gets a url when path is not empty; otherwise the url is left unset.
ManagedObject* DrawerLibrary::makeComic(const QStringList& names, const QString& path) {
    ManagedObject* comic = context_->insertNewObject("ComicBook");
    ManagedObject* info = context_->insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    if (!path.isEmpty()) info->setValueForKey("url", path);
    for (qsizetype i = 0; i < names.size(); ++i) {
        ManagedObject* page = context_->insertNewObject("ComicPage");
        page->setValueForKey("name", names[i]);
        // Display orders start at 1 while the index starts at 0, so the third name gets order 3.
        page->setValueForKey("displayOrder", int(i + 1));
        comic->addObject("pages", page);
    }
    // Settles the insertions before the caller starts its own edits.
    context_->processPendingChanges();
    return comic;
}

// A count of 3 gives p1.jpg, p2.jpg and p3.jpg with orders 1, 2 and 3; zero or less gives a comic
// without pages.
ManagedObject* DrawerLibrary::makeComic(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("p%1.jpg").arg(i);
    return makeComic(names);
}

QList<ManagedObject*> visiblePages(const ManagedObject* comic) {
    QList<ManagedObject*> pages;
    for (ManagedObject* page : comic->objectsForKey("pages"))
        if (!page->valueForKey("isHidden").toBool()) pages << page;
    // The sort is stable, so pages sharing a display order stay in the order the relationship
    // lists them.
    std::stable_sort(pages.begin(), pages.end(), [](ManagedObject* a, ManagedObject* b) {
        return a->valueForKey("displayOrder").toInt() < b->valueForKey("displayOrder").toInt();
    });
    return pages;
}

QStringList namesOf(const QList<ManagedObject*>& pages) {
    QStringList names;
    for (ManagedObject* page : pages) names << page->valueForKey("name").toString();
    return names;
}

QList<int> displayOrdersOf(const QList<ManagedObject*>& pages) {
    QList<int> orders;
    for (ManagedObject* page : pages) orders << page->valueForKey("displayOrder").toInt();
    return orders;
}

// Hidden pages are searched too. The first match wins when names repeat, and null means no page
// has that name.
ManagedObject* pageNamed(const ManagedObject* comic, const QString& name) {
    for (ManagedObject* page : comic->objectsForKey("pages"))
        if (page->valueForKey("name").toString() == name) return page;
    return nullptr;
}

}  // namespace vlm::test
