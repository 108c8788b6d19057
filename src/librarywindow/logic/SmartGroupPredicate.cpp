#include "librarywindow/logic/SmartGroupPredicate.h"

#include <QDebug>

#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/UndoSteps.h"

namespace vlm {

namespace {

const QString kPredicateData = QStringLiteral("predicateData");

// The stored rules as a predicate; null when there are none or they cannot be read.
PredicatePtr storedPredicate(SmartGroup& group, const QByteArray& data) {
    if (data.isEmpty()) return nullptr;
    Error error;
    const QVariant stored = SmartGroup::unarchivePredicateData(data, &error);
    PredicatePtr p;
    if (stored.metaType() == QMetaType::fromType<PredicatePtr>()) p = stored.value<PredicatePtr>();
    else if (stored.metaType() == QMetaType::fromType<SmartRuleCollection>())
        p = stored.value<SmartRuleCollection>().predicate();
    if (!p)
        qWarning().noquote() << "Smart list" << group.name() << "has rules that cannot be used; it shows no comics"
                             << (error.message.isEmpty() ? QString() : u'(' + error.message + u')');
    return p;
}

}  // namespace

PredicatePtr SmartGroupPredicate::predicateToApply(SmartGroup& group, const QDateTime& now) {
    const QByteArray data = group.valueForKey(kPredicateData).toByteArray();
    PredicatePtr p = storedPredicate(group, data);
    ManagedObjectContext* context = group.managedObjectContext();
    if (!p) {
        p = Predicate::falsePredicate();
        if (data.isEmpty() && context) {
            const UndoRegistrationPause pause(*context);
            group.setPredicate(QVariant::fromValue(p));
        }
    }
    const QDateTime since = now.addSecs(-BuiltInGroups::kAppliedSpanSeconds);
    PredicatePtr refreshed;
    switch (BuiltInGroups::kindOf(group)) {
    case BuiltInGroups::SmartListKind::RecentlyAdded: refreshed = BuiltInGroups::recentlyAddedPredicate(since); break;
    case BuiltInGroups::SmartListKind::RecentlyRead: refreshed = BuiltInGroups::recentlyReadPredicate(since); break;
    case BuiltInGroups::SmartListKind::None: break;
    }
    if (refreshed) {
        if (context) {
            const UndoRegistrationPause pause(*context);
            group.setPredicate(QVariant::fromValue(refreshed));
        }
        p = refreshed;
    }
    return p;
}

PredicatePtr SmartGroupPredicate::predicateToEdit(SmartGroup& group) {
    return storedPredicate(group, group.valueForKey(kPredicateData).toByteArray());
}

}  // namespace vlm
