/*
 * Chooses the status column's width, binding and sorting for a list, and fills in the numbers a
 * hand-ordered list shows there. isOrderedByHand decides for both, so layout and copied values
 * agree on which lists count.
 */
#include "librarywindow/logic/StatusColumnLayout.h"

#include "library/ComicBook.h"
#include "library/ManualGroup.h"

namespace vlm {

bool StatusColumnLayout::isOrderedByHand(const Group* group) {
    // The cast gives null for a null group, which therefore counts as not ordered by hand.
    return dynamic_cast<const ManualGroup*>(group) && group->priority() != Group::kLibraryPriority;
}

StatusColumnLayout StatusColumnLayout::forGroup(const Group* group) {
    StatusColumnLayout layout;
    if (isOrderedByHand(group)) {
        layout.showsDisplayOrder = true;
        layout.width = 48;
        layout.valueKeyPath = QStringLiteral("arrangedObjects.displayOrder");
        layout.sortPrototype = SortDescriptor(QStringLiteral("displayOrder"), true);
        layout.imageMargin = 13.0;
    } else {
        layout.valueKeyPath = QStringLiteral("arrangedObjects.statusImage");
    }
    return layout;
}

void StatusColumnLayout::copyDisplayOrdersToComics(Group& group) {
    if (!isOrderedByHand(&group)) return;
    // Members whose "comicBook" is missing or of another type are skipped.
    for (ManagedObject* member : group.members())
        if (auto* comic = dynamic_cast<ComicBook*>(member->objectForKey(QStringLiteral("comicBook"))))
            comic->setDisplayOrder(member->valueForKey(QStringLiteral("displayOrder")));
}

}  // namespace vlm
