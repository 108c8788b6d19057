// labels: lists
// The source list in the library window, offscreen: its rows, selecting a
// list narrows the table, renaming in place, the Delete key with its
// confirmation and the reselection, a drop of comics onto a reading list,
// a list's columns and sort order stored when the user changes them and
// applied when the list is selected again, the status column of a reading
// list, smart lists made and edited, a list's action, undo of each command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ListsLibrary.h"
#include "library/ComicAppDelegate.h"
#include "library/DefaultSettings.h"
#include "library/ManualGroup.h"
#include "library/ScriptedPrompter.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/logic/RuleEditorModel.h"
#include "librarywindow/logic/UndoSteps.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/views/VLMSourceList.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/LibraryWindowLists.h"
#include "librarywindow/window/SmartGroupEditor.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Opens a real library window for each test over a small store of four comics rated 5, 1, 4 and 2.
// The reading list `read_` holds Gamma, Alpha, Beta in that order, which differs from title order,
// so a test can tell the list's own order from the default one. The smart list `good_` takes
// ratings of 4 and up, so Alpha and Gamma. Tests drive the window with mouse, keys and commands,
// then read the result from the model, the array controller or the undo manager.
class LibraryWindowListsTest : public ::testing::Test {
protected:
    // The layout file lies in the fixture's own temporary folder, so column layouts stored by one
    // test do not reach the next. The defaults are registered before SetUp() hands values_ to the
    // controller.
    LibraryWindowListsTest() : layout_(dir_.filePath("layout.conf")), values_(layout_) {
        registerDefaultSettings(values_);
    }
    void SetUp() override {
        BuiltInGroups::populateGroups(lib_.context());
        alpha_ = lib_.comic("Alpha", {{"rating", 5}});
        beta_ = lib_.comic("Beta", {{"rating", 1}});
        gamma_ = lib_.comic("Gamma", {{"rating", 4}});
        delta_ = lib_.comic("Delta", {{"rating", 2}});
        read_ = lib_.readingList("Read", {gamma_, alpha_, beta_});
        empty_ = lib_.readingList("Empty");
        good_ = lib_.smartList("Good", Predicate::parse("rating >= 4"));
        // Saving first and attaching the undo manager afterwards keeps the fixture's inserts out
        // of the undo stack. Tests rely on that when they expect canUndo() to be false.
        ASSERT_TRUE(lib_.context().save());
        // Undo groups are not opened per turn of the event loop, so the steps a test counts are
        // those the commands group themselves.
        undo_->setGroupsByEvent(false);
        lib_.context().setUndoManager(undo_);
        controller_ = std::make_unique<LibraryWindowController>(delegate_, lib_.context(), layout_, values_);
        controller_->window()->resize(1000, 700);
        controller_->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller_->window()));
    }
    LibraryWindowLists& lists() { return controller_->lists(); }
    VLMSourceListManager& manager() { return lists().sourceListManager(); }
    VLMSourceList* view() { return lists().sourceList(); }
    TSRAppWindowTableView* table() { return controller_->oDatabaseTableView(); }
    ArrayController& comics() { return controller_->chain().oComicsController(); }
    QStringList shown() {
        QStringList out;
        for (const QVariant& c : comics().arrangedObjects()) out << valueForKeyPath(c, "title").toString();
        return out;
    }
    QRect rectOf(Group* group) { return view()->visualRect(manager().modelIndexOfGroup(group)); }
    void click(Group* group) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rectOf(group).center());
    }
    // Several short turns, because work done in one turn can post more for the next, such as a
    // save followed by the list controller's pass.
    void settle() {
        for (int i = 0; i < 3; ++i) QTest::qWait(1);
    }
    // The user drags the divider right of the column by `dx`.
    void resizeColumn(const QString& identifier, int dx) {
        QHeaderView* header = table()->horizontalHeader();
        const int logical = table()->columnForIdentifier(identifier);
        // The last pixel of the section lies within the header's grab zone for resizing; a press
        // in the middle of the section would not start a resize.
        const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1, header->height() / 2);
        auto send = [&](QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(p), QPointF(header->viewport()->mapToGlobal(p)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        // The drag goes in four steps, for 40 pixels at 10, 20, 30 and 40, so the header sees a
        // continuing resize, and it ends with a release that has no button down.
        for (int step = 1; step <= 4; ++step) send(QEvent::MouseMove, at + QPoint(dx * step / 4, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + QPoint(dx, 0), Qt::NoButton);
    }
    // Returns text so that a missing column has a value too: "-" stands for no stored columns at
    // all and for stored columns without this one, as after hiding it.
    static QString widthOf(const std::optional<QVariantList>& columns, const QString& identifier) {
        for (const QVariant& c : columns.value_or(QVariantList()))
            if (c.toMap().value("identifier") == identifier) return c.toMap().value("width").toString();
        return "-";
    }
    void clickHeader(const QString& identifier) { table()->didClickTableColumn(table()->columnForIdentifier(identifier)); }

    QTemporaryDir dir_;
    test::ListsLibrary lib_;
    UserDefaults layout_;
    UserDefaultsController values_;
    ComicAppDelegate delegate_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
    ScriptedPrompter prompter_;
    ScopedPrompter scope_{&prompter_};
    ManagedObject *alpha_ = nullptr, *beta_ = nullptr, *gamma_ = nullptr, *delta_ = nullptr;
    ManualGroup *read_ = nullptr, *empty_ = nullptr;
    SmartGroup* good_ = nullptr;
    // Declared last and so destroyed first: the window goes while the store, the defaults, the
    // delegate and the prompter still exist.
    std::unique_ptr<LibraryWindowController> controller_;
};

TEST_F(LibraryWindowListsTest, TheSourceListShowsTheListsAndSelectingOneNarrowsTheTable) {
    auto* pane = qobject_cast<QScrollArea*>(controller_->sourceListPane());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->widget(), view());
    EXPECT_TRUE(view()->isVisible());
    QStringList rows;
    // Headings are rows as well. `good_` has priority 3000 and the reading lists 4000, so Good
    // comes before Empty and Read, which are in name order although Read was made first.
    for (const SourceListRow& row : manager().rows()) rows << row.title;
    EXPECT_EQ(rows, (QStringList{"LIBRARY", "Comics", "SMART LISTS", "Recently Added", "Recently Read",
                                 "READING LISTS", "Good", "Empty", "Read"}));
    // At start: the library list, every comic.
    EXPECT_EQ(manager().selectedGroup()->priority(), 1000);
    EXPECT_EQ(shown().size(), 4);

    // Leaves a search active, so that the click on the list has something to clear; the field is
    // checked to be empty below.
    controller_->oSearchField()->setText("Alpha");
    controller_->chain().updateLibraryPredicateFromSearchField();
    EXPECT_EQ(shown(), QStringList{"Alpha"});
    // One pass of the chain for the selection, whatever it clears first.
    QSignalSpy passes(&comics(), &ArrayController::arrangedObjectsChanged);
    QSignalSpy sorts(&comics(), &ArrayController::sortDescriptorsChanged);
    click(read_);
    // The result is not used: reading the objects brings any postponed arrangement into the counts
    // that follow.
    comics().arrangedObjects();
    EXPECT_EQ(passes.count(), 1);
    EXPECT_EQ(sorts.count(), 1);
    EXPECT_EQ(manager().selectedGroup(), read_);
    EXPECT_TRUE(controller_->oSearchField()->text().isEmpty());
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Beta", "Gamma"}));  // no stored order: by title
    EXPECT_EQ(table()->model()->rowCount(), 3);
    click(good_);
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Gamma"}));
    // A heading takes no selection.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      view()->visualRect(manager().index(2, 0)).center());
    EXPECT_EQ(manager().selectedGroup(), good_);
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Gamma"}));
}

