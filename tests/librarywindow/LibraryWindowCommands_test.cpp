// labels: librarywindow
// The comic commands in the library window: opening from the table, the
// cover button and the grid, the reading window's next comic in the
// table's order, File > Import... with its panel and check box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "CommandsLibrary.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "TableFixtures.h"
#include "library/ComicBook.h"
#include "library/ManualGroup.h"
#include "library/SettingsKeys.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/ImportAccessoryView.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "librarywindow/window/CoverGridController.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/LibraryWindowLists.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/window/ComicWindowController.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// A separator becomes "-", so comparing the texts of two menus compares their grouping as well as
// their items.
QStringList texts(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Finds an item by its exact text among the menu's own actions, without entering submenus. The
// result is null when there is none, which the tests also use to check that an item was left out.
QAction* item(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The library window over a CommandsLibrary, opening comics through the
// application's document controller into real reading windows.
class WindowTest : public testing::Test {
protected:
    // The document controller is shared by the application, so what is set here must be taken back
    // in the destructor. The services ask for the context through a lambda that captures this,
    // which ties them to the fixture's life.
    WindowTest() : layout_(dir_.filePath("layout.conf")) {
        documents().setLibraryServices(
            std::make_shared<LibraryComicServices>([this] { return lib_.delegate->managedObjectContext(); }));
        documents().setWindowMaker(ComicWindowController::windowMaker());
    }
    // The order matters: reading windows are closed and their pending work is run while the
    // library window still exists, then that window goes. The shared controller is cleared last,
    // because its services point back into this fixture.
    ~WindowTest() override {
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        controller_.reset();
        documents().setWindowMaker({});
        documents().setLibraryServices(nullptr);
    }
    static ComicDocumentController& documents() { return ComicDocumentController::sharedDocumentController(); }

    void open() {
        controller_ = std::make_unique<LibraryWindowController>(*lib_.delegate, lib_.context(), layout_,
                                                                UserDefaultsController::shared());
        // The fixed size leaves empty space under a few rows, which the double click below the
        // rows needs.
        controller_->window()->resize(1000, 700);
        controller_->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller_->window()));
    }
    TSRAppWindowTableView* table() { return controller_->oDatabaseTableView(); }
    // The comics as the window shows them now, filtered and sorted. It is read anew on each call,
    // so a test that needs the earlier order has to keep a copy.
    QList<ManagedObject*> arranged() {
        QList<ManagedObject*> out;
        for (const QVariant& v : controller_->chain().oComicsController().arrangedObjects())
            out << objectFromValue<ManagedObject>(v);
        return out;
    }
    // Closed documents can still be in the controller's list, so they are skipped and only comics
    // really being read are returned.
    QList<ManagedObject*> reading() {
        QList<ManagedObject*> out;
        for (ComicDocument* document : documents().documents())
            if (!document->isClosed()) out << document->comicBook();
        return out;
    }
    // Replaces the selection with this one row. Whole rows are selected, as a click in the table
    // would leave them.
    void select(int row) {
        table()->selectionModel()->select(table()->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The centre of the row's title cell, in the viewport's coordinates, which is where the mouse
    // events are sent. The column is looked up by its key, so the tests do not depend on the order
    // of columns.
    QPoint titleCell(int row) {
        return table()->visualRect(table()->model()->index(row, controller_->comicsModel().columnOf("title"))).center();
    }
    // Brings a test back to no comic being read, so that its next part can tell a newly opened
    // comic from an earlier one.
    void closeReading() {
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // The order of the members counts: panels_ takes the address of a part of lib_, layout_ gets
    // its path from dir_, and the window, which is made over lib_ and layout_, comes last so that
    // it would be the first to go.
    test::CommandsLibrary lib_;
    ScopedFilePanels panels_{&lib_.panels};
    QTemporaryDir dir_;
    UserDefaults layout_;
    std::unique_ptr<LibraryWindowController> controller_;
};

TEST_F(WindowTest, AComicOpensFromTheTableAndItsReadingWindowStepsInTheTablesOrder) {
    lib_.addComic("comics/Charlie.cbz", 2, "Charlie");
    lib_.addComic("comics/Alpha.cbz", 3, "Alpha");
    lib_.addComic("comics/Bravo.cbz", 2, "Bravo");
    open();
    // The order is taken from the window instead of being written out, so the test holds whichever
    // sort the table opens with.
    const QList<ManagedObject*> order = arranged();
    ASSERT_EQ(order.size(), 3);
    ASSERT_EQ(table()->model()->rowCount(), 3);
    EXPECT_FALSE(controller_->coverOpenButton()->isEnabled()) << "nothing selected";

    // A double click below the rows opens nothing; one on a row opens that row's comic.
    test::send(table()->viewport(), QEvent::MouseButtonDblClick, QPoint(20, table()->viewport()->height() - 3),
               Qt::LeftButton);
    // Pending events are run before the check, so an opening put off to the next turn would be
    // noticed too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reading().isEmpty());
    test::send(table()->viewport(), QEvent::MouseButtonDblClick, titleCell(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(reading(), QList<ManagedObject*>{order[1]});
    auto* window = dynamic_cast<ComicWindowController*>(documents().documents().front()->windowController());
    ASSERT_NE(window, nullptr) << "a reading window opened";
    EXPECT_EQ(order[1]->valueForKey("status").toInt(), ComicBook::Open);

    // Its next comic is the table's next row, then there is none.
    ASSERT_TRUE(window->nextComicExists());
    window->doGoToNextComic(nullptr);
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
    ASSERT_EQ(reading(), QList<ManagedObject*>{order[2]});
    // The window is looked up again from the document now open, because the earlier pointer
    // belongs to the comic that was left and may be gone.
    window = dynamic_cast<ComicWindowController*>(documents().documents().front()->windowController());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->nextComicExists()) << "the last row";
    EXPECT_TRUE(window->prevComicExists());
    closeReading();

    // Return opens the first selected comic once the key is handled; the cover button too.
    select(0);
    EXPECT_TRUE(controller_->coverOpenButton()->isEnabled());
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Return);
    // keyClick delivers the key before it returns. That nothing is open yet shows the opening
    // waits until the table has finished with the key event, and the events run next let it
    // happen.
    EXPECT_TRUE(reading().isEmpty()) << "on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(reading(), QList<ManagedObject*>{order[0]});
    closeReading();
    controller_->coverOpenButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(reading(), QList<ManagedObject*>{order[0]});
    closeReading();

    // The grid opens the comic it was asked for.
    emit controller_->coverGrid().openTriggered(order[2]);
    // The row selected is still the first, yet the third comic opens: the grid names its comic
    // itself and the table's selection plays no part. No events are run before this check, so the
    // opening is immediate.
    EXPECT_EQ(reading(), QList<ManagedObject*>{order[2]});
    EXPECT_TRUE(lib_.prompter.alerts().isEmpty());

    // The neighbours follow what the table shows now.
    LibraryComicCommands& commands = controller_->windowCommands().commands();
    // Taken before the search as a baseline, so that the null answers below are known to come from
    // the filter.
    ASSERT_EQ(commands.nextComicBookFor(order[0]), order[1]);
    controller_->chain().setSearchScope(SearchScope::Title);
    controller_->chain().setSearchText(order[1]->valueForKey("title").toString());
    // The scope and the text are set first and this call applies them. Only the comic with the
    // searched title stays in the table, so it has no neighbour on either side.
    controller_->chain().updateLibraryPredicateFromSearchField();
    ASSERT_EQ(arranged(), QList<ManagedObject*>{order[1]});
    EXPECT_EQ(commands.nextComicBookFor(order[1]), nullptr);
    EXPECT_EQ(commands.previousComicBookFor(order[1]), nullptr);
    // A comic that is filtered out must be told apart from the one before the first row. If a
    // search result of -1 were simply raised by one, it would give row 0 and so wrongly return
    // order[1].
    EXPECT_EQ(commands.nextComicBookFor(order[0]), nullptr) << "not shown";
}

TEST_F(WindowTest, AMissingComicOpenedFromTheTableOffersItsRecoveryAndDeleteEntryTakesTheRow) {
    ManagedObject* gone = lib_.addComic("comics/Gone.cbz", 2, "Gone");
    lib_.addComic("comics/Kept.cbz", 2, "Kept");
    open();
    // The file goes after the window is up while the entry stays in the library, so it is the
    // attempt to open it that has to find it missing.
    ASSERT_TRUE(QFile::remove(lib_.file("comics/Gone.cbz")));
    const int row = int(arranged().indexOf(gone));
    ASSERT_GE(row, 0);

    // The answer is prepared before the double click, because the question is asked and answered
    // while the event is being delivered. The alert can therefore be checked right after it.
    lib_.prompter.answer("Cancel");
    test::send(table()->viewport(), QEvent::MouseButtonDblClick, titleCell(row), Qt::LeftButton);
    ASSERT_EQ(lib_.prompter.alerts().size(), 1);
    EXPECT_EQ(lib_.prompter.alerts().front().buttons, (QStringList{"Locate", "Delete Entry", "Cancel"}));
    EXPECT_EQ(gone->valueForKey("status").toInt(), ComicBook::Missing);
    EXPECT_TRUE(reading().isEmpty());

    lib_.prompter.answer("Delete Entry");
    // Cancel left the entry in place, so the same row number still holds Gone and the second
    // double click asks again.
    test::send(table()->viewport(), QEvent::MouseButtonDblClick, titleCell(row), Qt::LeftButton);
    EXPECT_EQ(lib_.titles(), QStringList{"Kept"});
    // The entry leaves the library at once, but the table may follow only when the event loop has
    // run, so the row count is polled.
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 1), 1);
    EXPECT_TRUE(reading().isEmpty());
}

TEST_F(WindowTest, FileImportShowsThePanelWithItsCheckBoxAndTheNewComicsAppear) {
    QTemporaryDir folder;
    // Two comics lie at the top of the folder and one below it, so the number of rows tells the
    // two settings apart: 2 without subfolders, 3 with them.
    ASSERT_TRUE(test::writeZipComic(folder.filePath("One.cbz"), 2));
    ASSERT_TRUE(test::writeZipComic(folder.filePath("Two.cbz"), 3));
    QDir(folder.path()).mkdir("sub");
    ASSERT_TRUE(test::writeZipComic(folder.filePath("sub/Deep.cbz"), 2));
    open();
    ASSERT_EQ(table()->model()->rowCount(), 0);

    ApplicationMenus menus;
    // The menu item is given a function and not the commands themselves, so a call reaches the
    // commands of whichever window controller_ holds at that moment.
    installImportCommand(menus, [this]() -> LibraryWindowCommands& { return controller_->windowCommands(); });
    QAction* import = menus.action(ApplicationAction::Import);
    ASSERT_TRUE(import->isEnabled());

    // Without subfolders first: the check box is the panel's accessory and its setting.
    const auto subfolders = [](bool on) {
        // The returned function is run later, with the panel's accessory, when subfolders itself
        // has long returned. It therefore keeps its own copy of the setting.
        return [on](QWidget* accessory) {
            auto* view = qobject_cast<ImportAccessoryView*>(accessory);
            ASSERT_NE(view, nullptr);
            view->importFromSubfoldersBox()->setChecked(on);
        };
    };
    lib_.panels.answer({folder.path()}, subfolders(false));
    import->trigger();
    ASSERT_EQ(lib_.panels.requests().size(), 1);
    const OpenPanelRequest& request = lib_.panels.requests().front();
    EXPECT_TRUE(request.canChooseFiles && request.canChooseDirectories && request.allowsMultipleSelection);
    // The panel must show the very view the commands keep, since that is where they find the check
    // box whose state decides about subfolders.
    EXPECT_EQ(request.accessoryView, controller_->windowCommands().importAccessoryView());
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 2), 2);
    EXPECT_EQ(arranged().size(), 2);

    lib_.panels.answer({folder.path()}, subfolders(true));
    import->trigger();
    // The same folder is imported again, so One and Two come up a second time. They add nothing,
    // and the count goes from 2 to 3, not to 5.
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 3), 3);
    QStringList titles;
    for (ManagedObject* comic : arranged()) titles << comic->valueForKey("title").toString();
    // Sorted by the test, because only which comics arrived matters here and not the order the
    // table shows them in.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Deep", "One", "Two"}));
    // The setting is kept in the shared defaults, which outlast this test, so it is left at a
    // known value for whatever runs next.
    UserDefaultsController::shared().setValue(QLatin1String(settings::importFromSubfolders), true);
}

