// labels: lifecycle
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QSessionManager>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

#include "ApplicationFixtures.h"
#include "CommandsLibrary.h"
#include "library/ComicAppDelegate.h"
#include "library/ComicIndexer.h"
#include "library/LibraryModel.h"
#include "library/ProgressSession.h"
#include "library/ScriptedFilePanels.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "library/SettingsKeys.h"
#include "librarywindow/window/ApplicationController.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/HelpViewer.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/FullScreenWindow.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using A = ApplicationAction;

// Settings are read from one file for the whole run.
class PrivateHome : public testing::Environment {
public:
    // The home is made here and not in a constructor, because the environment object already
    // exists before main() starts.
    void SetUp() override { home_ = std::make_unique<test::TempHome>(); }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<test::TempHome> home_;
};
// googletest owns the registered environment and deletes it, so nothing here frees it. The
// registration runs during static initialization; SetUp follows later, before the first test.
testing::Environment* const kHome = testing::AddGlobalTestEnvironment(new PrivateHome);

// A progress session that does something at one of its runs, as the event
// loop of the real dialog would between two comics.
class SessionWithEvent : public ScriptedProgressSession {
public:
    // `at` counts from 1: the counter is raised before it is compared, so with 4 the event fires
    // inside the fourth call. The equality lets it fire once at most.
    SessionWithEvent(int at, std::function<void()> event) : at_(at), event_(std::move(event)) {}
    bool runModalSession() override {
        // The event runs to its end before the scripted session gives its answer for this run, so
        // whatever the event changes is in place by then.
        if (++count_ == at_) event_();
        return ScriptedProgressSession::runModalSession();
    }

private:
    int at_;
    int count_ = 0;
    std::function<void()> event_;
};

// The application on a library of its own, with the reading windows of the
// reader and the application's controller; the library window is a counter.
struct App : testing::Test {
    // `scope` takes the address of `prompter`, which must therefore be declared before it, as it
    // is below.
    App() : scope(&prompter) {
        // Set before the delegate is made, so that each test opens a library in its own temporary
        // folder and finds no records of an earlier one.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        LibraryModel::registerModel();
        ComicAppDelegate::initialize();
        // The services get a function and not a context: the delegate does not exist yet at this
        // point, and a test may replace it later. Each call looks at the current delegate and
        // yields null when there is none.
        documents.setLibraryServices(
            std::make_shared<LibraryComicServices>([this] { return delegate ? delegate->managedObjectContext() : nullptr; }));
        documents.setWindowMaker(ComicWindowController::windowMaker());
        controller = std::make_unique<ApplicationController>(documents);
        // The controller's exit function keeps a reference to `exits`, and the fixture owns the
        // delegate that the controller was given.
        delegate = test::openApplicationStore(*controller, exits);
        controller->libraryWindow().show = [this] { ++libraryShown; };
    }
    // The order matters. The shared indexer outlives the test and must let go of this test's
    // context first. Documents are closed and waited for while the delegate still lives, since
    // their services ask it for the context. The controller goes in this body, the delegate after
    // it as a member. The services are cleared last, because their function holds `this`.
    ~App() override {
        ComicIndexer::sharedInstance().setProgressSessionFactory({});
        ComicIndexer::sharedInstance().setManagedObjectContext(nullptr);
        documents.closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // topLevelWidgets() returns a list by value, so deleting a viewer does not disturb the
        // loop. A viewer left open could be found by viewerFor() in the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HelpViewer*>(w)) delete w;
        controller.reset();
        documents.setLibraryServices(nullptr);
    }

    ManagedObjectContext* context() { return delegate->managedObjectContext(); }
    // Reports a failed write with EXPECT, since ASSERT needs a function that returns void; the
    // path is returned in either case.
    QString comic(const QString& name, int pages = 3) {
        const QString path = comics.filePath(name);
        EXPECT_TRUE(test::writeComicFile(path, pages));
        return path;
    }
    // Gives null for a missing document and for a window controller of another type, so callers
    // can check one pointer.
    ComicWindowController* windowOf(ComicDocument* document) {
        return document ? dynamic_cast<ComicWindowController*>(document->windowController()) : nullptr;
    }
    // A failed fetch turns into an empty list, so a test sees a wrong count and does not
    // dereference an empty result.
    QList<ManagedObject*> comicRecords() {
        const auto all = context()->executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")));
        return all ? QList<ManagedObject*>(all->begin(), all->end()) : QList<ManagedObject*>();
    }
    QStringList menuTitles(QMainWindow* window) {
        QStringList titles;
        // The ampersand marks the keyboard mnemonic; with it removed, "&File" compares equal to
        // "File".
        for (QAction* a : window->menuBar()->actions()) titles << a->text().remove('&');
        return titles;
    }