TEST_F(LibraryWindowListsTest, AListSelectsAgainTheComicsSelectedWhenItWasLeft) {
    click(read_);
    comics().setSelectedObjects({gamma_->selfValue(), alpha_->selfValue()});
    click(good_);
    // Clears the current selection so that the one found at the end must come from what was
    // remembered for `read_`.
    comics().setSelectionIndexes({});
    // One of them is deleted meanwhile: the other is selected.
    lib_.context().deleteObject(gamma_);
    lib_.context().processPendingChanges();
    click(read_);
    EXPECT_EQ(comics().selectedObjects(), QVariantList{alpha_->selfValue()});
}

TEST_F(LibraryWindowListsTest, RenamingInPlaceKeepsAnEmptyNameOut) {
    const auto rename = [&](const QString& text) {
        // Opens the editor on the list's row as a child of the viewport, with the whole name
        // selected so that typing replaces it.
        view()->selectAndEditRowIndex(manager().indexOfGroup(empty_));
        auto* editor = view()->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->selectedText(), empty_->name());
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view disposes of a closed editor in a later turn. Without the wait the next call
        // could find the old one.
        settle();
    };
    rename("Later");
    EXPECT_EQ(empty_->name(), "Later");
    EXPECT_EQ(manager().selectedGroup(), empty_);
    EXPECT_EQ(manager().modelIndexOfGroup(empty_).data().toString(), "Later");
    rename("");
    EXPECT_EQ(empty_->name(), "Later");
    // The empty name registered no step, so the top of the stack is still the first rename and one
    // undo goes from Later back to Empty.
    EXPECT_EQ(undo_->undoActionName(), "Rename List");
    undo_->undo();
    settle();
    EXPECT_EQ(empty_->name(), "Empty");
    EXPECT_EQ(manager().modelIndexOfGroup(empty_).data().toString(), "Empty");
}

