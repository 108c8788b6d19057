// Extracts one entry of a RAR archive into memory, and the archive comment.
//
// The entry is chosen from the tables of RarHeaderReader, never by a name the
// decoding library reports (those libraries decode names their own way).
// Stored entries are read straight from the file; packed RAR 4 entries go to
// libunarr (solid archives too), packed RAR 5 entries to libarchive, and
// libarchive gets a second try at a RAR 4 entry libunarr could not unpack.
// Every call opens its own handles and closes them before it answers, so
// calls may run on several threads at once. Nothing is written to disk.
// A declared size is checked against kMaxEntryBytes before any buffer is
// allocated, no more bytes than declared are ever accepted, and the data must
// match the CRC-32 of its header.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "archives/RarHeaderReader.h"

namespace vlm {

class RarExtractor {
public:
    // The largest entry extracted into memory.
    static constexpr quint64 kMaxEntryBytes = quint64(512) * 1024 * 1024;

    // The bytes of headers.entries[index] of the archive at `path`, or absent
    // when the entry is a folder, encrypted, continued in another volume,
    // larger than the cap, damaged, or not readable by either library.
    static std::optional<QByteArray> extract(const QString& path, const RarArchiveHeaders& headers,
                                             int index);

    // The raw bytes of the archive comment, or absent when there is none or
    // it cannot be read.
    static std::optional<QByteArray> extractComment(const QString& path,
                                                    const RarArchiveHeaders& headers);
};

}  // namespace vlm