    // Both folders come first, so they exist before anything uses them and are removed after the
    // other members are gone.
    QTemporaryDir data, comics;
    test::ActingPrompter prompter;
    ScopedPrompter scope;
    ComicDocumentController documents;
    std::unique_ptr<ApplicationController> controller;
    std::unique_ptr<ComicAppDelegate> delegate;
    QList<int> exits;
    int libraryShown = 0;
};

TEST_F(App, QuitWithTwoReadingWindowsClosesBothStoringTheirStateThenSaves) {
    // launch() returns how many comics were opened, here both of the two files.
    ASSERT_EQ(controller->launch({comic("one.cbz"), comic("two.cbz")}), 2);
    EXPECT_EQ(libraryShown, 0) << "a launch with comics shows only their reading windows";
    // Closing may delete a window, so guarded pointers are kept; the check after the quit accepts
    // a window that is gone as well as one that is hidden.
    QList<QPointer<QMainWindow>> windows;
    for (ComicDocument* d : documents.documents()) {
        ComicWindowController* w = windowOf(d);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->window()->isVisible());
        EXPECT_EQ(menuTitles(w->window()).first(), "File");
        EXPECT_EQ(menuTitles(w->window()).mid(menuTitles(w->window()).size() - 2), (QStringList{"Window", "Help"}));
        // This page turn gives each document a state to store; it is the source of the position 2
        // expected in the records below.
        w->doGoToNextPage();
        windows << w->window();
    }

    // The whole way out runs inside trigger(): the exit is checked right after it, with no events
    // processed in between. Since the fixture's exit just notes the status, the context can still
    // be examined afterwards.
    controller->menus().action(A::Quit)->trigger();
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_TRUE(documents.documents().empty());
    QCoreApplication::processEvents();
    for (const auto& w : windows) EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_FALSE(context()->hasChanges()) << "the library was saved";
    const QList<ManagedObject*> records = comicRecords();
    ASSERT_EQ(records.size(), 2);
    for (ManagedObject* record : records) {
        EXPECT_EQ(record->valueForKey("status").toInt(), 0);
        EXPECT_TRUE(record->valueForKey("lastReadingDate").isValid());
        EXPECT_EQ(record->valueForKeyPath("docInfo.lastPagePosition").toInt(), 2) << "the page turned to";
    }
}

TEST_F(App, AFailingSaveAtQuitCancelsThenQuitsAnyway) {
    ASSERT_EQ(controller->launch({comic("one.cbz")}), 1);
    int saves = 0;
    // Replacing the hook makes the save fail without touching the store, so the reader's changes
    // stay in the context. The counter shows later that each attempt to quit tried to save.
    controller->lifecycle().hooks().save = [&](Error* error) {
        ++saves;
        setError(error, "test", 1, "The library could not be written.");
        return false;
    };
    // Answers are taken in order: "OK" closes the alert with the save's error, "Cancel" answers
    // the question whether to quit anyway.
    prompter.answer("OK");
    prompter.answer("Cancel");
    controller->requestTermination(ApplicationLifecycle::Reason::Quit);
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_TRUE(documents.documents().empty()) << "the reading windows are closed already";
    // The reading windows close before the save is tried, so a cancelled quit would leave the
    // application without a window if the library were not shown.
    EXPECT_EQ(libraryShown, 1) << "a window remains";
    EXPECT_TRUE(context()->hasChanges()) << "the changes stay in memory";
    ASSERT_EQ(prompter.alerts().size(), 2);
    EXPECT_EQ(prompter.alerts()[1].informativeText, "Could not save changes while quitting. Quit anyway?");

    prompter.answer("OK");
    prompter.answer("Quit anyway");
    // The cancelled attempt must not block this one: it saves again, making `saves` 2, and exits
    // once although that save fails too.
    controller->menus().action(A::Quit)->trigger();
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(saves, 2);
}

// Qt's own session manager, which it hands over when the session ends.
QSessionManager& sessionManager() {
    // Qt does not let other code construct a session manager, so the one it keeps as a child of
    // the application object is looked up.
    auto* manager = qApp->findChild<QSessionManager*>();
    EXPECT_NE(manager, nullptr);
    return *manager;
}

