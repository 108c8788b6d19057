/*
 * Chooses the kind of progress session, tracks running jobs with a shared stop flag, and builds
 * checkpoint() and showSummary() from the session's own operations.
 */
#include "library/ProgressSession.h"

#include <QApplication>
#include <QGuiApplication>

#include "library/ScriptedProgressSession.h"
#include "library/TSRIndexerDialogController.h"
#include "platform/Localized.h"

namespace vlm {

bool hasInteractiveScreen() {
    // The cast gives null without a widget application, and the platform name is then not asked
    // for.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen");
}

std::unique_ptr<ProgressSession> makeProgressSession() {
    if (hasInteractiveScreen())
        return std::make_unique<TSRIndexerDialogController>();
    return std::make_unique<ScriptedProgressSession>();
}

namespace {
int gRunningJobs = 0;
bool gStopRequested = false;
}  // namespace

ModalJob::Scope::Scope() { ++gRunningJobs; }

ModalJob::Scope::~Scope() {
    // Jobs can nest: a stop requested at depth two survives the inner scope's end (2 to 1) and is
    // cleared with the outer one (1 to 0).
    if (--gRunningJobs == 0) gStopRequested = false;
}

bool ModalJob::isRunning() { return gRunningJobs > 0; }

bool ModalJob::stopRequested() { return gStopRequested; }

void ModalJob::requestStop() {
    // Ignored when idle, or the next job would start already stopped.
    if (gRunningJobs > 0) gStopRequested = true;
}

bool ProgressSession::checkpoint(const std::function<bool()>& resume) {
    if (runModalSession()) return true;
    if (!resume || !resume()) return false;
    // The stopped session is ended and a new one begun, so that work can go on after `resume`
    // agrees.
    endModalSession();
    beginModalSession();
    return true;
}

void ProgressSession::showSummary(const QString& message, const QString& filename) {
    setValueForKeyPath(QStringLiteral("properties.defaultButtonTitle"), L("OK"));
    setValueForKeyPath(QStringLiteral("properties.message"), message);
    setValueForKeyPath(QStringLiteral("properties.filename"), filename);
    // The summary must be dismissable even if the job hid the button while it worked.
    setValueForKeyPath(QStringLiteral("properties.isCancelHidden"), false);
    enableDefaultButtonCell();
    runUntilStopped();
    disableDefaultButtonCell();
}

}  // namespace vlm
