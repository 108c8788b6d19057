// labels: lifecycle
// The library window in the application's life cycle, assembled as main()
// assembles it: the commit of pending edits, the worker queue and the pane
// layout at quit, its Edit items; and the whole way from an empty library
// through an import, a search and reading to a new start.
#include <gtest/gtest.h>

#include <csignal>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include "ApplicationFixtures.h"
#include "TableFixtures.h"
#include "library/ComicAppDelegate.h"
#include "library/Group.h"
#include "library/LibraryModel.h"
#include "library/ScriptedFilePanels.h"
#include "library/ScriptedPrompter.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/DelayedCellEdit.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/logic/LibraryComicRules.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/ApplicationController.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/HelpViewer.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/LibraryReadingNavigator.h"
#include "librarywindow/window/LibraryWindowLifecycle.h"
#include "librarywindow/window/PrefsController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/FetchRequest.h"
#include "platform/SortDescriptor.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/window/ComicWindowController.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using A = ApplicationAction;

// Settings are read from one file for the whole run; each test has a
// library folder of its own.
class PrivateHome : public testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<test::TempHome>();
        LibraryModel::registerModel();
        ComicAppDelegate::initialize();
        BuiltInGroups::install();
        PrefsController::sharedInstance();
    }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<test::TempHome> home_;
};
testing::Environment* const kHome = testing::AddGlobalTestEnvironment(new PrivateHome);

ComicDocumentController& documents() { return ComicDocumentController::sharedDocumentController(); }

