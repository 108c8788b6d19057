// labels: platform lifecycle
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstdlib>
#include <unistd.h>

#include "platform/CrashReporter.h"
#include "platform/StandardFolders.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// A file that cannot be opened reads as empty instead of failing here, so it is the caller's
// content checks that report it.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening alone creates the file, so empty bytes still leave an empty file behind, which the
// pending-reports test needs. ASSERT_TRUE returns from this function only: the test is marked
// failed, but its body goes on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(CrashReporter, AFatalSignalLeavesAReportWithItsBacktrace) {
    // The child runs this test alone in a new process of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test's body again up to the crash: it finds the
    // parent's folder in the environment.
    std::optional<QTemporaryDir> dir;
    // Only the parent finds the variable unset and makes the folder. In the child `dir` stays
    // empty, so the child neither makes nor removes a folder of its own.
    if (!qEnvironmentVariableIsSet("VLM_CRASH_TEST_FOLDER")) {
        dir.emplace();
        qputenv("VLM_CRASH_TEST_FOLDER", dir->filePath("state/Vellumine").toUtf8());
    }
    const QString folder = qEnvironmentVariable("VLM_CRASH_TEST_FOLDER");
    // A failed install exits with status 3, which is not a death by SIGABRT, so it fails the
    // expectation instead of passing for a crash.
    EXPECT_EXIT(
        {
            if (!CrashReporter::install(folder, "Vellumine test header\n")) std::_Exit(3);
            std::abort();
        },
        testing::KilledBySignal(SIGABRT), "");
    // The child is dead by now, so the process id in its file name no longer marks a running copy.
    const QStringList reports = CrashReporter::pendingReports(folder);
    ASSERT_EQ(reports.size(), 1);
    const QByteArray text = readAll(reports[0]);
    EXPECT_TRUE(text.startsWith("Vellumine test header\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ended by signal 6 SIGABRT")) << text.toStdString();
    const qsizetype trace = text.indexOf("Backtrace");
    ASSERT_GE(trace, 0);
    // Cutting at the heading keeps line ends of the header and the signal line out of the count.
    EXPECT_GE(text.mid(trace).count('\n'), 3) << "a frame per line";
    // Without this, a repeated run in the same process would skip making a folder and reuse the
    // path of the deleted one.
    qunsetenv("VLM_CRASH_TEST_FOLDER");
}

TEST(CrashReporter, ANormalEndLeavesNoReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(CrashReporter::install(dir.path(), "header\n"));
    // Taken while the reporter is installed, since the path is needed after uninstall() to see
    // that the file is gone.
    const QString file = CrashReporter::currentReportPath();
    EXPECT_TRUE(QFileInfo(file).isFile()) << "opened before anything can go wrong";
    EXPECT_TRUE(QFileInfo(file).fileName().endsWith(QStringLiteral("-%1.txt").arg(::getpid())));
    EXPECT_TRUE(CrashReporter::pendingReports(dir.path()).isEmpty()) << "this run's file is never pending";
    CrashReporter::uninstall();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(CrashReporter, PendingReportsSkipRunningCopiesAndClearEmptyLeftovers) {
    QTemporaryDir dir;
    const QString dead = "99999999";  // beyond any pid_max
    // The parent process outlives this test and has another id than the test itself, so it stands
    // for a second running copy.
    const QString running = QString::number(::getppid());
    // The later date is written first, so the order checked below cannot come from the order of
    // creation.
    write(dir.filePath("crash-20240102-000000-" + dead + ".txt"), "second");
    write(dir.filePath("crash-20240101-000000-" + dead + ".txt"), "first");
    write(dir.filePath("crash-20240103-000000-" + dead + ".txt"), "");
    write(dir.filePath("crash-20240104-000000-" + running + ".txt"), "");
    write(dir.filePath("crash-20231231-000000-" + dead + ".txt.seen"), "offered before");

    const QStringList pending = CrashReporter::pendingReports(dir.path());
    // Of five files two remain: the empty one of a dead process, the running copy's and the one
    // already marked seen are left out.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_TRUE(pending[0].endsWith("20240101-000000-" + dead + ".txt")) << "oldest first";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("crash-20240103-000000-" + dead + ".txt"))) << "a killed run's file";
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("crash-20240104-000000-" + running + ".txt"))) << "a running copy's";

    const QString seen = CrashReporter::markSeen(pending[0]);
    EXPECT_TRUE(seen.endsWith(".seen"));
    EXPECT_EQ(readAll(seen), "first");
    // Marking the report of 20240101 as seen takes it off the list, which leaves the one of
    // 20240102.
    EXPECT_EQ(CrashReporter::pendingReports(dir.path()).size(), 1);
}

TEST(CrashReporter, TheApplicationsReporterStaysOutOfSanitizerBuilds) {
    test::TempHome home;
    const bool installed = CrashReporter::installForApplication();
    EXPECT_EQ(installed, !CrashReporter::isSanitizerBuild());
    if (installed) {
        EXPECT_TRUE(CrashReporter::currentReportPath().startsWith(stateFolder() + "/crash-"));
        // The reporter is state of the whole process, so it must not stay installed for the tests
        // that follow.
        CrashReporter::uninstall();
    }
}

}  // namespace
}  // namespace vlm