TEST_F(LibraryWindowListsTest, TheDeleteKeyAsksAndSelectsTheNearestList) {
    click(read_);
    // The answer is queued before the key press, since the question is asked while the key is
    // being handled.
    prompter_.answer("Yes");
    QTest::keyClick(view(), Qt::Key_Delete);
    ASSERT_EQ(prompter_.alerts().size(), 1);
    EXPECT_EQ(manager().indexOfGroup(read_), -1);
    // "Read" was the last row: the list before it is shown.
    EXPECT_EQ(manager().selectedGroup(), empty_);
    EXPECT_TRUE(shown().isEmpty());
    undo_->undo();
    settle();
    EXPECT_GE(manager().indexOfGroup(read_), 0);
    // Undo brings back the same object, so `read_` can still be used, and its links to the three
    // comics with it.
    EXPECT_EQ(read_->members().size(), 3u);
}

TEST_F(LibraryWindowListsTest, ComicsDroppedOnAReadingList) {
    // The payload holds one comic that is new to the list and one that is in it already, to show
    // that a drop adds no duplicates: 3 members and 2 dropped comics give 4.
    std::unique_ptr<QMimeData> data(ComicDragPayload::mimeData({delta_, alpha_}, &lib_.context()));
    const QPoint at = rectOf(read_).center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &drop);
    // Delta joins after the members; Alpha was one already.
    ASSERT_EQ(read_->members().size(), 4u);
    click(read_);
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Beta", "Delta", "Gamma"}));
    EXPECT_EQ(undo_->undoActionName(), "Add to List");

    // Onto the list they are shown from: refused.
    QDragMoveEvent again(rectOf(read_).center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &again);
    EXPECT_FALSE(again.isAccepted());
}

TEST_F(LibraryWindowListsTest, FilesDroppedOnAReadingListGoToTheWindowsImport) {
    QTemporaryDir files;
    const QString path = files.filePath("Saga 01.cbz");
    QFile(path).open(QIODevice::WriteOnly);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    LibraryImports& imports = controller_->windowCommands().commands().imports();
    // Row -1 with the list's index as the parent means a drop on the row itself rather than
    // between rows.
    ASSERT_TRUE(manager().dropMimeData(&data, Qt::CopyAction, -1, 0, manager().modelIndexOfGroup(read_)));
    EXPECT_EQ(imports.pendingImports(), 1);  // 0.3 s later
    // A smart list gets its comics from its predicate, so files dropped on it are refused.
    EXPECT_FALSE(manager().canDropMimeData(&data, Qt::CopyAction, -1, 0, manager().modelIndexOfGroup(good_)));
}

