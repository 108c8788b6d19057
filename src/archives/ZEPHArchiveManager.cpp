#include "archives/ZEPHArchiveManager.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveKinds.h"

namespace vlm {

namespace {

constexpr quint32 kMagicZIP = 0x504B0304;     // "PK\3\4"
constexpr quint32 kMagicZIPSpan = 0x504B3030; // "PK00", a spanned-archive marker
constexpr quint32 kMagicRAR = 0x52617221;     // "Rar!"
constexpr quint32 kMagicPDF = 0x25504446;     // "%PDF"

}  // namespace

ZEPHArchiveManager& ZEPHArchiveManager::defaultManager() {
    static ZEPHArchiveManager manager;  // thread-safe first initialisation
    return manager;
}

ZEPHArchivePtr ZEPHArchiveManager::archiveFromPath(const QString& path, Error* error) const {
    if (path.isEmpty()) {
        setZEPHArchiveError(error, ZEPHArchiveErrorCannotOpen, path);
        return nullptr;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return makeZEPHArchiveFolder(path);

    // Non-blocking, so that a FIFO or a device opens without waiting for a
    // writer; neither is ever read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setZEPHArchiveError(error, ZEPHArchiveErrorCannotOpen, path);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setZEPHArchiveError(error, ZEPHArchiveErrorUnknownFormat, path);
        return nullptr;
    }
    unsigned char head[4] = {};
    ssize_t got = 0;
    bool readFailed = false;
    while (got < 4) {
        const ssize_t n = ::read(fd, head + got, size_t(4 - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readFailed = true;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (readFailed) {
        setZEPHArchiveError(error, ZEPHArchiveErrorCannotRead, path);
        return nullptr;
    }
    // A file shorter than its magic is of no known kind (never 1000, which
    // callers take for a missing file).
    if (got < 4) {
        setZEPHArchiveError(error, ZEPHArchiveErrorUnknownFormat, path);
        return nullptr;
    }
    const quint32 magic = quint32(head[0]) << 24 | quint32(head[1]) << 16 | quint32(head[2]) << 8 | head[3];
    switch (magic) {
    case kMagicZIP:
    case kMagicZIPSpan: return makeZEPHArchiveZIP(path);
    case kMagicRAR: return makeZEPHArchiveRAR(path);
    case kMagicPDF: return makeZEPHArchivePDF(path);
    default: setZEPHArchiveError(error, ZEPHArchiveErrorUnknownFormat, path); return nullptr;
    }
}

}  // namespace vlm
