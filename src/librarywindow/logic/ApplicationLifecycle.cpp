/*
 * Runs the application's start, reopen and shutdown decisions over the Hooks it is given.
 * terminate() is the single way out: it turns away a nested call, deals with a running modal job,
 * then has applicationShouldTerminate() save the library and applicationWillTerminate() stop the
 * worker queue, before the exit hook is called. That order matters, since a cancelled save must
 * leave the queue and the pane layout untouched. terminating_, asking_ and signalledWhileAsking_
 * link an outer terminate() to a second call that arrives while one of its alerts is open.
 */
#include "librarywindow/logic/ApplicationLifecycle.h"

#include <QFileInfo>
#include <cstdio>

#include "library/ProgressSession.h"
#include "library/Prompter.h"
#include "library/SettingsKeys.h"
#include "platform/CrashReporter.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

// Untranslated, as the alert has always read.
const QString kQuitAnyway = QStringLiteral("Quit anyway");
const QString kCancel = QStringLiteral("Cancel");
const QString kCouldNotSave = QStringLiteral("Could not save changes while quitting. Quit anyway?");

}  // namespace

ApplicationLifecycle::ApplicationLifecycle(Hooks hooks) : hooks_(std::move(hooks)) {
    // report and save get defaults because they are called without a check; the other hooks used
    // here are tested first and may be empty.
    if (!hooks_.report)
        hooks_.report = [](const QString& line) {
            std::fprintf(stderr, "%s\n", qPrintable(line));
            std::fflush(stderr);
        };
    if (!hooks_.save)
        hooks_.save = [this](Error* error) {
            // The context is looked up at each save, not at construction, so a context hook set
            // later through hooks() is still used. No context counts as a successful save.
            ManagedObjectContext* context = hooks_.context ? hooks_.context() : nullptr;
            if (!context) return true;
            context->processPendingChanges();
            return context->save(error);
        };
}

QString ApplicationLifecycle::busyMessage() {
    return L("Vellumine cannot quit while comics are being imported or their information is being updated. "
             "Stop that first, or wait until it has finished.");
}

void ApplicationLifecycle::applicationDidFinishLaunching(const QString& crashReports) {
    if (!crashReports.isEmpty()) offerCrashReports(crashReports);
    clearSoftwareUpdateFeed();
    const bool reading = hooks_.anyReadingWindowOpen && hooks_.anyReadingWindowOpen();
    if (!reading && hooks_.showMainApplicationWindow) hooks_.showMainApplicationWindow();
}

void ApplicationLifecycle::offerCrashReports(const QString& folder) {
    const QStringList reports = CrashReporter::pendingReports(folder);
    if (reports.isEmpty()) return;
    QString newest;
    // Every report is marked, but only the path markSeen returned for the last one in the list is
    // kept and offered. With three reports pending, three are marked and one alert is shown.
    for (const QString& report : reports) newest = CrashReporter::markSeen(report);
    Alert alert;
    alert.message = L("Vellumine quit unexpectedly");
    alert.informativeText =
        L("The last time it ran, Vellumine ended because of an internal error. A report of what it was doing "
          "was kept on this computer, in %1; nothing was sent anywhere. Would you like to see it?")
            .arg(QFileInfo(newest).absolutePath());
    alert.buttons = {L("Show Report"), L("Not Now")};
    alert.style = Alert::Style::Informational;
    // The answer is a button index, so 0 is "Show Report".
    if (Prompter::shared().runAlert(alert) == 0 && hooks_.showCrashReport) hooks_.showCrashReport(newest);
}

void ApplicationLifecycle::clearSoftwareUpdateFeed() {
    UserDefaultsController::shared().defaults().remove(QLatin1String(settings::softwareUpdateFeedURL));
}

bool ApplicationLifecycle::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    // Started again from the launcher or a shell: the library comes forward,
    // whatever else is on screen.
    if (hooks_.showMainApplicationWindow) hooks_.showMainApplicationWindow();
    return true;
}

