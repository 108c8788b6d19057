/*
 * Wraps the Linux extended attribute calls so that results come back as Qt values and failures as
 * an Error carrying errno. Reading and listing first ask the kernel for the size, then fetch into
 * a buffer of that size, and start over, up to four times, if the data outgrew the buffer in
 * between. Writing and removing are single calls. Failures pass through one helper, which picks
 * the wording from the error number.
 */
#include "platform/ExtendedAttributes.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

#include "platform/Localized.h"

namespace vlm::xattr {

namespace {

// The kernel refuses larger values whatever the file system.
constexpr ssize_t kMaxValueSize = 65536;

// Takes the error number as an argument because building the message may itself change errno;
// callers copy it straight after the failed call.
void fail(Error* error, int err, QString message, const QString& path) {
    if (err == E2BIG || err == ENOSPC || err == ERANGE)
        message += L(": the value is larger than this file system stores");
    else
        message += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    setError(error, kErrorDomain, err, message, path);
}

}  // namespace

std::optional<QByteArray> read(const QString& path, const QString& name, Error* error) {
    const QByteArray p = QFile::encodeName(path);
    const QByteArray n = name.toUtf8();
    // The value can change between asking for its size and reading it; retry then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(p.constData(), n.constData(), nullptr, 0);
        if (size < 0) {
            const int err = errno;
            fail(error, err, L("Cannot read the attribute %1").arg(name), path);
            return std::nullopt;
        }
        // Leaving the loop here leads to the ERANGE report below, so an oversized value is never
        // allocated.
        if (size > kMaxValueSize) break;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = ::getxattr(p.constData(), n.constData(), value.data(), value.size());
        if (got >= 0) {
            // The value may have shrunk since its size was asked, so the unused tail is cut off.
            value.truncate(got);
            return value;
        }
        const int err = errno;
        if (err != ERANGE) {
            fail(error, err, L("Cannot read the attribute %1").arg(name), path);
            return std::nullopt;
        }
    }
    fail(error, ERANGE, L("Cannot read the attribute %1").arg(name), path);
    return std::nullopt;
}

bool write(const QString& path, const QString& name, const QByteArray& value, Error* error) {
    if (value.size() > kMaxValueSize) {
        fail(error, E2BIG, L("Cannot write the attribute %1").arg(name), path);
        return false;
    }
    const QByteArray p = QFile::encodeName(path);
    // Flags of 0 let the call both create a new attribute and replace an existing one.
    if (::setxattr(p.constData(), name.toUtf8().constData(), value.constData(), value.size(), 0) != 0) {
        const int err = errno;
        fail(error, err, L("Cannot write the attribute %1").arg(name), path);
        return false;
    }
    return true;
}

std::optional<QStringList> list(const QString& path, Error* error) {
    const QByteArray p = QFile::encodeName(path);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::listxattr(p.constData(), nullptr, 0);
        if (size < 0) {
            const int err = errno;
            fail(error, err, L("Cannot list the attributes"), path);
            return std::nullopt;
        }
        QByteArray names(size, Qt::Uninitialized);
        const ssize_t got = ::listxattr(p.constData(), names.data(), names.size());
        if (got < 0) {
            const int err = errno;
            // ERANGE means that names were added after the size was asked, so the size is asked
            // again.
            if (err == ERANGE) continue;
            fail(error, err, L("Cannot list the attributes"), path);
            return std::nullopt;
        }
        QStringList result;
        // The kernel ends each name with a zero byte, so "user.a\0user.b\0" splits into two names
        // and an empty last piece, which is skipped.
        for (const QByteArray& n : names.left(got).split('\0'))
            if (!n.isEmpty()) result.append(QString::fromUtf8(n));
        return result;
    }
    fail(error, ERANGE, L("Cannot list the attributes"), path);
    return std::nullopt;
}

bool remove(const QString& path, const QString& name, Error* error) {
    const QByteArray p = QFile::encodeName(path);
    if (::removexattr(p.constData(), name.toUtf8().constData()) != 0) {
        const int err = errno;
        fail(error, err, L("Cannot remove the attribute %1").arg(name), path);
        return false;
    }
    return true;
}

}  // namespace vlm::xattr
