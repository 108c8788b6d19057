// labels: lifecycle
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "library/LibraryModel.h"
#include "library/ProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "library/SettingsKeys.h"
#include "librarywindow/logic/ApplicationLifecycle.h"
#include "platform/CrashReporter.h"
#include "platform/ManagedObjectContext.h"
#include "platform/OperationQueue.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using Reason = ApplicationLifecycle::Reason;
using Outcome = ApplicationLifecycle::Outcome;

// The hooks of a life cycle that logs what it is asked to do.
struct Fixture : testing::Test {
    // The prompter is declared before the scope that installs it, so it exists first and is
    // destroyed last.
    Fixture() : scope(&prompter) {
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        // An in-memory store gives the life cycle a real context without any file.
        coordinator->addPersistentStore(PersistentStoreCoordinator::InMemoryStoreType(), {});
        context = std::make_unique<ManagedObjectContext>(coordinator);

        // The hooks read the fixture's flags when they are called, so a test can change a flag
        // between two calls. Those that do something write to `log`, which makes the order of the
        // steps comparable as one list.
        ApplicationLifecycle::Hooks& h = lifecycle.hooks();
        h.anyReadingWindowOpen = [this] { return readingWindows; };
        h.showMainApplicationWindow = [this] { log << "show library"; };
        h.showCrashReport = [this](const QString& path) { log << "show report " + QFileInfo(path).fileName(); };
        h.closeReadingWindows = [this] { log << "close reading windows"; };
        h.context = [this] { return withContext ? context.get() : nullptr; };
        h.commitEditing = [this] {
            log << "commit";
            return commits;
        };
        h.save = [this](Error* error) {
            log << "save";
            if (saveFails) setError(error, "test", 1, "The disk is full.");
            return !saveFails;
        };
        h.workerQueue = [this] { return &queue; };
        h.dropWorkerQueue = [this] { log << "drop queue"; };
        h.saveUserInterfacePositions = [this] { log << "store layout"; };
        h.report = [this](const QString& line) { log << "stderr " + line; };
        // The exit just logs, so terminate() returns and its outcome can be checked.
        h.exit = [this](int status) { log << QStringLiteral("exit %1").arg(status); };
    }

    QStringList alertTexts() const {
        QStringList out;
        // Joins each alert into one line; an empty informative text leaves two spaces between the
        // bars, as in "The disk is full. |  | OK".
        for (const Alert& a : prompter.alerts()) out << a.message + " | " + a.informativeText + " | " + a.buttons.join('/');
        return out;
    }

    ScriptedPrompter prompter;
    ScopedPrompter scope;
    std::unique_ptr<ManagedObjectContext> context;
    OperationQueue queue{"worker", 1};
    ApplicationLifecycle lifecycle;
    QStringList log;
    // The defaults describe a quit that goes through: a store exists, editing commits and the save
    // succeeds.
    bool readingWindows = false, withContext = true, commits = true, saveFails = false;
};

TEST_F(Fixture, QuitClosesTheReadingWindowsThenSavesThenStopsTheQueueAndStoresTheLayout) {
    EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Terminated);
    // Closing comes first so that what the reading windows store is part of the save; the queue
    // and the layout follow once the save can no longer cancel the quit.
    EXPECT_EQ(log, (QStringList{"close reading windows", "commit", "save", "drop queue", "store layout", "exit 0"}));
    EXPECT_TRUE(prompter.alerts().isEmpty());
    EXPECT_TRUE(queue.isSuspended());
}

TEST_F(Fixture, EveryWayOutTakesThePath) {
    for (Reason reason : {Reason::Quit, Reason::LastWindowClosed, Reason::SessionEnd, Reason::Signal}) {
        // Each reason gets a life cycle of its own over a copy of the same hooks, all writing to
        // the one log, which is why it is cleared each time.
        ApplicationLifecycle fresh(lifecycle.hooks());
        log.clear();
        EXPECT_EQ(fresh.terminate(reason), Outcome::Terminated);
        EXPECT_EQ(log.first(), "close reading windows");
        EXPECT_EQ(log.last(), "exit 0");
    }
}

