/*
 * Turns a stored rule into a predicate and carries rules and rule collections into and out of the
 * keyed archive. SmartRule::predicate() looks up the attribute and operator in the catalogue,
 * hands number and date rules to their own helpers, builds text rules itself, and applies negation
 * last. The helpers answer null for values they cannot use, and that null travels up so that the
 * rule counts as having no predicate. The only changing state is the replaceable clock, which is
 * guarded by a mutex and read by the "in the last" rules.
 */
#include "library/SmartRule.h"

#include <QDebug>
#include <QMutex>
#include <QVariantList>
#include <cmath>
#include <limits>
#include <optional>

#include "library/SmartGroupRules.h"
#include "library/SmartRuleCollection.h"
#include "platform/Archiver.h"
#include "platform/FileSystem.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectModel.h"

namespace vlm {

namespace {

// Initialising this constant is what runs the registration at start-up; the comma expression drops
// the void result and yields true.
const bool kArchiveClassesRegistered = (SmartRule::registerArchiveClasses(), true);

QMutex clockLock;
// The function object is created on first use, so it exists even if another static initialiser
// asks for the time. Callers must hold clockLock.
std::function<QDateTime()>& clockFunction() {
    static std::function<QDateTime()> clock;
    return clock;
}

QString s(const char* text) { return QString::fromLatin1(text); }

// The single entry of `list` whose "name" is `name`; none when there is no
// such entry or more than one.
std::optional<QVariantMap> uniqueEntryNamed(const QVariantList& list, const QString& name) {
    std::optional<QVariantMap> found;
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        if (map.value(s("name")).toString() != name) continue;
        // A second match makes the name ambiguous, and the rule is dropped rather than translated
        // with whichever entry came first.
        if (found) return std::nullopt;
        found = map;
    }
    return found;
}

// True when a relationship on the way to the key path's last key is to-many,
// as the library's model says.
bool crossesToMany(const QString& keyPath, const QString& entityName) {
    const auto model = LibraryModel::model();
    // Without a model the path counts as to-one and gets no ANY prefix.
    if (!model) return false;
    bool toMany = false;
    model->typeOfAttribute(keyPath, entityName, &toMany);
    return toMany;
}

// A LIKE pattern that matches `text` literally.
QString escapedForLike(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash is escaped as well, or one typed before a star would change the meaning of
        // the escape. The text a*b becomes a\*b.
        if (c == u'*' || c == u'?' || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

// Accepts whatever QVariant converts to a double, numeric strings included, but refuses infinities
// and NaN, which would make the later range checks and integer casts meaningless.
std::optional<double> numberValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Whole numbers are bound as integers, so that they compare with stored
// integers exactly.
QVariant numberConstant(double d) {
    // The bound lies below 2^63 (about 9.22e18), so the cast cannot overflow. 3.0 is bound as the
    // integer 3, while 2.5 stays a double.
    if (std::trunc(d) == d && std::fabs(d) < 9.0e18) return QVariant(qint64(d));
    return QVariant(d);
}

// Megabytes to bytes: the integer part times 2^20, in 64 bits; none when
// the product does not fit.
std::optional<qint64> megabytesToBytes(double megabytes) {
    const double whole = std::trunc(megabytes);
    // The limit is 8796093022207, the largest count whose product with 1048576 still fits. The
    // fraction is dropped first, so 1.5 megabytes give 1048576 bytes.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1048576;
    if (std::fabs(whole) > double(kLimit)) return std::nullopt;
    return qint64(whole) * 1048576;
}

// Only real date types are accepted; a date kept as text gives none. A plain date stands for the
// start of that day in local time.
std::optional<QDateTime> dateValue(const QVariant& value) {
    QDateTime date;
    if (value.typeId() == QMetaType::QDateTime) date = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate) date = value.toDate().startOfDay();
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<int> integerValue(const QVariant& value) {
    const auto d = numberValue(value);
    // The cap of one million keeps later arithmetic in range: weeks are multiplied by 7 in int,
    // which gives at most 7000000.
    if (!d || std::fabs(*d) > 1.0e6) return std::nullopt;
    return int(std::trunc(*d));
}

// 00:00 UTC of the first day of the date's month in the user's time zone: the
// month the user picked, bounded the way publication dates are stored.
QDateTime monthStartUTC(const QDateTime& date) {
    // The month is read in local time and only then labelled UTC. Local 31 March 2020, 23:30 gives
    // 2020-03-01 00:00 UTC, even where that instant is already April in UTC.
    const QDate day = date.toLocalTime().date();
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0), Qt::UTC);
}

// Every format string of this file is parsed here, so a failure is logged once and reaches the
// caller as null.
PredicatePtr parse(const QString& format, const QVariantList& args) {
    Error error;
    PredicatePtr p = Predicate::parse(format, args, &error);
    if (!p) qWarning().noquote() << "Smart rule gave no predicate:" << error.message;
    return p;
}

// key >= start AND key < end
PredicatePtr halfOpen(const QString& keyPath, const QDateTime& start, const QDateTime& end) {
    if (!start.isValid() || !end.isValid()) return nullptr;
    // The key path is passed twice because each %K takes an argument of its own.
    return parse(s("%K >= %@ AND %K < %@"), {keyPath, start, keyPath, end});
}

PredicatePtr between(const QString& keyPath, const QVariant& low, const QVariant& high) {
    // The two bounds are wrapped in one QVariant so that they fill the single %@ as a list instead
    // of counting as two arguments. BETWEEN includes both ends.
    return parse(s("%K BETWEEN %@"), {keyPath, QVariant(QVariantList{low, high})});
}

// Builds the positive form only. "dateDoesNotEqual" and "isNotInTheLast" return the same predicate
// as their counterparts, and SmartRule::predicate() puts the NOT around it. Adding a negation here
// would cancel that one.
PredicatePtr datePredicate(const QString& keyPath, const QString& operatorName, const QVariantMap& params) {
    const bool byMonth = keyPath == s("datePublished");
    if (operatorName == s("dateEquals") || operatorName == s("dateDoesNotEqual")) {
        const auto date = dateValue(params.value(s("date1")));
        if (!date) return nullptr;
        if (byMonth) {
            const QDateTime start = monthStartUTC(*date);
            // Any day of the month selects the whole month: 15 May 2021 gives from 2021-05-01 up
            // to but not including 2021-06-01.
            return halfOpen(keyPath, start, dateByAdding(start, 0, 1, 0));
        }
        const QDateTime start = dateAtZeroHour(date->toLocalTime());
        // The end is found by calendar addition, not by adding 24 hours, since a local day can be
        // shorter or longer when the clocks change.
        return halfOpen(keyPath, start, dateByAdding(start, 0, 0, 1));
    }
    if (operatorName == s("isInTheLast") || operatorName == s("isNotInTheLast")) {
        const auto count = integerValue(params.value(s("last1")));
        const auto unit = integerValue(params.value(s("last2")));
        if (!count || !unit) return nullptr;
        // The time is read once and serves as the end and as the base of the start. With last1 = 2
        // and last2 = 1 the range starts 14 days before it.
        const QDateTime end = SmartRule::now().toLocalTime();
        QDateTime start;
        switch (*unit) {
        case 0: start = dateByAdding(end, 0, 0, -*count); break;
        case 1: start = dateByAdding(end, 0, 0, -7 * *count); break;
        case 2: start = dateByAdding(end, 0, -*count, 0); break;
        default: return nullptr;
        }
        if (!start.isValid()) return nullptr;
        return between(keyPath, start, end);
    }
    if (operatorName == s("isDateInTheRange")) {
        const auto first = dateValue(params.value(s("date1")));
        const auto second = dateValue(params.value(s("date2")));
        if (!first || !second) return nullptr;
        // The second month is included whole: January to March runs from 1 January up to but not
        // including 1 April.
        if (byMonth) return halfOpen(keyPath, monthStartUTC(*first), dateByAdding(monthStartUTC(*second), 0, 1, 0));
        return between(keyPath, *first, *second);
    }
    if (operatorName == s("isAfter") || operatorName == s("isBefore")) {
        const auto date = dateValue(params.value(s("date1")));
        if (!date) return nullptr;
        const bool after = operatorName == s("isAfter");
        if (byMonth) {
            const QDateTime start = monthStartUTC(*date);
            // After a month: from the next month's first instant on.
            if (after) return parse(s("%K >= %@"), {keyPath, dateByAdding(start, 0, 1, 0)});
            return parse(s("%K < %@"), {keyPath, start});
        }
        return parse(after ? s("%K > %@") : s("%K < %@"), {keyPath, *date});
    }
    return nullptr;
}

// `predicateOperator` comes from the catalogue and becomes part of the format, while the numbers
// are bound as arguments. A missing or unusable number gives null, and so does a range that lacks
// its second one.
PredicatePtr numberPredicate(const QString& keyPath, const QString& operatorName, const QString& predicateOperator,
                             const QString& prefix, const QVariantMap& params) {
    const bool range = operatorName == s("isInTheRange");
    if (keyPath == s("rating")) {
        const auto first = numberValue(params.value(s("rating1")));
        if (!first) return nullptr;
        if (!range) return parse(prefix + s("%K ") + predicateOperator + s(" %@"), {keyPath, numberConstant(*first)});
        const auto second = numberValue(params.value(s("rating2")));
        if (!second) return nullptr;
        // Ratings may be entered in either order: 4 and 2 become >= 2 AND <= 4. Other number
        // ranges are not sorted.
        const double low = std::min(*first, *second), high = std::max(*first, *second);
        return parse(prefix + s("%K >= %@ AND ") + prefix + s("%K <= %@"),
                     {keyPath, numberConstant(low), keyPath, numberConstant(high)});
    }

    // Reads one bound in the unit the attribute is stored in. For "archiveSize" an entered 10
    // becomes 10485760; a size too large for 64 bits counts as missing.
    auto number = [&](const char* key) -> std::optional<QVariant> {
        const auto value = numberValue(params.value(s(key)));
        if (!value) return std::nullopt;
        if (keyPath == s("archiveSize")) {
            const auto bytes = megabytesToBytes(*value);
            if (!bytes) return std::nullopt;
            return QVariant(*bytes);
        }
        return numberConstant(*value);
    };
    const auto first = number("number1");
    if (!first) return nullptr;
    PredicatePtr p;
    if (range) {
        // The pair is taken as entered: a reversed range matches nothing.
        const auto second = number("number2");
        if (!second) return nullptr;
        p = parse(prefix + s("%K ") + predicateOperator + s(" %@"), {keyPath, QVariant(QVariantList{*first, *second})});
    } else {
        p = parse(prefix + s("%K ") + predicateOperator + s(" %@"), {keyPath, *first});
    }
    if (p && keyPath == s("issue")) {
        // A comic without an issue label has issue 0 but no issue at all.
        p = Predicate::andPredicate({parse(s("issueLabel != NULL"), {}), p});
    }
    return p;
}

}  // namespace