// One run of the application, put together as main() does: the delegate and
// its store, the application's controller, and the library window made when
// first shown, with its life-cycle hooks, Import... and its Edit items.
// Ending the run is what main() does after its loop.
struct AppRun {
    AppRun() {
        documents().setLibraryServices(std::make_shared<LibraryComicServices>(
            [this] { return delegate ? delegate->managedObjectContext() : nullptr; }));
        documents().setWindowMaker(ComicWindowController::windowMaker());
        controller = std::make_unique<ApplicationController>(documents());
        delegate = test::openApplicationStore(*controller, exits);
        ApplicationController::LibraryWindow& window = controller->libraryWindow();
        window.show = [this] { library().showWindow(); };
        window.isVisible = [this] { return library_ && library_->window()->isVisible(); };
        window.saveUserInterfacePositions = [this] {
            if (library_) library_->saveUserInterfacePositions();
        };
        LibraryWindowLifecycle::install(window, [this] { return library_.get(); });
        if (ManagedObjectContext* context = delegate->managedObjectContext()) {
            launchOrder = std::make_unique<LibraryReadingNavigator>(*context, documents(), UserDefaults::standard());
            launchOrder->install();
        }
        installImportCommand(controller->menus(), [this]() -> LibraryWindowCommands& {
            library().showWindow();
            return library_->windowCommands();
        });
    }
    ~AppRun() {
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HelpViewer*>(w)) delete w;
        library_.reset();
        launchOrder.reset();
        delegate.reset();
        controller.reset();
        documents().setWindowMaker({});
        documents().setLibraryServices(nullptr);
    }

    LibraryWindowController& library() {
        if (!library_) {
            library_ = std::make_unique<LibraryWindowController>(
                *delegate, *delegate->managedObjectContext(), UserDefaults::standard(),
                UserDefaultsController::shared(), launchOrder ? launchOrder->takeChain() : nullptr);
            library_->window()->resize(1000, 700);
            controller->installMenusInto(library_->window());
            library_->windowCommands().installEditItems();
            LibraryWindowLifecycle::installEditItems(*library_);
        }
        return *library_;
    }
    LibraryWindowController* libraryIfMade() const { return library_.get(); }
    ManagedObjectContext& context() { return *delegate->managedObjectContext(); }
    TSRAppWindowTableView* table() { return library().oDatabaseTableView(); }

    // The library window's own menu item (objectName) in its menu `menu`,
    // validated as when the menu opens.
    QAction* item(const char* menu, const char* name) {
        QMenu* m = ApplicationMenus::menuIn(library().window()->menuBar(), QString::fromLatin1(menu));
        if (!m) return nullptr;
        emit m->aboutToShow();
        for (QAction* a : m->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
    QStringList shownTitles() {
        QStringList out;
        ComicsTableModel& model = library().comicsModel();
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, model.columnOf("title")).data().toString();
        return out;
    }
    QList<ManagedObject*> arranged() {
        QList<ManagedObject*> out;
        for (const QVariant& v : library().chain().oComicsController().arrangedObjects())
            out << objectFromValue<ManagedObject>(v);
        return out;
    }
    ManagedObject* comicTitled(const QString& title) {
        for (ManagedObject* comic : arranged())
            if (comic->valueForKey("title").toString() == title) return comic;
        return nullptr;
    }
    ComicWindowController* readingWindow() {
        for (ComicDocument* document : documents().documents())
            if (!document->isClosed())
                if (auto* w = dynamic_cast<ComicWindowController*>(document->windowController())) return w;
        return nullptr;
    }
    QStringList listNames() {
        QStringList names;
        const auto lists = context().executeFetchRequest(FetchRequest(QStringLiteral("Group")));
        if (lists)
            for (ManagedObject* list : *lists) names << list->valueForKey("name").toString();
        names.sort();
        return names;
    }
    void doubleClickRow(int row) {
        const QModelIndex index = library().comicsModel().index(row, library().comicsModel().columnOf("title"));
        test::send(table()->viewport(), QEvent::MouseButtonDblClick, table()->visualRect(index).center(),
                   Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ApplicationController> controller;
    std::unique_ptr<ComicAppDelegate> delegate;
    std::unique_ptr<LibraryReadingNavigator> launchOrder;
    QList<int> exits;

private:
    std::unique_ptr<LibraryWindowController> library_;
};

struct Lifecycle : testing::Test {
    Lifecycle() : scope(&prompter), panelsScope(&panels) {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        UserDefaults::standard().remove(kCoverVisible);
    }
    ~Lifecycle() override { UserDefaults::standard().remove(kCoverVisible); }
    static inline const QString kCoverVisible = QStringLiteral("ui.main.comiccover.visible");

    // Comics of `pages` pages each in a folder of their own, named by title.
    QString comicsFolder(const QStringList& titles, int pages) {
        for (const QString& title : titles)
            EXPECT_TRUE(test::writeComicFile(folder.filePath(title + QStringLiteral(".cbz")), pages));
        return folder.path();
    }
    // File > Import... of the library window with the folder chosen in its panel.
    void import(AppRun& run, const QString& path, int expectedRows) {
        panels.answer({path});
        QAction* import = run.item("fileMenu", "doImport");
        ASSERT_NE(import, nullptr);
        ASSERT_TRUE(import->isEnabled());
        import->trigger();
        ASSERT_EQ(test::eventually([&] { return run.library().comicsModel().rowCount(); }, expectedRows, 20000),
                  expectedRows);
    }

    QTemporaryDir data, folder;
    ScriptedPrompter prompter;
    ScopedPrompter scope;
    ScriptedFilePanels panels;
    ScopedFilePanels panelsScope;
};

// Pending edits commit before the save, Undo and Redo of the window's Edit
// menu act on the main context, Select All, and the queue and the layout at
// the end.
TEST_F(Lifecycle, QuitCommitsTheOpenRenameWaitsForTheQueueAndStoresTheLayout) {
    AppRun run;
    run.controller->launch({});
    ASSERT_NE(run.libraryIfMade(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(run.library().window()));
    import(run, comicsFolder({"Anna", "Bert"}, 2), 2);

    // The Edit menu: Undo, Redo, then the window's items, then Preferences.
    QMenu* edit = ApplicationMenus::menuIn(run.library().window()->menuBar(), "editMenu");
    ASSERT_NE(edit, nullptr);
    QStringList names;
    for (QAction* a : edit->actions()) names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names, (QStringList{"undo", "redo", "-", "removeComics", "selectAll", "-", "doShowPreferences"}));
    EXPECT_TRUE(LibraryWindowLifecycle::installEditItems(run.library()));
    EXPECT_EQ(edit->actions().size(), names.size()) << "installed once";
    run.table()->setFocus();
    run.item("editMenu", "selectAll")->trigger();
    EXPECT_EQ(run.library().chain().oComicsController().selectionIndexes().count(), 2);
    run.library().oSearchField()->setText("An");
    run.library().oSearchField()->setFocus();
    run.item("editMenu", "selectAll")->trigger();
    EXPECT_EQ(run.library().oSearchField()->selectedText(), "An") << "a focused field selects its text";
    run.library().oSearchField()->clear();
    ASSERT_EQ(test::eventually([&] { return run.library().comicsModel().rowCount(); }, 2), 2);

    // The window's Undo and Redo are the main context's: a rename in the
    // table, ended with Return (which opens nothing), is one step.
    run.library().chain().oComicsController().setSelectionIndexes(IndexSet{0});
    ManagedObject* anna = run.comicTitled("Anna");
    ASSERT_NE(anna, nullptr);
    const int row = int(run.arranged().indexOf(anna));
    ASSERT_EQ(row, 0);
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : run.table()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    ASSERT_TRUE(run.table()->editTitleOfSelectedComic());
    ASSERT_NE(openEditor(), nullptr);
    openEditor()->selectAll();
    QTest::keyClicks(openEditor(), "Anna renamed");
    QTest::keyClick(openEditor(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the editor commits on the next turn
    EXPECT_EQ(anna->valueForKey("title"), "Anna renamed");
    EXPECT_TRUE(documents().documents().empty());
    run.item("editMenu", "undo")->trigger();
    EXPECT_EQ(anna->valueForKey("title"), "Anna");
    run.item("editMenu", "redo")->trigger();
    EXPECT_EQ(anna->valueForKey("title"), "Anna renamed");

    // A list's name being typed in another view of the window (as the
    // source list's editor) is stored before the save, even by a quit that
    // is then cancelled.
    QStringListModel lists({"Reading"});
    auto* listView = new QListView(run.library().sourceListPane());
    listView->setModel(&lists);
    listView->show();
    listView->edit(lists.index(0));
    auto* nameEditor = listView->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(nameEditor, nullptr);
    nameEditor->setText("Reading now");

    // A click on the selected row's title schedules a rename; a quit that
    // is cancelled drops it, so no editor comes up behind the alert.
    run.library().chain().oComicsController().setSelectionIndexes(IndexSet{row});
    QCoreApplication::processEvents();
    const QPoint title =
        run.table()->visualRect(run.library().comicsModel().index(row, run.library().comicsModel().columnOf("title")))
            .center();
    test::send(run.table()->viewport(), QEvent::MouseButtonPress, title, Qt::LeftButton);
    test::send(run.table()->viewport(), QEvent::MouseButtonRelease, title, Qt::NoButton);
    ASSERT_EQ(run.table()->delayedEdit().state(), DelayedCellEdit::State::Scheduled);
    auto& hooks = run.controller->lifecycle().hooks();
    const auto save = hooks.save;
    hooks.save = [](Error* error) {
        setError(error, "test", 1, "The disk is full.");
        return false;
    };
    prompter.answer("OK");
    prompter.answer("Cancel");
    run.item("fileMenu", "terminate")->trigger();
    EXPECT_TRUE(run.exits.isEmpty());
    EXPECT_EQ(run.table()->delayedEdit().state(), DelayedCellEdit::State::None);
    QTest::qWait(int(DelayedCellEdit::kDelaySeconds * 1000) + 150);
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_FALSE(run.library().workerQueue().isSuspended()) << "the run goes on";
    EXPECT_EQ(lists.index(0).data().toString(), "Reading now");
    hooks.save = save;
    delete listView;

    // An editor still open at Quit stores its value before the save.
    ASSERT_TRUE(run.table()->editTitleOfSelectedComic());
    ASSERT_NE(openEditor(), nullptr);
    openEditor()->setText("Anna at quit");
    run.library().doToggleSingleComicCover();
    ASSERT_FALSE(run.library().isComicCoverCollapsed());
    run.item("fileMenu", "terminate")->trigger();
    EXPECT_EQ(run.exits, QList<int>{0});
    EXPECT_EQ(anna->valueForKey("title"), "Anna at quit");
    EXPECT_FALSE(run.context().hasChanges()) << "saved with the rename";
    EXPECT_TRUE(run.library().workerQueue().isSuspended()) << "stopped and waited for";
    EXPECT_TRUE(UserDefaults::standard().value(kCoverVisible).toBool()) << "the layout is stored";
}

// The info panel runs modally, so only a signal (or the session's end)
// reaches the way out meanwhile: the field being typed in is taken, the
// panel closes as with OK, and the library is saved with it.
TEST_F(Lifecycle, ASignalWhileTheInfoPanelIsUpTakesItsEditThenQuits) {
    AppRun run;
    run.controller->launch({});
    import(run, comicsFolder({"Cora"}, 2), 1);
    run.library().chain().oComicsController().setSelectionIndexes(IndexSet{0});
    bool panelShown = false;
    test::whenModalShows<QDialog>([&](QDialog* panel) {
        auto* title = panel->findChild<QLineEdit*>("title");
        ASSERT_NE(title, nullptr);
        panelShown = true;
        title->selectAll();
        QTest::keyClicks(title, "Cora typed");  // not finished yet
        ::raise(SIGTERM);
    });
    run.library().windowCommands().perform(LibraryComicCommand::ShowComicInfoPanel);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(run.exits, QList<int>{0});
    ManagedObject* comic = run.arranged().value(0);
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->valueForKey("title"), "Cora typed");
    EXPECT_FALSE(run.context().hasChanges()) << "saved with the panel's edit";
}

// A comic given at launch: until the library window is made, its next and
// previous comic follow the library list in its stored order; Window >
// Library hands over to the window's order.
TEST_F(Lifecycle, AComicGivenAtLaunchStepsThroughTheLibraryBeforeTheLibraryWindowIsMade) {
    const QString comics = comicsFolder({"Anna", "Bert", "Carl"}, 2);
    {
        AppRun run;
        run.controller->launch({});
        import(run, comics, 3);
        // The library list sorted by title, descending.
        const auto lists = run.context().executeFetchRequest(FetchRequest(QStringLiteral("Group")));
        ASSERT_TRUE(lists);
        for (ManagedObject* list : *lists)
            if (auto* group = dynamic_cast<Group*>(list); group && group->priority() == Group::kLibraryPriority)
                group->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor(QStringLiteral("title"), false)});
        run.item("fileMenu", "terminate")->trigger();
        ASSERT_EQ(run.exits, QList<int>{0});
    }

    AppRun run;
    ASSERT_EQ(run.controller->launch({folder.filePath("Bert.cbz")}), 1);
    ASSERT_EQ(run.libraryIfMade(), nullptr) << "only the reading window";
    ComicWindowController* reading = run.readingWindow();
    ASSERT_NE(reading, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading->hasShownFirstPage(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading->nextComicExists(); }, 5000));
    reading->doGoToNextComic(nullptr);
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
    reading = run.readingWindow();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->comicBook()->valueForKey("title"), "Anna") << "Carl, Bert, Anna";
    EXPECT_EQ(run.libraryIfMade(), nullptr);

    // The window opens over the order's chain.
    run.controller->libraryWindow().show();
    ASSERT_NE(run.libraryIfMade(), nullptr);
    EXPECT_FALSE(run.launchOrder->isOrderMade());
    EXPECT_EQ(run.shownTitles(), (QStringList{"Carl", "Bert", "Anna"}));
    EXPECT_EQ(ComicWindowController::readingNavigator(),
              run.library().windowCommands().commands().readingNavigator());
    EXPECT_TRUE(reading->prevComicExists());
    EXPECT_FALSE(reading->nextComicExists());
}

