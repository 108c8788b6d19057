// The catalogue of smart-list rules: for each attribute of a comic that a rule
// may test, the operators that apply and the predicate operator each stands
// for. Rule collections of older smart lists are translated with it.
//
// The catalogue is one immutable dictionary, built on the first request and
// answered unchanged for the rest of the run. Only the main thread translates
// rules, so it is built there; the building itself is thread-safe anyway.
#pragma once

#include <QVariantMap>

namespace vlm {

class SmartGroupRules {
public:
    SmartGroupRules() = delete;

    // Keys: "entityName" ("ComicBook"), "attributes" (22 entries: "name",
    // "label", "operator", optional "viewExtension"), the operator sets
    // "stringOperators", "numberOperators", "dateOperators",
    // "languageOperators", "countryOperators", "archiveTypeOperators" (entries:
    // "name", "label", "view", "operator"), and the marker sets
    // "negateOperators" and "wildcardOperators", which hold copies of entries
    // of the sets above and are tested by equality of the whole entry.
    static const QVariantMap& rules();
};

}  // namespace vlm