SmartRule::SmartRule(QString attributeName, QString operatorName, QVariantMap params)
    : attributeName_(std::move(attributeName)), operatorName_(std::move(operatorName)), params_(std::move(params)) {}

// A text rule on "title" with "contains" and the value Bat* ends as title like[c] "*Bat\**". With
// "doesNotContain" the same comparison is wrapped in NOT.
PredicatePtr SmartRule::predicate() const {
    if (attributeName_.isEmpty() || operatorName_.isEmpty() || params_.isEmpty()) return nullptr;
    const QVariantMap& rules = SmartGroupRules::rules();

    const auto attribute = uniqueEntryNamed(rules.value(s("attributes")).toList(), attributeName_);
    if (!attribute) return nullptr;
    const QString operatorSet = attribute->value(s("operator")).toString();
    const auto op = uniqueEntryNamed(rules.value(operatorSet).toList(), operatorName_);
    if (!op) return nullptr;
    const QString predicateOperator = op->value(s("operator")).toString();

    const QVariant opEntry(*op);
    // The search compares complete entries, since a name such as "isNot" occurs in several
    // operator sets and would not identify one.
    const bool negates = rules.value(s("negateOperators")).toList().contains(opEntry);
    const bool wildcards = rules.value(s("wildcardOperators")).toList().contains(opEntry);
    const QString entityName = rules.value(s("entityName")).toString();
    const QString prefix = crossesToMany(attributeName_, entityName) ? s("ANY ") : QString();

    PredicatePtr p;
    if (operatorSet == s("stringOperators") || operatorSet == s("languageOperators") ||
        operatorSet == s("countryOperators") || operatorSet == s("archiveTypeOperators")) {
        const QVariant value = params_.value(s("string1"));
        if (!value.isValid() || value.isNull()) return nullptr;
        QString text = value.toString();
        // LIKE treats "*" and "?" as wildcards; the user typed characters.
        if (predicateOperator.startsWith(s("like"), Qt::CaseInsensitive)) text = escapedForLike(text);
        // The outer stars are added after the escaping, which would otherwise turn them into
        // literal characters.
        if (wildcards) text = u'*' + text + u'*';
        p = parse(prefix + s("%K ") + predicateOperator + s(" %@"), {attributeName_, text});
    } else if (operatorSet == s("numberOperators")) {
        p = numberPredicate(attributeName_, operatorName_, predicateOperator, prefix, params_);
    } else if (operatorSet == s("dateOperators")) {
        p = datePredicate(attributeName_, operatorName_, params_);
    }
    if (!p) return nullptr;
    // NOT goes around the finished predicate, outside any ANY. For a to-many path this means that
    // no related object matches, rather than that some object fails to match.
    return negates ? Predicate::notPredicate(p) : p;
}