TEST_F(Fixture, AFailedSaveAsksAndCancelKeepsTheApplicationWithAWindow) {
    saveFails = true;
    prompter.answer("OK");
    prompter.answer("Cancel");
    EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Cancelled);
    EXPECT_EQ(alertTexts(), (QStringList{
                                "The disk is full. |  | OK",
                                "Alert | Could not save changes while quitting. Quit anyway? | Quit anyway/Cancel",
                            }));
    // Cancel takes effect before the queue is dropped or the layout stored, so the application can
    // go on working.
    EXPECT_EQ(log, (QStringList{"close reading windows", "commit", "save", "show library"}));
    // Were this still true, the second attempt below could not start afresh.
    EXPECT_FALSE(lifecycle.isTerminating());

    // The changes are still in memory; the second attempt may quit anyway.
    log.clear();
    prompter.answer("OK");
    prompter.answer("Quit anyway");
    EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Terminated);
    EXPECT_EQ(log.last(), "exit 0");
}

TEST_F(Fixture, UnderASignalAFailedSaveGoesToStderrWithoutAsking) {
    saveFails = true;
    EXPECT_EQ(lifecycle.terminate(Reason::Signal), Outcome::Terminated);
    EXPECT_TRUE(prompter.alerts().isEmpty());
    ASSERT_TRUE(log.contains("exit 0"));
    // value(0) yields an empty string when no such line exists, so a missing report fails the
    // check without an index out of range.
    EXPECT_TRUE(log.filter("stderr ").value(0).contains("The disk is full.")) << log.join('\n').toStdString();
}

// A signal comes while one of the failed save's alerts is open (the alert's
// own event loop delivers it): that alert ends unanswered, nothing more is
// asked, and the process ends as under a signal.
TEST_F(Fixture, ASignalWhileTheFailedSaveIsAskedAboutEndsTheAlertAndQuits) {
    // Fires `signal` during the alert numbered `at`, counted from 1. The base class runs first, so
    // the alert is already recorded and its scripted answer taken; Dismissed is then returned in
    // its place. With `at` left at 0 the signal does not fire, since at least one alert is
    // recorded by then.
    struct SignalledPrompter : ScriptedPrompter {
        int at = 0;
        std::function<void()> signal;
        int runAlert(const Alert& alert) override {
            const int answer = ScriptedPrompter::runAlert(alert);
            // With `at` 2, the first alert leaves a count of 1 and returns its "OK"; the second
            // makes it 2 and is dismissed.
            if (alerts().size() == at) {
                signal();
                return Dismissed;
            }
            return answer;
        }
    };
    saveFails = true;
    // Alert 1 reports the save's error, alert 2 asks whether to quit anyway.
    for (const int at : {1, 2}) {
        SCOPED_TRACE(at);
        // A run of its own: a terminated life cycle stays terminated.
        ApplicationLifecycle run(lifecycle.hooks());
        SignalledPrompter asking;
        ScopedPrompter installed(&asking);
        asking.at = at;
        // The nested call does not start a second way out: it is told that one is running, and the
        // outer call, once its alert is dismissed, ends as Terminated.
        asking.signal = [&run] { EXPECT_EQ(run.terminate(Reason::Signal), Outcome::AlreadyRunning); };
        asking.answer("OK");
        asking.answer("Cancel");  // what the user would have pressed later
        log.clear();
        EXPECT_EQ(run.terminate(Reason::Quit), Outcome::Terminated);
        EXPECT_EQ(asking.dismissals(), 1);
        EXPECT_EQ(asking.alerts().size(), at) << "nothing is asked after the signal";
        // The error goes to stderr once, whichever of the two alerts was interrupted.
        EXPECT_EQ(log.filter("stderr ").size(), 1);
        EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"drop queue", "store layout", "exit 0"}));
    }

    // Without a signal the next quit asks again.
    SignalledPrompter asking;
    ScopedPrompter installed(&asking);
    asking.answer("OK");
    asking.answer("Cancel");
    // The fixture's own life cycle has not been terminated by the runs above, so it can show the
    // plain case: both alerts answered, none dismissed.
    EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Cancelled);
    EXPECT_EQ(asking.alerts().size(), 2);
    EXPECT_EQ(asking.dismissals(), 0);
}

TEST_F(Fixture, AFailedCommitCancelsAndAMissingStoreSavesNothing) {
    commits = false;
    // A commit that fails ends the attempt before the save, and as the outcome is Cancelled the
    // same life cycle can be used again below.
    EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Cancelled);
    EXPECT_FALSE(log.contains("save"));
    commits = true;
    withContext = false;
    log.clear();
    EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Terminated);
    // With no context there is nothing to commit or save, yet the rest of the path runs and exits.
    EXPECT_EQ(log, (QStringList{"close reading windows", "drop queue", "store layout", "exit 0"}));
}

