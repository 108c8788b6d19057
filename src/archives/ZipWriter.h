// Writing ZIP files: a new archive of stored entries, and the safe
// replacement of an existing archive's global comment.
//
// ZipWriter never replaces a file: it creates its path exclusively, and a
// writer destroyed before a successful close() removes what it wrote, so a
// failed conversion leaves nothing behind. Entry names are written as UTF-8
// (flagged so), entries are stored uncompressed, and a global comment longer
// than ZipMaxCommentBytes is refused, not cut.
#pragma once

#include <QByteArray>
#include <QString>

namespace vlm {

// The longest global comment a ZIP may carry and still be opened: the end
// record's length field holds 65,535, but readers (minizip among them) look
// for the end record only within the last 65,535 bytes of the file, and the
// record itself takes 22 of them.
inline constexpr qsizetype ZipMaxCommentBytes = 65535 - 22;

class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();  // removes the file unless close() succeeded
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates the file; false when it exists already or cannot be made.
    bool open();
    // Adds one stored entry; false on a write error or an empty name.
    bool addStoredEntry(const QString& name, const QByteArray& data);
    // Writes the central directory and the end record with `comment`;
    // false (and the file is removed) when that fails or the comment is too
    // long or holds a zero byte.
    bool close(const QByteArray& comment = {});

    const QString& path() const { return path_; }

private:
    QString path_;
    void* zip_ = nullptr;
    bool failed_ = false;
    bool finished_ = false;
};

// Gives the ZIP at `path` a new global comment without touching its entries:
// writes the whole new archive beside it, then renames it over the old one,
// keeping the file's mode and extended attributes. A failure leaves the old
// file as it was. The comment may hold at most ZipMaxCommentBytes and must
// not contain a zero byte or the end-record signature.
bool replaceZipComment(const QString& path, const QByteArray& comment);

}  // namespace vlm
