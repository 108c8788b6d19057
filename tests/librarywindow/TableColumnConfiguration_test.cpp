// labels: librarywindow
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <functional>

#include "librarywindow/logic/TableColumnConfiguration.h"
#include "TableFixtures.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// The cases count on this being readCount and then numPages, in that order, as hidden lists are
// compared with their order.
const QStringList kDefaultHidden = test::kComicLikeHidden;
// Here status and title: they cannot be hidden, and they are put back into a layout that lacks
// them.
const QStringList kPermanent = test::kComicLikePermanent;
QList<TableColumn> columns() { return test::comicLikeColumns(); }

// An invalid width leaves the key out altogether, which is a different input from a bad width.
// Both values are plain variants so that a case can store a number as identifier or text as width.
QVariantMap entry(const QVariant& identifier, const QVariant& width = {}) {
    QVariantMap map{{"identifier", identifier}};
    if (width.isValid()) map.insert("width", width);
    return map;
}

// One run of the configuration: what was stored, what is then done to it, and the columns expected
// afterwards. Shown and hidden lists are compared in order.
struct ColumnCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QVariant storedHidden;  // what the settings hold (invalid: nothing)
    // May be null where loading alone is under test.
    std::function<void(TableColumnConfiguration&)> act;
    QStringList shown;
    QStringList hidden;
    // Widths not listed here go unchecked.
    QMap<QString, int> widths = {};
    // Cases that pass an empty list do without permanent columns, which brings the rule of two
    // shown columns into play.
    QStringList permanent = kPermanent;
};

class ColumnCases : public ::testing::TestWithParam<ColumnCase> {};

// Builds a new configuration for each case, so the cases cannot affect one another.
TEST_P(ColumnCases, ShownHiddenAndWidths) {
    const ColumnCase& c = GetParam();
    TableColumnConfiguration config(columns(), kDefaultHidden, c.permanent);
    config.autoLoad(c.storedHidden);
    // Must come after autoLoad() and before the case acts: the columns recorded here are what an
    // empty or unreadable layout falls back to.
    config.recordLoadedColumns();
    if (c.act) c.act(config);
    EXPECT_EQ(config.shownIdentifiers(), c.shown);
    EXPECT_EQ(config.hiddenIdentifiers(), c.hidden);
    for (auto it = c.widths.begin(); it != c.widths.end(); ++it)
        EXPECT_EQ(config.widthOfColumn(it.key()), it.value()) << it.key().toStdString();
    // Invariants: every column in exactly one place, permanent ones shown.
    for (const TableColumn& column : config.defaultTableColumns())
        EXPECT_NE(config.shownIdentifiers().contains(column.identifier), config.tableColumnIsHidden(column.identifier))
            << column.identifier.toStdString();
    for (const QString& identifier : config.permanentTableColumnIdentifiers())
        EXPECT_TRUE(config.shownIdentifiers().contains(identifier));
    // Two columns are the least a table may show, even without permanent ones. A layout of volume
    // alone is filled up with status, the first column in the default order that it lacks.
    EXPECT_GE(config.shownIdentifiers().size(), 2);
}

// The default order of the columns; columns missing from a stored layout join the hidden ones in
// this order.
const QStringList kAll{"status", "title", "series", "volume", "rating", "readCount", "numPages"};
// What is shown when nothing was stored: kAll without the columns hidden by default.
const QStringList kLoaded{"status", "title", "series", "volume", "rating"};

