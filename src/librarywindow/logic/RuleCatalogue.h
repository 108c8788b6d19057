// The smart-list rule catalogue (SmartGroupRules::rules()) as the rule editor
// reads it: each attribute a rule may test, in catalogue order, with its
// label, its operators (label, value kind, whether the rule negates) and how
// its values are shown (megabytes for sizes, a rating, a year and month for
// publication dates).
//
// Whether a key path crosses a to-many relationship comes from the library's
// model for every attribute, never from a list of names. Built on first use
// on the main thread and kept for the run.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace vlm {

// How a rule's values are entered; one per operator "view" of the catalogue.
enum class RuleValueKind { Text, Number, NumberRange, Date, DateInTheLast, DateRange, Language, Country, ArchiveType };

// The catalogue's "viewExtension" of an attribute.
enum class RuleValueUnit { Plain, Megabytes, Rating, YearMonth };

// The names offered for the language, country and archive-type values.
using RuleValueChoices = std::function<QStringList(RuleValueKind)>;

struct RuleOperator {
    QString name;   // "contains", "isInTheLast", ...
    QString label;  // localized
    RuleValueKind kind = RuleValueKind::Text;
};

struct RuleAttribute {
    QString keyPath;      // "title", "tags.name", ...
    QString label;        // localized
    QString operatorSet;  // "stringOperators", ...
    RuleValueUnit unit = RuleValueUnit::Plain;
    bool toMany = false;  // a relationship on the way is to-many
    QVector<RuleOperator> operators;

    const RuleOperator* op(const QString& name) const;
};

class RuleCatalogue {
public:
    RuleCatalogue() = delete;

    static const QVector<RuleAttribute>& attributes();
    // Null for a key path the catalogue does not hold.
    static const RuleAttribute* attribute(const QString& keyPath);

    // The keys of SmartRule params an operator of `attribute` reads, in
    // order: {"string1"}, {"number1", "number2"}, {"rating1"}, {"date1"},
    // {"last1", "last2"}, ...
    static QStringList valueKeys(const RuleAttribute& attribute, const RuleOperator& op);
};

}  // namespace vlm
