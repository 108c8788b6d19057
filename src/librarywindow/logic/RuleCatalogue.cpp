/*
 * Turns the attribute and operator tables of SmartGroupRules into typed records once and answers
 * lookups from that one static vector. While building, each attribute's operator set is resolved
 * to its operators, and their view names to value kinds. Lookups search in catalogue order and
 * return pointers into the vector, which stay valid because it is const after construction.
 * valueKeys() combines an attribute's unit with an operator's kind to name the parameters a rule
 * reads.
 */
#include "librarywindow/logic/RuleCatalogue.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "library/LibraryModel.h"
#include "library/SmartGroupRules.h"
#include "platform/ManagedObjectModel.h"

namespace vlm {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

RuleValueKind kindOfView(const QString& view) {
    static const QHash<QString, RuleValueKind> kinds{
        {s("stringView"), RuleValueKind::Text},           {s("numberView"), RuleValueKind::Number},
        {s("numberRangeView"), RuleValueKind::NumberRange}, {s("dateView"), RuleValueKind::Date},
        {s("dateInTheLastView"), RuleValueKind::DateInTheLast}, {s("dateRangeView"), RuleValueKind::DateRange},
        {s("languageView"), RuleValueKind::Language},     {s("countryView"), RuleValueKind::Country},
        {s("archiveTypeView"), RuleValueKind::ArchiveType},
    };
    // An unlisted view name falls back to text, so its operator still reads one string1 value.
    return kinds.value(view, RuleValueKind::Text);
}

RuleValueUnit unitOf(const QString& extension) {
    if (extension == QLatin1String("MB")) return RuleValueUnit::Megabytes;
    if (extension == QLatin1String("Rating")) return RuleValueUnit::Rating;
    if (extension == QLatin1String("DPub")) return RuleValueUnit::YearMonth;
    return RuleValueUnit::Plain;
}

QVector<RuleAttribute> build() {
    const QVariantMap& rules = SmartGroupRules::rules();
    const auto model = LibraryModel::model();
    const QString entity = rules.value(s("entityName")).toString();
    QVector<RuleAttribute> out;
    for (const QVariant& entry : rules.value(s("attributes")).toList()) {
        const QVariantMap map = entry.toMap();
        RuleAttribute attribute;
        attribute.keyPath = map.value(s("name")).toString();
        attribute.label = map.value(s("label")).toString();
        attribute.operatorSet = map.value(s("operator")).toString();
        attribute.unit = unitOf(map.value(s("viewExtension")).toString());
        // Only the to-many flag is wanted here, not the returned type; without a model the flag
        // stays false.
        if (model) model->typeOfAttribute(attribute.keyPath, entity, &attribute.toMany);
        // The operator set is the name of another list in the same map, so attributes naming the
        // same set get equal operators. A name with no list leaves the attribute without
        // operators, which callers must test before taking the first one.
        for (const QVariant& o : rules.value(attribute.operatorSet).toList()) {
            const QVariantMap opMap = o.toMap();
            attribute.operators.push_back({opMap.value(s("name")).toString(), opMap.value(s("label")).toString(),
                                           kindOfView(opMap.value(s("view")).toString())});
        }
        out.push_back(std::move(attribute));
    }
    return out;
}

}  // namespace

const RuleOperator* RuleAttribute::op(const QString& name) const {
    for (const RuleOperator& o : operators)
        if (o.name == name) return &o;
    return nullptr;
}

const QVector<RuleAttribute>& RuleCatalogue::attributes() {
    static const QVector<RuleAttribute> catalogue = build();
    return catalogue;
}

const RuleAttribute* RuleCatalogue::attribute(const QString& keyPath) {
    for (const RuleAttribute& a : attributes())
        if (a.keyPath == keyPath) return &a;
    return nullptr;
}

QStringList RuleCatalogue::valueKeys(const RuleAttribute& attribute, const RuleOperator& op) {
    // The unit changes only the prefix: a number range reads rating1 and rating2 for a rating, but
    // number1 and number2 for other units, megabytes included.
    const QString number = attribute.unit == RuleValueUnit::Rating ? s("rating") : s("number");
    switch (op.kind) {
    case RuleValueKind::Text:
    case RuleValueKind::Language:
    case RuleValueKind::Country:
    case RuleValueKind::ArchiveType: return {s("string1")};
    case RuleValueKind::Number: return {number + u'1'};
    case RuleValueKind::NumberRange: return {number + u'1', number + u'2'};
    case RuleValueKind::Date: return {s("date1")};
    case RuleValueKind::DateRange: return {s("date1"), s("date2")};
    case RuleValueKind::DateInTheLast: return {s("last1"), s("last2")};
    }
    return {};
}

}  // namespace vlm
