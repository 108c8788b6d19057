/*
 * Takes a non-blocking flock on a file and hands it out as a shared handle, which a process-wide
 * table of weak references lets later requests for the same path find. The cleaned absolute path
 * is the table's key and the name of the file opened. The last handle to go closes the descriptor
 * and drops its stale entry. One mutex guards the table, and a query looks there before it asks
 * the kernel.
 */
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/Localized.h"

namespace vlm {

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// The locks this process holds, by absolute path.
QHash<QString, std::weak_ptr<FileLock>>& registry() {
    static QHash<QString, std::weak_ptr<FileLock>> held;
    return held;
}

// The cleaning is textual: from /tmp, "x/../a.lock" gives "/tmp/a.lock".
QString keyFor(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    ::close(fd_);
    std::lock_guard lock(registryMutex());
    auto it = registry().find(path_);
    // Another thread may have taken the lock anew between the close and here; its live entry must
    // stay, so only an expired one goes.
    if (it != registry().end() && it->expired()) registry().erase(it);
}

std::shared_ptr<FileLock> FileLock::acquire(const QString& path, Error* error) {
    const QString key = keyFor(path);
    // Held through open and flock: two threads opening the same file separately would conflict,
    // and the second would be told Busy.
    std::lock_guard lock(registryMutex());
    if (auto held = registry().value(key).lock()) return held;

    const QByteArray name = QFile::encodeName(key);
    // A descriptor inherited across exec would keep the lock alive after this handle closes it,
    // hence O_CLOEXEC.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setError(error, errorDomain(), Unavailable,
                 L("The lock file could not be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), key);
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close() may overwrite errno.
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK)
            setError(error, errorDomain(), Busy, L("Another process holds the lock."), key);
        else
            setError(error, errorDomain(), Unavailable,
                     L("The lock could not be taken: %1").arg(QString::fromLocal8Bit(std::strerror(failure))), key);
        return nullptr;
    }
    std::shared_ptr<FileLock> made(new FileLock(key, fd));
    // Stored as a weak reference, so the table never keeps a lock alive.
    registry().insert(key, made);
    return made;
}

bool FileLock::isLocked(const QString& path) {
    const QString key = keyFor(path);
    {
        std::lock_guard lock(registryMutex());
        if (!registry().value(key).expired()) return true;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(key).constData(), &st) != 0) return false;
    // The kernel's table of locks tells without taking one, which a probe
    // would do for an instant and so refuse someone else's acquire().
    QFile table(QStringLiteral("/proc/locks"));
    if (table.open(QIODevice::ReadOnly)) {
        // Device numbers in hexadecimal, inode in decimal: major 253, minor 1, inode 5678 give
        // "fd:01:5678".
        const QByteArray id = QStringLiteral("%1:%2:%3")
                                  .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                                  .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                                  .arg(quint64(st.st_ino))
                                  .toLatin1();
        // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; waiters have "->" after the number.
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 5 && fields[1] == "FLOCK" && fields[5] == id) return true;
        }
        return false;
    }
    const int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // releases the probe's own lock, if it got one
    return locked;
}

}  // namespace vlm
