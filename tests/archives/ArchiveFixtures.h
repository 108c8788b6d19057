// Small comics written by the archive tests themselves.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vlm::test {

struct ZipEntrySpec {
    QByteArray rawName;  // the name bytes exactly as stored
    QByteArray data;
    bool deflate = false;
};

// Writes a ZIP through minizip; true on success.
bool writeZip(const QString& path, const QList<ZipEntrySpec>& entries, const QByteArray& comment = {});
// Writes (replacing) a plain file; true on success.
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// Deterministic bytes that look like a page: a JPEG start, then noise that
// compresses a little.
QByteArray pageBytes(int seed, int size);
// Runs a program with arguments (in `workingDir` when given); its exit code,
// or -1 when it did not run.
int runProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr,
               const QString& workingDir = {});

}  // namespace vlm::test
