// Construction, canonical printing and in-memory evaluation of predicates.
//
// Evaluation rules, kept in one place so that fetches and filters agree:
// - a missing value (null, or a missing link on the key path) fails every
//   comparison except == nil and != against a present value;
// - numbers compare by value across integer, floating and boolean kinds;
//   dates compare as instants; strings by code units, after Unicode case
//   folding when the comparison carries [c];
// - a record equals another record only if it is the same object, and a
//   value of another kind (such as a store identifier) when a QMetaType
//   converter from ObjectRef to that kind gives an equal value;
// - ANY tests each element of a to-many value and holds when one passes;
//   an empty or missing to-many value fails;
// - LIKE treats * as any run and ? as any one character; a backslash before
//   *, ? or another backslash makes that character literal.
#include "platform/Predicate.h"

#include "platform/KeyValue.h"
#include "platform/ValueCompare.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace vlm {

// Builds filter conditions as shared trees, prints them as canonical text and tests objects
// against them. comparison() does the work that depends on the constant alone, folding it and
// compiling a LIKE pattern, so a node is complete before it is handed out as a pointer to const.
// evaluate() walks the compounds, resolves both sides of a comparison against the object and
// passes the two values to compareOne(), which leaves equality to equalValues(), order to
// orderValues() and wildcards to likeMatch(). format() walks the same tree, with formatValue() for
// constants and formatSubpredicate() for brackets.
bool predicateKeyIsReserved(const QString& word);  // PredicateParser.cpp

namespace {
// Stored smart lists must decode in every program that links predicates.
const bool kArchiveClassesRegistered = (Predicate::registerArchiveClasses(), true);
}  // namespace

// The constructor of Predicate is private, so std::make_shared cannot reach it, while this nested
// struct can. The pointer from make() is still writable; the factories finish the node through it
// and then return it as a pointer to const.
struct Predicate::Private {
    static std::shared_ptr<Predicate> make(Kind kind) {
        auto p = std::shared_ptr<Predicate>(new Predicate);
        p->kind_ = kind;
        return p;
    }
};

namespace {

// ---- values -----------------------------------------------------------------

bool isNumber(const QVariant& v) { return isNumberValue(v); }
bool isText(const QVariant& v) { return isTextValue(v); }
QString textOf(const QVariant& v) { return textValue(v); }
// The text read in place when the value holds a string (copying it would
// touch its shared count for every object a filter tests), else converted
// into `buffer`.
QStringView textIn(const QVariant& v, QString& buffer) {
    if (typeIdOf(v) == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    buffer = textValue(v);
    return buffer;
}

bool isList(const QVariant& v) {
    return typeIdOf(v) == QMetaType::QVariantList || typeIdOf(v) == QMetaType::QStringList;
}

QVariantList listOf(const QVariant& v) {
    if (typeIdOf(v) == QMetaType::QVariantList) return *static_cast<const QVariantList*>(v.constData());
    return v.toList();
}

QString fold(const QString& s) { return s.toCaseFolded(); }

// Folds a string, or each string of a list; other values stay as they are.
// Dates as UTC: the same moments, compared without a time-zone look-up per
// object (the store's dates are UTC already).
QVariant utcDates(const QVariant& v, bool& changed) {
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        if (!d.isValid() || d.timeSpec() == Qt::UTC) return v;
        changed = true;
        return d.toUTC();
    }
    if (v.metaType().id() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& item : v.toList()) out.push_back(utcDates(item, changed));
        return out;
    }
    return v;
}

// Folds a string, or each string of a list; other values stay as they are.
QVariant foldValue(const QVariant& v) {
    if (isText(v)) return fold(textOf(v));
    if (isList(v)) {
        QVariantList out;
        // The recursion folds strings in nested lists too, so {"A", {"B", 3}} becomes {"a", {"b",
        // 3}}.
        for (const QVariant& item : listOf(v)) out.push_back(foldValue(item));
        return out;
    }
    return v;
}

