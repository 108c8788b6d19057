// labels: librarywindow
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>
#include <set>

#include "ListsLibrary.h"
#include "TableFixtures.h"
#include "library/ManualGroup.h"
#include "librarywindow/logic/ComicDisplayOrders.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicTableValues.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/views/LinedHeaderCell.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "platform/ManagedObject.h"
#include "platform/UndoManager.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Comics "c00" ... with issue labels "1" ... (as text, so "10" sorts before
// "2" unless compared as numbers), series "S<index % 2>", volume index % 3.
struct Library : test::ListsLibrary {
    // All comics share two series and three volume values, so sorting by either leaves ties that
    // the further sort keys must settle. Comic 4, for example, is "c04" with issue "5", series S0
    // and volume 1.
    explicit Library(int count) {
        const QVariant series[] = {named("Series", "S0")->selfValue(), named("Series", "S1")->selfValue()};
        for (int i = 0; i < count; ++i) {
            // Padded to two digits so that titles sort as text in the order of creation: "c02"
            // comes before "c10".
            const QString title = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
            byTitle.insert(title, comic(title, {{"issueLabel", QString::number(i + 1)},
                                                {"series", series[i % 2]},
                                                {"volume", i % 3}}));
        }
        EXPECT_TRUE(context().save());
        // Attached only after the comics are built and saved, so creating them is no undo step.
        // The rating test relies on this when it expects nothing left to undo after one undo.
        context().setUndoManager(undo);
    }
    // An unknown title gives a null pointer, not a failure.
    ManagedObject* operator[](const QString& title) const { return byTitle.value(title); }
    QHash<QString, ManagedObject*> byTitle;
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();
};

