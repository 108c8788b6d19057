// Helpers shared by the tests: a private HOME per test, fixture paths and a
// way to run the vlm probe as a subprocess.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace vlm::test {

// Runs the event loop until `value()` equals `expected` or `timeoutMs` has
// passed, and answers the value then. QtTest's QTRY_* macros cannot fail a
// GoogleTest case (a failed one only returns from it), so a wait is
// compared instead:
//   ASSERT_EQ(test::eventually([&] { return model.rowCount(); }, 3), 3);
template <class Value, class Expected>
auto eventually(Value value, const Expected& expected, int timeoutMs = 5000) {
    (void)QTest::qWaitFor([&] { return value() == expected; }, timeoutMs);
    return value();
}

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
// The vlm probe and the vellumine executable.
QString toolPath();
QString applicationPath();
// Writes a ZIP comic of `pages` small PNG pages (with the zip tool).
bool writeComicFile(const QString& path, int pages);

// A session bus of its own (a private dbus-daemon) for the lifetime of the
// object; nothing on it reaches the user's session.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // A new connection to the bus under a name of the test's choosing.
    QDBusConnection connect(const QString& name);
    // The environment for a process that is to use this bus as its session bus.
    QProcessEnvironment environment() const;

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace vlm::test
