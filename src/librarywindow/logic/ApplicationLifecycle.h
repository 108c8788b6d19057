// The application's life cycle, as the decisions of the application
// delegate: what the end of launching shows, what a second start without
// files (reopen) brings forward, and the one way out that Quit, closing the
// last window, the end of the session and SIGTERM/SIGINT all take.
//
// The way out (terminate()):
// - Quit and closing the last window are refused, with a message, while an
//   import or a metadata batch runs (their progress dialog is the only thing
//   to work with then). A signal or the end of the session asks the job to
//   stop instead, keeping what it did as "Yes" to its stop question would,
//   and the way out goes on once it has stopped (answer Deferred; the
//   caller asks again after the job).
// - applicationShouldTerminate(): the reading windows close (each stores
//   its reading state), pending edits are committed and the library saved.
//   A failed save shows the error, then "Could not save changes while
//   quitting. Quit anyway?" with "Quit anyway" and "Cancel". "Cancel" keeps
//   the application running with the reading windows closed and the changes
//   in memory, and shows the library window so that a window remains. Under
//   a signal nobody is asked: the failure goes to stderr and the process
//   ends all the same. A signal that comes while the failure is shown or
//   "Quit anyway?" is asked ends that alert unanswered and counts as "Quit
//   anyway" (the failure again to stderr).
// - applicationWillTerminate(): the library window's worker queue is
//   cancelled, suspended and waited for (no cover job may outlive the
//   store), dropped, and the pane layout is stored.
//
// Everything here runs on the main thread; the parts that touch windows
// come in as hooks, so the decisions are tested without a window.
#pragma once

#include <QString>
#include <functional>

#include "platform/Error.h"

namespace vlm {

class ManagedObjectContext;
class OperationQueue;

class ApplicationLifecycle {
public:
    enum class Reason { Quit, LastWindowClosed, SessionEnd, Signal };
    enum class Reply { TerminateNow, TerminateCancel };
    enum class Outcome { Terminated, Cancelled, Refused, Deferred, AlreadyRunning };

    struct Hooks {
        // Launching and reopening.
        std::function<bool()> anyReadingWindowOpen;
        std::function<bool()> anyWindowVisible;
        // Clears the library window's first responder and brings it to the
        // front as the key window.
        std::function<void()> showMainApplicationWindow;
        // Shows a crash report (its path) in the document viewer.
        std::function<void(const QString& path)> showCrashReport;

        // Termination.
        std::function<void()> closeReadingWindows;
        // The main context; none when the store never opened.
        std::function<ManagedObjectContext*()> context;
        // Commits the pending edits of bound controls; false cancels.
        std::function<bool()> commitEditing;
        // Saves the context (the default saves the main context).
        std::function<bool(Error*)> save;
        // The library window's worker queue (none: no queue), and dropping it.
        std::function<OperationQueue*()> workerQueue;
        std::function<void()> dropWorkerQueue;
        // Stores the library window's pane visibility and split positions.
        std::function<void()> saveUserInterfacePositions;
        // Writes a line where a signalled end reports (stderr by default).
        std::function<void(const QString&)> report;
        // Ends the process's event loop with this status.
        std::function<void(int status)> exit;
    };

    explicit ApplicationLifecycle(Hooks hooks = {});

    Hooks& hooks() { return hooks_; }

    // The end of launching: offers the reports earlier crashes left in
    // `crashReports` (a folder; empty: none), removes the software-update
    // feed setting, and shows the library window unless a reading window is
    // open (a comic whose opening failed leaves none, so the library shows).
    void applicationDidFinishLaunching(const QString& crashReports);
    // The reports are offered once each: one alert for the newest, the rest
    // marked seen with it.
    void offerCrashReports(const QString& folder);
    static void clearSoftwareUpdateFeed();

    // A second start without files: the library window comes forward (also
    // when reading windows are on screen). Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // No empty document is ever made.
    static bool applicationShouldOpenUntitledFile() { return false; }

    // The one way out. Terminated: the exit hook has been called.
    Outcome terminate(Reason reason);
    bool isTerminating() const { return terminating_; }

    Reply applicationShouldTerminate(Reason reason);
    void applicationWillTerminate();

    // Cancels, suspends and waits for `queue` (no job outlives the store).
    static void stopWorkerQueue(OperationQueue& queue);

    // The message of a refused quit.
    static QString busyMessage();

private:
    Hooks hooks_;
    bool terminating_ = false;
    // The failed save is being shown or asked about, and a signal came meanwhile.
    bool asking_ = false;
    bool signalledWhileAsking_ = false;
};

}  // namespace vlm