// Three-way order of two values of comparable kinds; nullopt when they have none.
std::optional<int> orderValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    if (isNullValue(a) || isNullValue(b)) return std::nullopt;
    if (isNumber(a) && isNumber(b)) return compareNumberValues(a, b);
    if (isText(a) && isText(b)) {
        QString x, y;
        const int c = textIn(a, x).compare(textIn(b, y), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (typeIdOf(a) == QMetaType::QDateTime && typeIdOf(b) == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (!x.isValid() || !y.isValid()) return std::nullopt;
        const qint64 mx = x.toMSecsSinceEpoch(), my = y.toMSecsSinceEpoch();
        return mx < my ? -1 : (mx > my ? 1 : 0);
    }
    return std::nullopt;
}

bool equalValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb) return na && nb;
    if ((isNumber(a) && isNumber(b)) || (isText(a) && isText(b))
        || (typeIdOf(a) == QMetaType::QDateTime && typeIdOf(b) == QMetaType::QDateTime))
        return orderValues(a, b, caseInsensitive) == 0;
    if (isList(a) && isList(b)) {
        const QVariantList x = listOf(a), y = listOf(b);
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!equalValues(x[i], y[i], caseInsensitive)) return false;
        return true;
    }
    if (typeIdOf(a) == typeIdOf(b)) return a == b;
    // A record against another kind of value (its store identifier, say):
    // equal when the record says so, or when it converts to that kind through
    // a converter its owner registered with QMetaType and the result is equal.
    if (isObjectValue(a) != isObjectValue(b)) {
        const QVariant& object = isObjectValue(a) ? a : b;
        const QVariant& other = isObjectValue(a) ? b : a;
        if (const KeyValueCoding* record = objectFromValue(object); record && record->isEqualToValue(other))
            return true;
        if (!QMetaType::hasRegisteredConverterFunction(metaTypeOf(object), metaTypeOf(other))) return false;
        QVariant converted = object;
        return converted.convert(metaTypeOf(other)) && converted == other;
    }
    return false;
}

// ---- LIKE -------------------------------------------------------------------

struct PatternToken {
    // ch has a meaning for Literal alone. The wildcards carry 0, which likeMatch() does not
    // compare because it tests the kind first.
    enum Kind : char { Literal, AnyRun, AnyOne } kind;
    char32_t ch;
};

char32_t takeCodePoint(QStringView s, qsizetype& i) {
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate()) return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

char32_t foldCodePoint(char32_t c) {
    // ASCII letters are folded by arithmetic, 'A' (65) to 'a' (97), without a table lookup. The
    // folding maps one code point to one, so it does not change how many characters a ? or a
    // literal stands for.
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

}  // namespace

// Predicate.h only declares this type and holds it through a shared_ptr, so the token layout can
// change without touching the header.
struct Predicate::CompiledPattern {
    QVector<PatternToken> tokens;
};

namespace {

// Turns a LIKE text into tokens, so that escapes are resolved once and matching need not look at
// backslashes. The text a\*b**? gives the literals a, * and b, then one AnyRun and one AnyOne.
Predicate::CompiledPattern compilePattern(const QString& pattern, bool caseInsensitive) {
    Predicate::CompiledPattern out;
    // Each token uses up at least one code unit, so the pattern's length is an upper bound.
    out.tokens.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size();) {
        char32_t c = takeCodePoint(pattern, i);
        // A backslash before another character, or at the very end, fails this test and ends up as
        // a literal backslash in the last branch. The three characters that can be escaped have no
        // case, so they skip folding.
        if (c == U'\\' && i < pattern.size()
            && (pattern[i] == u'*' || pattern[i] == u'?' || pattern[i] == u'\\')) {
            out.tokens.push_back({PatternToken::Literal, char32_t(pattern[i++].unicode())});
        } else if (c == U'*') {
            // Neighbouring stars match the same texts as one star, so they are merged. An escaped
            // star is a Literal token and does not swallow the star after it.
            if (out.tokens.isEmpty() || out.tokens.back().kind != PatternToken::AnyRun)
                out.tokens.push_back({PatternToken::AnyRun, 0});
        } else if (c == U'?') {
            out.tokens.push_back({PatternToken::AnyOne, 0});
        } else {
            out.tokens.push_back({PatternToken::Literal, caseInsensitive ? foldCodePoint(c) : c});
        }
    }
    return out;
}