// Four comics of two pages each wait in a folder, and the application has been launched without
// comics, ready for an import that is interrupted at a chosen run.
struct Import : App {
    Import() {
        for (int i = 1; i <= 4; ++i) test::writeComicFile(folder.filePath(QStringLiteral("c%1.cbz").arg(i)), 2);
        ComicIndexer::sharedInstance().setManagedObjectContext(context());
        // Launching has to be finished before the import: a signal that comes earlier is held back
        // until then, and the import would not be stopped by it.
        controller->launch({});
    }
    // Installs a factory whose session fires `event` at the given run, then imports the folder.
    // The call returns when the import has ended, so the event happens within it.
    ComicImportResult importWithEventAt(int run, std::function<void()> event) {
        ComicIndexer::sharedInstance().setProgressSessionFactory(
            [run, event] { return std::make_unique<SessionWithEvent>(run, event); });
        return ComicIndexer::sharedInstance().indexComicArchivesAtPaths({folder.path()});
    }
    void expectTheImportStopsThenTheApplicationQuits(const std::function<void()>& end);
    QTemporaryDir folder;
};

TEST_F(Import, QuitIsRefusedWhileAnImportRuns) {
    // Runs 1 and 2 are the scan; run 4 comes before the second comic.
    const auto result = importWithEventAt(4, [this] { controller->menus().action(A::Quit)->trigger(); });
    EXPECT_EQ(result.outcome, ComicImportResult::Outcome::Finished);
    // The refused quit leaves the import alone: all four comics arrive, although the quit came
    // before the second.
    EXPECT_EQ(result.imported, 4);
    ASSERT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(prompter.alerts()[0].informativeText, ApplicationLifecycle::busyMessage());
    // Gives an exit that was merely postponed the time to show itself; without the wait, a quit
    // that came late would go unnoticed.
    QTest::qWait(50);
    EXPECT_TRUE(exits.isEmpty());
}