// The table over every comic by title, its model under the model tester.
struct Table {
    explicit Table(Library& lib) : chain(lib.context()) {
        // A null group stands for the whole library, so the table starts without a list's order.
        chain.applyPredicateFromGroup(nullptr);
        // With titles ascending, row n shows comic number n. The tests below count on this when
        // they select row 2 and then look at "c02".
        chain.oComicsController().setSortDescriptors({SortDescriptor("title")});
        model = std::make_unique<ComicsTableModel>(chain);
        // In this mode a broken model rule, such as a wrong row signal, aborts the run at the
        // point where it happens.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        view.setComicsModel(model.get(), &chain);
        view.setCanEditComic([](const QList<ManagedObject*>&) { return true; });
        view.resize(900, 400);
        // The view has to be shown and its events handled before the tests ask for cell rectangles
        // or send mouse events to them.
        view.show();
        QCoreApplication::processEvents();
    }
    // The list gets its order before the chain selects it, and the status column is switched
    // afterwards, since it must show places for this list. Without the sort the rows would not
    // stand in the list's order, which re-ordering by drag needs.
    void showList(ManualGroup* list) {
        list->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor("displayOrder")});
        chain.userSelectedGroup(list);
        view.setStatusColumnLayout(StatusColumnLayout::forGroup(list));
        QCoreApplication::processEvents();
    }
    // Reads the text through the model's display role, so the tests compare what the table shows
    // and not what the controller holds.
    QString titleAt(int row) const {
        return model->data(model->index(row, model->columnOf("title")), Qt::DisplayRole).toString();
    }
    QStringList titles() const {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row) out << titleAt(row);
        return out;
    }
    int rowOf(const QString& title) const { return int(titles().indexOf(title)); }
    // Selects through the controller and not through the view, so the selection has to travel down
    // to the table as it does in use. An empty list clears it.
    void select(const QList<int>& rows) {
        IndexSet set;
        for (int row : rows) set.add(row);
        chain.oComicsController().setSelectionIndexes(set);
    }
    // In viewport coordinates, which is what click() expects.
    QPoint cellCenter(int row, const QString& column) const {
        return view.visualRect(model->index(row, model->columnOf(column))).center();
    }
    // No events are processed afterwards, so a test can look at the state right after the release,
    // for instance a rename that is scheduled but not yet open. Work that is queued needs
    // processEvents() in the test.
    void click(QPoint at) {
        test::send(view.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        test::send(view.viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void clickHeader(const QString& column) {
        QHeaderView* header = view.horizontalHeader();
        const int section = model->columnOf(column);
        // The middle of the section keeps the press away from the edges, where a header takes it
        // as the start of a resize.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        test::send(header->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        test::send(header->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // Sent straight to the view, so it works whether or not the window has the keyboard focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &press);
    }

    // The order of these members matters: the model refers to the chain and the view to both. They
    // are destroyed in reverse, so the view goes first and the chain last.
    ComicFilterChain chain;
    std::unique_ptr<ComicsTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    TSRAppWindowTableView view;
};

// The open editor (a closed one lingers until deleted later).
QLineEdit* openEditor(const QAbstractItemView& view) {
    // Item views make their editors children of the viewport. The visible one is the edit in
    // progress; with none, the result is null.
    for (QLineEdit* editor : view.viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

// The places as stored on the list's members. After any re-ordering they should read 1, 2, 3 and
// so on, without gaps or repeats.
QList<qint64> memberOrders(const ManualGroup* list) {
    QList<qint64> out;
    for (ManagedObject* member : ComicDisplayOrders::orderedMembers(list))
        out << member->valueForKey("displayOrder").toLongLong();
    return out;
}

// A member is not the comic but a link to it that also carries the place, so the title is reached
// through comicBook.
QStringList memberTitles(const ManualGroup* list) {
    QStringList out;
    for (ManagedObject* member : ComicDisplayOrders::orderedMembers(list))
        out << member->valueForKeyPath("comicBook.title").toString();
    return out;
}

TEST(TSRAppWindowTableView, HeaderClicksSortByTheColumnThenItsTail) {
    Library lib(12);
    Table t(lib);
    QSignalSpy clicked(&t.view, &TSRAppWindowTableView::sortClicked);
    // The cases share one table and run in order: the second click on issueLabel sorts descending
    // only because the first has already made it the sort column.
    struct Case {
        const char* column;
        bool ascending;  // of the click
        QStringList firstTitles;
    };
    // Each click on a new column sorts ascending, a second one on it descending.
    const Case cases[] = {
        {"issueLabel", true, {"c00", "c01", "c02"}},    // 1, 2, 3: as numbers, not "1", "10", "11"
        {"issueLabel", false, {"c11", "c10", "c09"}},
        {"series", true, {"c00", "c06", "c04"}},        // S0, then volume 0, 0, 1 ... then issue
        {"volume", true, {"c00", "c06", "c03"}},        // volume 0: series S0 (c00, c06), S1 (c03, c09)
        {"title", true, {"c00", "c01", "c02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        t.clickHeader(c.column);
        // This compares with the rule for header clicks itself; the titles checked next show
        // independently that the rule leads to the right rows.
        EXPECT_EQ(t.chain.oComicsController().sortDescriptors(),
                  *sortDescriptorsForHeaderClick(c.column, c.ascending, false));
        EXPECT_EQ(t.titles().mid(0, 3), c.firstTitles);
        // Taking the signal out leaves the spy empty again, which the count of 0 after the status
        // click depends on.
        EXPECT_EQ(clicked.takeLast().at(0).toString(), c.column);
        EXPECT_EQ(t.view.horizontalHeader()->sortIndicatorSection(), t.model->columnOf(c.column));
    }
    // The status column of the library list has no order: nothing happens.
    const auto before = t.chain.oComicsController().sortDescriptors();
    t.clickHeader("status");
    EXPECT_EQ(t.chain.oComicsController().sortDescriptors(), before);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(TSRAppWindowTableView, StatusHeaderOfAReadingListSortsByPlaceAscendingAndKeepsTheSelection) {
    Library lib(5);
    // The places c03, c01, c04 match neither title order, so the sort by place cannot be mistaken
    // for one by title.
    ManualGroup* list = lib.readingList("R", {lib["c03"], lib["c01"], lib["c04"]});
    Table t(lib);
    t.showList(list);
    t.clickHeader("title");
    t.clickHeader("title");  // descending by title
    ASSERT_EQ(t.titles(), (QStringList{"c04", "c03", "c01"}));
    t.select({2});  // c01
    // Other columns turn around on a second click. This one must stay ascending both times.
    for (int click = 0; click < 2; ++click) {
        t.clickHeader("status");
        EXPECT_EQ(t.titles(), (QStringList{"c03", "c01", "c04"}));
        EXPECT_TRUE(t.chain.oComicsController().sortDescriptors().first().ascending());
        // c01 was selected at row 2 and has place 2 in the list, which is row 1, so the selection
        // has moved with its comic.
        EXPECT_EQ(ComicsTableModel::rowsOf(t.model->selectionModel()->selection()), IndexSet{1});
    }
}

TEST(TSRAppWindowTableView, Keys) {
    Library lib(4);
    Table t(lib);
    bool canClear = false, canRemove = false;
    int asked = 0;
    // The lambdas capture by reference, so each case can change the answers without setting the
    // queries again. Both count their calls, which shows the keys that consult them.
    t.view.setRemovalQueries([&] { ++asked; return canClear; }, [&] { ++asked; return canRemove; });
    QSignalSpy opened(&t.view, &TSRAppWindowTableView::openComicsRequested);
    QSignalSpy removed(&t.view, &TSRAppWindowTableView::removeComicsRequested);
    struct Case {
        int key;
        // The answers of the two queries: may clear, then may remove.
        bool c, r;
        int opens;
        std::optional<ComicRemoval> removal;
    };
    // The two answers together pick the removal: clear alone gives ClearComics, remove alone
    // RemoveComicsFromManualList, both ClearComicsFromManualList, and neither sends no signal.
    const Case cases[] = {
        {Qt::Key_Return, false, false, 1, {}},
        {Qt::Key_Space, false, false, 1, {}},
        {Qt::Key_Delete, true, false, 0, ComicRemoval::ClearComics},
        {Qt::Key_Backspace, true, true, 0, ComicRemoval::ClearComicsFromManualList},
        {Qt::Key_Delete, false, true, 0, ComicRemoval::RemoveComicsFromManualList},
        {Qt::Key_Delete, false, false, 0, {}},
    };
    // Two rows are selected, yet opening is requested once for the whole selection and not once
    // per row.
    t.select({1, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        canClear = c.c;
        canRemove = c.r;
        asked = 0;
        t.key(c.key);
        EXPECT_EQ(opened.count(), c.opens);
        opened.clear();
        // Both queries are asked even if the first one already says yes, because the outcome
        // depends on the pair. The open keys ask neither.
        EXPECT_EQ(asked, c.key == Qt::Key_Delete || c.key == Qt::Key_Backspace ? 2 : 0);
        // Must stop the test on a mismatch, since taking from an empty spy would crash.
        ASSERT_EQ(removed.count(), c.removal ? 1 : 0);
        if (c.removal) EXPECT_EQ(removed.takeFirst().at(0).value<ComicRemoval>(), *c.removal);
    }
    // Keypad Enter renames the title of the one selected row only.
    t.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::None);
    t.select({2});
    t.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::Editing);
    EXPECT_EQ(t.view.delayedEdit().comic(), lib["c02"]);
    EXPECT_EQ(t.view.delayedEdit().column(), "title");
}

TEST(TSRAppWindowTableView, ARatingPressRatesTheSelectionAsOneUndoStep) {
    Library lib(6);
    Table t(lib);
    // Rows 1, 3 and 4 are c01, c03 and c04. Row 2 stays out, so that a range filled in by mistake
    // would show on c02.
    t.select({1, 3, 4});
    const QRect cell = t.view.visualRect(t.model->index(3, t.model->columnOf("rating")));
    // Just inside the right edge of the cell, which counts as the fifth star.
    const QPoint fiveStars(cell.right() - 2, cell.center().y());
    test::send(t.view.viewport(), QEvent::MouseButtonPress, fiveStars, Qt::LeftButton);
    // The press lands on row 3 only, but as that row is selected, the rating covers all the
    // selected rows.
    EXPECT_EQ(t.view.ratingPress().editableRatingSet(), (IndexSet{1, 3, 4}));
    // The move stays on the fifth star. Press, move and release must still end up as one undo
    // step.
    test::send(t.view.viewport(), QEvent::MouseMove, fiveStars - QPoint(1, 0), Qt::LeftButton);
    test::send(t.view.viewport(), QEvent::MouseButtonRelease, fiveStars, Qt::NoButton);
    for (const char* title : {"c01", "c03", "c04"}) EXPECT_EQ(lib[title]->valueForKey("rating").toInt(), 5) << title;
    EXPECT_EQ(lib["c02"]->valueForKey("rating").toInt(), 0);
    // A plain press on one of several selected rows would normally reduce the selection to that
    // row; a rating press must not.
    EXPECT_EQ(t.chain.oComicsController().selectionIndexes(), (IndexSet{1, 3, 4}));
    EXPECT_FALSE(t.view.ratingPress().keepsSelection());  // the press is over

    // One undo takes back all three ratings, and nothing is left after it.
    lib.undo->undo();
    for (const char* title : {"c01", "c03", "c04"}) EXPECT_EQ(lib[title]->valueForKey("rating").toInt(), 0) << title;
    EXPECT_FALSE(lib.undo->canUndo());

    // A press on the stars of a row that is not selected only selects it.
    const QRect other = t.view.visualRect(t.model->index(2, t.model->columnOf("rating")));
    t.click(QPoint(other.right() - 2, other.center().y()));
    EXPECT_EQ(lib["c02"]->valueForKey("rating").toInt(), 0);
    EXPECT_EQ(t.chain.oComicsController().selectionIndexes(), IndexSet{2});
}

TEST(TSRAppWindowTableView, TheDelayedRenameFollowsItsComicAndStoresOnlyAChange) {
    Library lib(6);
    Table t(lib);
    // The Return that ends an edit opens nothing.
    QSignalSpy opened(&t.view, &TSRAppWindowTableView::openComicsRequested);
    // The row is already selected when its title is clicked, and it is this click that schedules
    // the rename.
    t.select({2});
    t.click(t.cellCenter(2, "title"));
    ASSERT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::Scheduled);
    // Re-sorted while the delay runs: c02 moves from row 2 to row 3.
    t.chain.oComicsController().setSortDescriptors({SortDescriptor("title", false)});
    // Lets the table take over the new order. Descending titles run c05, c04, c03, c02, which puts
    // c02 at row 3.
    QCoreApplication::processEvents();
    ASSERT_EQ(t.titleAt(3), "c02");
    // Waits a little longer than the delay while the event loop runs, so the timer can fire.
    QTest::qWait(int(DelayedCellEdit::kDelaySeconds * 1000) + 150);
    ASSERT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::Editing);
    // The edit opened at the comic's new row; an edit that remembered row 2 would have opened on
    // c03.
    EXPECT_EQ(t.view.currentIndex().row(), 3);
    auto* editor = openEditor(t.view);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "c02");

    // Committing the shown value changes nothing: no stamp, no sync.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::None);
    EXPECT_TRUE(lib["c02"]->valueForKey("lastModifiedMetadata").isNull());

    // Keypad Enter's edit with a new title: stored on that comic, stamped, one undo step.
    t.key(Qt::Key_Enter, Qt::KeypadModifier);
    // The editor has to be looked up again, because the earlier one is closed and will be deleted.
    editor = openEditor(t.view);
    ASSERT_NE(editor, nullptr);
    editor->setText("d renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(lib["c02"]->valueForKey("title"), "d renamed");
    EXPECT_FALSE(lib["c02"]->valueForKey("lastModifiedMetadata").isNull());
    QCoreApplication::processEvents();
    // The sort is still descending by title and "d renamed" comes after every "c..", so the comic
    // moves to the first row.
    EXPECT_EQ(t.titleAt(0), "d renamed") << t.titles().join(",").toStdString();  // sorted again
    for (const char* title : {"c00", "c01", "c03", "c04", "c05"})
        EXPECT_TRUE(lib[title]->valueForKey("lastModifiedMetadata").isNull()) << title;
    // A single undo brings the title back.
    lib.undo->undo();
    EXPECT_EQ(lib["c02"]->valueForKey("title"), "c02");
    EXPECT_EQ(opened.count(), 0);
}

TEST(TSRAppWindowTableView, TheDelayedRenameIsDroppedWhenItsComicLeavesOrADoubleClickComes) {
    Library lib(6);
    Table t(lib);
    QSignalSpy opened(&t.view, &TSRAppWindowTableView::rowDoubleClicked);
    // Selected first, so that the click on the title schedules a rename which the double click can
    // then cancel.
    t.select({1});
    t.click(t.cellCenter(1, "title"));
    ASSERT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::Scheduled);
    // Sent while the delay is still running. It must drop the waiting edit as well as report the
    // row.
    test::send(t.view.viewport(), QEvent::MouseButtonDblClick, t.cellCenter(1, "title"), Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toInt(), 1) << "the clicked row";
    EXPECT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::None);

    t.click(t.cellCenter(1, "title"));
    ASSERT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::Scheduled);
    // The search leaves only c05 in the table, so the comic waiting for its rename, c01, is gone
    // before the delay ends.
    t.chain.setSearchScope(SearchScope::Title);
    t.chain.setSearchText("c05");
    t.chain.updateLibraryPredicateFromSearchField();
    // Past the delay, a rename that had not been dropped would be open by now.
    QTest::qWait(int(DelayedCellEdit::kDelaySeconds * 1000) + 150);
    EXPECT_EQ(t.view.delayedEdit().state(), DelayedCellEdit::State::None);
    EXPECT_EQ(openEditor(t.view), nullptr);
}

TEST(TSRAppWindowTableView, DraggingRowsWithinAReadingListKeepsItsPlacesOneToN) {
    // The gap counts the rows on show, while members lists the whole reading list after the drop,
    // hidden comics included.
    struct Case {
        const char* search;  // hides members while re-ordering
        QStringList dragged;
        int row;  // the gap, among the shown rows
        QStringList members;
    };
    const Case cases[] = {
        // Two of the three dragged rows above the gap before row 4: the block lands at 2.
        {"", {"c00", "c01", "c05"}, 4, {"c02", "c03", "c00", "c01", "c05", "c04"}},
        {"", {"c04"}, 0, {"c04", "c00", "c01", "c02", "c03", "c05"}},
        // c01 and c03 hidden: the shown c00, c05, c02, c04 take the places 1, 3, 5, 6.
        {"hiding c01 and c03", {"c05"}, 1, {"c00", "c01", "c05", "c03", "c02", "c04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // A new library for every case, as a drop changes the stored places for good.
        Library lib(6);
        ManualGroup* list = lib.readingList("R", {lib["c00"], lib["c01"], lib["c02"], lib["c03"], lib["c04"], lib["c05"]});
        Table t(lib);
        t.showList(list);
        // The text only names the case. Whatever it says, a non-empty one sets the same filter,
        // which hides c01 and c03.
        if (*c.search) {
            t.chain.oComicsController().setFilterPredicate(
                Predicate::parse(QStringLiteral("title IN %@"), {QStringList{"c00", "c02", "c04", "c05"}}));
            QCoreApplication::processEvents();
        }
        QList<ManagedObject*> dragged;
        for (const QString& title : c.dragged) dragged << lib[title];
        std::unique_ptr<QMimeData> data(ComicDragPayload::mimeData(dragged, &lib.context()));
        // Re-ordering is for drags that start in this very table. The same data without that
        // source is refused.
        EXPECT_FALSE(t.view.validateDrop(data.get(), nullptr, c.row));  // from elsewhere
        ASSERT_TRUE(t.view.validateDrop(data.get(), &t.view, c.row));
        ASSERT_TRUE(t.view.acceptDrop(data.get(), c.row));
        QCoreApplication::processEvents();
        // In the filtered case c01 and c03 keep places 2 and 4, while the shown comics are dealt
        // out over the remaining ones.
        EXPECT_EQ(memberTitles(list), c.members);
        EXPECT_EQ(memberOrders(list), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        // The expected rows are the new members in their order, less those the filter hides.
        QStringList shown;
        for (const QString& title : c.members)
            if (t.titles().contains(title)) shown << title;
        EXPECT_EQ(t.titles(), shown);  // the table follows the new places
    }
}

TEST(TSRAppWindowTableView, DropsThatCannotReOrder) {
    Library lib(4);
    ManualGroup* list = lib.readingList("R", {lib["c00"], lib["c01"]});
    Table t(lib);
    std::unique_ptr<QMimeData> data(ComicDragPayload::mimeData({lib["c00"]}, &lib.context()));
    EXPECT_FALSE(t.view.validateDrop(data.get(), &t.view, 0));  // the library list
    t.showList(list);
    // Plain text holding a comic's title is not a comic drag, and accepting must refuse it too,
    // not just validating.
    QMimeData other;
    other.setText("c00");
    EXPECT_FALSE(t.view.validateDrop(&other, &t.view, 0));
    EXPECT_FALSE(t.view.acceptDrop(&other, 0));
    // Sorted by title the rows still read c00, c01, the same as the list's places. The drop is
    // refused all the same, because the sort column decides and not how the rows happen to lie.
    t.clickHeader("title");  // no longer in the list's order
    EXPECT_FALSE(t.view.validateDrop(data.get(), &t.view, 0));
}

TEST(TSRAppWindowTableView, ContextMenuFollowsTheRemovalRuleAndTheRating) {
    Library lib(4);
    Table t(lib);
    bool canClear = false, canRemove = false;
    // Captured by reference, so changing canRemove further down affects the next menu that is
    // built.
    t.view.setRemovalQueries([&] { return canClear; }, [&] { return canRemove; });
    EXPECT_EQ(t.view.contextualMenu(), nullptr);  // no selection
    // Set before the menu is built, which ticks the entry for the current rating.
    lib["c01"]->setValueForKey("rating", 3);
    t.select({1});
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // The caller owns the returned menu. With nothing selected there is none, as checked above.
    std::unique_ptr<QMenu> menu(t.view.contextualMenu());
    EXPECT_EQ(texts(menu.get()).last(), "Copy to Folder...");  // no removal, nor its separator
    // The rating entry is recognised by having a submenu, not by its text.
    QMenu* rating = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu()) rating = a->menu();
    ASSERT_NE(rating, nullptr);
    // The data of an entry is its number of stars, and just the entry equal to the comic's rating
    // is ticked.
    for (QAction* a : rating->actions()) EXPECT_EQ(a->isChecked(), a->data().toInt() == 3);
    // The entries start at no stars, so index 5 is the one for five stars.
    rating->actions()[5]->trigger();
    EXPECT_EQ(lib["c01"]->valueForKey("rating").toInt(), 5);

    canRemove = true;
    t.select({1, 2});
    menu.reset(t.view.contextualMenu());
    EXPECT_EQ(texts(menu.get()).last(), "Remove from List");
    EXPECT_FALSE(texts(menu.get()).contains("Convert to CBZ..."));  // one row only
    QSignalSpy removed(&t.view, &TSRAppWindowTableView::removeComicsRequested);
    // The menu sends the same signal as the Delete key, with the removal picked by the same two
    // answers: remove without clear.
    menu->actions().last()->trigger();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<ComicRemoval>(), ComicRemoval::RemoveComicsFromManualList);
}

TEST(TSRAppWindowTableView, TheStatusColumnStaysFirst) {
    Library lib(2);
    Table t(lib);
    EXPECT_EQ(t.view.horizontalHeader()->visualIndex(t.model->columnOf("status")), 0);
    const TableColumn* rating = t.view.defaultTableColumnWithIdentifier("rating");
    ASSERT_NE(rating, nullptr);
    // Width and maximum are equal, so this column cannot be made wider.
    EXPECT_EQ(rating->width, 80);
    EXPECT_EQ(rating->maxWidth, 80);
    // The library list has no places to show, so the column has the narrow width of the status
    // image.
    EXPECT_EQ(t.view.horizontalHeader()->sectionSize(t.model->columnOf("status")), 16);
    EXPECT_TRUE(t.view.tableColumnIsHidden("numPages"));
    EXPECT_FALSE(t.view.tableColumnIsHidden("title"));
}

// The date columns are as wide as their widest text in the table's font,
// and a layout stored with a list still sets its own width.
TEST(TSRAppWindowTableView, DateColumnsFitTheirValuesInTheTablesFont) {
    Library lib(2);
    Table t(lib);
    // Day, hour, minute and second all have two digits, which makes this a wide sample for the
    // date formats.
    const QDateTime wide(QDate(2028, 9, 28), QTime(22, 58, 58));
    const int dateAdded = t.model->columnOf("dateAdded");
    const QString text = ComicDateFormatters::shortDateAndTime(wide, t.view.locale());
    // At least the text's width and not exactly it, since a column may add room around its text.
    EXPECT_GE(t.view.horizontalHeader()->sectionSize(dateAdded), t.view.fontMetrics().horizontalAdvance(text));
    // "Auto Size Column" goes back to the fitted width, not the table's figure.
    for (const QVariant& entry : t.view.awakeFromNibTableColumns())
        if (entry.toMap().value("identifier") == "dateAdded") {
            // The stored defaults must agree with the width on screen, or resetting a column would
            // make its dates too narrow again.
            EXPECT_EQ(entry.toMap().value("width").toInt(), t.view.horizontalHeader()->sectionSize(dateAdded));
        }

    // A larger font widens the columns; none gets narrower than its own figure.
    QFont big = t.view.font();
    big.setPointSizeF(big.pointSizeF() * 3);
    const QFontMetrics bigMetrics(big);
    const QList<TableColumn> fitted = tableColumns(bigMetrics, 0, t.view.locale());
    // Called without font metrics, this gives the plain figures, which serve as the lower limit
    // for the fitted ones.
    const QList<TableColumn> plain = tableColumns();
    // The two lists are compared index by index, so they must be equally long.
    ASSERT_EQ(fitted.size(), plain.size());
    for (qsizetype i = 0; i < fitted.size(); ++i) {
        EXPECT_GE(fitted[i].width, plain[i].width) << fitted[i].identifier.toStdString();
        if (fitted[i].identifier == "dateAdded" || fitted[i].identifier == "lastRead") {
            EXPECT_GE(fitted[i].width, bigMetrics.horizontalAdvance(text));
        }
        if (fitted[i].identifier == "publishDate") {
            EXPECT_GE(fitted[i].width,
                      bigMetrics.horizontalAdvance(ComicDateFormatters::monthAndYear(wide, t.view.locale())));
        }
    }

    // The stored width of 50 is taken as it is and not raised to the fitted one.
    t.view.setTableColumns(QVariantList{QVariantMap{{"identifier", "title"}, {"width", 200}},
                                        QVariantMap{{"identifier", "dateAdded"}, {"width", 50}}});
    EXPECT_EQ(t.view.horizontalHeader()->sectionSize(dateAdded), 50);
}

// Columns keep their widths when the table is wider than they are, and the
// header's lines run on beyond the last column to the right edge.
TEST(TSRAppWindowTableView, TheHeaderBeyondTheLastColumnCarriesItsLines) {
    Library lib(2);
    Table t(lib);
    QHeaderView* header = t.view.horizontalHeader();
    // Turns the number of visible columns into a visual position: with 12 columns of which 3 are
    // hidden, position 8. This holds as long as the hidden columns come after the shown ones.
    const int last = header->logicalIndex(header->count() - 1 - header->hiddenSectionCount());
    const int end = header->sectionViewportPosition(last) + header->sectionSize(last);
    // Makes sure there is empty header beyond the last column; otherwise the points checked below
    // would fall on a column's own cell.
    ASSERT_LT(end + 20, header->width());
    const QImage image = header->grab().toImage();
    const QColor line = LinedHeaderCell::lineColor();
    // One point just after the last column and one near the right edge, so a line that stops
    // halfway is noticed. Row 0 is the top line and the last pixel row the bottom one.
    for (int x : {end + 5, header->width() - 2}) {
        EXPECT_EQ(image.pixelColor(x, 0), line) << x;
        EXPECT_EQ(image.pixelColor(x, header->height() - 1), line) << x;
    }
}

// Records what the table asks its cells to paint.
class PaintSpy : public QStyledItemDelegate {
public:
    struct Cell {
        int row, column;
        bool selected, focused;
        QRect rect;
    };
    // Draws nothing and only notes the state it was given. The row and column are the model's,
    // whatever the order on screen.
    void paint(QPainter*, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        cells.push_back({index.row(), index.column(), bool(option.state & QStyle::State_Selected),
                         bool(option.state & QStyle::State_HasFocus), option.rect});
    }
    // Mutable because paint() is const.
    mutable std::vector<Cell> cells;
};

TEST(TSRAppWindowTableView, PaintingShowsTheSelectionOfTheRowsInView) {
    Library lib(80);
    Table t(lib);
    PaintSpy spy;
    // A view does not take ownership of its delegate, so the spy can live on the stack.
    t.view.setItemDelegate(&spy);
    // A hidden column and a moved one make the order on screen differ from the model's, which
    // catches painting code that mixes up the two.
    t.view.hideTableColumn("volume");
    QHeaderView* header = t.view.horizontalHeader();
    header->moveSection(header->visualIndex(t.model->columnOf("issueLabel")), 1);
    const int title = t.model->columnOf("title");

    // The steps build on each other: the scattered selection is still there after the re-sort and
    // the scroll, until the click replaces it.
    struct Row {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"nothing selected", [&] { t.select({}); }},
        {"scattered rows", [&] { t.select({0, 2, 3, 9, 40, 79}); }},
        {"after a re-sort", [&] { t.clickHeader("title"); }},
        {"scrolled to the end", [&] { t.view.scrollToBottom(); }},
        {"a click selects one row", [&] { t.click(t.cellCenter(t.view.rowAt(t.view.viewport()->height() / 2), "title")); }},
        {"rows gone", [&] { lib.context().deleteObject(t.model->comicAt(t.model->rowCount() - 1)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        QCoreApplication::processEvents();
        // Drops what was painted while the change was handled, so that only the full repaint made
        // by grab() is compared.
        spy.cells.clear();
        t.view.grab();

        // A row counts as in view when any part of its title cell is, so rows cut off at the
        // bottom edge are expected as well.
        std::set<int> expectedRows, paintedRows;
        for (int r = 0; r < t.model->rowCount(); ++r)
            if (t.view.visualRect(t.model->index(r, title)).intersects(t.view.viewport()->rect())) expectedRows.insert(r);
        int selectedCells = 0;
        for (const PaintSpy::Cell& cell : spy.cells) {
            const QModelIndex index = t.model->index(cell.row, cell.column);
            paintedRows.insert(cell.row);
            EXPECT_EQ(cell.selected, t.view.selectionModel()->isSelected(index)) << cell.row << "," << cell.column;
            // The focus mark belongs to the current cell alone, and only while the view or its
            // viewport has the focus. Whether it does can vary with the platform, so the test asks
            // and does not assume.
            EXPECT_EQ(cell.focused, index == t.view.currentIndex() && (t.view.hasFocus() || t.view.viewport()->hasFocus()));
            EXPECT_EQ(cell.rect, t.view.visualRect(index));
            EXPECT_NE(cell.column, t.model->columnOf("volume"));
            selectedCells += cell.selected;
        }
        // Works both ways: no row in view is left out, and none outside it is painted.
        EXPECT_EQ(paintedRows, expectedRows);
        // Without a selected cell in view the comparisons above would pass without having tested
        // the selection.
        if (QString(row.name) != "nothing selected") EXPECT_GT(selectedCells, 0);
    }
}

// The region a selection change repaints, as the view answers it and as Qt's table would.
class RegionProbe : public TSRAppWindowTableView {
public:
    // The method is protected in the base class, so a subclass is needed to call it from a test.
    QRegion ours(const QItemSelection& s) const { return visualRegionForSelection(s); }
    // Naming the class calls Qt's own version directly and passes over the table's.
    QRegion qts(const QItemSelection& s) const { return QTableView::visualRegionForSelection(s); }
};

TEST(TSRAppWindowTableView, ASelectionChangeRepaintsWhatQtWouldRepaintInView) {
    Library lib(80);
    // Set up by hand because Table holds a plain table view and this test needs the probe. As
    // there, the view is declared last so that it is destroyed first.
    ComicFilterChain chain(lib.context());
    chain.applyPredicateFromGroup(nullptr);
    ComicsTableModel model(chain);
    RegionProbe view;
    view.setComicsModel(&model, &chain);
    view.resize(900, 300);
    view.show();
    QCoreApplication::processEvents();
    const int last = model.columnCount() - 1;
    // Each pair is a run of whole rows with both ends included: {1, 3} selects rows 1, 2 and 3
    // across all columns.
    auto rows = [&](std::initializer_list<std::pair<int, int>> runs) {
        QItemSelection s;
        for (const auto& [top, bottom] : runs) s.select(model.index(top, 0), model.index(bottom, last));
        return s;
    };
    // Covers no selection, runs in view, runs partly or fully out of view, and at last a block of
    // two columns that does not span whole rows.
    const QItemSelection cases[] = {
        rows({}), rows({{0, 0}}), rows({{1, 3}, {60, 70}}), rows({{5, 79}}), rows({{75, 79}}),
        QItemSelection(model.index(2, 1), model.index(4, 2)),
    };
    for (int scrolled : {0, 1}) {
        // Halfway down, rows are out of view both above and below, so runs get cut at the top edge
        // too.
        if (scrolled) view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        for (const QItemSelection& s : cases) {
            // Only the part inside the viewport has to agree. Outside it nothing is painted, so
            // the table may answer with a smaller or larger region than Qt.
            EXPECT_EQ(view.ours(s) & view.viewport()->rect(), view.qts(s) & view.viewport()->rect());
        }
    }
}

}  // namespace
}  // namespace vlm
