// The modal progress session that long jobs (import, store upgrades, metadata
// batches) drive from their loops on the main thread.
//
// A job begins the session, runs it once between items and takes a run that
// no longer reports that the session goes on as the user's Cancel. After a
// stop, every further run reports the stop until the session is ended and a
// new one begun on the same window; that is how a job resumes. Values are set
// through key paths beginning "properties." ("properties.message"), the keys
// the dialog's controls show. Jobs see only this interface, so they run
// headless in tests with a scripted session.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace vlm {

class ProgressSession {
public:
    virtual ~ProgressSession() = default;

    // Begins a modal session for the window (showing it) and brings it to the front.
    virtual void beginModalSession() = 0;
    // Handles the pending events once. True while the session goes on; false
    // once its button has stopped it.
    virtual bool runModalSession() = 0;
    // Runs the session until its button stops it (a final summary's "OK").
    virtual void runUntilStopped() = 0;
    virtual void endModalSession() = 0;
    // Closes the window; the session is over for good.
    virtual void closeWindow() = 0;

    // "properties.<key>" for the keys windowTitle, message, filename,
    // currentIndex, maxIndex, isCancelHidden, defaultButtonTitle, statusString.
    virtual void setValueForKeyPath(const QString& keyPath, const QVariant& value) = 0;
    virtual QVariant valueForKeyPath(const QString& keyPath) const = 0;

    // Makes the button the default one (Return presses it) or leaves the window without one.
    virtual void enableDefaultButtonCell() = 0;
    virtual void disableDefaultButtonCell() = 0;

    // The run between two items: runs the session once and, on a stop, asks
    // `resume` whether to go on. Going on ends the session and begins a new
    // one on the same window. False means the job should stop.
    bool checkpoint(const std::function<bool()>& resume);

    // The closing summary: "OK" as the button's title, the two lines, Return
    // presses the button; returns once the user has pressed it.
    void showSummary(const QString& message, const QString& filename);
};

using ProgressSessionFactory = std::function<std::unique_ptr<ProgressSession>()>;

// The long job running now (an import or a metadata batch), for the ways out
// of the application: quitting is refused while one runs, and a termination
// signal or the end of the session asks it to stop keeping its work, as the
// user's "Yes" to its stop question would, without asking. A job holds a
// Scope while it runs and looks at stopRequested() between two items.
class ModalJob {
public:
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
    static bool isRunning();
    static bool stopRequested();
    // Asks the running job (if any) to stop after the current item.
    static void requestStop();
};

// True when windows can be shown to someone: a widget application on a real
// screen, not the probe or the offscreen platform of the tests.
bool hasInteractiveScreen();

// The session a job uses by default: the modal dialog on a screen; without
// one (the probe, the offscreen platform) a silent session that never stops.
std::unique_ptr<ProgressSession> makeProgressSession();

}  // namespace vlm
