// labels: librarywindow
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "librarywindow/logic/DesktopServices.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// A session bus of the test's own, with no services unless the test adds them.
class PrivateBus {
public:
    // The daemon stays in the foreground, so it remains this object's child and can be killed, and
    // it prints its address as a line on standard output. Any failure on the way returns early
    // with `address_` empty, which is what isRunning() reports.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) return;
        process_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000)) return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Qt keeps connections by name until they are disconnected, so they are dropped by name first,
    // while the daemon still runs.
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool isRunning() const { return !address_.isEmpty(); }
    // Use a different name for each connection: Qt returns the existing one when a name is already
    // taken. The names are kept for the destructor.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess process_;
    QString address_;
    QStringList names_;
};

// The file manager's side of the call: it notes what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public slots:
    // The slot's name and parameter types form the D-Bus method that callers address, so changing
    // either breaks the call.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        shown << uris;
        startupIds << startupId;
    }

public:
    QStringList shown;
    QStringList startupIds;
};

// Stands in for opening a URL: it notes the URL and reports success. The recorder points back at
// this object, so declare it before the manager that uses it.
struct Opened {
    QList<QUrl> urls;
    FreedesktopFileManager::OpenUrl recorder() {
        return [this](const QUrl& url) {
            urls << url;
            return true;
        };
    }
};

TEST(DesktopServices, TheCallNamesTheItemAndTheFallbackItsFolder) {
    const QDBusMessage call = FreedesktopFileManager::showItemsMessage("/c/Harbour Tales/A #1.cbz");
    EXPECT_EQ(call.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    // The # must be written as %23, or the rest of the path would read as a URL fragment.
    EXPECT_EQ(call.arguments().at(0).toStringList(), QStringList{"file:///c/Harbour Tales/A %231.cbz"});
    EXPECT_EQ(call.arguments().at(1).toString(), "");
    EXPECT_EQ(FreedesktopFileManager::fallbackFolder("/c/Harbour Tales/A #1.cbz"), QUrl::fromLocalFile("/c/Harbour Tales"));
}

// A connection name that was never connected gives a disconnected connection. The folder is
// expected as soon as revealItem() returns, with no wait for a reply.
TEST(DesktopServices, WithoutABusTheFolderOpens) {
    Opened opened;
    FreedesktopFileManager manager(QDBusConnection(QStringLiteral("vlm-no-bus")), opened.recorder());
    manager.revealItem("/c/Harbour/A.cbz");
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile("/c/Harbour")});
}

TEST(DesktopServices, AnErrorReplyOpensTheFolderAndAnAnswerDoesNot) {
    PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "no dbus-daemon to run a private bus";

    // No file manager on the bus: the call comes back as an error.
    Opened opened;
    FreedesktopFileManager manager(bus.connect("vlm-client"), opened.recorder());
    QSignalSpy finished(&manager, &FreedesktopFileManager::revealFinished);
    manager.revealItem("/c/Harbour/A.cbz");
    // The call does not block; its answer is handled when the wait below runs the event loop.
    EXPECT_TRUE(opened.urls.isEmpty()) << "nothing is opened before the answer";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile("/c/Harbour")});
    // The second argument of the signal tells whether the file manager showed the item; false goes
    // with the folder being opened instead.
    EXPECT_EQ(finished.front().at(1).toBool(), false);

    // A file manager that answers: the folder is not opened as well.
    QDBusConnection service = bus.connect("vlm-file-manager");
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    // Both records are emptied so that the checks below see the second call alone.
    opened.urls.clear();
    finished.clear();
    manager.revealItem("/c/Harbour/B.cbz");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.front().at(1).toBool(), true);
    EXPECT_EQ(fileManager.shown, QStringList{"file:///c/Harbour/B.cbz"});
    EXPECT_TRUE(opened.urls.isEmpty());
}

// The temporary home keeps the test away from the user's own trash. On success the result is the
// item's new path; the second attempt must fail and fill in the error, as the file has already
// gone.
TEST(DesktopServices, TheTrashOfTheHomeTakesTheItem) {
    test::TempHome home;
    const QString path = home.file("A.cbz");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FreedesktopTrash trash;
    Error error;
    const auto there = trash.moveToTrash(path, &error);
    ASSERT_TRUE(there) << error.describe().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(*there));
    EXPECT_FALSE(trash.moveToTrash(path, &error)) << "nothing there any more";
    EXPECT_FALSE(error.isNull());
}

}  // namespace
}  // namespace vlm

#include "DesktopServices_test.moc"