TEST_F(WindowTest, TheDeleteKeysAndTheMenusGoThroughTheCommandsRules) {
    lib_.addComic("comics/A.cbz", 2, "A");
    lib_.addComic("comics/B.cbz", 2, "B");
    lib_.addComic("comics/C.cbz", 2, "C");
    open();
    ApplicationMenus menus;
    QMenuBar* bar = controller_->window()->menuBar();
    // The application's menus go into the bar first, so that Edit is there when the window's
    // commands add their items to it.
    menus.installInto(bar);
    LibraryWindowCommands& commands = controller_->windowCommands();
    commands.installEditItems();
    QMenu* comics = commands.comicsMenu();
    ASSERT_NE(comics, nullptr);
    // The expected place is exactly one before the Window menu, so a menu put between the two
    // would make this fail.
    EXPECT_EQ(bar->actions().indexOf(comics->menuAction()),
              bar->actions().indexOf(ApplicationMenus::menuIn(bar, "windowMenu")->menuAction()) - 1)
        << "the window's own menus sit between Edit and Window";

    // No selection: nothing of the Comics menu.
    emit comics->aboutToShow();
    // The signal stands in for opening the menu, which is when the items are brought up to date.
    // Separators are passed over because they carry no command.
    for (QAction* a : comics->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    emit comics->aboutToHide();

    select(0);
    emit comics->aboutToShow();
    for (QAction* a : comics->actions()) {
        if (a->isSeparator()) continue;
        // The comics here are ZIP files, so with one selected everything is enabled except
        // Convert. The comparison covers both cases at once: enabled must be true for the other
        // items and false for that one.
        EXPECT_EQ(a->isEnabled(), a != commands.action(LibraryComicCommand::ConvertComicToCBZ))
            << a->text().toStdString() << " (only a RAR comic converts)";
    }
    emit comics->aboutToHide();

    // The table's context menu: the commands' items, enabled; Convert left out for a ZIP comic.
    std::unique_ptr<QMenu> menu(table()->contextualMenu());
    // The menu is made for the caller, who has to delete it; the unique_ptr keeps it alive until
    // the grid's menu has been compared with it.
    ASSERT_NE(menu, nullptr);
    for (const char* text : {"Open", "Mark as Unread", "Get Info", "Show in Folder", "Sync Tags", "Import ComicInfo.xml",
                             "Copy to Folder...", "Remove from Library..."}) {
        QAction* a = item(menu.get(), text);
        ASSERT_NE(a, nullptr) << text;
        EXPECT_TRUE(a->isEnabled()) << text;
    }
    // The two menus treat a command that does not apply differently: the Comics menu keeps Convert
    // and disables it, while the context menu leaves it out.
    EXPECT_EQ(item(menu.get(), "Convert to CBZ..."), nullptr);
    ManagedObject* first = arranged().front();
    // A count above zero is set first, because a comic never read would pass the check for 0 even
    // if the command did nothing.
    first->setValueForKey("readingCount", 3);
    item(menu.get(), "Mark as Unread")->trigger();
    EXPECT_EQ(first->valueForKey("readingCount").toInt(), 0);
    // Its rating items rate through the command, which writes the rating into the file.
    QAction* rating = item(menu.get(), "My Rating");
    ASSERT_TRUE(rating && rating->menu());
    // Still null after Mark as Unread, so the date found further down can only come from the
    // rating.
    ASSERT_TRUE(first->valueForKey("lastModifiedMetadata").isNull());
    // The action at index 4 gives a rating of 4. An item added in front of it would shift the
    // positions away from the values.
    rating->menu()->actions()[4]->trigger();
    EXPECT_EQ(first->valueForKey("rating").toInt(), 4);
    EXPECT_FALSE(first->valueForKey("lastModifiedMetadata").isNull()) << "stamped as written into the file";

    // The grid offers the table's menu.
    QMenu* grid = commands.gridContextMenu();
    emit grid->aboutToShow();
    // The grid's menu is filled when it is about to show, so the signal has to come before the
    // comparison. Separators are compared as well.
    EXPECT_EQ(texts(grid), texts(menu.get()));

    // Edit's item follows the removal rule.
    QMenu* edit = ApplicationMenus::menuIn(bar, "editMenu");
    emit edit->aboutToShow();
    QAction* remove = item(edit, "Remove from Library...");
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());
    // The item has to land before the insertion point, which marks where additions to the Edit
    // menu belong.
    EXPECT_LT(edit->actions().indexOf(remove), edit->actions().indexOf(ApplicationMenus::editInsertionPoint(bar)));

    // Delete in the table asks; Cancel keeps the comic, Remove takes it out.
    table()->setFocus();
    lib_.prompter.answer("Cancel");
    // Delete is tried with Cancel and Backspace with Remove, so between them both keys are shown
    // to reach the same question and both of its answers are covered.
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_EQ(test::alertTitles(lib_.prompter),
              QStringList{"Are you sure you want to remove the selected items from your comic library?"});
    EXPECT_EQ(lib_.titles(), (QStringList{"A", "B", "C"}));
    lib_.prompter.answer("Remove");
    QTest::keyClick(table(), Qt::Key_Backspace);
    EXPECT_EQ(lib_.titles().size(), 2);
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 2), 2);

    // The grid's Delete the same way.
    select(0);
    // The row that was selected has been removed, so a new one is chosen and its answer prepared
    // before the grid asks.
    lib_.prompter.answer("Remove");
    emit controller_->coverGrid().deleteTriggered();
    EXPECT_EQ(lib_.titles().size(), 1);
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 1), 1);
}

