/*
 * Keeps the shown order, hidden set and widths of a table's columns, and repairs stored values
 * before they are applied. The constructor shows every accepted default column; autoLoad then
 * applies the hidden set, while setTableColumns replaces the whole arrangement by way of
 * checkedLayout and place. recordLoadedColumns takes a snapshot of the shown columns, which
 * checkedLayout falls back on when a stored layout has nothing usable.
 */
#include "librarywindow/logic/TableColumnConfiguration.h"

#include <QAbstractItemModel>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace vlm {

int sectionForColumnIdentifier(const QAbstractItemModel* model, const QString& identifier) {
    // A section that answers nothing for the role reads as an empty string, so an empty identifier
    // would match it.
    if (!model || identifier.isEmpty()) return -1;
    const int count = model->columnCount();
    for (int section = 0; section < count; ++section)
        if (model->headerData(section, Qt::Horizontal, ColumnIdentifierRole).toString() == identifier) return section;
    return -1;
}

QString columnIdentifierOfSection(const QAbstractItemModel* model, int section) {
    if (!model || section < 0 || section >= model->columnCount()) return {};
    return model->headerData(section, Qt::Horizontal, ColumnIdentifierRole).toString();
}

int TableColumn::clampedWidth(int w) const {
    // The upper bound is raised to the lower one because std::clamp requires low <= high. With
    // limits 8 and 10, both bounds become 16, and so does every width.
    const int low = std::max(minWidth, kMinimumSectionWidth);
    return std::clamp(w, low, std::max(low, maxWidth));
}

TableColumnConfiguration::TableColumnConfiguration(const QList<TableColumn>& defaultColumns,
                                                   const QStringList& defaultHiddenIdentifiers,
                                                   const QStringList& permanentIdentifiers) {
    for (const TableColumn& column : defaultColumns) {
        // The first column with a given identifier wins; later ones are dropped, so the index
        // stored next always equals the column's position in defaults_.
        if (column.identifier.isEmpty() || indexOfDefault_.contains(column.identifier)) continue;
        indexOfDefault_.insert(column.identifier, int(defaults_.size()));
        defaults_ << column;
        shown_ << column.identifier;
        widths_.insert(column.identifier, column.clampedWidth(column.width));
    }
    // Runs after the defaults are indexed, since identifiers that name no default column are left
    // out.
    for (const QString& identifier : permanentIdentifiers)
        if (indexOfDefault_.contains(identifier) && !permanent_.contains(identifier)) permanent_ << identifier;
    // Only remembered here, unchecked; nothing is hidden until autoLoad, which passes these
    // through the same checks as a stored set.
    defaultHidden_ = defaultHiddenIdentifiers;
}

const TableColumn* TableColumnConfiguration::defaultTableColumnWithIdentifier(const QString& identifier) const {
    const auto it = indexOfDefault_.constFind(identifier);
    // The pointer leads into defaults_, so it must not be kept beyond this configuration.
    return it == indexOfDefault_.cend() ? nullptr : &defaults_[*it];
}

int TableColumnConfiguration::minimumShownColumns() const {
    // A table with a single default column needs only that one shown, and an empty table none.
    return std::min<int>(kMinimumShownColumns, int(defaults_.size()));
}

bool TableColumnConfiguration::canHideTableColumn(const QString& identifier) const {
    // With exactly the minimum shown, no column can be hidden until another one is shown.
    return shown_.contains(identifier) && !isPermanent(identifier) && shown_.size() > minimumShownColumns();
}

bool TableColumnConfiguration::hideTableColumn(const QString& identifier) {
    if (!canHideTableColumn(identifier)) return false;
    shown_.removeOne(identifier);
    hidden_ << identifier;
    return true;
}

bool TableColumnConfiguration::showTableColumn(const QString& identifier) {
    if (!hidden_.contains(identifier)) return false;
    hidden_.removeOne(identifier);
    // The place is the number of permanent columns, not a search for them: with one permanent
    // column the shown column lands at index 1. Its width was kept in widths_ while it was hidden.
    shown_.insert(std::min<qsizetype>(permanent_.size(), shown_.size()), identifier);
    return true;
}

bool TableColumnConfiguration::moveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= shown_.size() || to >= shown_.size() || from == to) return false;
    // `to` is the index after the move: moving 0 to 2 in A, B, C, D gives B, C, A, D.
    shown_.move(from, to);
    return true;
}

