/*
 * Supplies minizip with file access built on POSIX descriptors and stdio. The open callback picks
 * flags from minizip's mode, checks the opened descriptor and wraps it in a FILE, which minizip
 * then hands back as the stream argument of the other callbacks until the close callback ends it.
 * Failures are reported through return values.
 */
#include "archives/ZipFileIO.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::zipio {

namespace {

voidpf ZCALLBACK openSafely(voidpf, const void* filename, int mode) {
    if (!filename) return nullptr;
    const char* path = static_cast<const char*>(filename);
    int flags = O_CLOEXEC | O_NOCTTY;
    const char* fmode = "rb";
    const int access = mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER;
    if (access == ZLIB_FILEFUNC_MODE_READ) {
        // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file
        // type can be checked.
        flags |= O_RDONLY | O_NONBLOCK;
    } else if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
        // O_EXCL makes the open fail if the path exists, even as a dangling symbolic link.
        flags |= O_RDWR | O_CREAT | O_EXCL;
        fmode = "w+b";
    } else {
        flags |= O_RDWR | O_NONBLOCK;
        fmode = "r+b";
    }
    const int fd = ::open(path, flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The check looks at the descriptor, not the path, so the file examined is the one that will
    // be used.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Regular files never block; clear the flag so stdio sees plain reads.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, fmode);
    // After a successful fdopen the FILE owns the descriptor and closeFile releases both; on
    // failure it must be closed here.
    if (!f) ::close(fd);
    return f;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void* buf, uLong size) {
    return uLong(std::fread(buf, 1, size_t(size), static_cast<FILE*>(stream)));
}

uLong ZCALLBACK writeFile(voidpf, voidpf stream, const void* buf, uLong size) {
    return uLong(std::fwrite(buf, 1, size_t(size), static_cast<FILE*>(stream)));
}

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream) {
    const off_t pos = ::ftello(static_cast<FILE*>(stream));
    // The return type is unsigned, so an error becomes the largest 64-bit value.
    return pos < 0 ? ZPOS64_T(-1) : ZPOS64_T(pos);
}

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    int whence = SEEK_SET;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
    case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
    default: return -1;
    }
    return ::fseeko(static_cast<FILE*>(stream), off_t(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK closeFile(voidpf, voidpf stream) { return std::fclose(static_cast<FILE*>(stream)); }

int ZCALLBACK errorFile(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }

}  // namespace

zlib_filefunc64_def safeFileFunctions() {
    zlib_filefunc64_def f{};
    f.zopen64_file = openSafely;
    f.zread_file = readFile;
    f.zwrite_file = writeFile;
    f.ztell64_file = tellFile;
    f.zseek64_file = seekFile;
    f.zclose_file = closeFile;
    f.zerror_file = errorFile;
    f.opaque = nullptr;
    return f;
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

}  // namespace vlm::zipio