TEST_F(LibraryWindowListsTest, ColumnsAndSortAreStoredPerListAndAppliedWhenSelected) {
    click(read_);
    // A list without stored columns takes the table's own.
    EXPECT_EQ(read_->tableColumns(), table()->awakeFromNibTableColumns());
    const int title = table()->columnConfiguration().widthOfColumn("title");
    resizeColumn("title", 40);
    EXPECT_EQ(widthOf(read_->tableColumns(), "title"), QString::number(title + 40));
    table()->hideTableColumn("volume");
    EXPECT_EQ(widthOf(read_->tableColumns(), "volume"), "-");
    // The first click sorts ascending: ratings 1, 4, 5 give Beta, Gamma, Alpha.
    clickHeader("rating");
    ASSERT_TRUE(read_->sortDescriptors());
    EXPECT_EQ(read_->sortDescriptors()->first().keyPath(), "rating");
    EXPECT_EQ(shown(), (QStringList{"Beta", "Gamma", "Alpha"}));

    // A list without stored columns keeps what the table shows and stores
    // the table's own columns, which its next selection shows.
    click(good_);
    EXPECT_EQ(table()->columnConfiguration().widthOfColumn("title"), title + 40);
    EXPECT_EQ(good_->tableColumns(), table()->awakeFromNibTableColumns());
    EXPECT_EQ(comics().sortDescriptors().first().keyPath(), "title");
    // Leaves and returns, since the columns stored at the first selection of `good_` take effect
    // at the next one.
    click(read_);
    click(good_);
    EXPECT_EQ(table()->columnConfiguration().widthOfColumn("title"), title);
    EXPECT_FALSE(table()->tableColumnIsHidden("volume"));

    click(read_);
    EXPECT_EQ(table()->columnConfiguration().widthOfColumn("title"), title + 40);
    EXPECT_TRUE(table()->tableColumnIsHidden("volume"));
    EXPECT_EQ(comics().sortDescriptors().first().keyPath(), "rating");
    EXPECT_EQ(shown(), (QStringList{"Beta", "Gamma", "Alpha"}));
    EXPECT_FALSE(undo_->canUndo()) << "layouts are no undo steps";

    // A stored layout without the title column shows it second.
    {
        const UndoRegistrationPause quiet(lib_.context());
        good_->setTableColumns(QVariantList{QVariantMap{{"identifier", "status"}, {"width", 16}},
                                            QVariantMap{{"identifier", "rating"}, {"width", 70}}});
    }
    click(good_);
    // The title is put in at the second place, between the two stored columns, status and rating.
    EXPECT_EQ(table()->columnConfiguration().shownIdentifiers().mid(0, 3), (QStringList{"status", "title", "rating"}));
}

TEST_F(LibraryWindowListsTest, TheStatusColumnOfAReadingList) {
    click(read_);
    EXPECT_EQ(table()->columnWidth(table()->columnForIdentifier("status")), 48);
    // Another column numbers the shown comics in its order; the status
    // column then reverses the list.
    clickHeader("rating");
    EXPECT_EQ(shown(), (QStringList{"Beta", "Gamma", "Alpha"}));
    EXPECT_EQ(alpha_->valueForKey("displayOrder").toInt(), 3);
    // The members keep their order (Gamma, Alpha, Beta) until the status
    // column reverses it.
    clickHeader("status");
    EXPECT_EQ(shown(), (QStringList{"Beta", "Alpha", "Gamma"}));
    click(good_);
    EXPECT_EQ(table()->columnWidth(table()->columnForIdentifier("status")), 16);
    click(read_);
    EXPECT_EQ(shown(), (QStringList{"Beta", "Alpha", "Gamma"}));
}

