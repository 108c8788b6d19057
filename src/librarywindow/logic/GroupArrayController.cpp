#include "librarywindow/logic/GroupArrayController.h"

#include <QSet>

#include "library/Group.h"

namespace vlm {

GroupArrayController::GroupArrayController(ManagedObjectContext& context, QObject* parent)
    : ArrayController(parent) {
    setEntity(&context, QStringLiteral("Group"));
    setSortDescriptors({SortDescriptor(QStringLiteral("priority")),
                        SortDescriptor(QStringLiteral("name"), true, QStringLiteral("compareNumerically:"))});
}

QString GroupArrayController::suggestUniqueName(const QString& base) {
    QSet<QString> taken;
    for (const QVariant& v : arrangedObjects())
        if (auto* list = objectFromValue<Group>(v)) taken.insert(list->name());
    if (!taken.contains(base)) return base;
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1 %2").arg(base, QString::number(n));
        if (!taken.contains(name)) return name;
    }
}

Group* GroupArrayController::groupNamed(const QString& name) {
    for (const QVariant& v : arrangedObjects()) {
        auto* list = objectFromValue<Group>(v);
        if (!list || list->name() != name) continue;
        switch (list->priority()) {
        case Group::kLibraryPriority:
        case Group::kBuiltInSmartListPriority:
        case Group::kSmartListPriority:
        case Group::kReadingListPriority: return list;
        default: break;
        }
    }
    return nullptr;
}

}  // namespace vlm