// The user's whole way, end to end: an empty library, an import through the
// window's command, the table, a search, reading with a page turn and the
// next comic in the library's order, quit; then a new start on the same store.
TEST_F(Lifecycle, FromAnEmptyLibraryThroughReadingToANewStart) {
    const QStringList builtIn{"Library", "Recently Added", "Recently Read"};
    const QString comics = comicsFolder({"Moon 1", "Moon 2", "Moon 3", "Sun 1", "Sun 2"}, 6);
    QString firstRead, secondRead;
    unsigned firstPage = 0, secondPage = 0;
    {
        AppRun run;
        run.controller->launch({});
        ASSERT_NE(run.libraryIfMade(), nullptr) << "a start without comics shows the library";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(run.library().window()));
        EXPECT_EQ(run.library().comicsModel().rowCount(), 0);
        EXPECT_EQ(run.listNames(), builtIn);
        QStringList menus;
        for (QAction* a : run.library().window()->menuBar()->actions()) menus << a->text().remove('&');
        EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Comics", "Window", "Help"}));

        import(run, comics, 5);
        ASSERT_EQ(test::eventually([&] { return run.library().comicsStatusLabel()->text(); },
                                   QStringLiteral("5 comics")),
                  QStringLiteral("5 comics"));
        QStringList titles = run.shownTitles();
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"Moon 1", "Moon 2", "Moon 3", "Sun 1", "Sun 2"}));

        // A search narrows the table once its pause is over.
        run.library().oSearchField()->setFocus();
        QTest::keyClicks(run.library().oSearchField(), "Moon");
        ASSERT_EQ(test::eventually([&] { return run.library().comicsModel().rowCount(); }, 3), 3);
        const QList<ManagedObject*> order = run.arranged();
        ASSERT_EQ(order.size(), 3);

        // The second row opens; a page turns; the next comic is the table's next row.
        run.doubleClickRow(1);
        ComicWindowController* reading = run.readingWindow();
        ASSERT_NE(reading, nullptr) << "a reading window opened";
        EXPECT_EQ(documents().documents().front()->comicBook(), order[1]);
        reading->doGoToNextPage();
        firstPage = reading->currentPageRange().location;
        EXPECT_GT(firstPage, 0u);
        firstRead = order[1]->valueForKey("title").toString();
        ASSERT_TRUE(reading->nextComicExists());
        reading->doGoToNextComic(nullptr);
        ComicDocument::waitForClosedDocuments();
        QCoreApplication::processEvents();
        reading = run.readingWindow();
        ASSERT_NE(reading, nullptr);
        ASSERT_EQ(documents().documents().size(), 1u);
        EXPECT_EQ(documents().documents().front()->comicBook(), order[2]) << "the library's order";
        reading->doGoToNextPage();
        reading->doGoToNextPage();
        secondPage = reading->currentPageRange().location;
        EXPECT_GT(secondPage, firstPage);
        secondRead = order[2]->valueForKey("title").toString();

        // Quit from the library window's File menu.
        run.item("fileMenu", "terminate")->trigger();
        EXPECT_EQ(run.exits, QList<int>{0});
        EXPECT_TRUE(documents().documents().empty()) << "the reading window closed on the way out";
        EXPECT_FALSE(run.context().hasChanges());
    }

    // A new start: the same library, the reading positions and the built-in lists.
    AppRun run;
    run.controller->launch({});
    ASSERT_NE(run.libraryIfMade(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(run.library().window()));
    EXPECT_EQ(run.library().oSearchField()->text(), "");
    QStringList titles = run.shownTitles();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Moon 1", "Moon 2", "Moon 3", "Sun 1", "Sun 2"}));
    EXPECT_EQ(run.listNames(), builtIn);
    EXPECT_TRUE(prompter.alerts().isEmpty());

    for (const auto& [title, page] : {std::pair{firstRead, firstPage}, std::pair{secondRead, secondPage}}) {
        SCOPED_TRACE(title.toStdString());
        ManagedObject* comic = run.comicTitled(title);
        ASSERT_NE(comic, nullptr);
        EXPECT_TRUE(comic->valueForKey("lastReadingDate").isValid());
        run.doubleClickRow(int(run.arranged().indexOf(comic)));
        ComicWindowController* reading = run.readingWindow();
        ASSERT_NE(reading, nullptr);
        EXPECT_EQ(reading->currentPageRange().location, page) << "it opens where it was left";
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        QCoreApplication::processEvents();
    }

    // Started again while only a reading window is up: the library comes forward.
    run.doubleClickRow(0);
    ASSERT_NE(run.readingWindow(), nullptr);
    run.library().window()->close();
    ASSERT_FALSE(run.library().window()->isVisible());
    run.controller->reopen();
    EXPECT_TRUE(run.library().window()->isVisible());
    EXPECT_TRUE(run.exits.isEmpty());
}

}  // namespace
}  // namespace vlm
