// labels: platform lifecycle
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ApplicationInstance.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// Two processes, as two connections to one private bus.
struct TwoStarts : testing::Test {
    void SetUp() override {
        if (!bus.isRunning()) GTEST_SKIP() << "no dbus-daemon";
    }
    // Declared before the connections, since members are initialized in declaration order and both
    // are opened through it.
    test::PrivateBus bus;
    QDBusConnection first = bus.connect("first");
    QDBusConnection second = bus.connect("second");
};

TEST_F(TwoStarts, ASecondStartHandsItsFilesToTheFirstAsFileUris) {
    ApplicationInstance running("/libraries/a/Vellumine.sqlstore", first);
    ASSERT_TRUE(running.registerPrimary());
    EXPECT_TRUE(first.interface()->isServiceRegistered(ApplicationInstance::applicationId()));
    QList<QStringList> opened;
    int activated = 0;
    running.setHandlers([&](const QStringList& paths) { opened << paths; }, [&] { ++activated; });

    // The ".." resolves to the same store file, so both instances compete for one bus name.
    ApplicationInstance later("/libraries/a/../a/Vellumine.sqlstore", second);
    EXPECT_FALSE(later.registerPrimary()) << "the name is taken";
    // A raw # would start a URI fragment and cut the second path short, so the paths must be
    // escaped on the way out and decoded on arrival.
    EXPECT_TRUE(later.forward({"/comics/one.cbz", "/comics/with space #2.cbr"}));
    EXPECT_TRUE(later.forward({}));
    // Delivery needs the event loop. The empty request was sent last, so once it has counted as an
    // activation the files have arrived as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated == 1; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], (QStringList{"/comics/one.cbz", "/comics/with space #2.cbr"}));
}

TEST_F(TwoStarts, AnInstanceOnAnotherLibraryIsNeverReached) {
    ApplicationInstance running("/libraries/a/Vellumine.sqlstore", first);
    ASSERT_TRUE(running.registerPrimary());
    int requests = 0;
    running.setHandlers([&](const QStringList&) { ++requests; }, [&] { ++requests; });

    ApplicationInstance other("/libraries/b/Vellumine.sqlstore", second);
    // Nothing owns the name for library b at this point, and the owner of library a's name must
    // not answer in its place.
    EXPECT_FALSE(other.forward({"/comics/one.cbz"}));
    EXPECT_TRUE(other.registerPrimary()) << "it runs on its own, under its own library's name";
    // Gives a request sent to the wrong instance the chance to arrive before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0);
}

TEST_F(TwoStarts, RequestsBeforeTheInstanceIsReadyAreKeptInOrder) {
    ApplicationInstance running("/libraries/a/Vellumine.sqlstore", first);
    ASSERT_TRUE(running.registerPrimary());
    ApplicationInstance later("/libraries/a/Vellumine.sqlstore", second);
    ASSERT_TRUE(later.forward({"relative/x.cbz"}));
    ASSERT_TRUE(later.forward({}));
    // Lets both requests arrive while no handlers are set, so the instance has to hold them.
    QCoreApplication::processEvents();

    QStringList log;
    // Both handlers write to one log, which shows the order between the two kinds of request and
    // not just their number.
    running.setHandlers([&](const QStringList& paths) { log << "open " + paths.join(','); },
                        [&] { log << "activate"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log[0], "open " + QDir::current().filePath("relative/x.cbz")) << "made absolute where it was given";
    EXPECT_EQ(log[1], "activate");
}

TEST(ApplicationInstance, WithoutABusNothingIsForwarded) {
    ApplicationInstance alone("/libraries/a/Vellumine.sqlstore",
                              QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    // No daemon listens at that path, so the connection object exists but is not connected, and
    // each call has to report failure through its result.
    EXPECT_FALSE(alone.isBusConnected());
    EXPECT_FALSE(alone.registerPrimary());
    EXPECT_FALSE(alone.forward({"/comics/one.cbz"}));
    // Qt keeps a named connection until it is disconnected by that name.
    QDBusConnection::disconnectFromBus("none");
}

TEST(ApplicationInstance, BusNamesAreValidAndTiedToTheLibrary) {
    const QString a = ApplicationInstance::busNameForStore("/home/x/.local/share/Vellumine/Vellumine.sqlstore");
    EXPECT_EQ(a, ApplicationInstance::busNameForStore("/home/x/.local/share/Vellumine/./Vellumine.sqlstore"));
    EXPECT_NE(a, ApplicationInstance::busNameForStore("/home/y/.local/share/Vellumine/Vellumine.sqlstore"));
    EXPECT_TRUE(a.startsWith(ApplicationInstance::applicationId() + "."));
    // D-Bus allows at most 255 characters in a bus name.
    EXPECT_LE(a.size(), 255);
    EXPECT_EQ(ApplicationInstance::urisForPaths({"/a b/c#1.cbz"}), QStringList{"file:///a%20b/c%231.cbz"});
}

}  // namespace
}  // namespace vlm