// Glob matching over code points with backtracking to the last star only,
// which stays linear enough for any pattern (no blow-up on "*a*a*a*b").
bool likeMatch(QStringView text, const Predicate::CompiledPattern& compiled, bool caseInsensitive) {
    const QVector<PatternToken>& pattern = compiled.tokens;
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == PatternToken::AnyRun) {
            starP = p++;
            starT = t;
            continue;
        }
        qsizetype next = t;
        char32_t c = takeCodePoint(text, next);
        if (p < pattern.size()
            && (pattern[p].kind == PatternToken::AnyOne
                || pattern[p].ch == (caseInsensitive ? foldCodePoint(c) : c))) {
            t = next;
            ++p;
        } else if (starP >= 0) {
            p = starP + 1;
            takeCodePoint(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == PatternToken::AnyRun) ++p;
    return p == pattern.size();
}

// ---- printing ---------------------------------------------------------------

QString quoted(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        // The quote and the backslash are escaped so that a value cannot end its own literal: a"b
        // prints as "a\"b".
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString formatValue(const QVariant& v) {
    if (isNullValue(v)) return QStringLiteral("nil");
    switch (typeIdOf(v)) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString:
    case QMetaType::QUrl:
        return quoted(textOf(v));
    case QMetaType::QDateTime:
        return QStringLiteral("CAST(%1, \"date\")")
            .arg(quoted(v.toDateTime().toUTC().toString(Qt::ISODateWithMs)));
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList items;
        for (const QVariant& item : v.toList()) items.push_back(formatValue(item));
        return u'{' + items.join(QLatin1String(", ")) + u'}';
    }
    default:
        break;
    }
    if (isNumber(v)) return v.toString();
    if (const KeyValueCoding* object = objectFromValue(v))
        return QStringLiteral("<object 0x%1>").arg(quintptr(object), 0, 16);
    // Other values (store identifiers, data) print by their text form when
    // their type has one, so that equal values print alike.
    if (v.canConvert<QString>())
        return QStringLiteral("<%1 %2>").arg(QLatin1String(v.typeName()), quoted(v.toString()));
    return QStringLiteral("<%1>").arg(QLatin1String(v.typeName()));
}

QString formatKeyPath(const QString& path) {
    // Each part of the path is judged by itself: x.2nd prints as x.#2nd, with the mark on the
    // second part alone.
    QStringList parts = path.split(u'.');
    // A keyword, or a name that starts with a digit (read back as a number),
    // is escaped so that the text reads back as the same key.
    for (QString& part : parts)
        if (predicateKeyIsReserved(part) || (!part.isEmpty() && part.front().isNumber()))
            part.prepend(u'#');
    return parts.join(u'.');
}

// Brackets an AND or OR of several conditions inside another compound, so that the grouping
// survives in the text: an OR under an AND prints as a == 1 AND (b == 2 OR c == 3). A NOT brings
// its own brackets, and a compound with one child prints just that child.
QString formatSubpredicate(const Predicate& p) {
    const QString text = p.format();
    if (p.kind() == Predicate::Kind::Compound && p.compoundType() != Predicate::CompoundType::Not
        && p.subpredicates().size() > 1)
        return u'(' + text + u')';
    return text;
}

}  // namespace

// ---- expressions --------------------------------------------------------------

PredicateExpression PredicateExpression::constant(const QVariant& value) {
    PredicateExpression e;
    e.kind_ = Kind::Constant;
    // Lists of strings become lists of values so that IN and BETWEEN see one shape.
    e.value_ = typeIdOf(value) == QMetaType::QStringList ? QVariant(value.toList()) : value;
    return e;
}

PredicateExpression PredicateExpression::keyPath(const QString& path) {
    PredicateExpression e;
    e.kind_ = Kind::KeyPath;
    // The path is compiled here once and reused by resolve() for each object evaluated.
    e.keyPath_ = CompiledKeyPath(path);
    return e;
}

