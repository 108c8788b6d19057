#include "librarywindow/logic/SmartGroupPredicate.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>

#include "library/ComicDocInfo.h"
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
const QString kComicDocInfo = QStringLiteral("ComicDocInfo");
const QString kDocInfo = QStringLiteral("docInfo");
const QString kFileAliasData = QStringLiteral("fileAliasData");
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

// Whether records of the entities a path goes through have unsaved changes:
// they would have to be read one by one anyway.
bool changedOnTheWay(ManagedObjectContext& context, const std::vector<const EntityDescription*>& reached) {
    auto onPath = [&](const ManagedObject* o) {
        return std::any_of(reached.begin(), reached.end(),
                           [&](const EntityDescription* e) { return o->entity()->isKindOfEntity(e); });
    };
    const std::vector<ManagedObject*> inserted = context.insertedObjects(), updated = context.updatedObjects(),
                                      deleted = context.deletedObjects();
    for (const std::vector<ManagedObject*>* changed : {&inserted, &updated, &deleted})
        if (std::any_of(changed->begin(), changed->end(), onPath)) return true;
    return false;
}

// The primary keys of the comics the store finds for `p`, kept in `kept` while
// no save writes the comics or the records reached; absent when the store
// cannot answer.
std::optional<std::vector<qint64>> keptKeys(const Predicate& p, PersistentStoreCoordinator& store,
                                            const EntityDescription* comics,
                                            const std::vector<const EntityDescription*>& reached,
                                            SmartGroupPredicate::StoredAnswers* kept,
                                            const std::function<std::optional<std::vector<qint64>>(Error*)>& read) {
    qint64 generation = store.generationOfEntity(comics);
    for (const EntityDescription* e : reached) generation += store.generationOfEntity(e);
    const QString rule = p.format();
    if (kept)
        if (auto it = kept->byRule.constFind(rule); it != kept->byRule.constEnd() && it->generation == generation)
            return it->keys;
    Error error;
    auto keys = read(&error);
    if (!keys) {
        qWarning().noquote() << "A smart list's rule is tested comic by comic:" << error.describe();
        if (kept) kept->byRule.remove(rule);
        return std::nullopt;
    }
    if (kept) kept->byRule.insert(rule, {generation, *keys});
    return keys;
}

// "SELF IN {the comics that pass}": the stored comics of `keys`, except that
// comics holding `firstKey` in memory are tested there with `p`: they may
// have unsaved changes, or members deleted since they were read that a
// relationship without an inverse still lists.
PredicatePtr comicsPassing(const Predicate& p, const QString& firstKey, const std::vector<qint64>& keys,
                           ManagedObjectContext& context, const EntityDescription* comics) {
    std::vector<ManagedObject*> held;
    for (ManagedObject* comic : context.registeredObjects())
        if (!comic->isDeleted() && comic->entity()->isKindOfEntity(comics) && context.holdsRelationship(comic, firstKey))
            held.push_back(comic);
    context.prefetchKeyPaths(held, p.keyPaths());
    QSet<const ManagedObject*> inMemory(held.begin(), held.end());
    QVariantList passing;
    for (ManagedObject* comic : held)
        if (p.evaluate(comic->selfValue())) passing.append(comic->selfValue());
    const QString identifier = context.persistentStoreCoordinator()->storeIdentifier();
    for (const qint64 key : keys) {
        ManagedObject* comic = context.objectWithID(ManagedObjectID::permanent(comics, identifier, key));
        if (comic && !comic->isDeleted() && !inMemory.contains(comic)) passing.append(comic->selfValue());
    }
    if (passing.isEmpty()) return Predicate::falsePredicate();
    return Predicate::comparison(PredicateExpression::evaluatedObject(), Predicate::Operator::In,
                                 PredicateExpression::constant(QVariant(passing)));
}

// The comparison `p` makes of each value it reads, on the value itself.
PredicatePtr testOfValues(const Predicate& p) {
    return Predicate::comparison(PredicateExpression::evaluatedObject(), p.operatorType(), p.rightExpression(),
                                 Predicate::Modifier::Direct, p.options());
}

// "ANY a.b.c op v" over the comics, where the path runs through relationships
// (one of them to-many) to a stored attribute, answered from the stored rows
// without making a record. Absent (the rule is then left as it is) for
// another form, when records of the entities the path goes through have
// unsaved changes, or when the store cannot answer.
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
    if (!crossesToMany || changedOnTheWay(context, reached)) return std::nullopt;
    const PredicatePtr test = testOfValues(p);
    const auto keys = keptKeys(p, *store, comics, reached, kept, [&](Error* error) {
        return store->keysReachingValue(comics, relationships, attribute,
                                        [&](const QVariant& v) { return test->evaluate(v); }, error);
    });
    if (!keys) return std::nullopt;
    return comicsPassing(p, relationships.front(), *keys, context, comics);
}

