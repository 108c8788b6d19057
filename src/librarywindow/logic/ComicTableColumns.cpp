#include "librarywindow/logic/ComicTableColumns.h"

#include "librarywindow/logic/BuiltInGroups.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

const QString kNumeric = QStringLiteral("compareNumerically:");
const QString kStandard = QStringLiteral("compare:");

std::vector<ComicTableColumn> makeColumns() {
    auto column = [](const char* identifier, const char* title, const char* keyPath, const char* sortKey,
                     const QString& selector, bool permanent, bool hidden) {
        return ComicTableColumn{QString::fromLatin1(identifier),
                                *title ? L(title) : QString(),
                                QString::fromLatin1(keyPath),
                                QString::fromLatin1(sortKey),
                                *sortKey ? selector : QString(),
                                permanent,
                                hidden};
    };
    return {
        column("status", "", "statusImage", "", {}, true, false),
        column("title", "Title", "title", "title", kNumeric, true, false),
        column("series", "Series", "series.name", "series.name", kNumeric, false, false),
        column("volume", "Volume", "volume", "volume", kStandard, false, false),
        column("issueLabel", "Issue", "issueLabel", "issueLabel", kNumeric, false, false),
        column("rating", "My Rating", "rating", "rating", kStandard, false, false),
        column("lastRead", "Last Read", "lastReadingDate", "lastReadingDate", kStandard, false, true),
        column("dateAdded", "Date Added", "dateAdded", "dateAdded", kStandard, false, false),
        column("publishDate", "Published", "datePublished", "datePublished", kStandard, false, true),
        column("readCount", "Read Count", "readingCount", "readingCount", kStandard, false, true),
        column("numPages", "Pages", "numPages", "numPages", kStandard, false, true),
        column("archiveType", "Type", "archiveTypeShortLabel", "archiveType", kStandard, false, true),
        column("language", "Language", "language.name", "language.name", kNumeric, false, true),
        column("country", "Country", "country.name", "country.name", kNumeric, false, true),
    };
}

}  // namespace

const std::vector<ComicTableColumn>& comicTableColumns() {
    static const std::vector<ComicTableColumn> columns = makeColumns();
    return columns;
}

const ComicTableColumn* comicTableColumn(const QString& identifier) {
    for (const ComicTableColumn& c : comicTableColumns())
        if (c.identifier == identifier) return &c;
    return nullptr;
}

QStringList permanentTableColumnIdentifiers() {
    QStringList out;
    for (const ComicTableColumn& c : comicTableColumns())
        if (c.isPermanent) out << c.identifier;
    return out;
}

QStringList defaultHiddenTableColumnIdentifiers() {
    // In the order the hidden set is written, which differs from the table's.
    return {QStringLiteral("readCount"),   QStringLiteral("numPages"),    QStringLiteral("lastRead"),
            QStringLiteral("archiveType"), QStringLiteral("publishDate"), QStringLiteral("language"),
            QStringLiteral("country")};
}

SortDescriptor selfSorter() { return SortDescriptor(QStringLiteral("description")); }
SortDescriptor nameSortDescriptor() { return SortDescriptor(QStringLiteral("name")); }

std::optional<QVector<SortDescriptor>> sortDescriptorsForHeaderClick(const QString& identifier, bool ascending,
                                                                     bool statusSortsByDisplayOrder) {
    const QVector<SortDescriptor> d = BuiltInGroups::defaultComicSortDescriptors();
    if (identifier == QLatin1String("status")) {
        if (!statusSortsByDisplayOrder) return std::nullopt;
        // Always ascending: reversing a reading list renumbers it instead.
        return QVector<SortDescriptor>{SortDescriptor(QString::fromLatin1(kDisplayOrderKey))} + d;
    }
    const ComicTableColumn* column = comicTableColumn(identifier);
    if (!column || column->sortKey.isEmpty()) return std::nullopt;
    const SortDescriptor s(column->sortKey, ascending, column->sortSelector);
    if (identifier == QLatin1String("title")) return QVector<SortDescriptor>{s} + d.mid(1);
    if (identifier == QLatin1String("series"))
        return QVector<SortDescriptor>{s, SortDescriptor(QStringLiteral("volume")),
                                       SortDescriptor(QStringLiteral("issueLabel"), true, kNumeric)};
    if (identifier == QLatin1String("volume"))
        return QVector<SortDescriptor>{s, SortDescriptor(QStringLiteral("series.name")),
                                       SortDescriptor(QStringLiteral("issueLabel"), true, kNumeric)};
    if (identifier == QLatin1String("issueLabel"))
        return QVector<SortDescriptor>{SortDescriptor(s.keyPath(), s.ascending(), kNumeric),
                                       SortDescriptor(QStringLiteral("series.name")),
                                       SortDescriptor(QStringLiteral("volume"))};
    return QVector<SortDescriptor>{s} + d;
}

}  // namespace vlm
