// labels: librarywindow
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTableView>

#include "ListsLibrary.h"
#include "library/ManualGroup.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/views/TSRMatrix.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Comics "c00" ... "c<count-1>" (titles in that order), rating = index % 5,
// series "S<index % 3>".
struct Library : test::ListsLibrary {
    // The three series are created once and shared by the comics. Comic 4 gets rating 4 % 5 = 4
    // and series 4 % 3 = 1, "S1", the values the first test reads back.
    explicit Library(int count) {
        const QVariant series[] = {named("Series", "S0")->selfValue(), named("Series", "S1")->selfValue(),
                                   named("Series", "S2")->selfValue()};
        for (int i = 0; i < count; ++i) {
            // The number is padded to two digits, so text order equals number order only up to
            // c99. In a larger library "c100" sorts between "c10" and "c11".
            const QString title = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
            byTitle.insert(title, comic(title, {{"rating", i % 5}, {"series", series[i % 3]}}));
        }
        // EXPECT_TRUE, because gtest's fatal ASSERT macros return from the function and cannot be
        // used in a constructor. A failed save is recorded and the test goes on.
        EXPECT_TRUE(context().save());
    }
    // An unknown title gives a null pointer and adds no entry to the hash.
    ManagedObject* comicTitled(const QString& title) const { return byTitle.value(title); }
    QHash<QString, ManagedObject*> byTitle;
};

// A chain showing every comic by title, its model under the model tester.
struct Shown {
    // The chain gets its group and sort order before the model is built over it, so the model
    // starts with its rows in title order and the spies made later do not count this setup.
    explicit Shown(Library& lib) : chain(lib.context()) {
        chain.applyPredicateFromGroup(nullptr);
        chain.oComicsController().setSortDescriptors({SortDescriptor("title")});
        model = std::make_unique<ComicsTableModel>(chain);
        // In Fatal mode the tester aborts the program when the model breaks the item model
        // contract, so each test that uses Shown also checks the model's signals and indexes along
        // the way.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    QString titleAt(int row) const { return model->data(model->index(row, titleColumn()), Qt::DisplayRole).toString(); }
    int titleColumn() const { return model->columnOf("title"); }
    // Titles come in row order, whatever order the rows were selected in: under a descending sort,
    // selecting c02, c05 and c06 gives c06, c05, c02.
    QStringList selectedTitles() const {
        QStringList out;
        for (qint64 row : ComicsTableModel::rowsOf(model->selectionModel()->selection()).toList())
            out << titleAt(int(row));
        return out;
    }
    // Builds one selection of whole rows, from first to last column, and applies it in a single
    // call, so ClearAndSelect replaces the old selection once instead of dropping the rows added
    // before.
    void select(const QList<int>& rows) {
        QItemSelection selection;
        for (int row : rows) selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        model->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    // The order of these members matters: they are destroyed in reverse, so the tester goes before
    // the model it watches and the model before the chain it was built on.
    ComicFilterChain chain;
    std::unique_ptr<ComicsTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST(ComicsTableModel, CellsColumnsAndTheSharedSelection) {
    Library lib(6);
    Shown s(lib);
    ASSERT_EQ(s.model->rowCount(), 6);
    EXPECT_EQ(s.model->columnCount(), int(comicTableColumns().size()));
    EXPECT_EQ(s.model->headerData(s.model->columnOf("series"), Qt::Horizontal, ColumnIdentifierRole), "series");
    EXPECT_EQ(sectionForColumnIdentifier(s.model.get(), "rating"), s.model->columnOf("rating"));
    EXPECT_EQ(s.titleAt(4), "c04");
    EXPECT_EQ(s.model->data(s.model->index(4, s.model->columnOf("series")), Qt::DisplayRole), "S1");
    EXPECT_EQ(s.model->data(s.model->index(4, s.model->columnOf("rating")), Qt::EditRole).toInt(), 4);
    EXPECT_EQ(s.model->comicAt(4), lib.comicTitled("c04"));
    // Outside a reading list the status cell holds no value; with a reading list selected it shows
    // the display order, as a later test checks.
    EXPECT_FALSE(s.model->data(s.model->index(4, s.model->columnOf("status")), Qt::DisplayRole).isValid());

    // A view's selection reaches the controller; the controller's reaches the views.
    s.select({1, 3, 4});
    EXPECT_EQ(s.chain.oComicsController().selectionIndexes(), (IndexSet{1, 3, 4}));
    s.chain.oComicsController().setSelectionIndexes(IndexSet::fromRange(0, 6));
    EXPECT_EQ(s.model->selectionModel()->selection().size(), 1);  // select all: one range
    EXPECT_EQ(s.selectedTitles().size(), 6);
    s.chain.oComicsController().setSelectionIndexes({});
    EXPECT_FALSE(s.model->selectionModel()->hasSelection());
}

TEST(ComicsTableModel, TheTableAndTheCoverGridShareOneSelection) {
    Library lib(8);
    Shown s(lib);
    QTableView table;
    table.setModel(s.model.get());
    // This must follow setModel, because QTableView installs a new selection model of its own
    // whenever it is given a model.
    table.setSelectionModel(s.model->selectionModel());
    TSRMatrix grid;
    grid.setModel(s.model.get());
    grid.setSelectionModel(s.model->selectionModel());

    table.selectRow(2);
    EXPECT_EQ(s.chain.oComicsController().selectionIndexes(), IndexSet{2});
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2));
    s.chain.oComicsController().setSortDescriptors({SortDescriptor("title", false)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(5));  // c02 of eight, counted from the end
    // selectedRows counts a row only when all its columns are selected, so this shows that the
    // whole row moved with its comic.
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 1);
}

// The two spies tell the kinds of change apart: a layout change lets persistent indexes and the
// selection be carried over, while a reset would invalidate them.
TEST(ComicsTableModel, ReSortsAndSearchesAreLayoutChangesThatKeepTheSelection) {
    Library lib(12);
    Shown s(lib);
    QSignalSpy layouts(s.model.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(s.model.get(), &QAbstractItemModel::modelReset);
    s.select({2, 5, 6});
    // NoUpdate moves the current index without touching the three selected rows.
    s.model->selectionModel()->setCurrentIndex(s.model->index(5, 0), QItemSelectionModel::NoUpdate);

    s.chain.oComicsController().setSortDescriptors({SortDescriptor("title", false)});
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(s.titleAt(0), "c11");
    // With twelve comics, row r becomes 11 - r: c06 is now in row 5, c05 in row 6 and c02 in row
    // 9.
    EXPECT_EQ(s.selectedTitles(), (QStringList{"c06", "c05", "c02"}));
    EXPECT_EQ(s.titleAt(s.model->selectionModel()->currentIndex().row()), "c05");  // the current row follows its comic

    // A search that hides a selected comic: it leaves the selection.
    s.chain.setSearchScope(SearchScope::Title);
    // "c0" matches c00 to c09 and hides c10 and c11. Neither was selected, so the selection stays
    // as it was; the narrower search further down is the one that shrinks it.
    s.chain.setSearchText("c0");
    s.chain.updateLibraryPredicateFromSearchField();
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts.count(), 2);
    EXPECT_EQ(s.model->rowCount(), 10);
    EXPECT_EQ(s.selectedTitles(), (QStringList{"c06", "c05", "c02"}));
    s.chain.setSearchText("c05");
    s.chain.updateLibraryPredicateFromSearchField();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.selectedTitles(), QStringList{"c05"});
    EXPECT_EQ(s.chain.oComicsController().selectionIndexes(), IndexSet{0});
    EXPECT_EQ(resets.count(), 0);
}

