// Predicates: immutable syntax trees of filter conditions over records,
// dictionaries and lists.
//
// A predicate is parsed from a format text whose values are always bound as
// arguments (%@ for a value, %K for a key path), so that no user text can
// change its structure. format() prints a canonical text in which every
// value is quoted, so two predicates print the same exactly when they have
// the same structure and values; parse(format()) prints that text again.
// evaluate() tests one object in memory. A comparison whose value is missing
// is false except for an equality test against nil, so its NOT is true.
// "SELF IN %@" over store identifiers works once the store registers a
// QMetaType converter from ObjectRef to its identifier type.
//
// Trees are shared and never change after construction; they may be read
// from any thread.
#pragma once

#include "platform/CompiledKeyPath.h"
#include "platform/Error.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

namespace vlm {

class KeyValueCoding;
class Predicate;
using PredicatePtr = std::shared_ptr<const Predicate>;

// One side of a comparison.
class PredicateExpression {
public:
    enum class Kind { Constant, KeyPath, EvaluatedObject };

    static PredicateExpression constant(const QVariant& value);
    static PredicateExpression keyPath(const QString& path);
    static PredicateExpression evaluatedObject();  // SELF

    Kind kind() const { return kind_; }
    const QVariant& constantValue() const { return value_; }
    const QString& keyPath() const { return keyPath_.path(); }
    const CompiledKeyPath& compiledKeyPath() const { return keyPath_; }

    QString format() const;
    bool operator==(const PredicateExpression& other) const;

private:
    Kind kind_ = Kind::Constant;
    QVariant value_;
    CompiledKeyPath keyPath_;
};

class Predicate {
public:
    enum class Kind { True, False, Comparison, Compound };
    // The numbers are those stored in rule collections: 0 not, 1 and, 2 or.
    enum class CompoundType { Not = 0, And = 1, Or = 2 };
    enum class Operator {
        LessThan, LessThanOrEqual, GreaterThan, GreaterThanOrEqual, Equal, NotEqual,
        Like, BeginsWith, EndsWith, Contains, In, Between
    };
    enum class Modifier { Direct, Any };
    enum Option { NoOptions = 0, CaseInsensitive = 1 };

    static QString errorDomain();  // "VLMPredicateErrorDomain"
    enum ErrorCode { SyntaxError = 1, ArgumentError = 2 };

    // Parses a format text; %@ takes the next argument as a value, %K the
    // next as a key path (a string). A bad text or a missing or wrong
    // argument gives null and an error naming the place. Note that C++ reads
    // {QVariantList{a, b}} as the list itself, so a lone list argument is
    // passed as {QVariant(QVariantList{a, b})}.
    static PredicatePtr parse(const QString& format, const QVariantList& args = {},
                              Error* error = nullptr);

    static PredicatePtr truePredicate();
    static PredicatePtr falsePredicate();
    static PredicatePtr comparison(const PredicateExpression& left, Operator op,
                                   const PredicateExpression& right,
                                   Modifier modifier = Modifier::Direct, int options = NoOptions);
    // Shorthand for "keyPath op constant".
    static PredicatePtr comparison(const QString& keyPath, Operator op, const QVariant& constant,
                                   Modifier modifier = Modifier::Direct, int options = NoOptions);
    static PredicatePtr compound(CompoundType type, QVector<PredicatePtr> subpredicates);
    static PredicatePtr andPredicate(QVector<PredicatePtr> subpredicates);
    static PredicatePtr orPredicate(QVector<PredicatePtr> subpredicates);
    static PredicatePtr notPredicate(PredicatePtr subpredicate);

    Kind kind() const { return kind_; }

    QString format() const;
    bool evaluate(const QVariant& object) const;
    // A comparison's answer when its left side has the value `value` (for
    // ANY: when `value` is one of the values it looks at), without reading
    // an object: what evaluate() answers for an object that gives `value`.
    // False for other predicates and for comparisons whose right side is not
    // a constant.
    bool matchesValue(const QVariant& value) const;
    // The same for a text value, read where it lies: for CONTAINS, LIKE,
    // BEGINSWITH and ENDSWITH with a constant right side; nullopt for others.
    std::optional<bool> matchesText(QStringView text) const;
    // A predicate that is `shown` in every way (its text, kind, parts, key
    // paths) except that it is evaluated by `evaluate`, which must answer
    // what `shown` answers, only sooner (it may know where the values are).
    static PredicatePtr withEvaluator(const PredicatePtr& shown, std::function<bool(const QVariant&)> evaluate);
    // The key paths it reads from the evaluated object, each once, in the
    // order they appear: what a store can load for many objects before
    // they are evaluated.
    QStringList keyPaths() const;

    // Comparisons.
    const PredicateExpression& leftExpression() const { return left_; }
    const PredicateExpression& rightExpression() const { return right_; }
    Operator operatorType() const { return op_; }
    Modifier modifier() const { return modifier_; }
    int options() const { return options_; }
    // The left key path (empty unless the left side is a key path) and the
    // right constant (null unless the right side is a constant).
    QString keyPath() const;
    QVariant constantValue() const;

    // Compounds.
    CompoundType compoundType() const { return compoundType_; }
    const QVector<PredicatePtr>& subpredicates() const { return subpredicates_; }

    static QString operatorText(Operator op);  // "==", "LIKE", ...

    // Registers the archive classes "Predicate" (a PredicatePtr in a QVariant)
    // and "SortDescriptor" with the archiver. Runs at start-up by itself;
    // repeating it does nothing.
    static void registerArchiveClasses();

    struct Private;          // the parser and evaluator build and read trees through it
    struct CompiledPattern;  // the evaluator's form of a LIKE pattern

private:
    Predicate() = default;

    Kind kind_ = Kind::True;
    PredicateExpression left_;
    PredicateExpression right_;
    Operator op_ = Operator::Equal;
    Modifier modifier_ = Modifier::Direct;
    int options_ = NoOptions;
    CompoundType compoundType_ = CompoundType::And;
    QVector<PredicatePtr> subpredicates_;
    // A case-folded copy of a string constant (or of each string in a list
    // constant), made once so that evaluation over many objects folds only
    // the object's side.
    QVariant foldedConstant_;
    // A LIKE pattern constant, compiled once.
    std::shared_ptr<const CompiledPattern> pattern_;
    // The objects of an IN list made only of objects, for a test by identity
    // that costs the same however long the list is.
    std::shared_ptr<const std::unordered_set<const KeyValueCoding*>> objectSet_;
    std::shared_ptr<const std::function<bool(const QVariant&)>> evaluator_;
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::PredicatePtr)
