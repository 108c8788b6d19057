/*
 * Holds the comics table's column definitions in one list built on first use, and derives
 * everything else from it: lookups by identifier, the configurable table's columns and the sort
 * order for a header click. Widths start from the list and are raised for date columns once a font
 * and locale are known. A header click turns the column's sort key and selector into a first
 * descriptor, then adds further descriptors that order rows equal in the clicked column.
 */
#include "librarywindow/logic/ComicTableColumns.h"

#include <QDateTime>
#include <algorithm>

#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicTableValues.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

const QString kNumeric = QStringLiteral("compareNumerically:");
const QString kStandard = QStringLiteral("compare:");

// A row's position here is the column number the item model uses, so reordering rows moves columns
// there too. The key shown and the key sorted by can differ: "archiveType" shows
// archiveTypeShortLabel but sorts by archiveType.
std::vector<ComicTableColumn> makeColumns() {
    constexpr int any = TableColumn::kUnlimitedWidth;
    constexpr int min = TableColumn::kMinimumColumnWidth;
    auto column = [](const char* identifier, const char* title, const char* keyPath, const char* sortKey,
                     const QString& selector, bool permanent, bool hidden, int width, int minWidth, int maxWidth) {
        // An empty title skips the localized lookup, and an empty sort key drops the selector too,
        // so a column without a sort prototype has both fields empty.
        return ComicTableColumn{QString::fromLatin1(identifier),
                                *title ? L(title) : QString(),
                                QString::fromLatin1(keyPath),
                                QString::fromLatin1(sortKey),
                                *sortKey ? selector : QString(),
                                permanent,
                                hidden,
                                width,
                                minWidth,
                                maxWidth};
    };
    // The status column is 16 wide; a reading list widens it (StatusColumnLayout).
    return {
        column("status", "", "statusImage", "", {}, true, false, 16, 16, 16),
        column("title", "Title", "title", "title", kNumeric, true, false, 220, min, any),
        column("series", "Series", "series.name", "series.name", kNumeric, false, false, 150, min, any),
        column("volume", "Volume", "volume", "volume", kStandard, false, false, 60, min, any),
        column("issueLabel", "Issue", "issueLabel", "issueLabel", kNumeric, false, false, 60, min, any),
        column("rating", "My Rating", "rating", "rating", kStandard, false, false, 80, min, 80),
        column("lastRead", "Last Read", "lastReadingDate", "lastReadingDate", kStandard, false, true, 130, min, any),
        column("dateAdded", "Date Added", "dateAdded", "dateAdded", kStandard, false, false, 130, min, any),
        column("publishDate", "Published", "datePublished", "datePublished", kStandard, false, true, 80, min, any),
        column("readCount", "Read Count", "readingCount", "readingCount", kStandard, false, true, 60, min, any),
        column("numPages", "Pages", "numPages", "numPages", kStandard, false, true, 60, min, any),
        column("archiveType", "Type", "archiveTypeShortLabel", "archiveType", kStandard, false, true, 60, min, any),
        column("language", "Language", "language.name", "language.name", kNumeric, false, true, 90, min, any),
        column("country", "Country", "country.name", "country.name", kNumeric, false, true, 90, min, any),
    };
}

}  // namespace

