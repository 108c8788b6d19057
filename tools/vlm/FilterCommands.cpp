// vlm filter: the library window's comic filter chain, headless, on the
// default library: a list applied as selecting it does, a search, the column
// browser's choices and a header-click sort; prints "count: N" and the
// titles in the order the table would show them. Nothing is stored.
//
// With no --list every comic is shown, as the library list does (also in a
// library without list records); --list takes the first list of that name
// in source-list order. --genre, --publisher and --series choose the named
// row of their browser column (the columns before a named one take their
// "All" row). KEY is a column identifier of the comics table, sorting as a
// click on its header does ("-" first: descending); further keys come right
// after the first key's own descriptor. With no --sort the comics are
// sorted by BuiltInGroups::defaultComicSortDescriptors.
#include <algorithm>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "library/Group.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicSearchScope.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/SourceListSections.h"
#include "platform/FetchRequest.h"

namespace vlm::tool {
namespace {

struct Options {
    std::optional<QString> list, search, genre, publisher, series;
    SearchScope scope = SearchScope::All;
    QStringList sortKeys;
    std::optional<qint64> limit;
};

// False for bad usage.
bool parse(const QStringList& args, Options& o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& flag = args[i];
        if (++i >= args.size()) return false;
        const QString& value = args[i];
        if (flag == QLatin1String("--list")) {
            o.list = value;
        } else if (flag == QLatin1String("--search")) {
            o.search = value;
        } else if (flag == QLatin1String("--scope")) {
            const auto scope = searchScopeNamed(value);
            if (!scope) return false;
            o.scope = *scope;
        } else if (flag == QLatin1String("--genre")) {
            o.genre = value;
        } else if (flag == QLatin1String("--publisher")) {
            o.publisher = value;
        } else if (flag == QLatin1String("--series")) {
            o.series = value;
        } else if (flag == QLatin1String("--sort")) {
            o.sortKeys = value.split(QLatin1Char(','));
            if (o.sortKeys.contains(QString()) || o.sortKeys.contains(QStringLiteral("-"))) return false;
        } else if (flag == QLatin1String("--limit")) {
            bool ok = false;
            o.limit = value.toLongLong(&ok);
            if (!ok || *o.limit < 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The header-click order of the first key, with each further key's own
// descriptor right after the first one. None (after saying why) for an
// unknown column.
std::optional<QVector<SortDescriptor>> sortFromKeys(const QStringList& keys, bool readingList, bool* ignored) {
    QVector<SortDescriptor> leading;
    std::optional<QVector<SortDescriptor>> order;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const bool descending = keys[k].startsWith(QLatin1Char('-'));
        const QString identifier = descending ? keys[k].mid(1) : keys[k];
        if (!comicTableColumn(identifier)) {
            err() << "vlm: no column named " << identifier << Qt::endl;
            return std::nullopt;
        }
        const auto click = sortDescriptorsForHeaderClick(identifier, !descending, readingList);
        if (!click) continue;  // a column that sorts nothing
        if (!order) order = click;
        leading.append(click->front());
    }
    if (!order) {
        *ignored = true;
        return QVector<SortDescriptor>();
    }
    QVector<SortDescriptor> result = leading;
    for (const SortDescriptor& d : *order)
        if (std::none_of(result.cbegin(), result.cend(),
                         [&](const SortDescriptor& r) { return r.keyPath() == d.keyPath(); }))
            result.append(d);
    return result;
}

int filter(const QStringList& args) {
    Options o;
    if (!parse(args, o)) return usage("filter");

    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;

    Group* list = nullptr;
    if (o.list) {
        Error error;
        const auto records = context->executeFetchRequest(FetchRequest(QStringLiteral("Group")), &error);
        if (!records) return fail(error);
        QVector<Group*> groups;
        for (ManagedObject* record : *records)
            if (auto* group = dynamic_cast<Group*>(record)) groups.push_back(group);
        for (const SourceListRow& row : SourceListSections::rows(SourceListSections::arranged(groups)))
            if (!row.isHeading() && row.group->name() == *o.list) {
                list = row.group;
                break;
            }
        if (!list) {
            err() << "vlm: no list named " << *o.list << Qt::endl;
            return 1;
        }
    }
    ComicFilterChain chain(*context);
    chain.userSelectedGroup(list);
    chain.setSearchScope(o.scope);
    if (o.search) {
        chain.setSearchText(*o.search);
        chain.updateLibraryPredicateFromSearchField();
    }

    if (o.genre || o.publisher || o.series) {
        chain.activateBrowserPane();
        const std::pair<const std::optional<QString>*, int> choices[] = {
            {&o.genre, ComicFilterChain::GenreColumn},
            {&o.publisher, ComicFilterChain::PublisherColumn},
            {&o.series, ComicFilterChain::SeriesColumn}};
        // The last column with a named choice; the ones before it take "All".
        int lastNamed = -1;
        for (const auto& [name, column] : choices)
            if (name->has_value()) lastNamed = column;
        for (const auto& [name, column] : choices) {
            if (column > lastNamed) break;
            const int row = name->has_value() ? chain.browserRowNamed(column, **name) : int(ComicFilterChain::AllRow);
            if (row < 0) {
                err() << "vlm: no " << chain.browserTitleOfColumn(column).toLower() << " named " << **name
                      << " among the comics shown" << Qt::endl;
                return 1;
            }
            chain.browserSelectRow(column, row);
        }
    }

    QVector<SortDescriptor> sort = BuiltInGroups::defaultComicSortDescriptors();
    if (!o.sortKeys.isEmpty()) {
        bool ignored = false;
        const auto keys = sortFromKeys(o.sortKeys, chain.isShowingReadingList(), &ignored);
        if (!keys) return 2;
        if (!ignored) sort = *keys;
    }
    chain.oComicsController().setSortDescriptors(sort);

    const QVariantList comics = chain.oComicsController().arrangedObjects();
    out() << "count: " << comics.size() << '\n';
    const qsizetype shown = o.limit ? std::min<qsizetype>(*o.limit, comics.size()) : comics.size();
    for (qsizetype i = 0; i < shown; ++i) out() << valueForKeyPath(comics[i], QStringLiteral("title")).toString() << '\n';
    out().flush();
    return 0;
}

}  // namespace

VLM_COMMAND("filter",
            "[--list NAME] [--search TEXT] [--scope All|Comments|Person|Publisher|Series|Tags|Title] "
            "[--genre NAME] [--publisher NAME] [--series NAME] [--sort KEY[,KEY...]] [--limit N]",
            "the comics the library window would show for a list, search, browser choice and header-click "
            "sort (KEY: a column, \"-\" first for descending); print their count and titles",
            filter);

}  // namespace vlm::tool
