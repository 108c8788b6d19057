// labels: librarywindow
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "librarywindow/views/CConfigurableTableHeaderView.h"
#include "librarywindow/views/CTXTableView.h"
#include "platform/UserDefaults.h"
#include "TableFixtures.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// A comics-like table: status and title lead, column 0 keeps its column.
class TestTable : public CTXTableView {
public:
    QStringList defaultHiddenTableColumnIdentifiers() const override { return test::kComicLikeHidden; }
    QStringList permanentTableColumnIdentifiers() const override { return test::kComicLikePermanent; }

protected:
    // Positions are refused when column 0 is either end of the move, so nothing can leave the
    // first place or be dropped into it.
    bool columnCanMove(int from, int to) const override { return from != 0 && to != 0; }
};

// The model's sections are in another order than the table's columns, and
// one section is no column of the table at all.
std::unique_ptr<QStandardItemModel> makeModel() {
    // "status" is section 3 here but the first column on screen, and "internal" is known to the
    // model only. Code that mixes up model sections and table columns therefore gives a wrong
    // order in the tests below.
    const QStringList ids{"rating", "title", "internal", "status", "series", "readCount", "volume", "numPages"};
    auto model = std::make_unique<QStandardItemModel>(3, int(ids.size()));
    for (int i = 0; i < ids.size(); ++i) {
        // The identifier role is what ties a section to a table column; the display text merely
        // repeats it.
        model->setHeaderData(i, Qt::Horizontal, ids[i], ColumnIdentifierRole);
        model->setHeaderData(i, Qt::Horizontal, ids[i], Qt::DisplayRole);
    }
    return model;
}

// Builds a table wired up as in a window, with its settings in a temporary folder. The members are
// declared in dependency order: the store needs the folder's path, the controller needs the store,
// and the table comes last so that it is destroyed while its model and settings still exist.
struct Fixture {
    explicit Fixture(const QString& autosaveName = "comics", const QVariant& storedHidden = {})
        : store(dir.filePath("Vellumine.conf")), values(store), model(makeModel()) {
        // Written before the table is set up, since that is when the hidden set is loaded. An
        // invalid variant, the default, stands for settings in which nothing was ever stored.
        if (storedHidden.isValid()) values.setValue(key(), storedHidden);
        table.setUserDefaultsController(&values);
        table.setAutosaveName(autosaveName);
        table.setModel(model.get());
        // Comes after the settings, the autosave name and the model, so that all three are known
        // when the columns are loaded.
        table.awakeFromNib(test::comicLikeColumns());
        table.resize(900, 300);
    }
    // Always names the "comics" table, even when the fixture was given another autosave name. That
    // lets a test store a value under this key and check that a table without a name neither reads
    // nor changes it.
    QString key() const { return "NSTableView Hidden Table Columns comics"; }
    CConfigurableTableHeaderView* header() { return table.configurableHeader(); }

    // The identifiers of the shown sections, left to right.
    QStringList visualOrder() {
        // Walks visual positions and translates each to its logical section, because moving a
        // column changes only the visual order. Hidden sections still take up a position and are
        // skipped.
        QStringList ids;
        for (int visual = 0; visual < header()->count(); ++visual) {
            const int logical = header()->logicalIndex(visual);
            if (!header()->isSectionHidden(logical)) ids << table.identifierOfColumn(logical);
        }
        return ids;
    }
    int sectionWidth(const QString& id) { return header()->sectionSize(table.columnForIdentifier(id)); }

    QTemporaryDir dir;
    UserDefaults store;
    UserDefaultsController values;
    std::unique_ptr<QStandardItemModel> model;
    TestTable table;
};

using test::send;

TEST(CTXTableView, HeaderShowsTheConfigurationWhateverTheModelsOrder) {
    Fixture f;
    EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "series", "volume", "rating"}));
    // Two of these are hidden by default; "internal" is hidden because no table column belongs to
    // it.
    for (const char* id : {"readCount", "numPages", "internal"})
        EXPECT_TRUE(f.header()->isSectionHidden(f.table.columnForIdentifier(id))) << id;
    EXPECT_EQ(f.sectionWidth("title"), 200);
    EXPECT_EQ(f.sectionWidth("status"), 16);
    EXPECT_EQ(f.header()->sectionResizeMode(f.table.columnForIdentifier("status")), QHeaderView::Fixed);
    EXPECT_EQ(f.header()->sectionResizeMode(f.table.columnForIdentifier("rating")), QHeaderView::Interactive);
    // Qt keeps one minimum for the whole header, so it has to be as small as the narrowest column,
    // 16. Larger minimums, such as the 32 of "title", need a limit of their own, which the resize
    // test checks.
    EXPECT_EQ(f.header()->minimumSectionSize(), 16);

    // A reading list's status column is wider, and still fixed.
    f.table.setColumnLimits("status", 48, 48);
    EXPECT_EQ(f.sectionWidth("status"), 48);
    EXPECT_EQ(f.header()->sectionResizeMode(f.table.columnForIdentifier("status")), QHeaderView::Fixed);
}

