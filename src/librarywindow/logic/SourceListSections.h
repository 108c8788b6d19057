// The source list's rows without a view: the lists in display order, the
// three sections they are shown in, the list to select after the selected
// one was deleted, and each list's context menu.
//
// Order: priority ascending, then name compared numerically ("List 2" before
// "List 10"). Sections, each a heading row followed by its lists:
//   LIBRARY ("library")             the list of priority 1000, shown as "Comics"
//   SMART LISTS ("smartLists")      lists of priority 2000
//   READING LISTS ("readingLists")  lists of priority 3000, then 4000
// A list of any other priority has no row. Headings are not lists: they are
// never selected, edited or dropped on (the rows say which is which), and
// the headings and "Comics" are shown as written, not translated.
#pragma once

#include <QString>
#include <QVector>

namespace vlm {

class Group;

struct SourceListRow {
    enum class Kind { Heading, List };
    Kind kind = Kind::Heading;
    QString title;
    QString identifier;
    QString iconName;       // lists only
    Group* group = nullptr;  // lists only
    int section = 0;        // 0 LIBRARY, 1 SMART LISTS, 2 READING LISTS

    bool isHeading() const { return kind == Kind::Heading; }
};

// The entries of a list's context menu, in order.
enum class SourceListMenuItem { EditSmartList, Separator, Delete };

class SourceListSections {
public:
    SourceListSections() = delete;

    // `groups` sorted as the source list shows them (a stable sort).
    static QVector<Group*> arranged(QVector<Group*> groups);
    // The rows of the arranged lists: the three headings, each followed by its lists.
    static QVector<SourceListRow> rows(const QVector<Group*>& arranged);
    // The row of `group`; -1 when it has none.
    static int rowOfGroup(const QVector<SourceListRow>& rows, const Group* group);

    // The list to select once the list at `deletedRow` of `rowsBefore` is
    // gone: the nearest list row (the one that moves into its place first,
    // then the one before it, then further out), never a heading; null when
    // no other list is left.
    static Group* groupToSelectAfterDeleting(const QVector<SourceListRow>& rowsBefore, int deletedRow);

    // "Edit Smart List", a separator and "Delete" for an editable smart list;
    // "Delete" for an editable reading list; nothing for the built-in lists.
    static QVector<SourceListMenuItem> contextMenu(const Group& group);
};

}  // namespace vlm
