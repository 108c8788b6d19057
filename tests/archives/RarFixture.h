// Writes small RAR 4.x archives with stored (uncompressed) entries, for the
// cases the shared fixtures lack: comments, legacy name bytes, empty entries,
// flags such as encryption, and damage such as truncation.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vlm::test {

struct RarFixtureEntry {
    QByteArray name;             // raw name bytes, "/" between folders
    QByteArray data;
    bool directory = false;
    bool encrypted = false;      // sets the password flag (the data stays plain)
    bool continuesInNext = false;
};

enum class RarCommentStyle { Subblock, MainHeader };

// The bytes of a RAR 4 archive holding `entries` in order, with `comment`
// (none when empty) kept in the given style.
QByteArray makeRar4(const QList<RarFixtureEntry>& entries, const QByteArray& comment = {},
                    RarCommentStyle style = RarCommentStyle::Subblock);

// Writes `bytes` to `path`; false on failure.
bool writeBytes(const QString& path, const QByteArray& bytes);

}  // namespace vlm::test