TEST_F(WindowTest, InAReadingListDeleteTakesComicsOutOfTheListAndDroppedFilesJoinIt) {
    QList<ManagedObject*> comics;
    for (const char* name : {"1", "2", "3"}) comics << lib_.addComic(QString("comics/%1.cbz").arg(name), 2, name);
    // The titles match the places the comics start with in the list, so after a removal the title
    // still tells which comic it is while the number shows where it stands now.
    ManualGroup* list = test::readingList(lib_, comics);
    ASSERT_TRUE(lib_.context().save());
    open();
    // What Delete does depends on the list that is shown. With this reading list chosen it takes
    // comics out of the list instead of out of the library.
    controller_->userSelectedGroup(list);
    ASSERT_EQ(table()->model()->rowCount(), 3);

    select(1);
    ApplicationMenus menus;
    menus.installInto(controller_->window()->menuBar());
    controller_->windowCommands().installEditItems();
    QMenu* edit = ApplicationMenus::menuIn(controller_->window()->menuBar(), "editMenu");
    emit edit->aboutToShow();
    EXPECT_NE(item(edit, "Remove from List"), nullptr);

    table()->setFocus();
    lib_.prompter.answer("Remove");
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_EQ(test::alertTitles(lib_.prompter), QStringList{"Are you sure you want to remove the selected items from the list?"});
    // Each entry is the place in the list followed by the title. With comic 2 gone, comic 3 moves
    // up from place 3 to place 2, so no gap is left in the numbers.
    EXPECT_EQ(test::memberOrders(list), (QStringList{"1 1", "2 3"}));
    EXPECT_EQ(lib_.titles().size(), 3) << "the comic stays in the library";
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 2), 2);

    // Files dropped on the shown list in the source list are imported into it, and the shown comics renumbered.
    QTemporaryDir folder;
    ASSERT_TRUE(test::writeZipComic(folder.filePath("4.cbz"), 2));
    VLMSourceListManager& sources = controller_->lists().sourceListManager();
    QModelIndex row;
    // The source list is a tree of sections with the lists below them. The list is found by its
    // name, so the test does not depend on which section holds it or how many lists come before
    // it.
    for (int section = 0; section < sources.rowCount() && !row.isValid(); ++section)
        for (int r = 0; r < sources.rowCount(sources.index(section, 0)); ++r)
            if (sources.index(r, 0, sources.index(section, 0)).data().toString() == list->name())
                row = sources.index(r, 0, sources.index(section, 0));
    ASSERT_TRUE(row.isValid());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(folder.filePath("4.cbz"))});
    // A row of -1 with the list's index as parent is Qt's way of saying that the drop is on the
    // item itself and not between two items.
    ASSERT_TRUE(sources.canDropMimeData(&files, Qt::CopyAction, -1, 0, row));
    ASSERT_TRUE(sources.dropMimeData(&files, Qt::CopyAction, -1, 0, row));
    // The drop only starts the import, which finishes in the event loop, so the new row is waited
    // for.
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 3), 3);
    EXPECT_EQ(test::memberOrders(list), (QStringList{"1 1", "2 3", "3 4"}));
    // The number stored on the comic is checked apart from the list's members above, because both
    // have to change when a comic joins: here 4 gets place 3 in the list and 3 as its own number.
    QStringList shown;
    for (ManagedObject* comic : arranged())
        shown << QString("%1 %2").arg(comic->valueForKey("displayOrder").toInt()).arg(comic->valueForKey("title").toString());
    EXPECT_EQ(shown, (QStringList{"1 1", "2 3", "3 4"}));
}

