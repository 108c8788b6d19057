/*
 * Translates stored predicates into editable rule rows and back. When loading, normalized()
 * rewrites a predicate into the form rows write, candidatesFor() proposes rows of a fitting shape,
 * and RuleRow::fromPredicate() accepts the first whose own predicate prints the same; what no row
 * reproduces becomes a read-only row. When saving, each row builds its part and
 * RuleSet::predicate() joins them. The print check lets candidates be loose guesses, but a change
 * to the form rows write must be matched in the normalizing and candidate code, or stored rules
 * stop being editable.
 */
#include "librarywindow/logic/RuleSet.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

#include "librarywindow/logic/RuleCatalogue.h"
#include "platform/ValueCompare.h"

namespace vlm {

namespace {

using Op = Predicate::Operator;

QString s(const char* text) { return QString::fromLatin1(text); }

// The factor is used in both directions: 1.5 megabytes are 1572864 bytes.
constexpr double kBytesPerMegabyte = 1048576.0;

// Booleans are ruled out first, whatever isNumberValue() makes of them.
bool isNumber(const QVariant& v) { return v.isValid() && v.typeId() != QMetaType::Bool && isNumberValue(v); }
bool isString(const QVariant& v) { return v.typeId() == QMetaType::QString; }
bool isDate(const QVariant& v) { return v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid(); }

bool isPair(const QVariant& v, bool (*test)(const QVariant&)) {
    if (v.typeId() != QMetaType::QVariantList) return false;
    const QVariantList list = v.toList();
    return list.size() == 2 && test(list[0]) && test(list[1]);
}

bool isTextKind(RuleValueKind kind) {
    return kind == RuleValueKind::Text || kind == RuleValueKind::Language || kind == RuleValueKind::Country ||
           kind == RuleValueKind::ArchiveType;
}

// The literal text of a LIKE pattern; none when it holds a wildcard. A
// backslash escapes "*", "?" and itself and stands for itself before anything else.
std::optional<QString> likeLiteral(QStringView pattern) {
    QString out(0, QChar());  // empty, never null
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size() &&
            (pattern[i + 1] == u'*' || pattern[i + 1] == u'?' || pattern[i + 1] == u'\\')) {
            // The index moves past the escaped character as well, so a\*b gives a*b. A backslash
            // at the end or before an ordinary letter reaches the last branch and is kept.
            out += pattern[++i];
        } else if (c == u'*' || c == u'?') {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

// Undone exactly by likeLiteral(). Without the added backslashes, a question mark typed by the
// user, as in "who?", would act as a wildcard.
QString escapedForLike(const QString& text) {
    QString out(0, QChar());
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

// 00:00 local time of the first day of the (UTC) month of a stored
// publication bound: the month as the user picks it.
QDateTime pickedMonth(const QDateTime& utcBound) {
    // The month is read in UTC because a bound of 2020-03-01 00:00 UTC is still February in a zone
    // west of Greenwich. Only the returned midnight is local.
    const QDate day = utcBound.toUTC().date();
    return QDate(day.year(), day.month(), 1).startOfDay();
}

// ---- the forms the translation writes ---------------------------------------

PredicatePtr normalized(const PredicatePtr& p);

// Rewrites one comparison into the spelling a rule row produces, since the later check compares
// printed text. Anything other than a catalogue key path against a constant comes back as it is.
PredicatePtr normalizedComparison(const PredicatePtr& p) {
    if (p->leftExpression().kind() != PredicateExpression::Kind::KeyPath ||
        p->rightExpression().kind() != PredicateExpression::Kind::Constant)
        return p;
    const RuleAttribute* attribute = RuleCatalogue::attribute(p->keyPath());
    if (!attribute) return p;
    const QVariant value = p->constantValue();
    Op op = p->operatorType();
    QVariant constant = value;
    int options = p->options();
    // A to-many path without ANY matches nothing.
    const Predicate::Modifier modifier = attribute->toMany ? Predicate::Modifier::Any : p->modifier();
    // The kind of the first operator stands for the whole operator set here, as it does in
    // comparisonCandidates().
    const bool textAttribute = !attribute->operators.isEmpty() && isTextKind(attribute->operators.front().kind);

    // A case-insensitive contains of "who?" becomes LIKE with the pattern *who\?*. Escaping comes
    // before the stars are added, so only the outer stars are wildcards.
    if (textAttribute && op == Op::Contains && (options & Predicate::CaseInsensitive) && isString(value)) {
        op = Op::Like;
        constant = QString(u'*' + escapedForLike(value.toString()) + u'*');
    } else if (textAttribute && op == Op::Equal && options == Predicate::NoOptions && isString(value) &&
               value.toString().isEmpty()) {
        // Equality with empty text becomes LIKE with the same empty constant, a form that
        // comparisonCandidates() offers as an "is" row.
        op = Op::Like;
        options = Predicate::CaseInsensitive;
    } else if (attribute->unit == RuleValueUnit::Rating && op == Op::Between && isPair(value, isNumber)) {
        const QVariantList pair = value.toList();
        // A rating between 2 and 4 becomes rating >= 2 AND rating <= 4. A reversed pair such as 4
        // and 2, or one that cannot be compared, which value_or(1) treats as reversed, stays a
        // BETWEEN.
        if (compareNumberValues(pair[0], pair[1]).value_or(1) <= 0)
            return Predicate::andPredicate(
                {Predicate::comparison(p->keyPath(), Op::GreaterThanOrEqual, pair[0], modifier),
                 Predicate::comparison(p->keyPath(), Op::LessThanOrEqual, pair[1], modifier)});
    }
    // The constant needs no test of its own, because the branch that rewrites it also changes the
    // operator.
    if (op == p->operatorType() && modifier == p->modifier() && options == p->options()) return p;
    return Predicate::comparison(p->leftExpression(), op, PredicateExpression::constant(constant), modifier, options);
}

PredicatePtr normalized(const PredicatePtr& p) {
    if (p->kind() == Predicate::Kind::Comparison) return normalizedComparison(p);
    // One row covers at most a Not of one part or an And of two, so larger compounds are not worth
    // rewriting.
    if (p->kind() != Predicate::Kind::Compound || p->subpredicates().size() > 2) return p;
    QVector<PredicatePtr> subs;
    for (const PredicatePtr& sub : p->subpredicates()) {
        // The whole compound is returned with none of its parts rewritten. For a Not around a
        // compound, as in a negated day, candidatesFor() still looks inside.
        if (!sub || sub->kind() == Predicate::Kind::Compound) return p;  // deeper than any row
        subs.push_back(normalized(sub));
    }
    return Predicate::compound(p->compoundType(), subs);
}

// ---- rows that may show a predicate -----------------------------------------

struct Candidate {
    // A proposed row, an operator name with its parameters, not yet known to reproduce the
    // predicate.
    QString op;
    QVariantMap params;
};

// Proposes rows from the operator and constant alone. Modifier and options are not looked at,
// because a row that differs in them prints differently and is rejected in
// RuleRow::fromPredicate(). An empty result means that no row form fits.
QVector<Candidate> comparisonCandidates(const Predicate& p, const RuleAttribute& attribute, bool issueGuarded) {
    const QVariant v = p.constantValue();
    const Op op = p.operatorType();
    QVector<Candidate> out;
    const RuleValueKind kind = attribute.operators.isEmpty() ? RuleValueKind::Text : attribute.operators.front().kind;

    if (isTextKind(kind)) {
        if (!isString(v)) return out;
        const QString text = v.toString();
        if (op == Op::Like) {
            // The pattern abc gives only an "is" row and *abc* only a "contains" row holding abc.
            // The length test keeps a single star from counting as both the first and the last
            // one.
            if (const auto literal = likeLiteral(text)) out.push_back({s("is"), {{s("string1"), *literal}}});
            if (text.size() >= 2 && text.front() == u'*' && text.back() == u'*')
                if (const auto literal = likeLiteral(QStringView(text).mid(1, text.size() - 2)))
                    out.push_back({s("contains"), {{s("string1"), *literal}}});
        } else if (op == Op::BeginsWith) {
            out.push_back({s("startsWith"), {{s("string1"), text}}});
        } else if (op == Op::EndsWith) {
            out.push_back({s("endsWith"), {{s("string1"), text}}});
        }
        return out;
    }

    if (attribute.operatorSet == QLatin1String("numberOperators")) {
        // An issue comparison is a rule only beside its issueLabel test. Alone or negated it gets
        // no candidate and ends up read-only.
        if (attribute.keyPath == QLatin1String("issue") && !issueGuarded) return out;
        const QString base = attribute.unit == RuleValueUnit::Rating ? s("rating") : s("number");
        auto number = [&](const QVariant& value) {
            // Bytes are shown unrounded, so 1572864 becomes 1.5. Dividing by a power of two loses
            // no digits of a double, which lets sizePredicate() arrive at the same byte count
            // again.
            return attribute.unit == RuleValueUnit::Megabytes ? QVariant(value.toDouble() / kBytesPerMegabyte) : value;
        };
        static const QHash<int, QString> names{{int(Op::Equal), s("equals")},
                                               {int(Op::NotEqual), s("doesNotEqual")},
                                               {int(Op::GreaterThan), s("isGreaterThan")},
                                               {int(Op::LessThan), s("isLessThan")}};
        if (names.contains(int(op)) && isNumber(v)) {
            out.push_back({names.value(int(op)), {{base + u'1', number(v)}}});
        } else if (op == Op::Between && isPair(v, isNumber)) {
            const QVariantList pair = v.toList();
            out.push_back({s("isInTheRange"), {{base + u'1', number(pair[0])}, {base + u'2', number(pair[1])}}});
        }
        return out;
    }

    if (attribute.operatorSet == QLatin1String("dateOperators")) {
        const bool byMonth = attribute.unit == RuleValueUnit::YearMonth;
        // Publication dates are bounded by whole months: >= 2020-04-01 UTC means after March 2020,
        // so the row shows March, while < 2020-04-01 UTC means before April and shows April. Other
        // dates use > and < and keep the bound as it is.
        if (op == Op::GreaterThan && isDate(v) && !byMonth) {
            out.push_back({s("isAfter"), {{s("date1"), v}}});
        } else if (op == Op::LessThan && isDate(v)) {
            out.push_back({s("isBefore"), {{s("date1"), byMonth ? QVariant(pickedMonth(v.toDateTime())) : v}}});
        } else if (op == Op::GreaterThanOrEqual && isDate(v) && byMonth) {
            // After a month: from the next month's first instant on.
            out.push_back({s("isAfter"), {{s("date1"), pickedMonth(v.toDateTime().toUTC().addMonths(-1))}}});
        } else if (op == Op::Between && isPair(v, isDate) && !byMonth) {
            const QVariantList pair = v.toList();
            out.push_back({s("isDateInTheRange"), {{s("date1"), pair[0]}, {s("date2"), pair[1]}}});
        }
    }
    return out;
}

// The pointer leads into the static catalogue, so two equal pointers mean the same attribute;
// candidatesFor() relies on this to see that both halves of a pair test one attribute.
const RuleAttribute* attributeOf(const Predicate& p) {
    if (p.kind() != Predicate::Kind::Comparison || p.leftExpression().kind() != PredicateExpression::Kind::KeyPath ||
        p.rightExpression().kind() != PredicateExpression::Kind::Constant)
        return nullptr;
    return RuleCatalogue::attribute(p.keyPath());
}

// The attribute can be set while rows is empty, when the attribute is known but no row form fits.
// A null attribute means that the shape was not recognized.
struct Candidates {
    const RuleAttribute* attribute = nullptr;
    QVector<Candidate> rows;
};

// Recognizes a single comparison, a Not around a recognized shape, and an And of exactly two
// comparisons. Everything else, an Or included, yields no attribute.
Candidates candidatesFor(const Predicate& p) {
    if (p.kind() == Predicate::Kind::Comparison) {
        const RuleAttribute* attribute = attributeOf(p);
        if (!attribute) return {};
        return {attribute, comparisonCandidates(p, *attribute, false)};
    }
    if (p.kind() != Predicate::Kind::Compound) return {};
    const auto& subs = p.subpredicates();

    if (p.compoundType() == Predicate::CompoundType::Not && subs.size() == 1 && subs[0]) {
        static const QHash<QString, QString> negations{{s("contains"), s("doesNotContain")},
                                                       {s("is"), s("isNot")},
                                                       {s("dateEquals"), s("dateDoesNotEqual")},
                                                       {s("isInTheLast"), s("isNotInTheLast")}};
        // The inner part is matched first and its rows are then renamed to their negatives.
        // Operators without a negative, such as startsWith or isInTheRange, drop out, and so does
        // a double negation, because doesNotContain is not a key of the table.
        Candidates inner = candidatesFor(*subs[0]);
        Candidates out{inner.attribute, {}};
        for (const Candidate& c : inner.rows)
            if (negations.contains(c.op)) out.rows.push_back({negations.value(c.op), c.params});
        return out;
    }

    if (p.compoundType() != Predicate::CompoundType::And || subs.size() != 2 || !subs[0] || !subs[1]) return {};
    const Predicate& a = *subs[0];
    const Predicate& b = *subs[1];
    if (a.kind() != Predicate::Kind::Comparison || b.kind() != Predicate::Kind::Comparison) return {};

    // The issue rule: issueLabel != NULL AND issue <op> n.
    if (a.keyPath() == QLatin1String("issueLabel") && a.operatorType() == Op::NotEqual) {
        // Only the key path and operator of the left side have been tested; whether its constant
        // fits is left to the print check. Passing true below tells comparisonCandidates() that
        // the label test is present.
        const RuleAttribute* issue = attributeOf(b);
        if (!issue || issue->keyPath != QLatin1String("issue")) return {};
        return {issue, comparisonCandidates(b, *issue, true)};
    }

    const RuleAttribute* attribute = attributeOf(a);
    if (!attribute || attributeOf(b) != attribute) return {};
    const QVariant low = a.constantValue(), high = b.constantValue();
    Candidates out{attribute, {}};
    // This is the pair that normalizedComparison() makes of a rating BETWEEN, so both spellings
    // load as the same range row.
    if (attribute->unit == RuleValueUnit::Rating && a.operatorType() == Op::GreaterThanOrEqual &&
        b.operatorType() == Op::LessThanOrEqual && isNumber(low) && isNumber(high)) {
        out.rows.push_back({s("isInTheRange"), {{s("rating1"), low}, {s("rating2"), high}}});
    } else if (attribute->operatorSet == QLatin1String("dateOperators") && a.operatorType() == Op::GreaterThanOrEqual &&
               b.operatorType() == Op::LessThan && isDate(low) && isDate(high)) {
        // A whole day or month: start <= date < end.
        if (attribute->unit == RuleValueUnit::YearMonth) {
            // The end is exclusive: 2020-03-01 to 2020-06-01 UTC is the range March to May. A pair
            // covering March alone could be either row, and dateEquals is offered first so that it
            // is preferred; for a longer span its print differs and the range is tried next.
            const QDateTime first = pickedMonth(low.toDateTime());
            out.rows.push_back({s("dateEquals"), {{s("date1"), first}}});
            out.rows.push_back({s("isDateInTheRange"),
                                {{s("date1"), first}, {s("date2"), pickedMonth(high.toDateTime().toUTC().addMonths(-1))}}});
        } else {
            // The end bound is not carried into the row, so a pair ending anywhere but where the
            // row's own predicate ends fails the print check.
            out.rows.push_back({s("dateEquals"), {{s("date1"), low}}});
        }
    }
    return out;
}

// Builds size rules apart from rule(), because the row holds megabytes and the predicate needs
// bytes. The key path is fixed, so a second attribute measured in megabytes would need its own
// path passed in. Null means an unknown operator or an unusable value.
PredicatePtr sizePredicate(const QString& op, const QVariantMap& params) {
    auto bytes = [&](const char* key) -> std::optional<QVariant> {
        const QVariant value = params.value(s(key));
        // Text is accepted besides numbers, so "1.5" works; text that is no number fails the
        // conversion below, and a missing value or a boolean fails here.
        if (!isNumber(value) && !isString(value)) return std::nullopt;
        bool ok = false;
        const double megabytes = value.toDouble(&ok);
        if (!ok) return std::nullopt;
        const auto stored = megabytesToStoredBytes(megabytes);
        if (!stored) return std::nullopt;
        return QVariant(*stored);
    };
    const auto first = bytes("number1");
    if (!first) return nullptr;
    const QString keyPath = s("archiveSize");
    if (op == QLatin1String("isInTheRange")) {
        const auto second = bytes("number2");
        if (!second) return nullptr;
        return Predicate::comparison(keyPath, Op::Between, QVariantList{*first, *second});
    }
    static const QHash<QString, Op> ops{{s("equals"), Op::Equal},
                                        {s("doesNotEqual"), Op::NotEqual},
                                        {s("isGreaterThan"), Op::GreaterThan},
                                        {s("isLessThan"), Op::LessThan}};
    if (!ops.contains(op)) return nullptr;
    return Predicate::comparison(keyPath, ops.value(op), *first);
}

// A null never matches, not even another null, so a candidate that cannot build its predicate is
// rejected.
bool printsAlike(const PredicatePtr& a, const PredicatePtr& b) { return a && b && a->format() == b->format(); }

}  // namespace

// Rounds down to whole bytes: 1.0000005 megabytes are about 1048576.5 bytes and give 1048576.
std::optional<qint64> megabytesToStoredBytes(double megabytes) {
    const double bytes = std::floor(megabytes * kBytesPerMegabyte);
    // Converting a double outside the range of qint64 is undefined, so the limit sits a little
    // below its maximum of about 9.223e18. NaN and infinity are caught by isfinite.
    if (!std::isfinite(bytes) || std::fabs(bytes) >= 9.2e18) return std::nullopt;
    return qint64(bytes);
}

PredicatePtr RuleRow::predicate() const {
    // A kept predicate goes out untouched, before attribute and operator are looked at, so what no
    // rule can express survives loading and saving.
    if (kept) return kept;
    const RuleAttribute* a = RuleCatalogue::attribute(attribute);
    if (!a || !a->op(op)) return nullptr;
    if (a->unit == RuleValueUnit::Megabytes) return sizePredicate(op, params);
    return rule().predicate();
}

std::optional<RuleRow> RuleRow::fromPredicate(const PredicatePtr& p) {
    if (!p) return std::nullopt;
    // The comparison below is made against the rewritten form. Against p itself, a
    // case-insensitive contains would never match the LIKE that stands for it.
    const PredicatePtr written = normalized(p);
    const Candidates candidates = candidatesFor(*written);
    if (!candidates.attribute) return std::nullopt;
    for (const Candidate& c : candidates.rows) {
        RuleRow row{candidates.attribute->keyPath, c.op, c.params, nullptr};
        // The first match wins, so the order in which candidates were added decides between rows
        // that print alike.
        if (printsAlike(row.predicate(), written)) return row;
    }
    return std::nullopt;
}

RuleSet RuleSet::defaultRules() {
    return {true, {RuleRow{s("title"), s("is"), {{s("string1"), QString(0, QChar())}}, nullptr}}};
}

RuleSet RuleSet::fromPredicate(const PredicatePtr& p) {
    if (!p || p->kind() == Predicate::Kind::False) return defaultRules();
    // The fallback row holds the part as it was loaded, not its normalized form.
    auto rowFor = [](const PredicatePtr& part) { return RuleRow::fromPredicate(part).value_or(RuleRow::readOnly(part)); };

    const bool allOrAny = p->kind() == Predicate::Kind::Compound && p->compoundType() != Predicate::CompoundType::Not;
    // A comparison, a Not or a compound without parts cannot be split, so it becomes the only row,
    // under match-all.
    if (!allOrAny || p->subpredicates().isEmpty()) return {true, {rowFor(p)}};

    // Some pairs are one rule of their own ("rating in a range", "a day", "issue is").
    if (auto whole = RuleRow::fromPredicate(p)) return {true, {*whole}};
    // Only the top level is split. In (first OR second) AND third, the Or becomes one read-only
    // row beside the row for the third part.
    RuleSet set{p->compoundType() == Predicate::CompoundType::And, {}};
    for (const PredicatePtr& sub : p->subpredicates()) {
        // One null part makes the whole predicate a single read-only row, and the rows collected
        // so far are dropped.
        if (!sub) return {true, {RuleRow::readOnly(p)}};
        set.rows.push_back(rowFor(sub));
    }
    return set;
}

PredicatePtr RuleSet::predicate(int* failedRow) const {
    QVector<PredicatePtr> parts;
    for (int i = 0; i < rows.size(); ++i) {
        PredicatePtr part = rows[i].predicate();
        if (!part) {
            if (failedRow) *failedRow = i;
            return nullptr;
        }
        parts.push_back(std::move(part));
    }
    if (parts.isEmpty()) {
        // The -1 tells an empty set from a failure in row 0. On success *failedRow is not written,
        // so a caller must go by the returned pointer.
        if (failedRow) *failedRow = -1;
        return nullptr;
    }
    // Even a single row is wrapped in a compound. That keeps the all-or-any choice, which
    // fromPredicate() reads back from the compound's type.
    return Predicate::compound(matchAll ? Predicate::CompoundType::And : Predicate::CompoundType::Or, parts);
}

}  // namespace vlm
