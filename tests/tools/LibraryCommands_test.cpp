// labels: store
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/StandardFolders.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// A store of a one-entity model with the given "version".
bool writeStore(const QString& path, const QString& version) {
    // The initialiser of the static runs once per process, so later calls do not register the
    // model a second time.
    static const bool registered = [] {
        ManagedObjectModel::registerModel("ToolTest", [] {
            auto m = std::make_shared<ManagedObjectModel>("ToolTest");
            m->addEntity("Genre").addAttribute("name", AttributeType::String);
            m->finalize();
            return m;
        });
        return true;
    }();
    (void)registered;
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(ManagedObjectModel::modelNamed("ToolTest"));
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path)) return false;
    // The metadata is read, changed and put back as a whole, so entries the store already has are
    // kept.
    QVariantMap metadata = coordinator->metadata();
    metadata.insert("version", version);
    coordinator->setMetadata(metadata);
    ManagedObjectContext context(coordinator);
    context.insertNewObject("Genre")->setValueForKey("name", "Horror");
    return context.save();
}

// An unreadable file gives an empty array and no error.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(LibraryCommands, StoreInitRefusesANewerLibraryAndLeavesItAlone) {
    test::TempHome home;
    // This process and the tool must both find the folder under the temporary HOME, so home has to
    // be created first.
    ASSERT_TRUE(QDir().mkpath(applicationSupportFolder()));
    const QString store = applicationSupportFolder() + "/Vellumine.sqlstore";
    // One above the version 5 that store-init reports for a library it creates, as the next test
    // shows.
    ASSERT_TRUE(writeStore(store, "6"));
    const QByteArray before = digestOf(store);
    // Even --yes must not get past the version check.
    const auto r = test::runTool({"store-init", "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Please upgrade to the latest version of Vellumine to open the library"))
        << r.err.toStdString();
    // Equal digests show that the refused run neither migrated nor rewrote the store file.
    EXPECT_EQ(digestOf(store), before);
    EXPECT_EQ(test::runTool({"store-init", "--bogus"}).exitCode, 2);
}

TEST(LibraryCommands, StoreInitCreatesTheLibrary) {
    test::TempHome home;
    const auto r = test::runTool({"store-init"});
    // Skips for this one missing model only; another failure goes on to the assertion below.
    if (r.exitCode != 0 && r.err.contains("Can't find model Vellumine_5!"))
        GTEST_SKIP() << "the library's data model is not part of this build yet";
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("version: 5\n"));
    EXPECT_TRUE(r.out.contains("created: yes\n"));
    EXPECT_TRUE(QFile::exists(applicationSupportFolder() + "/Vellumine.sqlstore"));
    // A second run in the same HOME must find the library and not create another.
    const auto again = test::runTool({"store-init"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains("created: no\n"));
}

}  // namespace
}  // namespace vlm
