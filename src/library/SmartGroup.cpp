/*
 * Converts a list's rules between the stored archive bytes and a live value, which is either a
 * predicate or a rule collection. The decoded value is cached beside the bytes it came from, and
 * predicate() decodes again once the stored bytes differ. setPredicate() writes the bytes and
 * refreshes both halves of the cache, while turning into a fault drops them. filterPredicate()
 * reduces either kind of value to a predicate.
 */
#include "library/SmartGroup.h"

#include <QDebug>

#include "library/SmartRuleCollection.h"
#include "platform/Archiver.h"

namespace vlm {

namespace {
QString s(const char* text) { return QString::fromLatin1(text); }
}  // namespace

QString SmartGroup::groupImageName() const {
    return groupImageName_.isEmpty() ? s("group_smart_list") : groupImageName_;
}

void SmartGroup::setGroupImageName(const QString& name) {
    if (name != groupImageName_) groupImageName_ = name;
}

QVariant SmartGroup::unarchivePredicateData(const QByteArray& data, Error* error) {
    SmartRule::registerArchiveClasses();
    // No data means a list without rules: the result is null and the error stays untouched.
    if (data.isEmpty()) return {};
    const auto value = KeyedArchiver::unarchiveObject(
        data, error, {s("Predicate"), s("SmartRuleCollection"), s("SmartRule")});
    if (!value) return {};
    // A decoded predicate that holds a null pointer fails this test and ends in the error below.
    if (value->metaType() == QMetaType::fromType<PredicatePtr>() && value->value<PredicatePtr>()) return *value;
    if (value->metaType() == QMetaType::fromType<SmartRuleCollection>()) return *value;
    setError(error, kArchiverErrorDomain, ArchiverDisallowedClass,
             QStringLiteral("The list's stored rules are neither a predicate nor a rule collection."));
    return {};
}

QVariant SmartGroup::predicate() {
    const QByteArray data = primitiveValueForKey(s("predicateData")).toByteArray();
    // Comparing bytes catches a change to the attribute that did not go through setPredicate(). An
    // unreadable archive is cached as null too, so its warning is not repeated on each call.
    if (!cachedPredicate_ || data != cachedFrom_) {
        Error error;
        cachedPredicate_ = unarchivePredicateData(data, &error);
        cachedFrom_ = data;
        if (!data.isEmpty() && cachedPredicate_->isNull())
            qWarning().noquote() << "Smart list" << name() << "has unreadable rules:" << error.message;
    }
    return *cachedPredicate_;
}

bool SmartGroup::isCachedObject(const QVariant& predicate) const {
    if (!cachedPredicate_) return false;
    const QVariant& cached = *cachedPredicate_;
    if (cached.metaType() != predicate.metaType()) return false;
    if (predicate.metaType() == QMetaType::fromType<PredicatePtr>())
        return cached.value<PredicatePtr>() == predicate.value<PredicatePtr>();
    if (predicate.metaType() == QMetaType::fromType<SmartRuleCollection>())
        return cached.value<SmartRuleCollection>() == predicate.value<SmartRuleCollection>();
    // Two null values count as different here, so setting null over unreadable bytes goes on to
    // remove them.
    return false;
}

void SmartGroup::setPredicate(const QVariant& predicate) {
    const QByteArray current = primitiveValueForKey(s("predicateData")).toByteArray();
    if (cachedPredicate_ && current == cachedFrom_ && isCachedObject(predicate)) return;
    // A null pointer or a value of another type is not storable and clears the rules.
    const bool storable = (predicate.metaType() == QMetaType::fromType<PredicatePtr>() &&
                           predicate.value<PredicatePtr>()) ||
                          predicate.metaType() == QMetaType::fromType<SmartRuleCollection>();
    if (!storable && current.isEmpty()) return;  // nothing stored, nothing to remove
    QByteArray data;
    if (storable) {
        Error error;
        const auto archived = KeyedArchiver::archivedData(predicate, &error);
        if (!archived) {
            qWarning().noquote() << "Smart list" << name() << "could not store its rules:" << error.message;
            // The stored bytes and the cache are both unchanged at this point, so the earlier
            // rules stay in force.
            return;
        }
        data = *archived;
    }
    setValueForKey(s("predicateData"), data.isEmpty() ? QVariant() : QVariant(data));
    // Value and bytes must change together, so that the next predicate() finds matching bytes and
    // returns this value without decoding it.
    cachedPredicate_ = storable ? predicate : QVariant();
    cachedFrom_ = data;
}

PredicatePtr SmartGroup::filterPredicate() {
    const QVariant stored = predicate();
    if (stored.metaType() == QMetaType::fromType<PredicatePtr>()) return stored.value<PredicatePtr>();
    if (stored.metaType() == QMetaType::fromType<SmartRuleCollection>())
        return stored.value<SmartRuleCollection>().predicate();
    // Reached when the list has no rules or they could not be read.
    return nullptr;
}

void SmartGroup::didTurnIntoFault() {
    cachedPredicate_.reset();
    cachedFrom_.clear();
    Group::didTurnIntoFault();
}

}  // namespace vlm