PredicateExpression PredicateExpression::evaluatedObject() {
    PredicateExpression e;
    e.kind_ = Kind::EvaluatedObject;
    return e;
}

QString PredicateExpression::format() const {
    switch (kind_) {
    case Kind::Constant: return formatValue(value_);
    case Kind::KeyPath: return formatKeyPath(keyPath_.path());
    case Kind::EvaluatedObject: return QStringLiteral("SELF");
    }
    return {};
}

bool PredicateExpression::operator==(const PredicateExpression& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    // Constants are compared with case respected. Values that equalValues() tells apart still
    // count as the same constant when they print the same text.
    case Kind::Constant: return equalValues(value_, other.value_, false) || format() == other.format();
    case Kind::KeyPath: return keyPath_.path() == other.keyPath_.path();
    case Kind::EvaluatedObject: return true;
    }
    return false;
}

// ---- construction -------------------------------------------------------------

QString Predicate::errorDomain() { return QStringLiteral("VLMPredicateErrorDomain"); }

// The function-local static is built on the first call, once even when threads race for it, and
// later calls share that node.
PredicatePtr Predicate::truePredicate() {
    static const PredicatePtr p = Private::make(Kind::True);
    return p;
}

PredicatePtr Predicate::falsePredicate() {
    static const PredicatePtr p = Private::make(Kind::False);
    return p;
}

PredicatePtr Predicate::comparison(const PredicateExpression& left, Operator op,
                                   const PredicateExpression& right, Modifier modifier, int options) {
    auto p = Private::make(Kind::Comparison);
    p->left_ = left;
    p->right_ = right;
    p->op_ = op;
    p->modifier_ = modifier;
    p->options_ = options & CaseInsensitive;
    if ((p->options_ & CaseInsensitive) && right.kind() == PredicateExpression::Kind::Constant)
        p->foldedConstant_ = foldValue(right.constantValue());
    if (right.kind() == PredicateExpression::Kind::Constant) {
        const QVariant& constant = p->foldedConstant_.isValid() ? p->foldedConstant_ : right.constantValue();
        bool changed = false;
        QVariant utc = utcDates(constant, changed);
        if (changed) p->foldedConstant_ = std::move(utc);
    }
    if (op == Operator::Like && right.kind() == PredicateExpression::Kind::Constant && isText(right.constantValue()))
        p->pattern_ = std::make_shared<const CompiledPattern>(
            compilePattern(textOf(right.constantValue()), p->options_ & CaseInsensitive));
    if (op == Operator::In && right.kind() == PredicateExpression::Kind::Constant && isList(right.constantValue())) {
        auto objects = std::make_shared<std::unordered_set<const KeyValueCoding*>>();
        const QVariantList items = listOf(right.constantValue());
        for (const QVariant& item : items) {
            const KeyValueCoding* object = objectFromValue(item);
            if (!object) {
                objects.reset();
                break;
            }
            objects->insert(object);
        }
        if (objects && !objects->empty()) p->objectSet_ = std::move(objects);
    }
    return p;
}

PredicatePtr Predicate::comparison(const QString& keyPath, Operator op, const QVariant& constant,
                                   Modifier modifier, int options) {
    return comparison(PredicateExpression::keyPath(keyPath), op, PredicateExpression::constant(constant),
                      modifier, options);
}

PredicatePtr Predicate::compound(CompoundType type, QVector<PredicatePtr> subpredicates) {
    auto p = Private::make(Kind::Compound);
    p->compoundType_ = type;
    // Loops over the children dereference them without a test, so null entries must go here. An
    // AND given nothing but nulls becomes an empty AND, which holds for every object.
    subpredicates.removeAll(PredicatePtr());
    p->subpredicates_ = std::move(subpredicates);
    return p;
}

PredicatePtr Predicate::andPredicate(QVector<PredicatePtr> subpredicates) {
    return compound(CompoundType::And, std::move(subpredicates));
}

PredicatePtr Predicate::orPredicate(QVector<PredicatePtr> subpredicates) {
    return compound(CompoundType::Or, std::move(subpredicates));
}