TEST(CTXTableView, HiddenSetIsLoadedFromAndStoredInTheSettings) {
    {
        // Nothing stored: the default hidden columns are hidden and stored.
        Fixture f;
        EXPECT_EQ(f.values.value(f.key()).toStringList(), (QStringList{"readCount", "numPages"}));
    }
    {
        Fixture f("comics", QStringList{"series", "unknown"});
        // The stored set replaces the defaults instead of adding to them: "readCount" and
        // "numPages" are visible, only "series" is hidden, and the unknown identifier has no
        // effect.
        EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "volume", "rating", "readCount", "numPages"}));
        QSignalSpy moved(&f.table, &CTXTableView::columnMoved);
        f.table.actionHideShowColumn("volume");
        EXPECT_EQ(moved.count(), 1);
        // Storing writes the hidden columns that the table really has, so "unknown" is gone after
        // the first change.
        EXPECT_EQ(f.values.value(f.key()).toStringList(), (QStringList{"series", "volume"}));
        f.table.actionHideShowColumn("series");
        EXPECT_EQ(moved.count(), 2);
        // The same action shows a hidden column again, and it comes back in third place, after
        // "status" and "title".
        EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "series", "rating", "readCount", "numPages"}));
        EXPECT_EQ(f.values.value(f.key()).toStringList(), (QStringList{"volume"}));
    }
    {
        // Without an autosave name nothing is read or written.
        Fixture f("", QStringList{"series"});
        // "series" is visible although the settings list it as hidden, so the stored value was not
        // read. After hiding "volume" the value is still the same, so nothing was written either.
        EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "series", "volume", "rating"}));
        f.table.hideTableColumn("volume");
        EXPECT_EQ(f.values.value(f.key()).toStringList(), (QStringList{"series"}));
    }
}

TEST(CTXTableView, HeaderMenuBesideTheColumnsActsOnTheSecondColumn) {
    Fixture f;
    f.table.show();
    // "rating" can be at most 80 wide, so 80 past its left edge is at or beyond the end of the
    // last column, and the extra 50 used below is surely in the empty area.
    const int right = f.header()->sectionViewportPosition(f.table.columnForIdentifier("rating")) + 80;
    const std::unique_ptr<QMenu> menu(f.table.menuForColumnConfiguration(QPoint(right + 50, 5)));
    const QList<QAction*> actions = menu->actions();
    // Two actions for the chosen column and a separator come first, then one checkable item for
    // each of five columns. "status" and "title" are not offered for hiding, and the items are
    // sorted by their visible titles.
    ASSERT_EQ(actions.size(), 3 + 5);
    EXPECT_EQ(actions[0]->data().toString(), "title");
    EXPECT_TRUE(actions[2]->isSeparator());
    QStringList items;
    for (qsizetype i = 3; i < actions.size(); ++i)
        items << actions[i]->text() + (actions[i]->isChecked() ? "+" : "-");
    EXPECT_EQ(items, (QStringList{"My Rating+", "Pages-", "Read-", "Series+", "Volume+"}));

    // Over a column the menu acts on that column.
    const int seriesX = f.header()->sectionViewportPosition(f.table.columnForIdentifier("series")) + 10;
    const std::unique_ptr<QMenu> over(f.table.menuForColumnConfiguration(QPoint(seriesX, 5)));
    EXPECT_EQ(over->actions()[0]->data().toString(), "series");

    // Triggering an item shows the column third.
    QSignalSpy moved(&f.table, &CTXTableView::columnMoved);
    // Index 4 is the second item after the separator. "Pages" was hidden, so triggering it shows
    // "numPages" at visual position 2 and pushes "series" to the right.
    actions[4]->trigger();  // "Pages"
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "numPages", "series", "volume", "rating"}));
}

TEST(CTXTableView, ShowingAColumnThatLandsAtItsPlaceAnnouncesOnce) {
    Fixture f;
    // With only two columns shown, a new one appended at the end is already in third place. No
    // section has to move, yet the change must still be announced, and just once.
    f.table.setTableColumns(QVariantList{QVariantMap{{"identifier", "status"}}, QVariantMap{{"identifier", "title"}}});
    QSignalSpy moved(&f.table, &CTXTableView::columnMoved);
    f.table.showTableColumn("series");
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "series"}));
    f.table.showTableColumn("series");  // shown already
    EXPECT_EQ(moved.count(), 1);
}

TEST(CTXTableView, UserMovesUpdateTheLayoutAndRefusedMovesJumpBack) {
    Fixture f;
    QSignalSpy moved(&f.table, &CTXTableView::columnMoved);
    // The user drags "rating" (visual 4) to visual 2.
    f.header()->moveSection(4, 2);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.table.columnConfiguration().shownIdentifiers(),
              (QStringList{"status", "title", "rating", "series", "volume"}));
    // Into the first place, and the first column away: both jump back.
    f.header()->moveSection(3, 0);
    f.header()->moveSection(0, 2);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "rating", "series", "volume"}));
    const QVariantList layout = f.table.tableColumns();
    EXPECT_EQ(layout[2].toMap().value("identifier").toString(), "rating");
}

