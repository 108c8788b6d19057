// A table whose user hides, shows, moves and sizes its columns, with the
// column menu on its header (CConfigurableTableHeaderView), and whose layout
// a caller can read and replace as plain values.
//
// The table works on any item model whose horizontal header names each
// section's column identifier under ColumnIdentifierRole; the columns it may
// show are given once as TableColumn descriptions (awakeFromNib), and the
// model's sections follow them: a column's place, visibility and width are
// always those of the TableColumnConfiguration, sections the description does
// not name stay hidden. Subclasses name the columns hidden when nothing is
// stored and the permanent ones.
//
// What is stored: with an autosave name, the hidden columns' identifiers
// under "NSTableView Hidden Table Columns <name>" (read at load, written on
// every hide and show). A list's own layout is its owner's to keep: the
// table answers tableColumns() and takes setTableColumns(), both as lists of
// {"identifier", "width"} maps, and awakeFromNibTableColumns() in the same
// form. Qt's own header state bytes are never used.
//
// Announcements, for an owner that stores the layout: columnMoved() after
// every change of the shown columns or their order made by the user or a
// caller (never by loading or setTableColumns), columnResized() once per
// resize gesture (at the release) and once after an auto-size action.
#pragma once

#include <QHash>
#include <QList>
#include <QTableView>

#include "librarywindow/logic/TableColumnConfiguration.h"

class QMenu;

namespace vlm {

class CConfigurableTableHeaderView;
class UserDefaultsController;

class CTXTableView : public QTableView {
    Q_OBJECT
public:
    explicit CTXTableView(QWidget* parent = nullptr);
    ~CTXTableView() override;

    void setModel(QAbstractItemModel* model) override;

    // Set-up, in this order: the settings (the shared controller unless
    // given), the autosave name (none: nothing is read or written), then
    // awakeFromNib with every column the table can show.
    void setUserDefaultsController(UserDefaultsController* controller) { defaults_ = controller; }
    void setAutosaveName(const QString& name) { autosaveName_ = name; }
    const QString& autosaveName() const { return autosaveName_; }
    // Takes the columns as the default columns, loads the hidden set and
    // records the shown columns as the columns shown at load.
    virtual void awakeFromNib(const QList<TableColumn>& columns);

    // The subclass's hooks.
    virtual QStringList defaultHiddenTableColumnIdentifiers() const { return {}; }
    virtual QStringList permanentTableColumnIdentifiers() const { return {}; }

    const TableColumnConfiguration& columnConfiguration() const { return columns_; }
    const QList<TableColumn>& defaultTableColumns() const { return columns_.defaultTableColumns(); }
    const TableColumn* defaultTableColumnWithIdentifier(const QString& identifier) const {
        return columns_.defaultTableColumnWithIdentifier(identifier);
    }
    bool tableColumnIsHidden(const QString& identifier) const { return columns_.tableColumnIsHidden(identifier); }
    void hideTableColumn(const QString& identifier);
    void showTableColumn(const QString& identifier);

    // New width limits for a column, shown at once; not announced.
    void setColumnLimits(const QString& identifier, int minWidth, int maxWidth);

    QVariantList tableColumns() const { return columns_.tableColumnsValue(); }
    void setTableColumns(const QVariant& layout);
    QVariantList awakeFromNibTableColumns() const { return columns_.awakeFromNibTableColumns(); }

    // The model column showing the identifier; -1 when the model has none.
    int columnForIdentifier(const QString& identifier) const { return sectionOf_.value(identifier, -1); }
    QString identifierOfColumn(int column) const { return columnIdentifierOfSection(model(), column); }
    // The identifier of the shown column at the viewport's x; empty beside the columns.
    QString identifierOfColumnAt(int x) const;

    // The header menu for a click at `headerPosition` (header coordinates);
    // the caller owns it.
    QMenu* menuForColumnConfiguration(const QPoint& headerPosition);
    void actionAutoSizeColumn(const QString& identifier);
    void actionAutoSizeAllColumns();
    void actionHideShowColumn(const QString& identifier);

    QString columnConfigurationDefaultsKey() const;
    void autoSaveColumnConfiguration();
    void autoLoadColumnConfiguration();

    CConfigurableTableHeaderView* configurableHeader() const { return header_; }

signals:
    void columnMoved();
    void columnResized();

protected:
    // Whether the user may leave the column dragged from shown index `from`
    // at `to`; a refused move jumps back.
    virtual bool columnCanMove(int from, int to) const {
        Q_UNUSED(from);
        Q_UNUSED(to);
        return true;
    }
    // Puts the model's sections where the configuration says.
    void syncHeader();

private:
    void rebuildSectionMap();
    void sectionMovedByUser(int logical, int oldVisual, int newVisual);
    void sectionResizedByUser(int logical, int oldSize, int newSize);
    UserDefaultsController& userDefaults() const;

    CConfigurableTableHeaderView* header_ = nullptr;
    TableColumnConfiguration columns_;
    QHash<QString, int> sectionOf_;
    UserDefaultsController* defaults_ = nullptr;
    QString autosaveName_;
    bool awake_ = false;
    int syncing_ = 0;
};

}  // namespace vlm
