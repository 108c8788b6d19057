/*
 * Prepares a crash report file while the program is healthy, fills it from a signal handler if the
 * program dies, and lists what earlier runs left. install() opens the file, copies the header into
 * a static buffer and registers the handlers last, so the handler finds its state ready. The
 * handler has writeReport() write to the open descriptor, then lets the signal's default action
 * run. uninstall() undoes this and deletes the file if it is still empty. pendingReports() and
 * markSeen() work on file names alone, so the pattern reportName() produces must stay in step with
 * them.
 */
#include "platform/CrashReporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/StandardFolders.h"

#if defined(__SANITIZE_ADDRESS__)
#define VLM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLM_SANITIZED 1
#endif
#endif

namespace vlm {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kHeaderSize = 1024;
constexpr size_t kAltStackSize = 64 * 1024;

// Everything the handler touches is set up before it can run.
int gFd = -1;
char gHeader[kHeaderSize];
size_t gHeaderLength = 0;
// Entry i holds the action that kSignals[i] had before install(); uninstall() restores by the same
// index.
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];
bool gInstalled = false;
QString gPath;
void* gAltStack = nullptr;
// Set on the first fatal signal, so a different one raised while the report is being written skips
// straight to the default action.
volatile sig_atomic_t gHandling = 0;

void writeAll(int fd, const char* data, size_t length) {
    // write() may take only part of the data, so the loop goes on with the rest; an error other
    // than EINTR abandons the text.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= size_t(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

void writeNumber(int fd, long value) {
    char digits[24];
    int i = sizeof(digits);
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest long. For -42, v is 42, the digits fill
    // slots 23 and 22, the sign takes 21, and three bytes are written.
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative) digits[--i] = '-';
    writeAll(fd, digits + i, sizeof(digits) - size_t(i));
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "";
    }
}

void handler(int signal, siginfo_t*, void*) {
    if (!gHandling) {
        gHandling = 1;
        if (gFd >= 0) {
            CrashReporter::writeReport(gFd, signal);
            ::fsync(gFd);
        }
    }
    // The default action, as if no handler had been installed.
    struct sigaction dfl {};
    // The signal stays blocked while its handler runs, so the one raised below takes effect when
    // the handler returns.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    ::raise(signal);
}

QString reportName() {
    // Fixed-width UTC time makes name order the same as time order, which pendingReports() relies
    // on.
    return QStringLiteral("crash-%1-%2.txt")
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")))
        .arg(::getpid());
}

// Signal 0 only checks that the process exists; EPERM means it does, but belongs to another user.
// Zero and negative ids would address process groups, so they are ruled out first.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// The process id in "crash-<date>-<time>-<pid>.txt"; 0 when there is none.
qint64 pidOfReport(const QString& name) {
    const QString stem = name.chopped(4);  // ".txt"
    // "crash-20240102-030405-4321.txt" gives 4321.
    return stem.mid(stem.lastIndexOf(QLatin1Char('-')) + 1).toLongLong();
}

}  // namespace

bool CrashReporter::isSanitizerBuild() {
#ifdef VLM_SANITIZED
    return true;
#else
    return false;
#endif
}

bool CrashReporter::installForApplication() {
    if (isSanitizerBuild()) return false;
    const QString folder = stateFolder();
    if (folder.isEmpty()) return false;
    const QByteArray header = QStringLiteral("%1 %2 on %3 (%4), Qt %5\nStarted %6\n")
                                  .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                                       QSysInfo::prettyProductName(), QSysInfo::kernelVersion(),
                                       QString::fromLatin1(qVersion()),
                                       QDateTime::currentDateTime().toString(Qt::ISODate))
                                  .toUtf8();
    return install(folder, header);
}

bool CrashReporter::install(const QString& folder, const QByteArray& header) {
    // Without this, gPrevious would record our own handler as the one to restore.
    if (gInstalled) uninstall();
    if (!QDir().mkpath(folder)) return false;
    const QString path = QDir(folder).filePath(reportName());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0) return false;
    gFd = fd;
    gPath = path;
    gHeaderLength = std::min(size_t(header.size()), kHeaderSize);
    std::memcpy(gHeader, header.constData(), gHeaderLength);
    gHandling = 0;

    // backtrace() loads its unwinder on first use, which may allocate: do
    // that now rather than in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    // Allocated once and kept after uninstall(), because the thread still has it registered as its
    // signal stack.
    if (!gAltStack) gAltStack = std::malloc(kAltStackSize);
    if (gAltStack) {
        stack_t stack {};
        stack.ss_sp = gAltStack;
        stack.ss_size = kAltStackSize;
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
    return true;
}

void CrashReporter::uninstall() {
    if (!gInstalled) return;
    // Handlers go back before the descriptor is closed, so none of ours can write to a closed one.
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
    ::close(gFd);
    gFd = -1;
    if (QFileInfo(gPath).size() == 0) QFile::remove(gPath);
    gPath.clear();
}

QString CrashReporter::currentReportPath() { return gPath; }

void CrashReporter::writeReport(int fd, int signal) {
    writeAll(fd, gHeader, gHeaderLength);
    writeText(fd, "Ended by signal ");
    writeNumber(fd, signal);
    writeText(fd, " ");
    writeText(fd, signalName(signal));
    writeText(fd, "\nProcess ");
    writeNumber(fd, long(::getpid()));
    writeText(fd, "\n\nBacktrace of the thread that received it:\n");
    void* frames[64];
    // Takes at most 64 frames, innermost first; a deeper stack loses its outermost callers.
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
}

QStringList CrashReporter::pendingReports(const QString& folder) {
    QStringList reports;
    // The pattern must end in ".txt": that is what keeps files renamed to ".txt.seen" out of the
    // list.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.absoluteFilePath() == gPath) continue;
        const qint64 pid = pidOfReport(file.fileName());
        if (file.size() == 0) {
            // A run that was killed outright; a running copy's file stays.
            if (!processRuns(pid)) QFile::remove(file.absoluteFilePath());
            continue;
        }
        reports << file.absoluteFilePath();
    }
    return reports;  // names begin with the time: oldest first
}

QString CrashReporter::markSeen(const QString& report) {
    const QString seen = report + QStringLiteral(".seen");
    // QFile::rename() does not overwrite, so an earlier ".seen" file has to go first. If renaming
    // fails, the old path is returned and the report stays pending.
    QFile::remove(seen);
    return QFile::rename(report, seen) ? seen : report;
}

}  // namespace vlm
