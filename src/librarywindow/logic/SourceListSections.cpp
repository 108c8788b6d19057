/*
 * Turns groups into the rows of the source list and answers questions about those rows. Groups go
 * through arranged first, because rows deals them into sections in the order they arrive and does
 * no sorting itself; the row lookups then work on the list that rows built. No state is kept
 * between calls. The rows carry plain group pointers, so the groups must outlive them.
 */
#include "librarywindow/logic/SourceListSections.h"

#include <algorithm>

#include "library/Group.h"
#include "platform/StringCompare.h"

namespace vlm {

namespace {
QString s(const char* text) { return QString::fromLatin1(text); }
}  // namespace

QVector<Group*> SourceListSections::arranged(QVector<Group*> groups) {
    // Nulls must go before the sort, since the comparison dereferences both groups.
    groups.removeAll(nullptr);
    std::stable_sort(groups.begin(), groups.end(), [](const Group* a, const Group* b) {
        if (a->priority() != b->priority()) return a->priority() < b->priority();
        return compareNumerically(a->name(), b->name()) < 0;
    });
    return groups;
}

QVector<SourceListRow> SourceListSections::rows(const QVector<Group*>& arranged) {
    const SourceListRow headings[] = {
        {SourceListRow::Kind::Heading, s("LIBRARY"), s("library"), {}, nullptr, 0},
        {SourceListRow::Kind::Heading, s("SMART LISTS"), s("smartLists"), {}, nullptr, 1},
        {SourceListRow::Kind::Heading, s("READING LISTS"), s("readingLists"), {}, nullptr, 2},
    };
    QVector<SourceListRow> sections[3];
    for (Group* group : arranged) {
        switch (group->priority()) {
        case Group::kLibraryPriority:
            sections[0].push_back({SourceListRow::Kind::List, s("Comics"), s("comics"), s("group_library"), group, 0});
            break;
        case Group::kBuiltInSmartListPriority:
            sections[1].push_back({SourceListRow::Kind::List, group->name(), group->name(), s("group_smart_list"), group, 1});
            break;
        // Both priorities share the third section and differ only in their icon; the smart lists
        // come first there only because arranged sorted them so.
        case Group::kSmartListPriority:
        case Group::kReadingListPriority:
            sections[2].push_back({SourceListRow::Kind::List, group->name(), group->name(),
                                   group->priority() == Group::kSmartListPriority ? s("group_smart_list")
                                                                                 : s("group_normal_list"),
                                   group, 2});
            break;
        default: break;  // shown nowhere
        }
    }
    QVector<SourceListRow> out;
    for (int i = 0; i < 3; ++i) {
        out.push_back(headings[i]);
        out += sections[i];
    }
    return out;
}

int SourceListSections::rowOfGroup(const QVector<SourceListRow>& rows, const Group* group) {
    // Heading rows hold a null group, so without this check a null argument would match the
    // heading at row 0.
    if (!group) return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].group == group) return i;
    return -1;
}

Group* SourceListSections::groupToSelectAfterDeleting(const QVector<SourceListRow>& rowsBefore, int deletedRow) {
    const int n = int(rowsBefore.size());
    auto listAt = [&](int row) -> Group* {
        if (row < 0 || row >= n || row == deletedRow || rowsBefore[row].isHeading()) return nullptr;
        return rowsBefore[row].group;
    };
    // Looks outwards one step at a time, below before above. With rows heading, A, heading, B, C,
    // deleting C (row 4) finds nothing at 5 and gives B; deleting A (row 1) meets headings at 2
    // and 0, then gives B at distance 2.
    for (int distance = 1; distance < n; ++distance) {
        if (Group* after = listAt(deletedRow + distance)) return after;
        if (Group* before = listAt(deletedRow - distance)) return before;
    }
    return nullptr;
}

QVector<SourceListMenuItem> SourceListSections::contextMenu(const Group& group) {
    // Tested before the kind of group, so a smart group that is default or not editable gets no
    // menu either.
    if (!group.isEditable() || group.isDefault()) return {};
    if (group.isSmartGroup())
        return {SourceListMenuItem::EditSmartList, SourceListMenuItem::Separator, SourceListMenuItem::Delete};
    if (group.allowsMembers()) return {SourceListMenuItem::Delete};
    return {};
}

}  // namespace vlm