int TableColumnConfiguration::setWidth(const QString& identifier, int width) {
    const TableColumn* column = defaultTableColumnWithIdentifier(identifier);
    if (!column) return 0;
    // Hidden columns are accepted too, and show the new width when they return.
    const int clamped = column->clampedWidth(width);
    widths_.insert(identifier, clamped);
    return clamped;
}

bool TableColumnConfiguration::setColumnLimits(const QString& identifier, int minWidth, int maxWidth) {
    const auto it = indexOfDefault_.constFind(identifier);
    if (it == indexOfDefault_.cend()) return false;
    TableColumn& column = defaults_[*it];
    column.minWidth = minWidth;
    column.maxWidth = std::max(minWidth, maxWidth);
    // Must follow the new limits, because clampedWidth reads them from the column. A 16 wide
    // column given limits 48 and 48 becomes 48 wide.
    widths_.insert(identifier, column.clampedWidth(widths_.value(identifier, column.width)));
    return true;
}

QStringList TableColumnConfiguration::checkedHiddenIdentifiers(const QVariant& stored) const {
    // The settings file gives a one-element list back as its only text.
    QStringList candidates;
    if (stored.typeId() == QMetaType::QString) {
        candidates << stored.toString();
    } else if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& value : stored.toList())
            if (value.typeId() == QMetaType::QString) candidates << value.toString();
    }
    QStringList hidden;
    // Keeps the stored order and the first of any duplicates; permanent and unknown identifiers
    // drop out before the count below.
    for (const QString& identifier : candidates)
        if (indexOfDefault_.contains(identifier) && !isPermanent(identifier) && !hidden.contains(identifier))
            hidden << identifier;
    // Too many hidden: the ones first in the table's own order stay shown.
    const qsizetype allowed = defaults_.size() - minimumShownColumns();
    // With defaults A, B, C, D and none permanent, two may be hidden. A stored D, C, B, A has two
    // too many, so A and B are taken out and D, C stays hidden.
    if (hidden.size() > allowed) {
        QStringList byDefaultOrder = hidden;
        std::sort(byDefaultOrder.begin(), byDefaultOrder.end(), [this](const QString& a, const QString& b) {
            return indexOfDefault_.value(a) < indexOfDefault_.value(b);
        });
        const qsizetype excess = hidden.size() - allowed;
        for (qsizetype i = 0; i < excess; ++i) hidden.removeOne(byDefaultOrder[i]);
    }
    return hidden;
}

void TableColumnConfiguration::autoLoad(const QVariant& storedHiddenIdentifiers) {
    // Anything but a text or a list (nothing stored, or a damaged value)
    // counts as no stored set.
    const int type = storedHiddenIdentifiers.typeId();
    // An empty list is usable and hides nothing, whereas a missing value brings the default hidden
    // set.
    const bool usable = type == QMetaType::QString || type == QMetaType::QStringList || type == QMetaType::QVariantList;
    const QStringList hide = checkedHiddenIdentifiers(usable ? storedHiddenIdentifiers : QVariant(defaultHidden_));
    // Columns already in the right set are left alone, so shown ones keep their order and newly
    // shown ones join the end in default order. The shown count may dip below the minimum midway;
    // it is right again after the last column.
    for (const TableColumn& column : defaults_) {
        if (hide.contains(column.identifier)) {
            if (!hidden_.contains(column.identifier)) {
                shown_.removeOne(column.identifier);
                hidden_ << column.identifier;
            }
        } else if (!shown_.contains(column.identifier)) {
            hidden_.removeOne(column.identifier);
            shown_ << column.identifier;
        }
    }
}

TableColumnLayout TableColumnConfiguration::layout() const {
    TableColumnLayout entries;
    entries.reserve(shown_.size());
    for (const QString& identifier : shown_) entries.push_back({identifier, widthOfColumn(identifier)});
    return entries;
}

QVariantList TableColumnConfiguration::layoutValue(const TableColumnLayout& layout) {
    QVariantList list;
    list.reserve(layout.size());
    for (const TableColumnLayoutEntry& entry : layout)
        list << QVariantMap{{kIdentifierKey, entry.identifier}, {kWidthKey, entry.width}};
    return list;
}

