#include "archives/ZEPHArchiveFolder.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archives/UniqueFd.h"
#include "archives/ZEPHArchiveKinds.h"

namespace vlm {

namespace {

std::atomic<bool> gZEPHArchiveFolderDeepSearch{false};

// Deeper trees than this are not comics; the cap keeps a hostile tree from
// exhausting descriptors.
constexpr int kMaxDepth = 32;

// The names of a directory's entries, sorted so that listings are stable;
// names that do not survive decoding could never be read back and are left out.
QList<QByteArray> childNames(int dirFd) {
    QList<QByteArray> names;
    const int dupFd = ::dup(dirFd);
    if (dupFd < 0) return names;
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        if (QFile::encodeName(QFile::decodeName(name)) != name) continue;
        names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void scanInto(int dirFd, const QString& prefix, bool deep, int depth, ZEPHArchivedFiles& out) {
    for (const QByteArray& name : childNames(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const QString relative = prefix + QFile::decodeName(name);
        if (S_ISDIR(st.st_mode)) {
            if (!deep || depth >= kMaxDepth) continue;
            UniqueFd sub(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.fd >= 0) scanInto(sub.fd, relative + QLatin1Char('/'), deep, depth + 1, out);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;  // links, FIFOs, devices, sockets
        out.append(ZEPHArchivedFile(relative, quint64(st.st_size), quint64(st.st_size), 0));
    }
}

// The components of a plain relative name, or nothing when the name could
// leave the folder or is not a clean path.
std::optional<QList<QByteArray>> plainComponents(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0))) return std::nullopt;
    const QList<QByteArray> parts = QFile::encodeName(name).split('/');
    for (const QByteArray& p : parts)
        if (p.isEmpty() || p == "." || p == "..") return std::nullopt;
    return parts;
}

}  // namespace

ZEPHArchivePtr makeZEPHArchiveFolder(const QString& path) { return std::make_shared<ZEPHArchiveFolder>(path); }

ZEPHArchiveFolder::ZEPHArchiveFolder(const QString& path) : ZEPHArchive(path) {}

void ZEPHArchiveFolder::setDeepSearch(bool deep) { gZEPHArchiveFolderDeepSearch = deep; }

bool ZEPHArchiveFolder::deepSearch() { return gZEPHArchiveFolderDeepSearch; }

ZEPHArchivedFiles ZEPHArchiveFolder::scan() const {
    ZEPHArchivedFiles files;
    UniqueFd root(::open(QFile::encodeName(path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd >= 0) scanInto(root.fd, QString(), deepSearch(), 0, files);
    return files;
}

std::optional<ZEPHArchivedFiles> ZEPHArchiveFolder::archivedFiles(Error*) {
    ZEPHArchivedFiles files = scan();
    setArchivedFiles(files);
    return files;
}

std::optional<quint64> ZEPHArchiveFolder::size() const {
    // Listing afresh also refreshes the stored list, as any listing does.
    const ZEPHArchivedFiles files = scan();
    setArchivedFiles(files);
    quint64 total = 0;
    for (const auto& f : files) total += f.uncompressedSize();
    return total;
}

std::optional<quint64> ZEPHArchiveFolder::uncompressedSize() const { return size(); }

bool ZEPHArchiveFolder::canWriteMetadata() const { return pathIsWritable(); }

std::optional<QString> ZEPHArchiveFolder::metadata() const { return readMetadataAttribute(); }

bool ZEPHArchiveFolder::writeMetadata(const QString& record) { return writeMetadataAttribute(record); }

std::optional<QByteArray> ZEPHArchiveFolder::comicRackXMLMetadata() const {
    return extractArchivedFilename(ZEPHArchiveComicInfoName);
}

std::optional<QByteArray> ZEPHArchiveFolder::extractArchivedFilename(const QString& name) const {
    const auto parts = plainComponents(name);
    if (!parts) return std::nullopt;
    // Walk down one component at a time without following links, so the name
    // can reach nothing outside the folder.
    auto dir = std::make_unique<UniqueFd>(::open(QFile::encodeName(path()).constData(),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir->fd < 0) return std::nullopt;
    for (qsizetype i = 0; i + 1 < parts->size(); ++i) {
        auto next = std::make_unique<UniqueFd>(::openat(dir->fd, parts->at(i).constData(),
                                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next->fd < 0) return std::nullopt;
        dir = std::move(next);
    }
    UniqueFd file(::openat(dir->fd, parts->last().constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (st.st_size > ZEPHArchiveMaxEntryBytes) return std::nullopt;

    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (data.size() + n > ZEPHArchiveMaxEntryBytes) return std::nullopt;  // grew while read
        data.append(buffer, n);
    }
    return data;
}

}  // namespace vlm