TEST_F(WindowTest, FilesDroppedOnTheWindowAreImportedOnceTheDragIsOver) {
    ManagedObject* known = lib_.addComic("comics/Known.cbz", 2, "Known");
    QTemporaryDir folder;
    ASSERT_TRUE(test::writeZipComic(folder.filePath("Dropped.cbz"), 2));
    open();
    VLMAppWindow* window = controller_->window();
    EXPECT_TRUE(window->acceptDrops());

    // Sends the window a drag and tells whether it was taken as a copy. Starting from ignore()
    // means an accepted event was accepted by the window. Move is offered too, but must not be
    // chosen, since a move tells the source that it may remove its files.
    const auto enters = [window](const QMimeData* data) {
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(window, &enter);
        return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    };
    QMimeData text;
    text.setText("not a file");
    EXPECT_FALSE(enters(&text));
    std::unique_ptr<QMimeData> ours(ComicDragPayload::mimeData({known}, &lib_.context()));
    EXPECT_FALSE(enters(ours.get())) << "comics of this library";
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(folder.filePath("Dropped.cbz"))});
    EXPECT_TRUE(enters(&files));

    // Qt gives a drag to the first widget under the pointer that takes drops: the table.
    const auto dropOn = [&files](QWidget* target) {
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        // The drop follows only if the enter was accepted, as in a real drag, so a widget that
        // refuses the drag never sees the drop.
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(40, 40), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    };
    // A table gets its mouse and drop events on its viewport, so that is the widget the events are
    // sent to.
    EXPECT_TRUE(dropOn(table()->viewport()));
    // The drop has been accepted and the count is still 1. The import waits for the event loop, so
    // the program the files came from is not held up while they are read.
    EXPECT_EQ(table()->model()->rowCount(), 1) << "not before the drag has ended";
    ASSERT_EQ(test::eventually([&] { return table()->model()->rowCount(); }, 2), 2);

    // Refused while the import ends; dropped on the window itself once it has
    // ended, files already in the library add nothing.
    ASSERT_TRUE(test::eventually(
        [&] { return bool(!controller_->windowCommands().commands().imports().isImportRunning()); }, true));
    // Seeing the new row is not enough to go on, as it can appear before the import has ended, and
    // a drop in between would be refused.
    EXPECT_TRUE(dropOn(window));
    // Nothing is expected to change, so there is no state to poll for. The fixed wait gives a
    // wrongly added comic time to appear before the count is checked.
    QTest::qWait(500);
    EXPECT_EQ(table()->model()->rowCount(), 2);
}

