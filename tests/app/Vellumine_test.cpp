// labels: lifecycle
// The vellumine program as a user starts it: two starts on one library,
// over a session bus of their own, and the lock that keeps a second writer
// out where there is no bus.
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ApplicationInstance.h"
#include "platform/FileLock.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// One account: a home of its own, and comics in it.
struct Account {
    // Deleted with the account, so tests declare the account before the processes that use it;
    // those are then destroyed first.
    QTemporaryDir home;
    QString store() const { return home.filePath(".local/share/Vellumine/Vellumine.sqlstore"); }
    QString comic(const QString& name) const {
        const QString path = home.filePath(name);
        // The name without its extension is what readComics later reports: "one.cbz" comes back as
        // "one".
        EXPECT_TRUE(test::writeComicFile(path, 3));
        return path;
    }
    QProcessEnvironment environment(const QString& busAddress) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        // These would override the places under HOME. Without them the data falls back to
        // .local/share in the temporary home, which is where store() looks.
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.remove(variable);
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    // The titles of the comics the library has read.
    QStringList readComics(const QString& busAddress) const {
        QProcess vlm;
        vlm.setProcessEnvironment(environment(busAddress));
        // Asks through the separate command-line tool once the program has ended, so it sees what
        // was really stored.
        vlm.start(test::toolPath(), {"query", "readingCount >= 1"});
        vlm.waitForFinished(60000);
        QStringList titles = QString::fromUtf8(vlm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Sorted so that the result does not depend on the query's order; expected lists must be
        // in alphabetical order too.
        titles.sort();
        return titles;
    }
};

// A running program that cannot outlive its test: when an assertion returns early, the destructor
// kills it.
struct Running {
    Running(const Account& account, const QString& bus, const QStringList& args) {
        process.setProcessEnvironment(account.environment(bus));
        process.start(test::applicationPath(), args);
        // Covers the launch alone. Tests that need the program ready wait for its bus name or its
        // lock.
        process.waitForStarted();
    }
    ~Running() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished();
    }
    // SIGTERM: the way out, as at the end of a session.
    int terminate() {
        process.terminate();
        // A timeout and a crash both give -1, so a check for 0 fails on either.
        if (!process.waitForFinished(60000)) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QProcess process;
};

// The name is derived from the store's path, so each library has its own. Its appearance shows
// that the first process is ready to be found by a second one.
bool waitForName(QDBusConnection& bus, const QString& store) {
    return QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(ApplicationInstance::busNameForStore(store)); },
                           60000);
}

struct TwoStarts : testing::Test {
    void SetUp() override {
        if (!bus.isRunning()) GTEST_SKIP() << "no dbus-daemon";
    }
    // Declared before the watcher, whose initialiser uses it.
    test::PrivateBus bus;
    QDBusConnection watcher = bus.connect("watcher");
};

TEST_F(TwoStarts, ASecondStartHandsItsComicToTheFirstAndEnds) {
    Account account;
    Running first(account, bus.address(), {account.comic("one.cbz")});
    // Without this wait the second start could register first, and the roles would be swapped.
    ASSERT_TRUE(waitForName(watcher, account.store()));

    // A plain QProcess, because this one is expected to end by itself.
    QProcess second;
    second.setProcessEnvironment(account.environment(bus.address()));
    second.start(test::applicationPath(), {account.comic("two.cbz")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // The first process has it in a reading window; its way out stores both.
    QTest::qWait(1500);
    EXPECT_EQ(first.terminate(), 0) << first.process.readAllStandardError().toStdString();
    EXPECT_EQ(account.readComics(bus.address()), (QStringList{"one", "two"}));
}

TEST_F(TwoStarts, AStartOnAnotherLibraryRunsOnItsOwn) {
    // Two homes give two store paths and so two bus names, though both programs share one bus.
    Account a, b;
    Running first(a, bus.address(), {a.comic("one.cbz")});
    ASSERT_TRUE(waitForName(watcher, a.store()));
    Running other(b, bus.address(), {b.comic("two.cbz")});
    ASSERT_TRUE(waitForName(watcher, b.store())) << "it serves its own library";
    EXPECT_EQ(other.process.state(), QProcess::Running);
    QTest::qWait(1000);
    EXPECT_EQ(other.terminate(), 0);
    EXPECT_EQ(first.terminate(), 0);
    // Each library holds just its own comic, which shows that nothing was handed across.
    EXPECT_EQ(a.readComics(bus.address()), QStringList{"one"});
    EXPECT_EQ(b.readComics(bus.address()), QStringList{"two"});
}

TEST_F(TwoStarts, ATimedStartNeverHandsOverAndMeetsTheLock) {
    Account account;
    Running first(account, bus.address(), {account.comic("one.cbz")});
    ASSERT_TRUE(waitForName(watcher, account.store()));
    QProcess timed;
    timed.setProcessEnvironment(account.environment(bus.address()));
    // The first process owns the name and could take the comic, yet this start must fail at the
    // lock instead. The first one is left to its destructor, as its stored data is not checked.
    timed.start(test::applicationPath(), {"--time-first-page", account.comic("two.cbz")});
    ASSERT_TRUE(timed.waitForFinished(60000));
    EXPECT_NE(timed.exitCode(), 0);
    EXPECT_TRUE(timed.readAllStandardError().contains("The library is in use"));
}

TEST(Lock, WithoutABusASecondWriterIsRefusedWithAClearMessage) {
    Account account;
    // Nothing listens at this path, so neither process can find the other by name and the lock is
    // the only guard left.
    const QString noBus = "unix:path=/nonexistent/bus";
    Running first(account, noBus, {account.comic("one.cbz")});
    const QString lock = QFileInfo(account.store()).dir().filePath("Vellumine.lock");
    // Polls the lock instead of a bus name; starting the second process earlier could let it take
    // the lock first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileLock::isLocked(lock); }, 60000));

    QProcess second;
    second.setProcessEnvironment(account.environment(noBus));
    second.start(test::applicationPath(), {account.comic("two.cbz")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray err = second.readAllStandardError();
    EXPECT_TRUE(err.contains("The library is in use")) << err.toStdString();
    EXPECT_TRUE(err.contains(account.store().toUtf8())) << "it names the library";
    EXPECT_EQ(first.terminate(), 0);
}

}  // namespace
}  // namespace vlm