TableColumnLayout TableColumnConfiguration::checkedLayout(const QVariant& stored) const {
    TableColumnLayout entries;
    QSet<QString> seen;
    if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& value : stored.toList()) {
            if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantHash) continue;
            const QVariantMap map = value.toMap();
            const QVariant identifierValue = map.value(kIdentifierKey);
            if (identifierValue.typeId() != QMetaType::QString) continue;
            const QString identifier = identifierValue.toString();
            const TableColumn* column = defaultTableColumnWithIdentifier(identifier);
            // The first entry for an identifier decides its place and width; repeats are ignored.
            if (!column || seen.contains(identifier)) continue;
            seen.insert(identifier);
            bool ok = false;
            const double width = map.value(kWidthKey).toDouble(&ok);
            // Checked before rounding so that the result fits an int. A missing, zero or negative
            // width gives the column's default, while a small positive one such as 5 is clamped up
            // to the minimum.
            const bool usable = ok && std::isfinite(width) && width > 0 && width < TableColumn::kUnlimitedWidth;
            entries.push_back({identifier, column->clampedWidth(usable ? int(std::lround(width)) : column->width)});
        }
    }
    const auto defaultEntry = [this](const QString& identifier) {
        const TableColumn* column = defaultTableColumnWithIdentifier(identifier);
        return TableColumnLayoutEntry{identifier, column->clampedWidth(column->width)};
    };
    // Nothing usable: the columns shown at load (before the load, the defaults).
    if (entries.isEmpty()) {
        if (!loaded_.isEmpty()) {
            entries = loaded_;
        } else {
            for (const TableColumn& column : defaults_)
                if (!defaultHidden_.contains(column.identifier)) entries << defaultEntry(column.identifier);
        }
        // The fallback entries must count as seen, or the steps below would add them a second
        // time.
        for (const TableColumnLayoutEntry& entry : entries) seen.insert(entry.identifier);
    }
    // A permanent column comes back at its place among the permanent ones.
    for (qsizetype i = 0; i < permanent_.size(); ++i) {
        if (seen.contains(permanent_[i])) continue;
        seen.insert(permanent_[i]);
        entries.insert(std::min(i, entries.size()), defaultEntry(permanent_[i]));
    }
    // Too few columns: the next default columns, those shown by default first.
    for (const bool byDefault : {true, false})
        for (const TableColumn& column : defaults_) {
            if (entries.size() >= minimumShownColumns()) break;
            if (seen.contains(column.identifier) || (byDefault && defaultHidden_.contains(column.identifier))) continue;
            seen.insert(column.identifier);
            entries << defaultEntry(column.identifier);
        }
    return entries;
}

// Rebuilds both sets from scratch without any check, so the layout must come from checkedLayout.
// Columns absent from it become hidden in default order and keep their entries in widths_.
void TableColumnConfiguration::place(const TableColumnLayout& layout) {
    shown_.clear();
    hidden_.clear();
    for (const TableColumnLayoutEntry& entry : layout) {
        shown_ << entry.identifier;
        widths_.insert(entry.identifier, entry.width);
    }
    for (const TableColumn& column : defaults_)
        if (!shown_.contains(column.identifier)) hidden_ << column.identifier;
}

void TableColumnConfiguration::setTableColumns(const QVariant& stored) { place(checkedLayout(stored)); }

std::optional<int> TableColumnConfiguration::widthAtLoad(const QString& identifier) const {
    // Reads the snapshot, so later width changes do not affect the answer; it is empty until
    // recordLoadedColumns has run.
    for (const TableColumnLayoutEntry& entry : loaded_)
        if (entry.identifier == identifier) return entry.width;
    return std::nullopt;
}

QList<TableColumnConfiguration::MenuEntry> TableColumnConfiguration::menuEntries() const {
    QList<MenuEntry> entries;
    for (const TableColumn& column : defaults_) {
        if (isPermanent(column.identifier)) continue;
        const bool shown = shown_.contains(column.identifier);
        // A hidden column can always be switched on; a shown one is enabled only if hiding it
        // would be accepted.
        entries.push_back({column.identifier, column.title, shown, !shown || canHideTableColumn(column.identifier)});
    }
    // Stable, so columns with equal titles stay in default order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MenuEntry& a, const MenuEntry& b) { return a.title.localeAwareCompare(b.title) < 0; });
    return entries;
}

QString TableColumnConfiguration::menuColumn(const QString& columnUnderPointer) const {
    if (shown_.contains(columnUnderPointer)) return columnUnderPointer;
    if (shown_.isEmpty()) return {};
    // With A, B, C shown and the pointer over no shown column, this gives B; with only A shown, A.
    return shown_.size() > 1 ? shown_[1] : shown_.last();
}

}  // namespace vlm