TEST_F(WindowTest, GetInfoHandsOneComicToTheEditorAndSeveralToTheMultiComicEditor) {
    lib_.addComic("comics/A.cbz", 2, "A");
    lib_.addComic("comics/B.cbz", 2, "B");
    open();
    LibraryWindowCommands& commands = controller_->windowCommands();
    // The editors are modal: what each shows is read, then it is closed.
    QList<ManagedObject*> single, multiple;
    // Must be called before the command, because perform returns only once the editor has closed.
    // The timer then fires in the editor's own event loop, notes what both editors hold and closes
    // the dialog.
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            single << ComicInfoWindowController::sharedInstance().comicBook();
            multiple = MultiComicInfoWindowController::sharedInstance().editing().comicsBeingEdited();
            // Closing the dialog ends its event loop and lets perform return. The check for null
            // covers a turn in which no editor came up, so that the test fails on its expectations
            // and does not crash.
            if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
        });
    };
    EXPECT_FALSE(commands.validate(LibraryComicCommand::ShowComicInfoPanel)) << "no selection";

    select(1);
    closeWhenShown();
    commands.perform(LibraryComicCommand::ShowComicInfoPanel);
    EXPECT_EQ(single, QList<ManagedObject*>{arranged()[1]});
    // Both editors are read each time, so this also shows that a single comic is not handed to the
    // other editor as a list of one.
    EXPECT_TRUE(multiple.isEmpty());

    table()->selectAll();
    closeWhenShown();
    commands.perform(LibraryComicCommand::ShowComicInfoPanel);
    // Both comics are expected in the order of the table's rows, not only as the same set.
    EXPECT_EQ(multiple, arranged());

    // While a modal window runs, nothing of the library window's commands.
    bool refused = false;
    QTimer::singleShot(0, [&] {
        // One row is selected, which would otherwise allow opening, so the refusal comes from the
        // modal window. The variable starts as false, so the test also fails if the timer never
        // ran.
        refused = !commands.validate(LibraryComicCommand::OpenComics) &&
                  !commands.validate(LibraryComicCommand::SelectIndexingPathForImport);
        QApplication::activeModalWidget()->close();
    });
    select(0);
    commands.perform(LibraryComicCommand::ShowComicInfoPanel);
    EXPECT_TRUE(refused);
    // A refused command stays silent: neither the editors nor the refusals put a question to the
    // user.
    EXPECT_TRUE(lib_.prompter.alerts().isEmpty());
}