PredicatePtr Predicate::notPredicate(PredicatePtr subpredicate) {
    return compound(CompoundType::Not, {std::move(subpredicate)});
}

QString Predicate::keyPath() const {
    return left_.kind() == PredicateExpression::Kind::KeyPath ? left_.keyPath() : QString();
}

QVariant Predicate::constantValue() const {
    return right_.kind() == PredicateExpression::Kind::Constant ? right_.constantValue() : QVariant();
}

// These spellings are also what archives store, and the decoder looks operators up by them.
// Changing one makes comparisons already stored under the old text unreadable.
QString Predicate::operatorText(Operator op) {
    switch (op) {
    case Operator::LessThan: return QStringLiteral("<");
    case Operator::LessThanOrEqual: return QStringLiteral("<=");
    case Operator::GreaterThan: return QStringLiteral(">");
    case Operator::GreaterThanOrEqual: return QStringLiteral(">=");
    case Operator::Equal: return QStringLiteral("==");
    case Operator::NotEqual: return QStringLiteral("!=");
    case Operator::Like: return QStringLiteral("LIKE");
    case Operator::BeginsWith: return QStringLiteral("BEGINSWITH");
    case Operator::EndsWith: return QStringLiteral("ENDSWITH");
    case Operator::Contains: return QStringLiteral("CONTAINS");
    case Operator::In: return QStringLiteral("IN");
    case Operator::Between: return QStringLiteral("BETWEEN");
    }
    return {};
}

// ---- printing -------------------------------------------------------------------

QString Predicate::format() const {
    switch (kind_) {
    case Kind::True: return QStringLiteral("TRUEPREDICATE");
    case Kind::False: return QStringLiteral("FALSEPREDICATE");
    case Kind::Comparison: {
        QString text;
        // ANY precedes the left side and [c] follows the operator directly, as in ANY x LIKE[c]
        // "ro*".
        if (modifier_ == Modifier::Any) text += QLatin1String("ANY ");
        text += left_.format();
        text += u' ';
        text += operatorText(op_);
        if (options_ & CaseInsensitive) text += QLatin1String("[c]");
        text += u' ';
        text += right_.format();
        return text;
    }
    case Kind::Compound: break;
    }
    if (compoundType_ == CompoundType::Not) {
        // A negation of several subpredicates negates their conjunction.
        if (subpredicates_.isEmpty()) return QStringLiteral("FALSEPREDICATE");
        const QString inner = subpredicates_.size() == 1
                                  ? subpredicates_.front()->format()
                                  : Predicate::andPredicate(subpredicates_)->format();
        const Kind innerKind = subpredicates_.size() == 1 ? subpredicates_.front()->kind() : Kind::Compound;
        if (innerKind == Kind::True || innerKind == Kind::False) return QLatin1String("NOT ") + inner;
        return QLatin1String("NOT (") + inner + u')';
    }
    // The words agree with evaluate(): an AND without children holds, an OR without children
    // fails.
    if (subpredicates_.isEmpty())
        return compoundType_ == CompoundType::And ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    QStringList parts;
    for (const PredicatePtr& sub : subpredicates_) parts.push_back(formatSubpredicate(*sub));
    return parts.join(compoundType_ == CompoundType::And ? QLatin1String(" AND ") : QLatin1String(" OR "));
}

QStringList Predicate::keyPaths() const {
    QStringList out;
    auto add = [&out](const PredicateExpression& e) {
        if (e.kind() == PredicateExpression::Kind::KeyPath && !out.contains(e.keyPath())) out << e.keyPath();
    };
    if (kind_ == Kind::Comparison) {
        add(left_);
        add(right_);
    }
    for (const PredicatePtr& sub : subpredicates_)
        for (const QString& path : sub->keyPaths())
            if (!out.contains(path)) out << path;
    return out;
}

// ---- evaluation -----------------------------------------------------------------

