// An exclusive advisory lock (flock) on a file, held for as long as any
// handle to it lives.
//
// Two processes cannot both hold the lock on one file; within one process
// every acquire() of the same path shares the one lock, so several parts of
// a program (or several tests in one process) may ask for it. The lock file
// is created when missing and left in place afterwards: a lock is the
// kernel's and goes with the process, so a crash never leaves a stale one.
// acquire() never waits.
#pragma once

#include <QString>
#include <memory>

#include "platform/Error.h"

namespace vlm {

class FileLock {
public:
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock on `path`; null with an error when another process holds it
    // (code Busy) or the file cannot be opened (code Unavailable).
    static std::shared_ptr<FileLock> acquire(const QString& path, Error* error = nullptr);
    // Whether some process (this one included) holds the lock on `path` now;
    // asking never takes the lock.
    static bool isLocked(const QString& path);

    QString path() const { return path_; }

    static QString errorDomain() { return QStringLiteral("FileLock"); }
    enum Code { Busy = 1, Unavailable = 2 };

private:
    FileLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

    QString path_;
    int fd_;
};

}  // namespace vlm
