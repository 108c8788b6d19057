// Which columns a configurable table shows, in what order and how wide,
// without the table: the state behind CTXTableView and its header menu.
//
// A table is described by its default columns (every column it can show, in
// the order it was designed with), the identifiers hidden when nothing is
// stored and the permanent identifiers, which never appear in the header menu
// and are never hidden. A column's identifier is its key everywhere; the
// item model's sections are found by the identifier they answer for
// ColumnIdentifierRole in their horizontal header data.
//
// Invariants, kept by every operation:
// 1. every default column is either shown or hidden, never both;
// 2. a permanent column is always shown;
// 3. at least min(kMinimumShownColumns, number of default columns) columns
//    are shown (the header menu's "column beside the columns" is the second);
// 4. a column's width lies within its own limits.
//
// Stored layouts (a list's columns, the columns shown at load) are lists of
// {"identifier", "width"} maps in shown order; the stored hidden set is a
// list of identifiers. Both are checked when read, so a layout written by an
// older version, by hand or damaged never breaks the invariants: unknown,
// duplicate and malformed entries are dropped, a missing permanent column
// comes back at its place among the permanent ones, a width out of limits is
// clamped and a missing one is the column's default.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <optional>

class QAbstractItemModel;

namespace vlm {

// The horizontal header data role under which an item model names a
// section's column identifier (a QString).
inline constexpr int ColumnIdentifierRole = Qt::UserRole + 0x4c0;

// The section of `model` whose column identifier is `identifier`; -1 when none.
int sectionForColumnIdentifier(const QAbstractItemModel* model, const QString& identifier);
QString columnIdentifierOfSection(const QAbstractItemModel* model, int section);

struct TableColumn {
    // The narrowest any section may be made in the header; the columns' own
    // minimum (kMinimumColumnWidth unless a column says otherwise) is kept here.
    static constexpr int kMinimumSectionWidth = 16;
    static constexpr int kMinimumColumnWidth = 32;
    static constexpr int kUnlimitedWidth = std::numeric_limits<int>::max();

    QString identifier;
    QString title;
    int width = 100;
    int minWidth = kMinimumColumnWidth;
    int maxWidth = kUnlimitedWidth;

    bool isResizable() const { return minWidth < maxWidth; }
    int clampedWidth(int w) const;
};

struct TableColumnLayoutEntry {
    QString identifier;
    int width = 0;
    bool operator==(const TableColumnLayoutEntry&) const = default;
};
using TableColumnLayout = QList<TableColumnLayoutEntry>;

class TableColumnConfiguration {
public:
    static constexpr int kMinimumShownColumns = 2;
    // Keys of a stored layout entry.
    static inline const QString kIdentifierKey = QStringLiteral("identifier");
    static inline const QString kWidthKey = QStringLiteral("width");

    TableColumnConfiguration() = default;
    // Every default column shown, in order, at its own width; nothing hidden.
    // Columns without identifier and repeated identifiers are dropped.
    TableColumnConfiguration(const QList<TableColumn>& defaultColumns, const QStringList& defaultHiddenIdentifiers,
                             const QStringList& permanentIdentifiers);

    const QList<TableColumn>& defaultTableColumns() const { return defaults_; }
    const TableColumn* defaultTableColumnWithIdentifier(const QString& identifier) const;
    const QStringList& defaultHiddenTableColumnIdentifiers() const { return defaultHidden_; }
    // The permanent identifiers that name default columns, in the given order.
    const QStringList& permanentTableColumnIdentifiers() const { return permanent_; }
    bool isPermanent(const QString& identifier) const { return permanent_.contains(identifier); }

    const QStringList& shownIdentifiers() const { return shown_; }
    // In the order the columns were hidden.
    const QStringList& hiddenIdentifiers() const { return hidden_; }
    bool tableColumnIsHidden(const QString& identifier) const { return hidden_.contains(identifier); }
    int indexOfShownColumn(const QString& identifier) const { return int(shown_.indexOf(identifier)); }
    // The column's width, kept while it is hidden; 0 for an unknown identifier.
    int widthOfColumn(const QString& identifier) const { return widths_.value(identifier, 0); }
    int minimumShownColumns() const;

    // Whether hiding would keep the invariants (a shown, not permanent column
    // with enough others shown).
    bool canHideTableColumn(const QString& identifier) const;
    // False when nothing changed (already hidden, unknown, or refused as above).
    bool hideTableColumn(const QString& identifier);
    // Shows a hidden column right after the permanent ones (or at the end when
    // fewer columns are shown); false when it was not hidden.
    bool showTableColumn(const QString& identifier);
    // Moves the shown column at `from` to `to` (indexes among the shown columns).
    bool moveColumn(int from, int to);
    // Sets the width within the column's limits and answers the width set.
    int setWidth(const QString& identifier, int width);
    // New limits for a column (the status column is 16 wide in most lists and
    // 48 in reading lists); its width follows into them. False for an unknown
    // identifier.
    bool setColumnLimits(const QString& identifier, int minWidth, int maxWidth);

    // The load of the hidden set: the stored identifiers (checked) or, when
    // none are stored or the value is no list, the default hidden ones are
    // hidden; every other default column not shown is shown at the end.
    void autoLoad(const QVariant& storedHiddenIdentifiers);
    QStringList checkedHiddenIdentifiers(const QVariant& stored) const;

    TableColumnLayout layout() const;
    static QVariantList layoutValue(const TableColumnLayout& layout);
    QVariantList tableColumnsValue() const { return layoutValue(layout()); }
    // A stored layout made fit to apply; never empty when the table has columns.
    TableColumnLayout checkedLayout(const QVariant& stored) const;
    // Shows the columns of the stored layout (checked) in its order and
    // widths and hides every other default column.
    void setTableColumns(const QVariant& stored);

    // Remembers the shown columns as the columns shown at load, whose widths
    // the auto-size actions give back.
    void recordLoadedColumns() { loaded_ = layout(); }
    const TableColumnLayout& loadedColumns() const { return loaded_; }
    QVariantList awakeFromNibTableColumns() const { return layoutValue(loaded_); }
    // The width the column had at load; none for a column hidden then.
    std::optional<int> widthAtLoad(const QString& identifier) const;

    // The header menu's column items: every default column but the permanent
    // ones, ascending by title; `enabled` is false for a shown column that
    // cannot be hidden.
    struct MenuEntry {
        QString identifier;
        QString title;
        bool shown = false;
        bool enabled = true;
    };
    QList<MenuEntry> menuEntries() const;
    // The column the header menu's "Auto Size Column" acts on: the column
    // under the pointer, else the shown column at index 1 (the last shown
    // column when fewer are shown; empty when none is).
    QString menuColumn(const QString& columnUnderPointer) const;

private:
    void place(const TableColumnLayout& layout);

    QList<TableColumn> defaults_;
    QHash<QString, int> indexOfDefault_;
    QStringList defaultHidden_;
    QStringList permanent_;
    QStringList shown_;
    QStringList hidden_;
    QHash<QString, int> widths_;
    TableColumnLayout loaded_;
};

}  // namespace vlm