TEST_F(Fixture, QuitIsRefusedDuringALongJobAndASignalStopsTheJobFirst) {
    {
        // The job counts as running for as long as this object lives, so the closing brace is its
        // end.
        const ModalJob::Scope job;
        EXPECT_EQ(lifecycle.terminate(Reason::Quit), Outcome::Refused);
        EXPECT_EQ(lifecycle.terminate(Reason::LastWindowClosed), Outcome::Refused);
        // Each of the two refusals showed its own alert.
        ASSERT_EQ(prompter.alerts().size(), 2);
        EXPECT_EQ(prompter.alerts()[0].informativeText, ApplicationLifecycle::busyMessage());
        EXPECT_FALSE(ModalJob::stopRequested());
        EXPECT_TRUE(log.isEmpty()) << "nothing closed";

        // Unlike a quit, a signal asks the job to stop; the way out itself is put off, so nothing
        // is logged yet.
        EXPECT_EQ(lifecycle.terminate(Reason::Signal), Outcome::Deferred);
        EXPECT_TRUE(ModalJob::stopRequested());
        EXPECT_TRUE(log.isEmpty());
    }
    EXPECT_FALSE(ModalJob::stopRequested()) << "the request ends with the job";
    EXPECT_EQ(lifecycle.terminate(Reason::Signal), Outcome::Terminated);
}

TEST_F(Fixture, TheWorkerQueueIsWaitedForBeforeTheStoreGoes) {
    // Both are written on the worker's thread and read on the test's, hence atomic.
    std::atomic<bool> finished{false};
    std::atomic<int> started{0};
    // Runs until it is cancelled, so the queue can become empty only if the job is told to stop.
    queue.addOperation([&](Operation& op) {
        ++started;
        while (!op.isCancelled()) std::this_thread::yield();
        finished = true;
    });
    // The queue runs one operation at a time, so this one has to wait behind the first.
    queue.addOperation([&](Operation&) { ++started; });
    while (started == 0) std::this_thread::yield();
    // Called once the first operation is known to run; earlier, it might be cancelled while still
    // waiting, and `finished` would stay false.
    lifecycle.applicationWillTerminate();
    EXPECT_TRUE(finished) << "the running job was cancelled and waited for";
    EXPECT_EQ(started, 1) << "the waiting one never ran";
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST_F(Fixture, LaunchShowsTheLibraryOnlyWhenNoReadingWindowIsOpen) {
    // Comes before the settings are touched, so that they are written in a temporary home.
    test::TempHome home;
    // Planted so that the last check can show that launching removes this setting.
    UserDefaultsController::shared().setValue(settings::softwareUpdateFeedURL, "https://example.invalid/feed");
    for (bool reading : {true, false}) {
        readingWindows = reading;
        log.clear();
        lifecycle.applicationDidFinishLaunching({});
        EXPECT_EQ(log.contains("show library"), !reading);
    }
    EXPECT_FALSE(UserDefaultsController::shared().defaults().contains(settings::softwareUpdateFeedURL));
}

TEST_F(Fixture, ACrashReportLeftBehindIsOfferedOnceAtTheNextLaunch) {
    test::TempHome home;
    const QString folder = stateFolder();
    QDir().mkpath(folder);
    QFile planted(folder + "/crash-20270101-120000-99999999.txt");
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("Ended by signal 11\n");
    planted.close();

    // With a reading window open the library is not shown, which leaves the report as the one
    // entry expected in the log.
    readingWindows = true;
    prompter.answer("Show Report");
    lifecycle.applicationDidFinishLaunching(folder);
    ASSERT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(prompter.alerts()[0].buttons, (QStringList{"Show Report", "Not Now"}));
    EXPECT_TRUE(prompter.alerts()[0].informativeText.contains(folder));
    // The report has been renamed with ".seen" by the time it is shown; that takes it out of the
    // pending ones, and the next launch finds nothing to offer.
    EXPECT_EQ(log, QStringList{"show report crash-20270101-120000-99999999.txt.seen"});
    EXPECT_TRUE(CrashReporter::pendingReports(folder).isEmpty());

    // No answer is prepared here, as no further alert may come.
    lifecycle.applicationDidFinishLaunching(folder);
    EXPECT_EQ(prompter.alerts().size(), 1) << "offered once";
}

TEST_F(Fixture, ReopenBringsTheLibraryForwardWithOrWithoutOtherWindows) {
    EXPECT_TRUE(lifecycle.applicationShouldHandleReopen(false));
    EXPECT_TRUE(lifecycle.applicationShouldHandleReopen(true));
    EXPECT_EQ(log, (QStringList{"show library", "show library"}));
    EXPECT_FALSE(ApplicationLifecycle::applicationShouldOpenUntitledFile());
}

}  // namespace
}  // namespace vlm