// A test of the recorded location ("docInfo.recordedPath op v"), answered
// from the stored alias data without making the comics' reading states.
std::optional<PredicatePtr> locationFromStore(const Predicate& p, ManagedObjectContext& context,
                                              SmartGroupPredicate::StoredAnswers* kept) {
    if (p.modifier() != Predicate::Modifier::Direct) return std::nullopt;
    PersistentStoreCoordinator* store = context.persistentStoreCoordinator();
    const EntityDescription* comics = context.model().entity(kComicBook);
    const EntityDescription* docInfo = context.model().entity(kComicDocInfo);
    if (!store || !store->hasStore() || !comics || !docInfo) return std::nullopt;
    if (changedOnTheWay(context, {docInfo})) return std::nullopt;
    const PredicatePtr test = testOfValues(p);
    const auto keys = keptKeys(p, *store, comics, {docInfo}, kept, [&](Error* error) -> std::optional<std::vector<qint64>> {
        const auto values = store->valuesAlongToOnes(comics, {kDocInfo}, kFileAliasData, error);
        if (!values) return std::nullopt;
        std::vector<qint64> passing;
        for (const auto& [key, data] : *values) {
            // What the reading state answers for "recordedPath".
            const QString path = ComicDocInfo::recordedPathOfData(data.toByteArray());
            if (test->evaluate(path.isEmpty() ? QVariant() : QVariant(path))) passing.push_back(key);
        }
        return passing;
    });
    if (!keys) return std::nullopt;
    return comicsPassing(p, kDocInfo, *keys, context, comics);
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

namespace {

// The filtering form; with no context, only what is tested comic by comic
// (the recorded location), nothing answered for all comics at once.
PredicatePtr filteringForm(const PredicatePtr& predicate, ManagedObjectContext* context,
                           SmartGroupPredicate::StoredAnswers* kept) {
    if (!predicate) return predicate;
    if (predicate->kind() == Predicate::Kind::Compound) {
        QVector<PredicatePtr> subs;
        bool changed = false;
        for (const PredicatePtr& sub : predicate->subpredicates()) {
            subs.push_back(filteringForm(sub, context, kept));
            changed |= subs.back() != sub;
        }
        return changed ? Predicate::compound(predicate->compoundType(), subs) : predicate;
    }
    if (predicate->kind() != Predicate::Kind::Comparison ||
        predicate->rightExpression().kind() != PredicateExpression::Kind::Constant)
        return predicate;
    if (context)
        if (auto answered = answeredFromStore(*predicate, *context, kept)) return *answered;
    const QString path = predicate->keyPath();
    if (path == kLocation) {
        const PredicatePtr recorded = Predicate::comparison(kRecordedLocation, predicate->operatorType(),
                                                            predicate->constantValue(), predicate->modifier(),
                                                            predicate->options());
        if (context)
            if (auto answered = locationFromStore(*recorded, *context, kept)) return *answered;
        return recorded;
    }
    // A page without a bookmark passes no test that needs a value; "!=" and
    // tests against nothing it might pass, so they stay as they are.
    if (context && path.startsWith(kBookmarkPrefix) && predicate->modifier() == Predicate::Modifier::Any &&
        predicate->operatorType() != Predicate::Operator::NotEqual && !isNullValue(predicate->constantValue())) {
        const PredicatePtr test = Predicate::comparison(path.mid(kBookmarkPrefix.size()), predicate->operatorType(),
                                                        predicate->constantValue(), Predicate::Modifier::Direct,
                                                        predicate->options());
        const auto comics = comicsWithBookmarks(test, *context);
        if (!comics) return predicate;
        if (comics->isEmpty()) return Predicate::falsePredicate();
        return Predicate::comparison(PredicateExpression::evaluatedObject(), Predicate::Operator::In,
                                     PredicateExpression::constant(QVariant(*comics)));
    }
    return predicate;
}

}  // namespace

PredicatePtr SmartGroupPredicate::predicateForFiltering(const PredicatePtr& predicate, ManagedObjectContext& context,
                                                        StoredAnswers* kept) {
    return filteringForm(predicate, &context, kept);
}

PredicatePtr SmartGroupPredicate::predicateForTesting(const PredicatePtr& predicate) {
    return filteringForm(predicate, nullptr, nullptr);
}

PredicatePtr SmartGroupPredicate::predicateToEdit(SmartGroup& group) {
    return storedPredicate(group, group.valueForKey(kPredicateData).toByteArray());
}

}  // namespace vlm