const std::vector<ComicTableColumn>& comicTableColumns() {
    // Titles are localized when this first runs and stay as they were then. The list is not
    // changed afterwards, which keeps the pointers from comicTableColumn valid.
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

// Written by hand rather than gathered from isHiddenByDefault: the same seven columns carry that
// flag in makeColumns, and a change to one place needs the same change in the other.
QStringList defaultHiddenTableColumnIdentifiers() {
    // In the order the hidden set is written, which differs from the table's.
    return {QStringLiteral("readCount"),   QStringLiteral("numPages"),    QStringLiteral("lastRead"),
            QStringLiteral("archiveType"), QStringLiteral("publishDate"), QStringLiteral("language"),
            QStringLiteral("country")};
}

QList<TableColumn> tableColumns() {
    QList<TableColumn> out;
    for (const ComicTableColumn& c : comicTableColumns()) out.append({c.identifier, c.title, c.width, c.minWidth, c.maxWidth});
    return out;
}

QList<TableColumn> tableColumns(const QFontMetrics& metrics, int textMargin, const QLocale& locale) {
    // The widest text of a formatter: every month (names and numbers differ
    // in width) on a two-digit day, late in a two-digit hour.
    const auto widest = [&](QString (*format)(const QVariant&, const QLocale&)) {
        int width = 0;
        for (int month = 1; month <= 12; ++month) {
            // The 28th exists in every month, and monthAndYear's conversion to UTC cannot push it
            // into a neighbouring month. At twelve hours behind UTC, 28 February 22:58 becomes 29
            // February 10:58, still February because 2028 is a leap year.
            const QDateTime date(QDate(2028, month, 28), QTime(22, 58, 58));
            width = std::max(width, metrics.horizontalAdvance(format(date, locale)));
        }
        return width + textMargin;
    };
    const int dateAndTime = widest(&ComicDateFormatters::shortDateAndTime);
    const int monthAndYear = widest(&ComicDateFormatters::monthAndYear);
    QList<TableColumn> out = tableColumns();
    for (TableColumn& c : out) {
        // With the listed width of 130, a measured 150 asks for 150, while a measured 110 leaves
        // 130. Columns not named here keep their listed width.
        if (c.identifier == QLatin1String("lastRead") || c.identifier == QLatin1String("dateAdded"))
            c.width = c.clampedWidth(std::max(c.width, dateAndTime));
        else if (c.identifier == QLatin1String("publishDate"))
            c.width = c.clampedWidth(std::max(c.width, monthAndYear));
    }
    return out;
}

std::optional<QVector<SortDescriptor>> sortDescriptorsForHeaderClick(const QString& identifier, bool ascending,
                                                                     bool statusSortsByDisplayOrder) {
    const QVector<SortDescriptor> d = BuiltInGroups::defaultComicSortDescriptors();
    if (identifier == QLatin1String("status")) {
        // Without the reading-list prototype the status column has nothing to sort by. This test
        // comes before the general lookup, since the column's own sort key is empty and would end
        // in no order even for a reading list.
        if (!statusSortsByDisplayOrder) return std::nullopt;
        // Always ascending: reversing a reading list renumbers it instead.
        return QVector<SortDescriptor>{SortDescriptor(QString::fromLatin1(kDisplayOrderKey))} + d;
    }
    const ComicTableColumn* column = comicTableColumn(identifier);
    if (!column || column->sortKey.isEmpty()) return std::nullopt;
    // Only this descriptor takes the clicked direction. A descending click on "series" gives
    // series.name descending, then volume and issueLabel ascending.
    const SortDescriptor s(column->sortKey, ascending, column->sortSelector);
    // The clicked title descriptor replaces the first default one instead of preceding it; the
    // rest of the defaults follow unchanged.
    if (identifier == QLatin1String("title")) return QVector<SortDescriptor>{s} + d.mid(1);
    if (identifier == QLatin1String("series"))
        return QVector<SortDescriptor>{s, SortDescriptor(QStringLiteral("volume")),
                                       SortDescriptor(QStringLiteral("issueLabel"), true, kNumeric)};
    if (identifier == QLatin1String("volume"))
        return QVector<SortDescriptor>{s, SortDescriptor(QStringLiteral("series.name")),
                                       SortDescriptor(QStringLiteral("issueLabel"), true, kNumeric)};
    // Rows with the same issue label are ordered by series and then by volume. The selector given
    // here is the one the column list already holds for this column.
    if (identifier == QLatin1String("issueLabel"))
        return QVector<SortDescriptor>{SortDescriptor(s.keyPath(), s.ascending(), kNumeric),
                                       SortDescriptor(QStringLiteral("series.name")),
                                       SortDescriptor(QStringLiteral("volume"))};
    // The remaining sortable columns, such as rating or dateAdded, put the clicked key before the
    // complete default order.
    return QVector<SortDescriptor>{s} + d;
}

}  // namespace vlm