// The lambda at the end names each test after its case instead of numbering it, so a failure can
// be found by name.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnCases,
    ::testing::Values(
        // Loading the hidden set.
        ColumnCase{"NothingStoredHidesTheDefaults", {}, nullptr, kLoaded, kDefaultHidden},
        ColumnCase{"StoredSetDropsUnknownAndPermanent", QStringList{"series", "bogus", "title"}, nullptr,
                   {"status", "title", "volume", "rating", "readCount", "numPages"}, {"series"}},
        ColumnCase{"OneElementListReadBackAsText", QString("volume"), nullptr,
                   {"status", "title", "series", "rating", "readCount", "numPages"}, {"volume"}},
        ColumnCase{"EmptyStoredSetShowsAll", QStringList{}, nullptr, kAll, {}},
        ColumnCase{"DamagedStoredValueUsesDefaults", QVariant(42), nullptr, kLoaded, kDefaultHidden},
        ColumnCase{"HidingAllKeepsTwoShown",
                   QStringList{"status", "title", "series", "volume", "rating", "readCount", "numPages"},
                   nullptr, {"status", "title"}, {"series", "volume", "rating", "readCount", "numPages"}, {}, {}},
        // Hide and show.
        ColumnCase{"ShowPlacesAfterThePermanentColumns", {},
                   [](auto& c) { EXPECT_TRUE(c.showTableColumn("numPages")); },
                   {"status", "title", "numPages", "series", "volume", "rating"}, {"readCount"}},
        ColumnCase{"ShowAShownColumnDoesNothing", {}, [](auto& c) { EXPECT_FALSE(c.showTableColumn("series")); },
                   kLoaded, kDefaultHidden},
        ColumnCase{"HideKeepsTheHiddenOrder", {}, [](auto& c) { EXPECT_TRUE(c.hideTableColumn("series")); },
                   {"status", "title", "volume", "rating"}, {"readCount", "numPages", "series"}},
        ColumnCase{"PermanentAndUnknownAreNeverHidden", {},
                   [](auto& c) {
                       // Three reasons for a refusal: a permanent column, an unknown one, and one
                       // that is hidden already.
                       EXPECT_FALSE(c.hideTableColumn("title"));
                       EXPECT_FALSE(c.hideTableColumn("nope"));
                       EXPECT_FALSE(c.hideTableColumn("readCount"));
                   },
                   kLoaded, kDefaultHidden},
        ColumnCase{"LastTwoColumnsStayWithoutPermanentOnes", {},
                   [](auto& c) {
                       // Five columns are shown at first, so three can go. The fourth would leave
                       // one, and is refused.
                       for (const char* id : {"status", "title", "series"}) EXPECT_TRUE(c.hideTableColumn(id));
                       EXPECT_FALSE(c.hideTableColumn("volume"));
                   },
                   {"volume", "rating"}, {"readCount", "numPages", "status", "title", "series"}, {}, {}},
        ColumnCase{"ShowWithoutPermanentColumnsGoesFirst", {}, [](auto& c) { c.showTableColumn("readCount"); },
                   {"readCount", "status", "title", "series", "volume", "rating"}, {"numPages"}, {}, {}},
        // Moves and widths.
        ColumnCase{"MoveWithinTheShownColumns", {}, [](auto& c) { EXPECT_TRUE(c.moveColumn(4, 2)); },
                   {"status", "title", "rating", "series", "volume"}, kDefaultHidden},
        ColumnCase{"MoveOutOfRangeDoesNothing", {}, [](auto& c) { EXPECT_FALSE(c.moveColumn(1, 5)); }, kLoaded,
                   kDefaultHidden},
        ColumnCase{"WidthsKeepTheColumnsLimits", {},
                   [](auto& c) {
                       // setWidth() returns the width it really set: 3 is raised to the least of
                       // 32, 200 lowered to the most of 80, and status is fixed at 16 because both
                       // its limits are equal.
                       EXPECT_EQ(c.setWidth("series", 3), 32);
                       EXPECT_EQ(c.setWidth("rating", 200), 80);
                       EXPECT_EQ(c.setWidth("status", 40), 16);
                       EXPECT_EQ(c.setWidth("volume", 75), 75);
                   },
                   kLoaded, kDefaultHidden, {{"series", 32}, {"rating", 80}, {"status", 16}, {"volume", 75}}},
        ColumnCase{"StatusColumnOfAReadingList", {},
                   [](auto& c) {
                       EXPECT_TRUE(c.setColumnLimits("status", 48, 48));
                       EXPECT_EQ(c.setWidth("status", 20), 48);
                       // New limits take hold of the present width at once: status goes from 48 to
                       // 16 with no call to setWidth().
                       EXPECT_TRUE(c.setColumnLimits("status", 16, 16));
                       EXPECT_FALSE(c.setColumnLimits("nope", 1, 2));
                   },
                   kLoaded, kDefaultHidden, {{"status", 16}}},
        ColumnCase{"HiddenColumnKeepsItsWidth", {},
                   [](auto& c) {
                       // The width belongs to the column and not to its place in the table, so
                       // hiding must not reset it. Shown again, series comes right after the
                       // permanent columns, which is where it was before.
                       c.setWidth("series", 99);
                       c.hideTableColumn("series");
                       c.showTableColumn("series");
                   },
                   {"status", "title", "series", "volume", "rating"}, kDefaultHidden, {{"series", 99}}},
        // Restoring stored layouts.
        ColumnCase{"LayoutOrderAndWidthsAreRestored", {},
                   [](auto& c) {
                       // The list gives both order and choice: volume now precedes series, and the
                       // columns it leaves out are hidden, although rating was shown after
                       // loading.
                       c.setTableColumns(QVariantList{entry("status", 16), entry("title", 150), entry("volume", 50),
                                                      entry("series", 70)});
                   },
                   {"status", "title", "volume", "series"}, {"rating", "readCount", "numPages"},
                   {{"title", 150}, {"volume", 50}, {"series", 70}}},
        ColumnCase{"LayoutWithoutPermanentColumnsGetsThemBack", {},
                   [](auto& c) { c.setTableColumns(QVariantList{entry("volume", 50), entry("series", 70)}); },
                   {"status", "title", "volume", "series"}, {"rating", "readCount", "numPages"}},
        ColumnCase{"LayoutLackingTitleGetsItSecond", {},
                   [](auto& c) {
                       // status is there and title is not, so title goes in behind it, not in
                       // front, with a width of 200 since the layout has none for it.
                       c.setTableColumns(QVariantList{entry("status"), entry("numPages", 40), entry("series", 70)});
                   },
                   {"status", "title", "numPages", "series"}, {"volume", "rating", "readCount"},
                   {{"numPages", 40}, {"title", 200}}},
        ColumnCase{"BadEntriesAreDroppedAndWidthsRepaired", {},
                   [](auto& c) {
                       // Entries without a known identifier are dropped, and the first entry for a
                       // column wins: series keeps 120 and its second entry with 300 is ignored.
                       // Numbers outside the limits are pulled in (500 to 80, 3 to 32), while
                       // text, a negative width and one too large for an int give the column's own
                       // width.
                       c.setTableColumns(QVariantList{entry("nope", 50), QVariant(5), QVariant("series"),
                                                      entry(7, 50), entry("series", "abc"), entry("series", 300),
                                                      entry("rating", 500), entry("volume", -4),
                                                      entry("readCount", 3), entry("numPages", 1e300)});
                   },
                   {"status", "title", "series", "rating", "volume", "readCount", "numPages"}, {},
                   {{"series", 120}, {"rating", 80}, {"volume", 60}, {"readCount", 32}, {"numPages", 50}}},
        ColumnCase{"WidthsReadBackAsTextAreNumbers", {},
                   [](auto& c) { c.setTableColumns(QVariantList{entry("status"), entry("title", "180")}); },
                   {"status", "title"}, {"series", "volume", "rating", "readCount", "numPages"}, {{"title", 180}}},
        ColumnCase{"LayoutThatIsNoListGivesTheLoadedColumns", {},
                   [](auto& c) {
                       // Hiding series first shows which state is restored: the columns recorded
                       // at load, where series is shown, and not those in use just before the
                       // call.
                       c.hideTableColumn("series");
                       c.setTableColumns(QVariant(QByteArray("junk")));
                   },
                   kLoaded, kDefaultHidden},
        ColumnCase{"EmptyLayoutGivesTheLoadedColumns", QStringList{"volume"},
                   [](auto& c) { c.setTableColumns(QVariantList{}); },
                   {"status", "title", "series", "rating", "readCount", "numPages"}, {"volume"}},
        ColumnCase{"OneColumnLayoutIsFilledUpToTwo", {},
                   [](auto& c) { c.setTableColumns(QVariantList{entry("volume", 40)}); },
                   {"volume", "status"}, {"title", "series", "rating", "readCount", "numPages"}, {}, {}},
        ColumnCase{"LayoutOfHiddenByDefaultColumnsOnly", {},
                   [](auto& c) { c.setTableColumns(QVariantList{entry("readCount", 40), entry("bogus", 30)}); },
                   {"readCount", "status"}, {"title", "series", "volume", "rating", "numPages"}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableColumnConfiguration, LayoutValueIsIdentifierAndWidthMaps) {
    TableColumnConfiguration config(columns(), kDefaultHidden, kPermanent);
    config.autoLoad({});
    config.recordLoadedColumns();
    config.setWidth("series", 90);
    const QVariantList value = config.tableColumnsValue();
    // Only the shown columns are stored, five of seven, so that series stands at index 2.
    ASSERT_EQ(value.size(), 5);
    EXPECT_EQ(value[2].toMap(), (QVariantMap{{"identifier", "series"}, {"width", 90}}));
    // The columns at load stay as they were loaded.
    EXPECT_EQ(config.awakeFromNibTableColumns()[2].toMap().value("width").toInt(), 120);
    // The width of 90 set above must not reach the record made at load. readCount was hidden then
    // and so has no width there, which is told apart from a width of 0.
    EXPECT_EQ(config.widthAtLoad("series"), 120);
    EXPECT_EQ(config.widthAtLoad("readCount"), std::nullopt);
    // A layout read back is the layout written.
    TableColumnConfiguration other(columns(), kDefaultHidden, kPermanent);
    // Neither autoLoad() nor recordLoadedColumns() is called on this one, so the stored value
    // alone has to bring the layout back.
    other.setTableColumns(value);
    EXPECT_EQ(other.layout(), config.layout());
}

// Sorted by the title the user reads, not by identifier: rating comes first as My Rating, and
// numPages stands under P as Pages.
TEST(TableColumnConfiguration, MenuEntriesLeaveOutPermanentColumnsAndSortByTitle) {
    TableColumnConfiguration config(columns(), kDefaultHidden, kPermanent);
    config.autoLoad({});
    QStringList titles;
    for (const auto& e : config.menuEntries()) titles << e.title + (e.shown ? "+" : "-");
    EXPECT_EQ(titles, (QStringList{"My Rating+", "Pages-", "Read-", "Series+", "Volume+"}));

    // Beside every column the menu acts on the second column.
    EXPECT_EQ(config.menuColumn(""), "title");
    EXPECT_EQ(config.menuColumn("volume"), "volume");
    EXPECT_EQ(config.menuColumn("readCount"), "title");  // hidden: not under any pointer
}

TEST(TableColumnConfiguration, LastRemovableColumnIsDisabledInTheMenu) {
    // With nothing hidden by default and nothing permanent, all seven columns start out shown.
    TableColumnConfiguration config(columns(), {}, {});
    config.autoLoad({});
    // Hiding five of the seven leaves readCount and numPages, the two that may not go.
    for (const char* id : {"status", "title", "series", "volume", "rating"}) config.hideTableColumn(id);
    // The two shown entries must be disabled, since choosing them would hide a column that has to
    // stay; the five hidden ones can still be chosen.
    for (const auto& e : config.menuEntries())
        EXPECT_EQ(e.enabled, !e.shown) << e.identifier.toStdString();
}

TEST(TableColumnConfiguration, ModelSectionsAreFoundByIdentifier) {
    // Section 1 gets no identifier, so the model also has a column that the configuration does not
    // know.
    QStandardItemModel model(0, 3);
    model.setHeaderData(0, Qt::Horizontal, "series", ColumnIdentifierRole);
    model.setHeaderData(2, Qt::Horizontal, "title", ColumnIdentifierRole);
    EXPECT_EQ(sectionForColumnIdentifier(&model, "title"), 2);
    EXPECT_EQ(sectionForColumnIdentifier(&model, "volume"), -1);
    // The unnamed section 1 reads back as an empty identifier, so a plain comparison would answer
    // 1 here; an empty name must find nothing.
    EXPECT_EQ(sectionForColumnIdentifier(&model, ""), -1);
    EXPECT_EQ(sectionForColumnIdentifier(nullptr, "title"), -1);
    EXPECT_EQ(columnIdentifierOfSection(&model, 0), "series");
    EXPECT_EQ(columnIdentifierOfSection(&model, 1), "");
    // Section 9 lies outside the three columns and reads as unnamed, so a caller need not check
    // the range first.
    EXPECT_EQ(columnIdentifierOfSection(&model, 9), "");
}

}  // namespace
}  // namespace vlm