QString SmartRule::description() const {
    QString params;
    QDebug(&params).nospace() << params_;
    // The three texts are filled in by one arg() call, so a "%3" or "%4" inside a user's value is
    // not taken for a placeholder.
    return QStringLiteral("0x%1 : attributeName=%2, operatorName=%3, params=%4")
        .arg(quintptr(this), 0, 16)
        .arg(attributeName_, operatorName_, params);
}

void SmartRule::setClock(std::function<QDateTime()> clock) {
    QMutexLocker locker(&clockLock);
    clockFunction() = std::move(clock);
}

QDateTime SmartRule::now() {
    QMutexLocker locker(&clockLock);
    // The clock function runs while the lock is held, so it must not call now() or setClock()
    // itself.
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}

// ---- archiving ---------------------------------------------------------------

namespace {

// A null name is left out, while an empty one is written. decodeRule() reads a missing key as a
// null string, so the two stay distinct through a round trip.
QVariantMap encodeRule(const QVariant& object) {
    const SmartRule rule = object.value<SmartRule>();
    QVariantMap fields;
    if (!rule.attributeName().isNull()) fields.insert(s("attributeName"), rule.attributeName());
    if (!rule.operatorName().isNull()) fields.insert(s("operatorName"), rule.operatorName());
    fields.insert(s("params"), rule.params());
    return fields;
}

std::optional<QVariant> decodeRule(const QVariantMap& fields) {
    // Tells three cases apart: a string is returned, a missing value becomes a null string, and
    // any other type gives none, which refuses the rule.
    auto text = [&](const char* key) -> std::optional<QString> {
        const QVariant v = fields.value(s(key));
        if (!v.isValid() || v.isNull()) return QString();
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        return v.toString();
    };
    const auto attributeName = text("attributeName");
    const auto operatorName = text("operatorName");
    const QVariant params = fields.value(s("params"));
    if (!attributeName || !operatorName) return std::nullopt;
    if (params.isValid() && !params.isNull() && params.typeId() != QMetaType::QVariantMap) return std::nullopt;
    // Missing params become an empty map. Such a rule decodes, but predicate() then answers null
    // for it.
    return QVariant::fromValue(SmartRule(*attributeName, *operatorName, params.toMap()));
}

QVariantMap encodeCollection(const QVariant& object) {
    const SmartRuleCollection collection = object.value<SmartRuleCollection>();
    QVariantList rules;
    for (const SmartRule& rule : collection.smartRules()) rules.push_back(QVariant::fromValue(rule));
    // Each rule is stored as a SmartRule value, the type decodeCollection() insists on when
    // reading.
    return {{s("predicateType"), qint64(collection.predicateType())}, {s("smartRules"), rules}};
}

std::optional<QVariant> decodeCollection(const QVariantMap& fields) {
    bool ok = false;
    const qint64 type = fields.value(s("predicateType")).toLongLong(&ok);
    // A missing type is refused, as the conversion fails. A number such as 7 passes, and the
    // collection then yields no predicate.
    if (!ok || type < 0 || type > std::numeric_limits<qint32>::max()) return std::nullopt;
    const QVariant stored = fields.value(s("smartRules"));
    if (stored.isValid() && !stored.isNull() && stored.typeId() != QMetaType::QVariantList) return std::nullopt;
    QVector<SmartRule> rules;
    for (const QVariant& rule : stored.toList()) {
        // One element of another type refuses the whole collection, so a list is never read with
        // some of its rules silently gone.
        if (rule.metaType() != QMetaType::fromType<SmartRule>()) return std::nullopt;
        rules.push_back(rule.value<SmartRule>());
    }
    return QVariant::fromValue(SmartRuleCollection(quint32(type), std::move(rules)));
}

}  // namespace

void SmartRule::registerArchiveClasses() {
    // The static's initialiser runs once, even when several threads arrive together.
    static const bool registered = [] {
        Archiver::registerClass({s("SmartRule"), QMetaType::fromType<SmartRule>(), encodeRule, decodeRule});
        Archiver::registerClass(
            {s("SmartRuleCollection"), QMetaType::fromType<SmartRuleCollection>(), encodeCollection, decodeCollection});
        return true;
    }();
    (void)registered;
    (void)kArchiveClassesRegistered;
}

}  // namespace vlm