ApplicationLifecycle::Outcome ApplicationLifecycle::terminate(Reason reason) {
    if (terminating_) {
        // A signal while the way out asks about a failed save: nobody is
        // to be asked any more, so the question goes and the process ends.
        if (reason == Reason::Signal && asking_ && !signalledWhileAsking_) {
            signalledWhileAsking_ = true;
            Prompter::shared().dismissAlert();
        }
        return Outcome::AlreadyRunning;
    }
    const bool fromUser = reason == Reason::Quit || reason == Reason::LastWindowClosed;
    // Tested before terminating_ is set, so a refused or deferred call leaves no trace and the
    // caller can simply ask again.
    if (ModalJob::isRunning()) {
        if (fromUser) {
            Alert alert;
            alert.message = L("Vellumine is busy");
            alert.informativeText = busyMessage();
            alert.buttons = {L("OK")};
            Prompter::shared().runAlert(alert);
            return Outcome::Refused;
        }
        ModalJob::requestStop();
        return Outcome::Deferred;
    }
    // Set before any alert can open, so that a call made from within one ends in the branch above.
    // It is cleared again only on cancel; after Terminated, later calls answer AlreadyRunning.
    terminating_ = true;
    signalledWhileAsking_ = false;
    if (applicationShouldTerminate(reason) == Reply::TerminateCancel) {
        terminating_ = false;
        return Outcome::Cancelled;
    }
    applicationWillTerminate();
    if (hooks_.exit) hooks_.exit(0);
    return Outcome::Terminated;
}

ApplicationLifecycle::Reply ApplicationLifecycle::applicationShouldTerminate(Reason reason) {
    // The windows close before the save so that the reading state they store is part of it.
    if (hooks_.closeReadingWindows) hooks_.closeReadingWindows();
    ManagedObjectContext* context = hooks_.context ? hooks_.context() : nullptr;
    if (!context) return Reply::TerminateNow;
    if (hooks_.commitEditing && !hooks_.commitEditing()) return Reply::TerminateCancel;
    Error error;
    if (hooks_.save(&error)) return Reply::TerminateNow;

    const auto endUnasked = [&] {
        hooks_.report(QStringLiteral("Vellumine: could not save changes while quitting: %1").arg(error.describe()));
        return Reply::TerminateNow;
    };
    if (reason == Reason::Signal) return endUnasked();
    asking_ = true;
    Prompter::shared().presentError(error);
    int answer = Prompter::Dismissed;
    // A signal during presentError() has already set the flag, so the second question is never
    // opened.
    if (!signalledWhileAsking_) {
        Alert alert;
        alert.message = L("Alert");
        alert.informativeText = kCouldNotSave;
        alert.buttons = {kQuitAnyway, kCancel};
        answer = Prompter::shared().runAlert(alert);
    }
    asking_ = false;
    // Tested before the answer, because an alert dismissed by the signal carries no choice of the
    // user.
    if (signalledWhileAsking_) return endUnasked();
    // Only index 0 quits; any other result, including an alert closed without a button, counts as
    // "Cancel".
    if (answer == 0) return Reply::TerminateNow;
    // A window must remain: the reading windows are gone already.
    if (hooks_.showMainApplicationWindow) hooks_.showMainApplicationWindow();
    return Reply::TerminateCancel;
}

void ApplicationLifecycle::stopWorkerQueue(OperationQueue& queue) {
    queue.cancelAllOperations();
    queue.setSuspended(true);
    // Cancelled jobs that already run finish on their own; none waits for the main thread then.
    queue.waitUntilAllOperationsAreFinished();
}

void ApplicationLifecycle::applicationWillTerminate() {
    // With no hook or no queue there is nothing to wait for, but the two steps below still run.
    if (OperationQueue* queue = hooks_.workerQueue ? hooks_.workerQueue() : nullptr) stopWorkerQueue(*queue);
    if (hooks_.dropWorkerQueue) hooks_.dropWorkerQueue();
    if (hooks_.saveUserInterfacePositions) hooks_.saveUserInterfacePositions();
}

}  // namespace vlm
