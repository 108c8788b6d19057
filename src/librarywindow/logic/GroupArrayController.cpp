/*
 * Sorts the library's lists and answers questions about them by turning the arranged objects back
 * into Group pointers. Naming and deletion are handed to GroupCommands and menus to
 * SourceListSections. A request to edit a smart list is only posted as a notification;
 * postGroupNotification writes the list under the key that groupOfNotification reads, so the two
 * must stay in step.
 */
#include "librarywindow/logic/GroupArrayController.h"

#include "library/Group.h"
#include "librarywindow/logic/GroupCommands.h"
#include "platform/ManagedObjectContext.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"

namespace vlm {

GroupArrayController::GroupArrayController(ManagedObjectContext& context, QObject* parent)
    : ArrayController(parent), context_(context) {
    setEntity(&context_, QStringLiteral("Group"));
    setSortDescriptors({SortDescriptor(QStringLiteral("priority"), true),
                        SortDescriptor(QStringLiteral("name"), true, QStringLiteral("compareNumerically:"))});
}

QVector<Group*> GroupArrayController::arrangedGroups() {
    QVector<Group*> out;
    const QVariantList& arranged = arrangedObjects();
    out.reserve(arranged.size());
    // Values that are not a Group are left out, so an index into the result equals a row only
    // while every arranged object is a Group.
    for (const QVariant& v : arranged)
        if (auto* group = objectFromValue<Group>(v)) out.push_back(group);
    return out;
}

int GroupArrayController::positionOfGroup(const Group* group) { return group ? rowOfObject(group) : -1; }

QString GroupArrayController::suggestUniqueName(const QString& base) {
    QStringList names;
    // The names come from the arranged lists, whereas the GroupCommands member of the same name
    // fetches them from the context.
    for (const Group* group : arrangedGroups()) names << group->name();
    return GroupCommands::suggestUniqueName(base, names);
}

bool GroupArrayController::deleteRows(const IndexSet& positions) {
    // Only the first position counts, even when several are given; an empty set or an object that
    // is not a Group ends in false.
    auto* group = positions.isEmpty() ? nullptr : dynamic_cast<Group*>(objectAt(int(positions.first())));
    if (!group) return false;
    return GroupCommands(context_).deleteGroup(*group);
}

QVector<SourceListMenuItem> GroupArrayController::contextualMenuForRow(int position) {
    auto* group = dynamic_cast<Group*>(objectAt(position));
    return group ? SourceListSections::contextMenu(*group) : QVector<SourceListMenuItem>();
}

void GroupArrayController::editSmartGroup(Group* group) {
    if (!group || !group->isSmartGroup()) return;
    postGroupNotification(QString::fromLatin1(ZEPHSmartGroupEditNotification), group);
}

void GroupArrayController::postGroupNotification(const QString& name, Group* group, QVariantMap userInfo) {
    // insert replaces whatever the caller stored under kGroupKey, so the `group` argument wins.
    // For a null group the key is present with an invalid value.
    userInfo.insert(QString::fromLatin1(kGroupKey), group ? group->selfValue() : QVariant());
    NotificationCenter::defaultCenter().post(name, group, userInfo);
}

Group* GroupArrayController::groupOfNotification(const QVariantMap& userInfo) {
    return objectFromValue<Group>(userInfo.value(QString::fromLatin1(kGroupKey)));
}

}  // namespace vlm