TEST_F(LibraryWindowListsTest, SortDescriptorsAnnounceEvenWhenEqual) {
    // Two lists that show the same comics in the same order: only the sort
    // descriptors' announcement tells the window that another list is shown.
    SmartGroup* same = lib_.smartList("Good too", Predicate::parse("rating > 3"));
    lib_.context().processPendingChanges();
    settle();
    click(good_);
    QSignalSpy handled(controller_.get(), &LibraryWindowController::arrangedObjectsHandled);
    // Waits out the handling of the first click and then clears the spy, so the signal waited for
    // below belongs to the second list.
    ASSERT_TRUE(handled.wait(1000));
    handled.clear();
    click(same);
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Gamma"}));
    // wait() answers to a signal emitted while it runs, so the handling has to come in a later
    // turn than the click.
    EXPECT_TRUE(handled.wait(1000));
}

TEST_F(LibraryWindowListsTest, NewListsAreSelectedAndOneUndoStepEach) {
    ManualGroup* made = lists().doAddList();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "untitled list");
    EXPECT_EQ(manager().selectedGroup(), made);
    // The name is being edited, also after the turns that follow (the save,
    // the list controller's pass).
    settle();
    auto* editor = view()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->hasFocus());
    // Escape closes the editor without a rename, so the next undo takes back the making of the
    // list.
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    undo_->undo();
    settle();
    EXPECT_EQ(manager().indexOfGroup(made), -1);
    EXPECT_EQ(manager().selectedGroup(), read_);  // its neighbour

    // `read_` is shown by title, so indexes 0 and 2 are Alpha and Gamma.
    comics().setSelectionIndexes(IndexSet{0, 2});
    ManualGroup* picked = lists().doAddListFromSelection();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->members().size(), 2u);
    undo_->undo();
    settle();
    EXPECT_EQ(manager().indexOfGroup(picked), -1);
    // Two commands and two undos leave the stack empty: each was a single step.
    EXPECT_FALSE(undo_->canUndo());
}

TEST_F(LibraryWindowListsTest, SmartListsMadeWithTheListButtonAndEditedByDoubleClick) {
    int runs = 0;
    QString name = "Bad";
    // Stands in for the user in the editor: fills in name and rule, confirms and returns 1, after
    // which the list is kept. `name` is captured by reference, so the second run uses the value
    // assigned later.
    lists().setEditorRun([&](SmartGroupEditor& editor) {
        ++runs;
        editor.setName(name);
        editor.rules()->load(Predicate::parse("rating < 3"));
        editor.doCloseOkay();
        return 1;
    });
    // Simulates the Alt key being held, which makes the list button add a smart list instead of a
    // plain one. The flag is reset once the button was clicked.
    controller_->observedFlagsChanged(Qt::AltModifier);
    controller_->oListButton()->click();
    EXPECT_FALSE(controller_->listButtonAlternateKeyFlag());
    Group* bad = manager().selectedGroup();
    ASSERT_TRUE(bad && bad->isSmartGroup());
    EXPECT_EQ(bad->name(), "Bad");
    EXPECT_EQ(shown(), (QStringList{"Beta", "Delta"}));

    name = "Worse";
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, rectOf(bad).center());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(bad->name(), "Worse");
    EXPECT_EQ(manager().selectedGroup(), bad);
    // Built-in smart lists open no editor.
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {},
                       rectOf(manager().rows()[3].group).center());
    EXPECT_EQ(runs, 2);
}

TEST_F(LibraryWindowListsTest, AListsActionRunsWhenItIsSelected) {
    int ran = 0;
    lists().registerAction("testAction:", [&] { ++ran; });
    read_->setActionSelector(QString("testAction:"));
    // This name was not registered, so selecting the list runs no action; the count of 1 comes
    // from `read_` alone.
    empty_->setValueForKey("selectorName", "notRegistered:");
    click(empty_);
    click(read_);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vlm
