/*
 * Keeps a QTableView's header and a TableColumnConfiguration in step, with the configuration as
 * the authority. Changes from the menu or a caller go into columns_ first, and syncHeader then
 * arranges the header to match. Drags take the other way: the header has already changed, so its
 * new state is offered to columns_, and what is not accepted is undone in the header. The syncing_
 * count tells the two directions apart, and sectionOf_ translates identifiers into model sections.
 * syncHeader does nothing until awakeFromNib has run and a model is set, in either order.
 */
#include "librarywindow/views/CTXTableView.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

#include "library/SettingsKeys.h"
#include "librarywindow/views/CConfigurableTableHeaderView.h"
#include "platform/Localized.h"
#include "platform/UserDefaults.h"

namespace vlm {

CTXTableView::CTXTableView(QWidget* parent) : QTableView(parent) {
    header_ = new CConfigurableTableHeaderView(this);
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    // Rows all have the height of the font, so the table never measures them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setShowGrid(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Both header signals also fire for the moves and resizes syncHeader makes; the slots tell
    // them from the user's by syncing_.
    connect(header_, &QHeaderView::sectionMoved, this, &CTXTableView::sectionMovedByUser);
    connect(header_, &QHeaderView::sectionResized, this, &CTXTableView::sectionResizedByUser);
    connect(header_, &CConfigurableTableHeaderView::resizeGestureEnded, this, &CTXTableView::columnResized);
}

CTXTableView::~CTXTableView() = default;

void CTXTableView::setModel(QAbstractItemModel* newModel) {
    if (QAbstractItemModel* old = model()) disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(newModel);
    if (newModel) {
        // Identifiers come from the model's header, so a reset, a column change or new header data
        // can make sectionOf_ stale; the map is rebuilt before syncHeader reads it.
        const auto resync = [this] {
            rebuildSectionMap();
            syncHeader();
        };
        connect(newModel, &QAbstractItemModel::modelReset, this, resync);
        connect(newModel, &QAbstractItemModel::columnsInserted, this, resync);
        connect(newModel, &QAbstractItemModel::columnsRemoved, this, resync);
        connect(newModel, &QAbstractItemModel::columnsMoved, this, resync);
        connect(newModel, &QAbstractItemModel::headerDataChanged, this, [this, resync](Qt::Orientation o) {
            if (o == Qt::Horizontal) resync();
        });
    }
    rebuildSectionMap();
    syncHeader();
}

void CTXTableView::awakeFromNib(const QList<TableColumn>& columns) {
    // The order matters: the hidden set must be loaded before the shown columns are recorded, and
    // awake_ must be set before syncHeader, which returns at once without it. The subclass's hooks
    // are asked here because a call from the constructor would not reach the overrides.
    columns_ = TableColumnConfiguration(columns, defaultHiddenTableColumnIdentifiers(), permanentTableColumnIdentifiers());
    autoLoadColumnConfiguration();
    columns_.recordLoadedColumns();
    awake_ = true;
    rebuildSectionMap();
    syncHeader();
}

void CTXTableView::rebuildSectionMap() {
    sectionOf_.clear();
    const QAbstractItemModel* m = model();
    if (!m) return;
    const int count = m->columnCount();
    for (int section = 0; section < count; ++section) {
        const QString identifier = columnIdentifierOfSection(m, section);
        // When two sections carry the same identifier, the first is used; the later one is not
        // placed by syncHeader and so ends up hidden.
        if (!identifier.isEmpty() && !sectionOf_.contains(identifier)) sectionOf_.insert(identifier, section);
    }
}

void CTXTableView::syncHeader() {
    const QAbstractItemModel* m = model();
    if (!m || !awake_) return;
    // A count rather than a flag, so a pass inside another cannot lift the guard early.
    ++syncing_;
    QList<bool> placed(m->columnCount(), false);
    int visual = 0;
    // Each shown column is moved to the next place from the left. With sections A, B, C and only A
    // and C shown, A stays at 0, C moves from 2 to 1, and B, pushed to 2, is hidden below. An
    // identifier the model lacks takes no place.
    for (const QString& identifier : columns_.shownIdentifiers()) {
        const int logical = columnForIdentifier(identifier);
        if (logical < 0) continue;
        placed[logical] = true;
        // Shown before it is sized: a hidden section reports size 0, which would spoil the
        // comparison with the wanted width.
        header_->setSectionHidden(logical, false);
        const int from = header_->visualIndex(logical);
        if (from != visual) header_->moveSection(from, visual);
        ++visual;
        const TableColumn* column = columns_.defaultTableColumnWithIdentifier(identifier);
        header_->setSectionResizeMode(logical, column->isResizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
        const int width = columns_.widthOfColumn(identifier);
        if (header_->sectionSize(logical) != width) header_->resizeSection(logical, width);
    }
    for (int logical = 0; logical < placed.size(); ++logical)
        if (!placed[logical]) header_->setSectionHidden(logical, true);
    --syncing_;
}

void CTXTableView::sectionMovedByUser(int logical, int, int) {
    if (syncing_) return;
    const QString identifier = identifierOfColumn(logical);
    // The shown order the header has now.
    QStringList order;
    // Hidden sections count in the header's visual indexes, so the target is found by listing the
    // shown ones alone. Dragging A behind C in A, B, C, D gives B, C, A, D: from 0, to 2.
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int section = header_->logicalIndex(visual);
        const QString id = identifierOfColumn(section);
        if (!header_->isSectionHidden(section) && columns_.indexOfShownColumn(id) >= 0) order << id;
    }
    const int from = columns_.indexOfShownColumn(identifier);
    const int to = int(order.indexOf(identifier));
    if (from >= 0 && to >= 0 && from != to && columnCanMove(from, to) && columns_.moveColumn(from, to)) {
        syncHeader();
        autoSaveColumnConfiguration();
        emit columnMoved();
        return;
    }
    // Reached when the move is refused or changes nothing: the header returns to the configured
    // order, and nothing is saved or announced.
    syncHeader();
}

void CTXTableView::sectionResizedByUser(int logical, int, int newSize) {
    if (syncing_) return;
    const QString identifier = identifierOfColumn(logical);
    if (columns_.indexOfShownColumn(identifier) < 0) return;
    // The configuration may answer with another width than the one dragged to; the header is then
    // set to that width, under the guard so that this slot does not react to its own resize.
    // Announcing is left to the header's resizeGestureEnded.
    const int width = columns_.setWidth(identifier, newSize);
    if (width != newSize) {
        ++syncing_;
        header_->resizeSection(logical, width);
        --syncing_;
    }
}

void CTXTableView::hideTableColumn(const QString& identifier) {
    // A false answer ends the call here, with nothing stored or announced.
    if (!columns_.hideTableColumn(identifier)) return;
    syncHeader();
    autoSaveColumnConfiguration();
    emit columnMoved();
}

void CTXTableView::showTableColumn(const QString& identifier) {
    if (!columns_.showTableColumn(identifier)) return;
    syncHeader();
    autoSaveColumnConfiguration();
    emit columnMoved();
}

void CTXTableView::setColumnLimits(const QString& identifier, int minWidth, int maxWidth) {
    if (columns_.setColumnLimits(identifier, minWidth, maxWidth)) syncHeader();
}

void CTXTableView::setTableColumns(const QVariant& layout) {
    columns_.setTableColumns(layout);
    syncHeader();
}

QString CTXTableView::identifierOfColumnAt(int x) const {
    const int logical = columnAt(x);
    return logical < 0 ? QString() : identifierOfColumn(logical);
}

QMenu* CTXTableView::menuForColumnConfiguration(const QPoint& headerPosition) {
    const int logical = header_->logicalIndexAt(headerPosition);
    const QString clicked = columns_.menuColumn(logical < 0 ? QString() : identifierOfColumn(logical));
    auto* menu = new QMenu(this);
    // The identifier is captured by value, since the action runs after this method has returned.
    QAction* autoSize = menu->addAction(L("Auto Size Column"), this, [this, clicked] { actionAutoSizeColumn(clicked); });
    autoSize->setData(clicked);
    autoSize->setEnabled(!clicked.isEmpty());
    menu->addAction(L("Auto Size All Columns"), this, [this] { actionAutoSizeAllColumns(); });
    menu->addSeparator();
    for (const TableColumnConfiguration::MenuEntry& entry : columns_.menuEntries()) {
        const QString identifier = entry.identifier;
        QAction* item = menu->addAction(entry.title, this, [this, identifier] { actionHideShowColumn(identifier); });
        item->setData(identifier);
        item->setCheckable(true);
        item->setChecked(entry.shown);
        item->setEnabled(entry.enabled);
    }
    return menu;
}

void CTXTableView::actionAutoSizeColumn(const QString& identifier) {
    // No contents are measured: the column is set to its width at load. Loaded at 120 and dragged
    // to 180, it is set to 120 again; one without a recorded width, or already at it, is left
    // alone and gives no signal.
    const std::optional<int> width = columns_.widthAtLoad(identifier);
    if (!width || columns_.widthOfColumn(identifier) == *width) return;
    columns_.setWidth(identifier, *width);
    syncHeader();
    emit columnResized();
}

void CTXTableView::actionAutoSizeAllColumns() {
    // All widths are changed first, so the header is arranged once and columnResized is sent once,
    // however many columns differ.
    bool changed = false;
    for (const QString& identifier : columns_.shownIdentifiers()) {
        const std::optional<int> width = columns_.widthAtLoad(identifier);
        if (!width || columns_.widthOfColumn(identifier) == *width) continue;
        columns_.setWidth(identifier, *width);
        changed = true;
    }
    if (!changed) return;
    syncHeader();
    emit columnResized();
}

void CTXTableView::actionHideShowColumn(const QString& identifier) {
    if (columns_.tableColumnIsHidden(identifier))
        showTableColumn(identifier);
    else
        hideTableColumn(identifier);
}

QString CTXTableView::columnConfigurationDefaultsKey() const {
    return QString::fromLatin1(settings::hiddenTableColumnsFormat).arg(autosaveName_);
}

UserDefaultsController& CTXTableView::userDefaults() const {
    // Looked up on each call, so a controller set later takes effect from the next read or write.
    return defaults_ ? *defaults_ : UserDefaultsController::shared();
}

void CTXTableView::autoSaveColumnConfiguration() {
    if (autosaveName_.isEmpty()) return;
    userDefaults().setValue(columnConfigurationDefaultsKey(), columns_.hiddenIdentifiers());
}

void CTXTableView::autoLoadColumnConfiguration() {
    // autoLoad is called even without an autosave name, then with an invalid QVariant in place of
    // a stored value.
    const QVariant stored = autosaveName_.isEmpty() ? QVariant() : userDefaults().value(columnConfigurationDefaultsKey());
    columns_.autoLoad(stored);
    // What was hidden is stored at once, as hiding any column stores it.
    autoSaveColumnConfiguration();
}

}  // namespace vlm
