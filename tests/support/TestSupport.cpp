/*
 * Changes the surroundings of a test and puts them back: constructors set environment variables, a
 * file attribute or a private bus, and the matching destructors undo that. The free functions make
 * images and comics, run the probe and make a store refuse writes. Environment changes hold for
 * the whole process and are inherited by the tools it starts, so a TempHome or ScopedTimeZone must
 * exist before runTool() is called. The private bus reaches a child process through environment()
 * instead. Overlapping objects of one kind must end in reverse order, since each restores the
 * values it found.
 */
#include "support/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

namespace vlm::test {

namespace {
// TempHome saves and restores exactly these names. A variable set in its constructor but not
// listed here would go on pointing into the deleted folder.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                  "XDG_STATE_HOME", "XDG_DESKTOP_DIR"};
}

TempHome::TempHome() {
    // Saved before the first qputenv(), or the temporary values would be what the destructor
    // restores.
    for (const char* name : kVariables) saved_.append({name, qgetenv(name)});
    const QString home = dir_.path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (home + "/.local/state").toUtf8());
    qputenv("XDG_DESKTOP_DIR", (home + "/Desktop").toUtf8());
    // In test mode QStandardPaths answers folders of its own and would not follow the variables
    // set above.
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        // qgetenv() answers an empty array for an unset variable, so an empty value is restored by
        // unsetting the name.
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

QByteArray encodedImage(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes. A format that Qt cannot write leaves the array empty.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

Immutable::Immutable(const QString& path) : path_(path) {
    // execute() waits for the tool and answers its exit code, or a negative number if it could not
    // run, so a missing tool and a refused change both leave ok_ false.
    ok_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
}

Immutable::~Immutable() {
    // An unchangeable file cannot be deleted either, so this object must end before the temporary
    // folder that holds the path.
    if (ok_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
}

QString sharedFixture(const QString& relative) {
    QString base = qEnvironmentVariable("VLM_SHARED_FIXTURES");
    if (base.isEmpty()) base = QStringLiteral(VLM_SHARED_FIXTURES_PATH);
    return QDir::cleanPath(base + '/' + relative);
}

QString sourcePath(const QString& relative) {
    QString base = qEnvironmentVariable("VLM_SOURCE_DIR");
    if (base.isEmpty()) base = QStringLiteral(VLM_SOURCE_PATH);
    return QDir::cleanPath(base + '/' + relative);
}

bool setStoreWritesFail(const QString& path, bool fail) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, so it is closed here too. Closing
        // a null handle does nothing.
        sqlite3_close(db);
        return false;
    }
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The names are all read and the query ended before the loop below changes the schema that the
    // query reads.
    sqlite3_finalize(st);
    bool ok = true;
    for (const QString& table : tables)
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            // For a table named Book the first trigger is "fail_Book_INSERT". Installing and
            // removing build the same name, which is how the removal finds its trigger.
            const QString trigger = QStringLiteral("\"fail_%1_%2\"").arg(table, QLatin1String(op));
            const QString sql = fail ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON \"%3\" BEGIN SELECT "
                                                      "RAISE(ABORT, 'writes fail'); END")
                                           .arg(trigger, QLatin1String(op), table)
                                     : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
            // The statement stands before "&& ok" so that it still runs after an earlier one has
            // failed. Installing twice answers false, because the triggers exist already, while
            // removing twice is fine.
            ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        }
    sqlite3_close(db);
    return ok;
}

ToolResult runTool(const QStringList& args, int timeoutMs) {
    ToolResult result;
    QProcess process;
    process.start(toolPath(), args);
    // exitCode keeps its -1 when the tool does not start, runs out of time or crashes, so it
    // cannot be mistaken for one of the tool's own codes. The limit applies to the start and to
    // the run separately.
    if (!process.waitForStarted(timeoutMs)) return result;
    // A tool that reads its standard input meets the end of it at once instead of waiting until
    // the time is up.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString toolPath() {
    const QString tool = qEnvironmentVariable("VLM_TOOL");
    return tool.isEmpty() ? QStringLiteral(VLM_TOOL_PATH) : tool;
}

QString applicationPath() {
    QString app = qEnvironmentVariable("VLM_APP");
    return app.isEmpty() ? QStringLiteral(VLM_APP_PATH) : app;
}

bool writeComicFile(const QString& path, int pages) {
    QTemporaryDir dir;
    QStringList args{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-0"), path};
    for (int i = 1; i <= pages; ++i) {
        // Each page is one pixel wider than the one before (41, 42, ...), so pages can be told
        // apart even where the hue repeats: pages 1 and 10 both have hue 40.
        QImage page(40 + i, 60, QImage::Format_RGB32);
        page.fill(QColor::fromHsv((i * 40) % 360, 160, 200));
        // Two digits keep the names in page order up to page 99. The -j option stores them without
        // the temporary folder's path.
        const QString file = dir.filePath(QStringLiteral("page%1.png").arg(i, 2, 10, QLatin1Char('0')));
        if (!page.save(file)) return false;
        args << file;
    }
    return QProcess::execute(QStringLiteral("zip"), args) == 0;
}

PrivateBus::PrivateBus() {
    // With --nofork the daemon stays the process started here, so the destructor's terminate()
    // reaches it.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000)) return;
    QByteArray line;
    while (!line.contains('\n') && daemon_.waitForReadyRead(10000)) line += daemon_.readAllStandardOutput();
    // The address may arrive in pieces, hence the loop up to the line end. If the daemon prints
    // nothing it stays empty, and isRunning() answers false.
    address_ = QString::fromUtf8(line.trimmed());
}

PrivateBus::~PrivateBus() {
    // Qt keeps named connections for the whole process until they are dropped, so they are closed
    // here while the daemon still runs.
    for (const QString& name : std::as_const(names_)) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

QDBusConnection PrivateBus::connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

QProcessEnvironment PrivateBus::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return env;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    // Kept apart from the value because an empty TZ means UTC and an unset one means the system's
    // zone, while qgetenv() answers the same for both.
    hadValue_ = qEnvironmentVariableIsSet("TZ");
    saved_ = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library goes by the zone it read last, so it is told to read TZ again, here and after
    // the restore.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadValue_) qputenv("TZ", saved_);
    else qunsetenv("TZ");
    tzset();
}

}  // namespace vlm::test
