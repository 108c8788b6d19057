// labels: platform lifecycle
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/FileLock.h"

namespace vlm {
namespace {

// Another process that holds the lock on `path` until it is killed.
struct OtherHolder {
    // With --no-fork, flock turns into the sleep command instead of starting a child. The process
    // killed later is thus the one that holds the lock; otherwise sleep could live on with it.
    explicit OtherHolder(const QString& path) {
        process.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), path, QStringLiteral("sleep"),
                                                QStringLiteral("60")});
        process.waitForStarted();
        // flock takes the lock before it runs the command; wait until it has.
        for (int i = 0; i < 200 && !FileLock::isLocked(path); ++i) QThread::msleep(10);
    }
    // Waiting for the end matters: the system drops the lock when the process is gone, not when
    // kill() returns.
    ~OtherHolder() {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
};

TEST(FileLock, IsSharedWithinAProcessAndReleasedWithItsLastHandle) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.lock");
    Error error;
    auto first = FileLock::acquire(path, &error);
    ASSERT_TRUE(first) << error.describe().toStdString();
    // The other spelling of the same path must give the same lock, so paths are not compared as
    // plain text.
    auto second = FileLock::acquire(dir.filePath("./store.lock"));
    EXPECT_EQ(first, second) << "one lock per path in a process";
    EXPECT_TRUE(FileLock::isLocked(path));
    first.reset();
    EXPECT_TRUE(FileLock::isLocked(path));
    second.reset();
    EXPECT_FALSE(FileLock::isLocked(path));
    // This handle is a temporary, so the lock is released again at the end of the statement.
    EXPECT_TRUE(FileLock::acquire(path)) << "taken again once released";
}

TEST(FileLock, RefusedWhileAnotherProcessHoldsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.lock");
    {
        // The inner block ends this process before the last check, which needs the lock free
        // again.
        OtherHolder other(path);
        ASSERT_TRUE(FileLock::isLocked(path));
        Error error;
        EXPECT_FALSE(FileLock::acquire(path, &error));
        EXPECT_EQ(error.domain, FileLock::errorDomain());
        EXPECT_EQ(error.code, FileLock::Busy);
        EXPECT_EQ(error.path, path);
    }
    EXPECT_TRUE(FileLock::acquire(path)) << "the lock goes with the process that held it";
}

TEST(FileLock, UnopenableFileIsAnError) {
    Error error;
    EXPECT_FALSE(FileLock::acquire(QStringLiteral("/nonexistent-folder/x.lock"), &error));
    // Unavailable, unlike Busy, means that the lock file could not be used at all, not that
    // another process has it.
    EXPECT_EQ(error.code, FileLock::Unavailable);
}

}  // namespace
}  // namespace vlm
