// The columns of the comics table: one table of identifiers, titles, widths,
// the key each shows and the order a click on its header starts from, for
// the item model, the configurable table (tableColumns()) and the sorts.
//
// The identifiers are those stored with a list's table layout; the keys are
// key paths of a comic. A header click sorts by the column's prototype in
// the clicked direction, followed by a fixed tail per column, so that rows
// equal in the clicked column keep a stable, useful order.
#pragma once

#include <QFontMetrics>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <vector>

#include "librarywindow/logic/TableColumnConfiguration.h"
#include "platform/SortDescriptor.h"

namespace vlm {

struct ComicTableColumn {
    QString identifier;
    QString title;    // localized; empty for the status column, which shows an image
    QString keyPath;  // what a cell shows
    // The sort prototype (ascending); an empty key: no prototype.
    QString sortKey;
    QString sortSelector;
    bool isPermanent = false;        // never in the column menu
    bool isHiddenByDefault = false;  // hidden while a list stores no hidden set
    int width = 100;
    int minWidth = TableColumn::kMinimumColumnWidth;
    int maxWidth = TableColumn::kUnlimitedWidth;
};

// In the table's initial order; "status" is column 0 and stays there.
const std::vector<ComicTableColumn>& comicTableColumns();
// Null for an unknown identifier.
const ComicTableColumn* comicTableColumn(const QString& identifier);
QStringList permanentTableColumnIdentifiers();
QStringList defaultHiddenTableColumnIdentifiers();
// The columns as the configurable table takes them, in the same order.
QList<TableColumn> tableColumns();
// The same columns, the date columns made wide enough for the widest value
// their formatter gives in this font and locale (plus `textMargin`, the
// cell's margins on both sides); a column never gets narrower than its
// width in the table above.
QList<TableColumn> tableColumns(const QFontMetrics& metrics, int textMargin, const QLocale& locale = QLocale());

// The shown key and sort prototype of the status column while a reading
// list (not the library list) is shown: its display order.
inline constexpr char kDisplayOrderKey[] = "displayOrder";

// The table's sort order after a click on the header of `identifier` in
// the direction `ascending`. `statusSortsByDisplayOrder`: the status column
// has its reading-list prototype. None when the click sorts nothing (the
// status column without a prototype, an unknown identifier).
std::optional<QVector<SortDescriptor>> sortDescriptorsForHeaderClick(const QString& identifier, bool ascending,
                                                                     bool statusSortsByDisplayOrder);

}  // namespace vlm
