// Every list of the library, in the order the source list shows them:
// priority ascending, then name compared numerically ("List 2" before
// "List 10"). The content is the "Group" entity of the library's context,
// so lists made, renamed, deleted or brought back by an undo join, move and
// leave by themselves (from the context's change notices).
//
// Besides the order it answers what the source list asks of the lists as a
// whole: a unique name for a new list, the deletion of a list (after the
// confirmation GroupCommands asks for), the entries of a list's context menu,
// and the request to edit a smart list's rules, posted as
// "ZEPHSmartGroupEditNotification" with the list as an ObjectRef under
// kGroupKey of the user info (the notice's object is the list too, for
// observers that filter by sender). Main thread only.
#pragma once

#include <QString>
#include <QVector>

#include "librarywindow/logic/SourceListSections.h"
#include "platform/ArrayController.h"
#include "platform/IndexSet.h"

namespace vlm {

class Group;
class ManagedObjectContext;

class GroupArrayController : public ArrayController {
    Q_OBJECT
public:
    // The user-info key under which the list notifications carry their list.
    static constexpr char kGroupKey[] = "group";

    explicit GroupArrayController(ManagedObjectContext& context, QObject* parent = nullptr);

    ManagedObjectContext& context() const { return context_; }
    // The arranged lists.
    QVector<Group*> arrangedGroups();
    // The list's position in the arranged lists, by identity; -1 when none.
    int positionOfGroup(const Group* group);

    // `base` when no list has that name, else the first free "base 1", "base 2", ...
    QString suggestUniqueName(const QString& base);
    // Deletes the list at the first position, after asking when it holds
    // comics or rules; a built-in list is never deleted. Answers whether a
    // list was deleted.
    bool deleteRows(const IndexSet& positions);
    // The entries of the context menu of the list at `position`.
    QVector<SourceListMenuItem> contextualMenuForRow(int position);
    // Posts "ZEPHSmartGroupEditNotification" for a smart list; nothing otherwise.
    void editSmartGroup(Group* group);

    // Posts `name` with the list as the object and under kGroupKey.
    static void postGroupNotification(const QString& name, Group* group, QVariantMap userInfo = {});
    // The list a list notification carries; null when none.
    static Group* groupOfNotification(const QVariantMap& userInfo);

private:
    ManagedObjectContext& context_;
};

}  // namespace vlm