TEST(CTXTableView, ResizeGestureIsAnnouncedOnceWithinTheColumnsLimits) {
    Fixture f;
    f.table.show();
    // The mouse positions below are computed from the header's real geometry, so the window has to
    // be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.table));
    QSignalSpy resized(&f.table, &CTXTableView::columnResized);
    QWidget* viewport = f.header()->viewport();
    // Gives the last pixel inside a section, halfway down the header, where a press takes hold of
    // the divider and starts a resize instead of a click or a move.
    const auto dividerAfter = [&](const char* id) {
        const int logical = f.table.columnForIdentifier(id);
        return QPoint(f.header()->sectionViewportPosition(logical) + f.header()->sectionSize(logical) - 1,
                      f.header()->height() / 2);
    };

    // "title" dragged far to the left stops at its own minimum of 32.
    QPoint at = dividerAfter("title");
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Ten steps of 20 pixels ask for 200 less than the starting width of 200, which leaves the
    // column's limit of 32 to decide. The count must stay 0 until the button is released, however
    // many steps there are.
    for (int step = 1; step <= 10; ++step) send(viewport, QEvent::MouseMove, at - QPoint(20 * step, 0), Qt::LeftButton);
    EXPECT_EQ(resized.count(), 0);
    send(viewport, QEvent::MouseButtonRelease, at - QPoint(200, 0), Qt::NoButton);
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(f.sectionWidth("title"), 32);
    EXPECT_EQ(f.table.columnConfiguration().widthOfColumn("title"), 32);

    // "rating" dragged wider stops at its maximum of 80.
    f.table.setTableColumns(QVariantList{QVariantMap{{"identifier", "status"}}, QVariantMap{{"identifier", "title"}},
                                         QVariantMap{{"identifier", "rating"}, {"width", 50}}});
    // Computed again because the new layout moved the divider. Dragging by 100 from a width of 50
    // would give 150, and the maximum cuts that to 80.
    at = dividerAfter("rating");
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step) send(viewport, QEvent::MouseMove, at + QPoint(20 * step, 0), Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, at + QPoint(100, 0), Qt::NoButton);
    EXPECT_EQ(resized.count(), 2);
    EXPECT_EQ(f.sectionWidth("rating"), 80);

    // A click that resizes nothing announces nothing.
    const QPoint middle(f.header()->sectionViewportPosition(f.table.columnForIdentifier("title")) + 10, 5);
    send(viewport, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    EXPECT_EQ(resized.count(), 2);
}

TEST(CTXTableView, AutoSizeGivesBackTheWidthsAtLoad) {
    Fixture f;
    // Gives each column a width other than the one it had at load, so a return to the old width
    // can be seen: 90 against 200 for "title", 40 against 120 for "series".
    f.table.setTableColumns(QVariantList{QVariantMap{{"identifier", "status"}},
                                         QVariantMap{{"identifier", "title"}, {"width", 90}},
                                         QVariantMap{{"identifier", "series"}, {"width", 40}},
                                         QVariantMap{{"identifier", "readCount"}, {"width", 70}}});
    QSignalSpy resized(&f.table, &CTXTableView::columnResized);
    f.table.actionAutoSizeColumn("title");
    EXPECT_EQ(f.sectionWidth("title"), 200);
    EXPECT_EQ(resized.count(), 1);
    // Hidden at load: no width to go back to.
    f.table.actionAutoSizeColumn("readCount");
    EXPECT_EQ(f.sectionWidth("readCount"), 70);
    EXPECT_EQ(resized.count(), 1);
    // "title" is back at 200 already and "readCount" has no width to return to, so only "series"
    // changes. The whole action adds one announcement, from 1 to 2.
    f.table.actionAutoSizeAllColumns();
    EXPECT_EQ(f.sectionWidth("series"), 120);
    EXPECT_EQ(f.sectionWidth("readCount"), 70);
    EXPECT_EQ(resized.count(), 2);
}

TEST(CTXTableView, AppliedLayoutIsShownWithoutAnnouncements) {
    Fixture f;
    QSignalSpy moved(&f.table, &CTXTableView::columnMoved);
    QSignalSpy resized(&f.table, &CTXTableView::columnResized);
    f.table.setTableColumns(QVariantList{QVariantMap{{"identifier", "volume"}, {"width", 44}},
                                         QVariantMap{{"identifier", "series"}, {"width", 66}}});
    // The applied layout names only "volume" and "series"; the permanent columns "status" and
    // "title" are put in front of it all the same.
    EXPECT_EQ(f.visualOrder(), (QStringList{"status", "title", "volume", "series"}));
    EXPECT_EQ(f.sectionWidth("volume"), 44);
    // Applying a stored layout is not a user's change. Were it announced, a listener that stores
    // layouts would write back what it had just read.
    EXPECT_EQ(moved.count() + resized.count(), 0);
    // The layout is what the table shows, ready to be stored.
    EXPECT_EQ(f.table.tableColumns().size(), 4);
    // The columns remembered from loading stay at the five shown then, whatever layout is applied
    // later.
    EXPECT_EQ(f.table.awakeFromNibTableColumns().size(), 5);
}

}  // namespace
}  // namespace vlm
