/*
 * Builds the dictionary that drives the translation of smart-list rules. An attribute entry names
 * an operator set, the set is another key of the same dictionary, and each operator in it carries
 * the text used in the predicate format. SmartRule::predicate() follows that path by name, then
 * looks for the operator's entry in the two marker sets to decide on negation and surrounding
 * wildcards. Because whole entries are compared there, a marker must be the same map as the one in
 * its operator set, label and view included.
 */
#include "library/SmartGroupRules.h"

#include <QVariantList>

#include "platform/Localized.h"

namespace vlm {

namespace {

// `operatorSet` must be one of the keys that build() puts in the finished dictionary. A rule on an
// attribute whose set isn't found there translates to no predicate.
QVariantMap attribute(const char* name, const char* label, const char* operatorSet,
                      const char* viewExtension = nullptr) {
    QVariantMap entry{{QStringLiteral("name"), QString::fromLatin1(name)},
                      {QStringLiteral("label"), L(label)},
                      {QStringLiteral("operator"), QString::fromLatin1(operatorSet)}};
    if (viewExtension) entry.insert(QStringLiteral("viewExtension"), QString::fromLatin1(viewExtension));
    return entry;
}

// `predicateOperator` is pasted as it stands into the format text of string and number rules, so
// it has to be valid predicate syntax.
QVariantMap op(const char* name, const char* label, const char* view, const char* predicateOperator) {
    return {{QStringLiteral("name"), QString::fromLatin1(name)},
            {QStringLiteral("label"), L(label)},
            {QStringLiteral("view"), QString::fromLatin1(view)},
            {QStringLiteral("operator"), QString::fromLatin1(predicateOperator)}};
}

QVariantMap build() {
    // Each name is a key path and must occur once, as the lookup treats a repeated name as
    // missing. SmartRule.cpp compares "rating", "archiveSize", "issue" and "datePublished"
    // literally, so renaming one of them here would lose its special handling there.
    const QVariantList attributes{
        attribute("title", "Title", "stringOperators"),
        attribute("series.name", "Series", "stringOperators"),
        attribute("publisher.name", "Publisher", "stringOperators"),
        attribute("genre.name", "Genre", "stringOperators"),
        attribute("volume", "Volume", "numberOperators"),
        attribute("issue", "Issue", "numberOperators"),
        attribute("comments", "Comment", "stringOperators"),
        attribute("tags.name", "Tag", "stringOperators"),
        attribute("credits.person", "Person", "stringOperators"),
        attribute("docInfo.url", "Location", "stringOperators"),
        attribute("archiveTypeShortLabel", "Type", "archiveTypeOperators"),
        attribute("language.name", "Language", "languageOperators"),
        attribute("country.name", "Country", "countryOperators"),
        attribute("dateAdded", "Date Added", "dateOperators"),
        attribute("lastReadingDate", "Last Read", "dateOperators"),
        attribute("datePublished", "Date Published", "dateOperators", "DPub"),
        attribute("issueLabel", "Issue Label", "stringOperators"),
        attribute("readingCount", "Read Count", "numberOperators"),
        attribute("pages.bookmark.name", "Bookmark", "stringOperators"),
        attribute("archiveSize", "Size", "numberOperators", "MB"),
        attribute("rating", "Rating", "numberOperators", "Rating"),
        attribute("manualGroupMembers.group.name", "List", "stringOperators"),
    };

    // Entries that are also markers get a variable, so that both lists hold equal maps. "contains"
    // and "does not contain" share like[c]: for "bat" both compare with "*bat*", and the second is
    // then wrapped in NOT.
    const QVariantMap contains = op("contains", "contains", "stringView", "like[c]");
    const QVariantMap doesNotContain = op("doesNotContain", "does not contain", "stringView", "like[c]");
    const QVariantMap stringIsNot = op("isNot", "is not", "stringView", "like[c]");
    const QVariantList stringOperators{
        contains,
        doesNotContain,
        op("is", "is", "stringView", "like[c]"),
        stringIsNot,
        op("startsWith", "starts with", "stringView", "beginswith[c]"),
        op("endsWith", "ends with", "stringView", "endswith[c]"),
    };
    // "between" expects one argument that holds both bounds. The rating attribute is the
    // exception: its range is written as two comparisons.
    const QVariantList numberOperators{
        op("equals", "is", "numberView", "=="),
        op("doesNotEqual", "is not", "numberView", "!="),
        op("isGreaterThan", "is greater than", "numberView", ">"),
        op("isLessThan", "is less than", "numberView", "<"),
        op("isInTheRange", "is in the range", "numberRangeView", "between"),
    };
    // Date rules are translated by operator name, and the operator text given here isn't read for
    // them. "is not" builds the same range as "is" and relies on its place in the negate set to be
    // turned round.
    const QVariantMap dateDoesNotEqual = op("dateDoesNotEqual", "is not", "dateView", "between");
    const QVariantMap isNotInTheLast = op("isNotInTheLast", "is not in the last", "dateInTheLastView", "between");
    const QVariantList dateOperators{
        op("dateEquals", "is", "dateView", "between"),
        dateDoesNotEqual,
        op("isAfter", "is after", "dateView", ">"),
        op("isBefore", "is before", "dateView", "<"),
        op("isInTheLast", "is in the last", "dateInTheLastView", "between"),
        isNotInTheLast,
        op("isDateInTheRange", "is in the range", "dateRangeView", "between"),
    };
    // These three differ from the string "is not" only in their view, which is enough to make them
    // unequal to it. Each therefore needs its own place in the negate set; without it, "is not"
    // would select the same comics as "is".
    const QVariantMap languageIsNot = op("isNot", "is not", "languageView", "like[c]");
    const QVariantMap countryIsNot = op("isNot", "is not", "countryView", "like[c]");
    const QVariantMap typeIsNot = op("isNot", "is not", "archiveTypeView", "like[c]");

    return {
        {QStringLiteral("entityName"), QStringLiteral("ComicBook")},
        {QStringLiteral("attributes"), attributes},
        {QStringLiteral("stringOperators"), stringOperators},
        {QStringLiteral("numberOperators"), numberOperators},
        {QStringLiteral("dateOperators"), dateOperators},
        {QStringLiteral("languageOperators"), QVariantList{op("is", "is", "languageView", "like[c]"), languageIsNot}},
        {QStringLiteral("countryOperators"), QVariantList{op("is", "is", "countryView", "like[c]"), countryIsNot}},
        {QStringLiteral("archiveTypeOperators"),
         QVariantList{op("is", "is", "archiveTypeView", "like[c]"), typeIsNot}},
        // "doesNotEqual" is left out on purpose: its "!=" negates already.
        {QStringLiteral("negateOperators"), QVariantList{doesNotContain, stringIsNot, isNotInTheLast,
                                                          dateDoesNotEqual, languageIsNot, countryIsNot,
                                                          typeIsNot}},
        {QStringLiteral("wildcardOperators"), QVariantList{contains, doesNotContain}},
    };
}

}  // namespace

const QVariantMap& SmartGroupRules::rules() {
    // The labels go through L() during this single build, so they keep the wording they got on the
    // first call.
    static const QVariantMap cachedRules = build();
    return cachedRules;
}

}  // namespace vlm
