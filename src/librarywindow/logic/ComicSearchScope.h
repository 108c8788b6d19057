// The scopes of the library search: the scope bar's items, each named by the
// predicate format it searches with, and the predicate for a search text.
//
// The search text is only ever an argument of the format, never part of it,
// so quotes, percent signs and backslashes in it change nothing of the
// predicate's structure. The Person, Tags and All scopes compare names with
// the pattern "*text*", in which wildcards the user typed keep their meaning.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/Predicate.h"

namespace vlm {

enum class SearchScope { All, Comments, Person, Publisher, Series, Tags, Title };

struct SearchScopeItem {
    SearchScope scope;
    QString name;        // shown as it stands
    QString identifier;  // the predicate format
};

// In the scope bar's order; "All" first, selected when the bar is set up.
const std::vector<SearchScopeItem>& searchScopeItems();
const SearchScopeItem& searchScopeItem(SearchScope scope);
// The scope whose shown name is `name`.
std::optional<SearchScope> searchScopeNamed(const QString& name);

// The search filter for `text` in the scope whose identifier is
// `identifier`: none for an empty text or no identifier.
PredicatePtr predicateFromScopeBar(const QString& text, const QString& identifier);

}  // namespace vlm
