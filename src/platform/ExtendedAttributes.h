// Extended attributes of files and folders (Linux, "user." namespace).
//
// Names are passed whole ("user.com.zephwork.vellumine.xattr.metadata").
// Every call follows symbolic links. Every failure is reported, with the
// system's errno as the code: an absent attribute (ENODATA), a file system
// that keeps no user attributes (ENOTSUP), and a value larger than the file
// system stores (ext4 holds about one block per file: E2BIG or ENOSPC) are
// failures, never a silent loss.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Error.h"

namespace vlm::xattr {

inline constexpr char kErrorDomain[] = "ExtendedAttributeErrorDomain";

// The attribute's bytes; absent on failure (including "no such attribute", code ENODATA).
std::optional<QByteArray> read(const QString& path, const QString& name, Error* error = nullptr);
// Creates or replaces the attribute.
bool write(const QString& path, const QString& name, const QByteArray& value, Error* error = nullptr);
// The names of the attributes the caller may read.
std::optional<QStringList> list(const QString& path, Error* error = nullptr);
bool remove(const QString& path, const QString& name, Error* error = nullptr);

}  // namespace vlm::xattr