namespace {

// Whether `text` contains `needle` regardless of case, where ASCII alone can
// tell: Qt compares case-folded characters, which for ASCII are its lower
// case, so a window of ASCII characters equal to the needle that way is a
// match, and a text of ASCII only has no other. Nullopt when the needle is
// empty or not ASCII, or when no window matched and the text has other
// characters (some fold to ASCII letters: KELVIN SIGN to 'k'); Qt decides those.
std::optional<bool> asciiContainsIgnoringCase(QStringView text, QStringView needle) {
    constexpr qsizetype kLongest = 64;
    const qsizetype n = needle.size(), l = text.size();
    if (n == 0 || n > kLongest) return std::nullopt;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    char16_t lowered[kLongest];
    for (qsizetype j = 0; j < n; ++j) {
        const char16_t c = needle.utf16()[j];
        if (c >= 0x80) return std::nullopt;
        lowered[j] = lower(c);
    }
    const char16_t* h = text.utf16();
    bool other = false;
    for (qsizetype i = 0; i < l; ++i) {
        other |= h[i] >= 0x80;
        if (lower(h[i]) != lowered[0] || n > l - i) continue;
        qsizetype j = 1;
        while (j < n && lower(h[i + j]) == lowered[j]) ++j;
        if (j == n) return true;
    }
    if (other) return std::nullopt;
    return false;
}

// The text operators, on a text and a pattern.
bool textMatches(Predicate::Operator op, QStringView text, QStringView pattern, bool ci,
                 const Predicate::CompiledPattern* compiled) {
    using Op = Predicate::Operator;
    // Qt's case-insensitive search folds each character the way fold()
    // does, so a folded constant matches the same texts.
    const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (op == Op::Contains) {
        if (ci)
            if (const std::optional<bool> found = asciiContainsIgnoringCase(text, pattern)) return *found;
        return text.contains(pattern, cs);
    }
    if (op == Op::BeginsWith) return text.startsWith(pattern, cs);
    if (op == Op::EndsWith) return text.endsWith(pattern, cs);
    if (compiled) return likeMatch(text, *compiled, ci);
    return likeMatch(text, compilePattern(pattern.toString(), ci), ci);
}

bool compareOne(Predicate::Operator op, const QVariant& l, const QVariant& r, bool ci,
                const Predicate::CompiledPattern* compiled) {
    using Op = Predicate::Operator;
    switch (op) {
    case Op::Equal: return equalValues(l, r, ci);
    case Op::NotEqual: return !equalValues(l, r, ci);
    case Op::LessThan: { const auto o = orderValues(l, r, ci); return o && *o < 0; }
    case Op::LessThanOrEqual: { const auto o = orderValues(l, r, ci); return o && *o <= 0; }
    case Op::GreaterThan: { const auto o = orderValues(l, r, ci); return o && *o > 0; }
    case Op::GreaterThanOrEqual: { const auto o = orderValues(l, r, ci); return o && *o >= 0; }
    case Op::Between: {
        if (!isList(r)) return false;
        const QVariantList bounds = listOf(r);
        if (bounds.size() != 2) return false;
        const auto lo = orderValues(l, bounds[0], ci), hi = orderValues(l, bounds[1], ci);
        return lo && hi && *lo >= 0 && *hi <= 0;
    }
    case Op::In:
        if (isNullValue(l)) return false;
        if (isList(r)) {
            for (const QVariant& item : listOf(r))
                if (equalValues(l, item, ci)) return true;
            return false;
        }
        if (isText(l) && isText(r))
        {
            QString x, y;
            return textIn(r, x).contains(textIn(l, y), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        }
        return false;
    case Op::Contains:
        if (isList(l)) {
            for (const QVariant& item : listOf(l))
                if (equalValues(item, r, ci)) return true;
            return false;
        }
        [[fallthrough]];
    case Op::Like:
    case Op::BeginsWith:
    case Op::EndsWith: {
        if (!isText(l) || !isText(r)) return false;
        QString textBuffer, patternBuffer;
        return textMatches(op, textIn(l, textBuffer), textIn(r, patternBuffer), ci, compiled);
    }
    }
    return false;
}

}  // namespace

namespace {

// The value of one side: a constant or the object itself in place, a key
// path's value in `buffer`.
const QVariant& resolve(const PredicateExpression& e, const QVariant& object, QVariant& buffer) {
    switch (e.kind()) {
    case PredicateExpression::Kind::Constant: return e.constantValue();
    case PredicateExpression::Kind::KeyPath: return e.compiledKeyPath().valueFrom(object, buffer);
    case PredicateExpression::Kind::EvaluatedObject: return object;
    }
    return buffer;
}

}  // namespace

PredicatePtr Predicate::withEvaluator(const PredicatePtr& shown, std::function<bool(const QVariant&)> evaluate) {
    if (!shown) return shown;
    auto p = std::shared_ptr<Predicate>(new Predicate(*shown));
    p->evaluator_ = std::make_shared<const std::function<bool(const QVariant&)>>(std::move(evaluate));
    return p;
}

bool Predicate::matchesValue(const QVariant& value) const {
    if (kind_ != Kind::Comparison || right_.kind() != PredicateExpression::Kind::Constant) return false;
    const QVariant& right = foldedConstant_.isValid() ? foldedConstant_ : right_.constantValue();
    if (objectSet_ && modifier_ == Modifier::Direct)
        if (const KeyValueCoding* o = objectFromValue(value)) return objectSet_->count(o) > 0;
    return compareOne(op_, value, right, options_ & CaseInsensitive, pattern_.get());
}

std::optional<bool> Predicate::matchesText(QStringView text) const {
    if (kind_ != Kind::Comparison || right_.kind() != PredicateExpression::Kind::Constant) return std::nullopt;
    if (op_ != Operator::Contains && op_ != Operator::Like && op_ != Operator::BeginsWith &&
        op_ != Operator::EndsWith)
        return std::nullopt;
    const QVariant& right = foldedConstant_.isValid() ? foldedConstant_ : right_.constantValue();
    if (!isText(right)) return false;
    QString buffer;
    return textMatches(op_, text, textIn(right, buffer), options_ & CaseInsensitive, pattern_.get());
}

bool Predicate::evaluate(const QVariant& object) const {
    if (evaluator_) return (*evaluator_)(object);
    switch (kind_) {
    case Kind::True: return true;
    case Kind::False: return false;
    case Kind::Compound:
        switch (compoundType_) {
        case CompoundType::And:
            for (const PredicatePtr& sub : subpredicates_)
                if (!sub->evaluate(object)) return false;
            return true;
        case CompoundType::Or:
            for (const PredicatePtr& sub : subpredicates_)
                if (sub->evaluate(object)) return true;
            return false;
        case CompoundType::Not:
            for (const PredicatePtr& sub : subpredicates_)
                if (!sub->evaluate(object)) return true;
            return subpredicates_.isEmpty();
        }
        return false;
    case Kind::Comparison: break;
    }
    const bool ci = options_ & CaseInsensitive;
    QVariant leftBuffer, rightBuffer;
    // A folded constant saves folding the same pattern once per object.
    const QVariant& right = foldedConstant_.isValid() ? foldedConstant_ : resolve(right_, object, rightBuffer);
    if (modifier_ == Modifier::Any && left_.kind() == PredicateExpression::Kind::KeyPath) {
        // Element by element, stopping at the first that passes.
        return left_.compiledKeyPath().anyValueFrom(
            object, [&](const QVariant& item) { return compareOne(op_, item, right, ci, pattern_.get()); });
    }
    const QVariant& left = resolve(left_, object, leftBuffer);
    if (objectSet_ && modifier_ == Modifier::Direct)
        if (const KeyValueCoding* o = objectFromValue(left)) return objectSet_->count(o) > 0;
    if (modifier_ == Modifier::Any) {
        if (isNullValue(left)) return false;
        if (!isList(left)) return compareOne(op_, left, right, ci, pattern_.get());
        if (typeIdOf(left) == QMetaType::QVariantList) {
            for (const QVariant& item : *static_cast<const QVariantList*>(left.constData()))
                if (compareOne(op_, item, right, ci, pattern_.get())) return true;
            return false;
        }
        for (const QVariant& item : listOf(left))
            if (compareOne(op_, item, right, ci, pattern_.get())) return true;
        return false;
    }
    return compareOne(op_, left, right, ci, pattern_.get());
}

}  // namespace vlm
