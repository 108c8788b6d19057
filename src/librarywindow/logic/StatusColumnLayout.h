// The comics table's status column for the list being shown: in a reading
// list it shows each comic's place in the list beside its status image and
// sorts by that place; everywhere else it is the status image alone.
#pragma once

#include <QString>
#include <optional>

#include "platform/SortDescriptor.h"

namespace vlm {

class Group;

struct StatusColumnLayout {
    bool showsDisplayOrder = false;  // a display-order cell: right-aligned number, image on the right
    int width = 16;                  // also the minimum and maximum width, in points
    QString valueKeyPath;            // bound on the comics controller
    std::optional<SortDescriptor> sortPrototype;
    double imageMargin = 0;          // reserved beside the image (display-order cell)

    // For `group` (null: as for the library list).
    static StatusColumnLayout forGroup(const Group* group);
    // A reading list other than the library list: ordered by hand.
    static bool isOrderedByHand(const Group* group);
    // Copies each member's display order into its comic's in-memory
    // "displayOrder", which the column shows; does nothing for other lists.
    static void copyDisplayOrdersToComics(Group& group);
};

}  // namespace vlm