TEST_F(WindowTest, TheListButtonPressedWithAltAllowsOneRemovalFromTheLibraryWhileAListIsShown) {
    QList<ManagedObject*> comics;
    for (const char* name : {"1", "2"}) comics << lib_.addComic(QString("comics/%1.cbz").arg(name), 2, name);
    ManualGroup* list = test::readingList(lib_, comics);
    ASSERT_TRUE(lib_.context().save());
    open();
    controller_->userSelectedGroup(list);
    select(0);
    // The starting point: with a reading list shown, the keys take comics out of that list only.
    EXPECT_EQ(table()->removalForKeys(), ComicRemoval::RemoveComicsFromManualList);

    // The Alt key is reported to the controller by hand, and before the press, because the mouse
    // events that follow carry no modifier of their own.
    controller_->observedFlagsChanged(Qt::AltModifier);
    QTest::mousePress(controller_->oListButton(), Qt::LeftButton);
    QTest::mouseRelease(controller_->oListButton(), Qt::LeftButton);
    lib_.prompter.answer("Remove");
    table()->setFocus();
    // For this one key press the question is about the library and not the list, so comic 1
    // disappears from the library altogether and only 2 remains.
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_EQ(test::alertTitles(lib_.prompter),
              QStringList{"Are you sure you want to remove the selected items from your comic library?"});
    EXPECT_EQ(lib_.titles(), QStringList{"2"}) << "removed from the library, once";
    // The rule is back to the list although the release of Alt was never reported, so it is the
    // removal that uses up the permission and not the key.
    EXPECT_EQ(table()->removalForKeys(), ComicRemoval::RemoveComicsFromManualList);
}

}  // namespace
}  // namespace vlm
