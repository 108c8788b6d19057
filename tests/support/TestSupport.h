// Helpers shared by the tests: a private HOME per test, fixture paths and a
// way to run the vlm probe as a subprocess.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vlm::test {

// Points HOME and the XDG folders at a fresh temporary folder for the
// lifetime of the object, and restores them afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    // A path inside the temporary HOME.
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QList<QPair<QByteArray, QByteArray>> saved_;
};

// A w x h image of one colour, encoded in `format` ("PNG", "JPEG", ...).
QByteArray encodedImage(int width, int height, const char* format);

// Makes a file or folder unchangeable (chattr +i) for the lifetime of the
// object: a read-only comic even for root, who ignores permission bits.
// ok() is false where the file system or the tool does not allow it.
class Immutable {
public:
    explicit Immutable(const QString& path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
};

// Sets TZ (and tzset) for the object's lifetime, then restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray saved_;
    bool hadValue_ = false;
};

// ../shared/fixtures/<relative> (the read-only archives written by other programs).
QString sharedFixture(const QString& relative);
// A path below the source tree, e.g. "resources/db_default_genres.txt".
QString sourcePath(const QString& relative);

// Installs (or removes) triggers on the SQLite store at `path` that abort
// every write to its tables, so that saves fail as on a broken disk.
bool setStoreWritesFail(const QString& path, bool fail);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs the vlm probe with the given arguments (and the current environment).
ToolResult runTool(const QStringList& args, int timeoutMs = 60000);

}  // namespace vlm::test
