/*
 * Decides whether a drop is a copy or is refused, from the row under it and the state passed in;
 * nothing is changed here. Both checks share one test for rows that take nothing.
 */
#include "librarywindow/logic/SourceListDrops.h"

#include "library/Group.h"
#include "librarywindow/logic/SourceListSections.h"

namespace vlm {

namespace {

// Headings, smart lists and the built-in smart lists take nothing.
bool refusesEverything(const SourceListRow& row) {
    if (row.isHeading() || !row.group) return true;
    if (row.group->isSmartGroup() || !row.group->allowsMembers()) return true;
    // Of the default groups, only the one with the library priority gets past this test.
    return row.group->isDefault() && row.group->priority() != Group::kLibraryPriority;
}

bool isLibraryList(const Group& group) { return group.priority() == Group::kLibraryPriority; }

}  // namespace

DropOperation SourceListDrops::validateComicDrop(const SourceListRow* row, bool onRow, const Group* shownGroup) {
    if (!row) return DropOperation::Copy;
    // The order matters: refusesEverything is true for a row without a group, so isLibraryList can
    // dereference it.
    if (refusesEverything(*row) || isLibraryList(*row->group)) return DropOperation::None;
    if (!onRow || row->group == shownGroup) return DropOperation::None;
    return DropOperation::Copy;
}

DropOperation SourceListDrops::validateFileDrop(const SourceListRow* row, bool onRow, bool importRunning) {
    if (importRunning || !onRow) return DropOperation::None;
    if (row && refusesEverything(*row)) return DropOperation::None;
    return DropOperation::Copy;
}

}  // namespace vlm
