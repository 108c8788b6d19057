#include "librarywindow/logic/SmartGroupPredicate.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <optional>

#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectID.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm {

namespace {

const QString kPredicateData = QStringLiteral("predicateData");
const QString kComicBook = QStringLiteral("ComicBook");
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

// "ANY a.b.c op v" over the comics, where the path runs through relationships
// (one of them to-many) to a stored attribute, answered from the stored rows
// without making a record: "SELF IN {the comics that pass}". Comics that
// hold the path's first relationship in memory are tested there. Absent (the rule is then left as it is) for another form,
// when records of the entities the path goes through have unsaved changes,
// or when the store cannot answer.
std::optional<PredicatePtr> answeredFromStore(const Predicate& p, ManagedObjectContext& context,
                                              SmartGroupPredicate::StoredAnswers* kept) {
    if (p.kind() != Predicate::Kind::Comparison || p.modifier() != Predicate::Modifier::Any ||
        p.leftExpression().kind() != PredicateExpression::Kind::KeyPath ||
        p.rightExpression().kind() != PredicateExpression::Kind::Constant)
        return std::nullopt;
    PersistentStoreCoordinator* store = context.persistentStoreCoordinator();
    const EntityDescription* comics = context.model().entity(kComicBook);
    if (!store || !store->hasStore() || !comics) return std::nullopt;
    QStringList relationships = p.keyPath().split(u'.');
    const QString attribute = relationships.takeLast();
    if (relationships.isEmpty() || p.keyPath().contains(u'@')) return std::nullopt;
    std::vector<const EntityDescription*> reached;
    bool crossesToMany = false;
    for (const EntityDescription* at = comics; const QString& key : relationships) {
        const RelationshipDescription* r = at->relationship(key);
        if (!r) return std::nullopt;
        crossesToMany |= r->isToMany;
        at = at->destinationEntity(*r);
        if (!at) return std::nullopt;
        reached.push_back(at);
    }
    if (!crossesToMany) return std::nullopt;
    auto onPath = [&](const ManagedObject* o) {
        return std::any_of(reached.begin(), reached.end(),
                           [&](const EntityDescription* e) { return o->entity()->isKindOfEntity(e); });
    };
    const std::vector<ManagedObject*> inserted = context.insertedObjects(), updated = context.updatedObjects(),
                                      deleted = context.deletedObjects();
    // Records on the way with unsaved changes would have to be read one by one anyway.
    for (const std::vector<ManagedObject*>* changed : {&inserted, &updated, &deleted})
        if (std::any_of(changed->begin(), changed->end(), onPath)) return std::nullopt;

    // Each value tested as the comparison tests the values it meets.
    const PredicatePtr test = Predicate::comparison(PredicateExpression::evaluatedObject(), p.operatorType(),
                                                    p.rightExpression(), Predicate::Modifier::Direct, p.options());
    // Saves that wrote the records the answer reads (the comics' own for links kept with them).
    qint64 generation = store->generationOfEntity(comics);
    for (const EntityDescription* e : reached) generation += store->generationOfEntity(e);
    SmartGroupPredicate::StoredAnswers::Answer* answer = nullptr;
    SmartGroupPredicate::StoredAnswers::Answer fresh;
    if (kept) answer = &kept->byRule[p.format()];
    if (!answer) answer = &fresh;
    if (answer->generation != generation) {
        Error error;
        auto keys = store->keysReachingValue(comics, relationships, attribute,
                                             [&](const QVariant& v) { return test->evaluate(v); }, &error);
        if (!keys) {
            qWarning().noquote() << "A smart list's rule is tested comic by comic:" << error.describe();
            if (kept) kept->byRule.remove(p.format());
            return std::nullopt;
        }
        answer->keys = std::move(*keys);
        answer->generation = generation;
    }
    const std::vector<qint64>* keys = &answer->keys;
    // Comics that hold the start of the path in memory are tested there: they
    // may have unsaved changes, or members deleted since they were read
    // that a relationship without an inverse still lists.
    std::vector<ManagedObject*> held;
    for (ManagedObject* comic : context.registeredObjects())
        if (!comic->isDeleted() && comic->entity()->isKindOfEntity(comics) &&
            context.holdsRelationship(comic, relationships.front()))
            held.push_back(comic);
    context.prefetchKeyPaths(held, {p.keyPath()});
    QSet<const ManagedObject*> inMemory(held.begin(), held.end());
    QVariantList passing;
    for (ManagedObject* comic : held)
        if (p.evaluate(comic->selfValue())) passing.append(comic->selfValue());
    const QString identifier = store->storeIdentifier();
    for (const qint64 key : *keys) {
        ManagedObject* comic = context.objectWithID(ManagedObjectID::permanent(comics, identifier, key));
        if (comic && !comic->isDeleted() && !inMemory.contains(comic)) passing.append(comic->selfValue());
    }
    if (passing.isEmpty()) return Predicate::falsePredicate();
    return Predicate::comparison(PredicateExpression::evaluatedObject(), Predicate::Operator::In,
                                 PredicateExpression::constant(QVariant(passing)));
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

PredicatePtr SmartGroupPredicate::predicateForFiltering(const PredicatePtr& predicate, ManagedObjectContext& context,
                                                        StoredAnswers* kept) {
    if (!predicate) return predicate;
    if (predicate->kind() == Predicate::Kind::Compound) {
        QVector<PredicatePtr> subs;
        bool changed = false;
        for (const PredicatePtr& sub : predicate->subpredicates()) {
            subs.push_back(predicateForFiltering(sub, context, kept));
            changed |= subs.back() != sub;
        }
        return changed ? Predicate::compound(predicate->compoundType(), subs) : predicate;
    }
    if (predicate->kind() != Predicate::Kind::Comparison ||
        predicate->rightExpression().kind() != PredicateExpression::Kind::Constant)
        return predicate;
    if (auto answered = answeredFromStore(*predicate, context, kept)) return *answered;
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