// Persistent indexes (the current row, editors) follow their comics through
// a re-sort however many the views keep, and those of comics that leave go.
TEST(ComicsTableModel, PersistentIndexesFollowTheirComics) {
    // The counts stand for one index, one in each row, and two in each row: from i = 12 on, the
    // row repeats and the series column is used, so i = 13 is row 1 again.
    for (int kept : {1, 12, 24}) {
        SCOPED_TRACE(kept);
        Library lib(12);
        Shown s(lib);
        std::vector<QPersistentModelIndex> indexes;
        std::vector<ManagedObject*> comics;
        for (int i = 0; i < kept; ++i) {
            indexes.emplace_back(s.model->index(i % 12, i < 12 ? s.titleColumn() : s.model->columnOf("series")));
            comics.push_back(s.model->comicAt(i % 12));
        }
        s.chain.oComicsController().setSortDescriptors({SortDescriptor("title", false)});
        QCoreApplication::processEvents();
        for (int i = 0; i < kept; ++i) {
            // Stops here on an invalid index, whose row would be -1 and no use to comicAt.
            ASSERT_TRUE(indexes[size_t(i)].isValid());
            EXPECT_EQ(s.model->comicAt(indexes[size_t(i)].row()), comics[size_t(i)]);
            EXPECT_EQ(indexes[size_t(i)].column(), i < 12 ? s.titleColumn() : s.model->columnOf("series"));
        }
        s.chain.setSearchScope(SearchScope::Title);
        s.chain.setSearchText("c00");
        s.chain.updateLibraryPredicateFromSearchField();
        QCoreApplication::processEvents();
        // Only c00 is left, so index 0 stays valid, and with 24 kept also index 12, its series
        // cell. The others must have become invalid.
        for (int i = 0; i < kept; ++i)
            EXPECT_EQ(indexes[size_t(i)].isValid(), comics[size_t(i)] == lib.comicTitled("c00")) << i;
    }
}

