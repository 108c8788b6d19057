#include "librarywindow/logic/SmartGroupPredicate.h"

#include <QDebug>
#include <QSet>
#include <optional>

#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

const QString kPredicateData = QStringLiteral("predicateData");
const QString kBookmarkPrefix = QStringLiteral("pages.bookmark.");
const QString kLocation = QStringLiteral("docInfo.url");
const QString kRecordedLocation = QStringLiteral("docInfo.recordedPath");

// The comics with a bookmark that passes `test`; absent when the bookmarks
// cannot be read.
std::optional<QVariantList> comicsWithBookmarks(const PredicatePtr& test, ManagedObjectContext& context) {
    Error error;
    const auto marks = context.executeFetchRequest(FetchRequest(QStringLiteral("Bookmark"), test), &error);
    if (!marks) {
        qWarning().noquote() << "The bookmarks could not be read:" << error.describe();
        return std::nullopt;
    }
    context.prefetchKeyPaths(*marks, {QStringLiteral("page.book")});
    QVariantList comics;
    QSet<const KeyValueCoding*> seen;
    for (ManagedObject* mark : *marks) {
        const QVariant comic = valueForKeyPath(mark->selfValue(), QStringLiteral("page.book"));
        if (const KeyValueCoding* c = objectFromValue(comic); c && !seen.contains(c)) {
            seen.insert(c);
            comics.push_back(comic);
        }
    }
    return comics;
}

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

PredicatePtr SmartGroupPredicate::predicateForFiltering(const PredicatePtr& predicate, ManagedObjectContext& context) {
    if (!predicate) return predicate;
    if (predicate->kind() == Predicate::Kind::Compound) {
        QVector<PredicatePtr> subs;
        bool changed = false;
        for (const PredicatePtr& sub : predicate->subpredicates()) {
            subs.push_back(predicateForFiltering(sub, context));
            changed |= subs.back() != sub;
        }
        return changed ? Predicate::compound(predicate->compoundType(), subs) : predicate;
    }
    if (predicate->kind() != Predicate::Kind::Comparison ||
        predicate->rightExpression().kind() != PredicateExpression::Kind::Constant)
        return predicate;
    const QString path = predicate->keyPath();
    if (path == kLocation)
        return Predicate::comparison(kRecordedLocation, predicate->operatorType(), predicate->constantValue(),
                                     predicate->modifier(), predicate->options());
    // A page without a bookmark passes no test that needs a value; "!=" and
    // tests against nothing it might pass, so they stay as they are.
    if (path.startsWith(kBookmarkPrefix) && predicate->modifier() == Predicate::Modifier::Any &&
        predicate->operatorType() != Predicate::Operator::NotEqual && !isNullValue(predicate->constantValue())) {
        const PredicatePtr test = Predicate::comparison(path.mid(kBookmarkPrefix.size()), predicate->operatorType(),
                                                        predicate->constantValue(), Predicate::Modifier::Direct,
                                                        predicate->options());
        const auto comics = comicsWithBookmarks(test, context);
        if (!comics) return predicate;
        if (comics->isEmpty()) return Predicate::falsePredicate();
        return Predicate::comparison(PredicateExpression::evaluatedObject(), Predicate::Operator::In,
                                     PredicateExpression::constant(QVariant(*comics)));
    }
    return predicate;
}

PredicatePtr SmartGroupPredicate::predicateToEdit(SmartGroup& group) {
    return storedPredicate(group, group.valueForKey(kPredicateData).toByteArray());
}

}  // namespace vlm