// A signal and the end of the session alike: the import stops as "Yes"
// would, and the way out follows once it has returned.
void Import::expectTheImportStopsThenTheApplicationQuits(const std::function<void()>& end) {
    const auto result = importWithEventAt(4, [&end] {
        end();
        // The stop may arrive through the event loop, so events are processed until it is
        // requested. The bound of 100 rounds of at most 10 ms, about one second, keeps a missing
        // stop from hanging the test.
        for (int i = 0; i < 100 && !ModalJob::stopRequested(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    EXPECT_EQ(result.outcome, ComicImportResult::Outcome::Kept);
    // The event comes at run 4, before the second comic, and that comic is still imported: 2 of
    // the 4 are kept.
    EXPECT_EQ(result.imported, 2);
    EXPECT_TRUE(exits.isEmpty()) << "not before the import has returned";
    // The exit follows from the event loop after the import has returned, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits == QList<int>{0}; }));
    EXPECT_TRUE(prompter.alerts().isEmpty()) << "nobody is asked";
    EXPECT_EQ(comicRecords().size(), 2);
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(Import, SigtermStopsTheImportKeepingWhatWasImportedThenQuits) {
    // The default action of SIGTERM would end the test program, so this relies on the controller
    // having its handler in place.
    expectTheImportStopsThenTheApplicationQuits([] { ::raise(SIGTERM); });
}

TEST_F(Import, TheEndOfTheSessionStopsTheImportKeepingWhatWasImportedThenQuits) {
    // Emitting the signal by hand stands for the desktop ending the session; no real session has
    // to end.
    expectTheImportStopsThenTheApplicationQuits([] { emit qApp->commitDataRequest(sessionManager()); });
}

TEST_F(App, TheEndOfTheSessionTakesTheWayOut) {
    ASSERT_EQ(controller->launch({comic("one.cbz")}), 1);
    windowOf(documents.documents().front())->doGoToNextPage();
    // The exit is expected as soon as the emit returns, with no events processed between: closing,
    // saving and leaving all happen inside the signal's delivery.
    emit qApp->commitDataRequest(sessionManager());
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_TRUE(documents.documents().empty()) << "the reading window closed";
    EXPECT_FALSE(context()->hasChanges()) << "the library was saved";
    ASSERT_EQ(comicRecords().size(), 1);
    EXPECT_EQ(comicRecords().front()->valueForKeyPath("docInfo.lastPagePosition").toInt(), 2);
}

TEST_F(App, FullScreenClosesBeforeAnAlertIsShown) {
    ASSERT_EQ(controller->launch({comic("one.cbz")}), 1);
    ComicWindowController* reader = windowOf(documents.documents().front());
    ASSERT_NE(reader, nullptr);
    reader->myToggleFullScreen(nullptr);
    ASSERT_NE(FullScreenWindow::current(), nullptr);
    // Starts as true so that the check below also fails if no alert comes; the alert itself must
    // find the full screen window gone.
    bool fullScreenAtAlert = true;
    prompter.onAlert = [&](const Alert&) { fullScreenAtAlert = FullScreenWindow::current() != nullptr; };
    const QString store = applicationSupportFolder() + '/' + ComicAppDelegate::storeFileName();
    // The failure is set up at the store file and not by replacing the save hook, so the Save
    // command runs its real path to the alert.
    ASSERT_TRUE(test::setStoreWritesFail(store, true));
    reader->doGoToNextPage();
    // Lets the page turn reach the context; with nothing changed there, Save would have nothing to
    // fail on.
    QCoreApplication::processEvents();
    ASSERT_TRUE(context()->hasChanges());
    controller->menus().action(A::Save)->trigger();
    ASSERT_EQ(prompter.alerts().size(), 1) << "the failed save is shown";
    EXPECT_FALSE(fullScreenAtAlert);
    // Writing works again before teardown closes the reader.
    ASSERT_TRUE(test::setStoreWritesFail(store, false));
}

// SIGTERM while "Quit anyway?" waits for an answer: the alert's own loop
// hears of it, the alert goes unanswered and the process ends.
TEST_F(App, ASignalWhileQuitAnywayIsAskedEndsTheAlertAndQuits) {
    ASSERT_EQ(controller->launch({comic("one.cbz")}), 1);
    controller->lifecycle().hooks().save = [](Error* error) {
        setError(error, "test", 1, "The library could not be written.");
        return false;
    };
    prompter.answer("OK");
    prompter.answer("Cancel");
    prompter.onAlert = [&](const Alert& alert) {
        // The first alert, which reports the failed save, has no such button and is passed over,
        // so the signal comes at the second one.
        if (!alert.buttons.contains("Quit anyway")) return;
        ::raise(SIGTERM);
        // Plays the alert's own loop: events are processed until the dismissal has been noted, or
        // for 100 rounds at most.
        for (int i = 0; i < 100 && prompter.dismissals() == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    controller->requestTermination(ApplicationLifecycle::Reason::Quit);
    EXPECT_EQ(prompter.dismissals(), 1);
    EXPECT_EQ(exits, QList<int>{0});
    // Taking the queued "Cancel" would have shown the library window, so a count of 0 proves that
    // the dismissal won.
    EXPECT_EQ(libraryShown, 0) << "the Cancel that came later is not taken";
    EXPECT_TRUE(documents.documents().empty());
}

TEST_F(App, ASignalBeforeLaunchingHasFinishedWaitsForIt) {
    ::raise(SIGTERM);
    // Gives the signal ample chance to be handled; the exit list must stay empty because launching
    // has not finished.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(exits.isEmpty()) << "the store is still opening";
    ASSERT_EQ(controller->launch({comic("one.cbz")}), 1);
    // Once launching is done, the held signal takes effect from the event loop, so the exit is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits == QList<int>{0}; }));
    EXPECT_TRUE(documents.documents().empty()) << "the comic opened at launch was closed on the way out";
}

TEST_F(App, ALaunchWhoseComicFailsShowsTheLibraryWindow) {
    // The name is that of a comic but the content is not, so the failure comes on opening the
    // file.
    QFile bad(comics.filePath("bad.cbz"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a comic");
    bad.close();
    EXPECT_EQ(controller->launch({bad.fileName()}), 0);
    EXPECT_EQ(prompter.alerts().size(), 1) << "the failure is presented";
    EXPECT_EQ(libraryShown, 1);
    EXPECT_EQ(controller->launch({}), 0);
    EXPECT_EQ(libraryShown, 2) << "and a launch without comics";
}

TEST_F(App, ClosingTheLastWindowQuits) {
    ASSERT_EQ(controller->launch({comic("one.cbz")}), 1);
    // The first start's help window is one more window; it goes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(HelpViewer::viewerFor("Vellumine Help")); }));
    HelpViewer::viewerFor("Vellumine Help")->close();
    // Qt tells of the last window only from inside its main loop.
    controller->setExit([this](int status) {
        exits << status;
        QCoreApplication::exit(status);
    });
    // The zero timer fires once exec() is running, so the close happens inside the main loop.
    QTimer::singleShot(0, qApp, [this] { windowOf(documents.documents().front())->performClose(); });
    // A guard against hanging: if closing the window does not quit, exec() returns 99 after ten
    // seconds and the check for 0 fails.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(App, AFirstStartShowsTheHelpOnceAndAMissingDocumentOpensNothing) {
    ASSERT_NE(context(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(HelpViewer::viewerFor("Vellumine Help")); }));
    EXPECT_EQ(HelpViewer::viewerFor("Vellumine Help")->windowTitle(), "Vellumine Help");
    // Removed so that the later check can find nothing but a viewer opened by the second start.
    delete HelpViewer::viewerFor("Vellumine Help");

    // A second start on the same library.
    delegate.reset();
    delegate = test::openApplicationStore(*controller, exits);
    ASSERT_NE(context(), nullptr);
    // The help of the first start had to be waited for, so the second start gets a moment too
    // before its absence counts.
    QTest::qWait(20);
    EXPECT_FALSE(HelpViewer::viewerFor("Vellumine Help"));

    QTemporaryDir empty;
    // Points the resources to an empty folder: the release notes have no document there and open
    // nothing, while the keyboard controls need none.
    qputenv("VLM_RESOURCES_DIR", empty.path().toUtf8());
    controller->menus().action(A::ReleaseNotes)->trigger();
    EXPECT_FALSE(HelpViewer::viewerFor("Release Notes"));
    controller->menus().action(A::KeyboardControls)->trigger();
    EXPECT_TRUE(HelpViewer::viewerFor("Keyboard Controls")) << "written from the command table";
    // The variable belongs to the whole process and would hide the resources from later tests.
    qunsetenv("VLM_RESOURCES_DIR");
}

TEST_F(App, OpenTakesComicFilesAndFoldersFromTheOpenPanel) {
    ScriptedFilePanels panels;
    ScopedFilePanels installed(&panels);
    const QString folder = comics.filePath("folder comic");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder holds p1.png and p2.png and must open as one comic, so the file and the folder
    // together make two documents.
    for (int i = 1; i <= 2; ++i) {
        QImage page(30, 40, QImage::Format_RGB32);
        page.fill(Qt::gray);
        ASSERT_TRUE(page.save(QStringLiteral("%1/p%2.png").arg(folder).arg(i)));
    }
    // The answer is queued first, because the panel is run and answered inside trigger().
    panels.answer({comic("one.cbz"), folder});
    controller->menus().action(A::Open)->trigger();
    ASSERT_EQ(panels.requests().size(), 1);
    EXPECT_TRUE(panels.requests()[0].canChooseDirectories);
    EXPECT_TRUE(panels.requests()[0].allowsMultipleSelection);
    EXPECT_EQ(documents.documents().size(), 2u);

    // A cancelled panel changes nothing: still two documents, and no alert.
    panels.answerCancel();
    controller->menus().action(A::Open)->trigger();
    EXPECT_EQ(documents.documents().size(), 2u);
    EXPECT_TRUE(prompter.alerts().isEmpty());
}

TEST_F(App, WebPagesAreSettingsAndHiddenWhileUnset) {
    QMainWindow window;
    controller->installMenusInto(&window);
    QMenu* help = ApplicationMenus::menuIn(window.menuBar(), "helpMenu");
    ASSERT_NE(help, nullptr);
    auto& values = UserDefaultsController::shared();
    values.setValue(settings::homePageURL, QVariant());
    values.setValue(settings::mailingListURL, "file:///etc/passwd");
    // Visibility is worked out when the menu is about to show, so the signal is emitted by hand
    // after the settings change.
    emit help->aboutToShow();
    EXPECT_FALSE(controller->menus().action(A::HomePage)->isVisible());
    EXPECT_FALSE(controller->menus().action(A::MailingList)->isVisible()) << "only web pages";
    values.setValue(settings::homePageURL, "https://vellumine.example/");
    emit help->aboutToShow();
    EXPECT_TRUE(controller->menus().action(A::HomePage)->isVisible());
    // Settings are shared by the whole run, so both are unset again for the tests that follow.
    values.setValue(settings::homePageURL, QVariant());
    values.setValue(settings::mailingListURL, QVariant());
}

TEST_F(App, LibraryWindowOnlyCommandsWaitForTheirHandlers) {
    // validate() brings the enabled states up to date; a command with no handler is disabled by
    // it.
    controller->menus().validate();
    EXPECT_FALSE(controller->menus().action(A::Import)->isEnabled());
    bool imported = false;
    controller->menus().setHandler(A::Import, [&] { imported = true; });
    controller->menus().action(A::Import)->trigger();
    EXPECT_TRUE(imported);
    // An empty function counts as no handler, so the Library command is disabled at the next
    // validation.
    controller->libraryWindow().show = {};
    controller->menus().validate();
    EXPECT_FALSE(controller->menus().action(A::Library)->isEnabled());
}

}  // namespace
}  // namespace vlm
