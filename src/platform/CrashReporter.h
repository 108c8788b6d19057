// The crash reporter: on a fatal signal it writes what the program was doing
// (the signal and a backtrace) into a report file in the state folder, and
// the next start finds the reports left behind. Nothing is sent anywhere.
//
// The report file is opened when the handler is installed, so the handler
// itself only writes to an open descriptor (async-signal-safe: write(2) and
// backtrace_symbols_fd), on an alternate stack so that a stack overflow is
// reported too; then the signal's default action runs, so the exit status
// and any core dump are what they would have been. A run that ends normally
// removes its empty file; one killed outright leaves an empty file, which a
// later start clears away. File names carry the process id, so several
// running copies each have their own.
//
// Sanitizer builds have fatal-signal handlers of their own: there
// installForApplication() installs nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vlm {

class CrashReporter {
public:
    // Whether this is a build with AddressSanitizer (whose handlers stay).
    static bool isSanitizerBuild();

    // The application's reporter: reports go to stateFolder(); false (and
    // nothing installed) in a sanitizer build or when the file cannot be made.
    static bool installForApplication();
    // Installs the handlers with a report file in `folder` whose report
    // begins with `header`; false when the file cannot be made.
    static bool install(const QString& folder, const QByteArray& header);
    // Restores the previous handlers and removes the (empty) report file.
    static void uninstall();
    // The report file of this run ("crash-<time>-<pid>.txt"); empty when none.
    static QString currentReportPath();

    // Writes one report for `signal` to `fd`: the header given to install(),
    // the signal's number and name, and the backtrace of the calling thread.
    // Async-signal-safe.
    static void writeReport(int fd, int signal);

    // The reports earlier runs left in `folder`, oldest first. Empty files of
    // processes that no longer run are removed on the way.
    static QStringList pendingReports(const QString& folder);
    // Marks a report as offered: it is kept beside the others as
    // "<name>.seen" and no longer pending. Answers the new path.
    static QString markSeen(const QString& report);
};

}  // namespace vlm