TEST(ComicsTableModel, ChangedRowsAreOneDataChangedPerRunAndTurn) {
    Library lib(10);
    Shown s(lib);
    QSignalSpy changed(s.model.get(), &QAbstractItemModel::dataChanged);
    // The rows are sorted by title, so new ratings change cells without moving any row.
    for (const char* title : {"c02", "c03", "c04", "c08"}) lib.comicTitled(title)->setValueForKey("rating", 9);
    lib.context().processPendingChanges();
    lib.comicTitled("c05")->setValueForKey("comments", "later in the turn");
    lib.context().processPendingChanges();
    EXPECT_EQ(changed.count(), 0);  // gathered until the turn ends
    QCoreApplication::processEvents();
    // Rows 2, 3, 4 and 8 changed in the first notice and row 5 in the second. Gathered together
    // they form two runs, 2 to 5 and 8 alone.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 5);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 8);
    EXPECT_EQ(changed[1][1].value<QModelIndex>().row(), 8);
    EXPECT_EQ(s.model->data(s.model->index(3, s.model->columnOf("rating")), Qt::DisplayRole).toInt(), 9);

    // A deleted comic leaves the rows with the notice.
    lib.context().deleteObject(lib.comicTitled("c00"));
    // Unlike the changed cells above, the removal is visible without a turn of the event loop.
    lib.context().processPendingChanges();
    EXPECT_EQ(s.model->rowCount(), 9);
    EXPECT_EQ(s.titleAt(0), "c01");
}

TEST(ComicsTableModel, AReadingListShowsDisplayOrdersThatItsSetterAnnounces) {
    Library lib(4);
    ManualGroup* list = lib.readingList("R", {lib.comicTitled("c03"), lib.comicTitled("c01"), lib.comicTitled("c02")});
    ASSERT_TRUE(lib.context().save());
    Shown s(lib);
    s.chain.userSelectedGroup(list);
    list->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor("displayOrder")});
    s.chain.userSelectedGroup(list);
    QCoreApplication::processEvents();
    const int status = s.model->columnOf("status");
    ASSERT_EQ(s.model->rowCount(), 3);
    // By title c01 would come first; c03 in row 0 shows that the list's own displayOrder sort is
    // in use.
    EXPECT_EQ(s.titleAt(0), "c03");
    EXPECT_EQ(s.model->data(s.model->index(0, status), Qt::DisplayRole).toInt(), 1);

    QSignalSpy changed(s.model.get(), &QAbstractItemModel::dataChanged);
    s.chain.setIncreasingDisplayOrderForComics({lib.comicTitled("c02")->selfValue(), lib.comicTitled("c03")->selfValue()});
    // No events are processed between the setter and this check, so the signal has to come during
    // the call itself.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().column(), status);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    // c03 stands second in the list given to the setter, so its row now shows 2 where it showed 1.
    EXPECT_EQ(s.model->data(s.model->index(0, status), Qt::DisplayRole).toInt(), 2);
}

// Every other row of 3000 makes 1500 separate runs, the case in which a selection cannot be folded
// into a few ranges. Reversing the order sends row r to 2999 - r, so the even rows become exactly
// the odd ones.
TEST(ComicsTableModel, AScatteredSelectionOfManyRowsSurvivesAReSort) {
    Library lib(3000);
    Shown s(lib);
    IndexSet everyOther;
    for (int row = 0; row < 3000; row += 2) everyOther.add(row);
    s.chain.oComicsController().setSelectionIndexes(everyOther);
    EXPECT_EQ(ComicsTableModel::rowsOf(s.model->selectionModel()->selection()), everyOther);

    s.chain.oComicsController().setSortDescriptors({SortDescriptor("title", false)});
    QCoreApplication::processEvents();
    IndexSet reversed;
    for (int row = 1; row < 3000; row += 2) reversed.add(row);
    EXPECT_EQ(s.chain.oComicsController().selectionIndexes(), reversed);
    EXPECT_EQ(ComicsTableModel::rowsOf(s.model->selectionModel()->selection()), reversed);
    EXPECT_EQ(s.titleAt(1), "c998");  // titles compare as text here
}

}  // namespace
}  // namespace vlm
