// The list commands of the library window that change records: making,
// renaming and deleting lists, and adding dropped comics to a reading list.
//
// Each command is one undoable step in the context's undo manager (when it
// has one): making a list together with the comics it starts with, a
// rename, a deletion with its member records, a drop. The confirmation
// before a deletion is asked here too, through the shared Prompter, so no
// caller can delete a list with comics without it.
//
// Drops carry object identifiers, never row numbers of a table that may
// have changed since: each is resolved with existingObjectWithID, and a
// comic deleted meanwhile (or anything that is not a comic) is skipped. The
// data are read and checked before anything is made: a drop on empty space
// makes its list only when there is something to put in it, and a drop that
// adds nothing reports failure.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>

#include "library/Prompter.h"
#include "platform/ManagedObjectID.h"
#include "platform/Predicate.h"

namespace vlm {

class Group;
class ManagedObject;
class ManagedObjectContext;
class ManualGroup;
class SmartGroup;

class GroupCommands {
public:
    // The table layout a new list starts with (the comics table's own
    // columns); none stores no columns.
    using Columns = std::optional<QVariantList>;

    explicit GroupCommands(ManagedObjectContext& context) : context_(context) {}

    // `base` when no name in `taken` equals it, else the first free of
    // "base 1", "base 2", ...
    static QString suggestUniqueName(const QString& base, const QStringList& taken);
    // The same over the names of every list of the library.
    QString suggestUniqueName(const QString& base) const;

    // A new empty reading list named after "untitled list"; saves the
    // context (a failed save is logged and left to the next save point).
    ManualGroup* doAddList(const Columns& columns);
    // A new reading list holding `selectedComics` in their order (empty
    // when none are given); not saved.
    ManualGroup* doAddListFromSelection(const QList<ManagedObject*>& selectedComics, const Columns& columns);
    // A new smart list (priority 3000) with the editor's name and predicate
    // (none stores no rules); not saved.
    SmartGroup* doAddSmartList(const QString& name, const PredicatePtr& predicate, const Columns& columns);
    // Stores the editor's result in an existing smart list.
    void editSmartGroup(SmartGroup& group, const QString& name, const PredicatePtr& predicate);

    // Renames a list the user may rename; an empty text (or the same name)
    // changes nothing. Answers whether the name changed.
    bool renameGroup(Group& group, const QString& name);

    static bool canDeleteGroup(const Group& group);
    // A smart list, or a reading list with comics, is deleted only after asking.
    static bool deletionNeedsConfirmation(const Group& group);
    static Alert deletionAlert(const Group& group);
    // Deletes the list (and its member records) after the confirmation when
    // it needs one; false when it may not be deleted or the user declined.
    bool deleteGroup(Group& group);

    struct DropResult {
        bool accepted = false;
        ManualGroup* group = nullptr;  // the list the comics or files go to; null: the library alone
        int added = 0;                 // comics added
        bool createdList = false;      // the drop made `group` (the window selects it and edits its name)
    };
    // Comics dropped on `target` (null: empty space, which makes a reading
    // list named after the first comic added, or after "untitled list" when
    // it has no title).
    DropResult acceptComicDrop(Group* target, const QVector<ManagedObjectID>& comics, const Columns& columns);
    // Adds the comics that are not yet members, numbered after the current
    // members; with `willCreateNewList` the list takes the first added
    // comic's title. Answers how many were added.
    int userDroppedComicsOnGroup(ManualGroup& group, const QVector<ManagedObjectID>& comics, bool willCreateNewList);
    // Files dropped on `target` (null: empty space, which makes a reading
    // list named after the first path's last component). Nothing is
    // imported here: the caller imports the paths into `group` (null: the
    // library alone) kFileImportDelayMs later.
    DropResult acceptFileDrop(Group* target, const QStringList& paths, const Columns& columns);
    static constexpr int kFileImportDelayMs = 300;

    // The comics remembered as selected when the user last left `group`,
    // in order, skipping those deleted since and those `isShown` refuses;
    // the remembered selection is cleared.
    static QList<ManagedObject*> takeRememberedSelection(Group& group, ManagedObjectContext& context,
                                                         const std::function<bool(ManagedObject*)>& isShown);

private:
    ManualGroup* insertReadingList(const QString& name, const Columns& columns);
    std::vector<ManagedObject*> droppableComics(const ManualGroup* group, const QVector<ManagedObjectID>& comics);
    int addComics(ManualGroup& group, const std::vector<ManagedObject*>& comics, bool nameAfterFirst);

    ManagedObjectContext& context_;
};

}  // namespace vlm
