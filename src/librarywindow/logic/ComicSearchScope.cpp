/*
 * Keeps one fixed table of search scopes, finds an entry by its enum value or its shown name, and
 * turns a search text plus an entry's predicate format into a predicate. The format text alone
 * decides which arguments predicateFromScopeBar binds, so a changed format must still fit the
 * substring tests there.
 */
#include "librarywindow/logic/ComicSearchScope.h"

#include <QDebug>

namespace vlm {

const std::vector<SearchScopeItem>& searchScopeItems() {
    // Built on the first call and kept, so the references searchScopeItem returns stay valid. The
    // order of the %@ marks in the All format must match the six arguments listed in
    // predicateFromScopeBar.
    static const std::vector<SearchScopeItem> items{
        {SearchScope::All, QStringLiteral("All"),
         QStringLiteral("(comments contains[c] %@) OR (ANY credits.person LIKE[c] %@) OR (publisher.name "
                        "contains[c] %@) OR (series.name contains[c] %@) OR (ANY tags.name LIKE[c] %@) OR "
                        "(title contains[c] %@)")},
        {SearchScope::Comments, QStringLiteral("Comments"), QStringLiteral("(comments contains[c] %@)")},
        {SearchScope::Person, QStringLiteral("Person"), QStringLiteral("(ANY credits.person LIKE[c] %@)")},
        {SearchScope::Publisher, QStringLiteral("Publisher"), QStringLiteral("(publisher.name contains[c] %@)")},
        {SearchScope::Series, QStringLiteral("Series"), QStringLiteral("(series.name contains[c] %@)")},
        {SearchScope::Tags, QStringLiteral("Tags"), QStringLiteral("(ANY tags.name LIKE[c] %@)")},
        {SearchScope::Title, QStringLiteral("Title"), QStringLiteral("(title contains[c] %@)")},
    };
    return items;
}

const SearchScopeItem& searchScopeItem(SearchScope scope) {
    for (const SearchScopeItem& item : searchScopeItems())
        if (item.scope == scope) return item;
    // A scope without an entry gets the first item, All.
    return searchScopeItems().front();
}

std::optional<SearchScope> searchScopeNamed(const QString& name) {
    for (const SearchScopeItem& item : searchScopeItems())
        if (item.name == name) return item.scope;
    return std::nullopt;
}

PredicatePtr predicateFromScopeBar(const QString& text, const QString& identifier) {
    if (text.isEmpty() || identifier.isEmpty()) return nullptr;
    // The arguments follow from the format: six for the scope that names
    // both titles and series, the pattern for names compared with LIKE.
    const QString pattern = QStringLiteral("*%1*").arg(text);
    // For the text "bat", the Title format binds {"bat"} and the Person format binds {"*bat*"}.
    QVariantList args;
    if (identifier.contains(QLatin1String("title")) && identifier.contains(QLatin1String("series")))
        args = {text, pattern, text, text, pattern, text};
    else if (identifier.contains(QLatin1String("tags")) || identifier.contains(QLatin1String("credits")))
        args = {pattern};
    else
        args = {text};
    Error error;
    PredicatePtr predicate = Predicate::parse(identifier, args, &error);
    // Null also stands for an empty search, so only this warning tells a failed parse apart.
    if (!predicate) qWarning().noquote() << "vlm: a search scope gives no predicate:" << error.message;
    return predicate;
}

}  // namespace vlm
