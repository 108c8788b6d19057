// labels: store lifecycle
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "library/ScriptedPrompter.h"
#include "platform/FileLock.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

QString storePath() { return applicationSupportFolder() + "/Vellumine.sqlstore"; }

// One run of the application, with a terminate hook that counts instead of quitting. The model is
// registered and the class initialized before the delegate is made. The hook captures this, so the
// object must not be moved.
struct Library {
    Library() {
        LibraryModel::registerModel();
        ComicAppDelegate::initialize();
        ComicAppDelegate::Hooks hooks;
        hooks.terminate = [this] { ++terminations; };
        delegate = std::make_unique<ComicAppDelegate>(hooks);
    }
    std::unique_ptr<ComicAppDelegate> delegate;
    int terminations = 0;
};

TEST(StoreLock, ASecondWriterIsRefusedWithAClearMessage) {
    test::TempHome home;
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    QDir().mkpath(applicationSupportFolder());
    const QString lock = ComicAppDelegate::lockPathForStore(storePath());
    QProcess other;
    // The lock is held by another process. With --no-fork, flock turns into the sleep command
    // instead of starting a child, so the later kill() ends the very process that holds the lock.
    other.start("flock", {"--exclusive", "--no-fork", lock, "sleep", "60"});
    ASSERT_TRUE(other.waitForStarted());
    // A started process need not have the lock yet, so this waits for it, at most 200 times 10 ms,
    // or about two seconds.
    for (int i = 0; i < 200 && !FileLock::isLocked(lock); ++i) QThread::msleep(10);

    Library second;
    EXPECT_EQ(second.delegate->managedObjectContext(), nullptr);
    EXPECT_EQ(second.terminations, 1);
    ASSERT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(prompter.alerts()[0].message, "The library is in use");
    EXPECT_TRUE(prompter.alerts()[0].informativeText.contains(storePath()));
    EXPECT_FALSE(QFileInfo::exists(storePath())) << "nothing was written";
    other.kill();
    other.waitForFinished();
}

TEST(StoreLock, CommandsThatWriteTheLibraryTakeTheSameLock) {
    test::TempHome home;
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    {
        Library running;
        // Asking for the context opens the library and takes the lock, which is then held until
        // the block ends and destroys the delegate.
        ASSERT_NE(running.delegate->managedObjectContext(), nullptr);
        for (const QStringList& args :
             {QStringList{"store-init"}, QStringList{"upgrade", storePath()}, QStringList{"import", home.path()},
              QStringList{"make-library", storePath(), "--comics", "1"}}) {
            const auto result = test::runTool(args);
            EXPECT_EQ(result.exitCode, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(result.err.contains("The library is in use")) << result.err.toStdString();
        }
        EXPECT_EQ(test::runTool({"query", "title != nil"}).exitCode, 0) << "reading takes no lock";
    }
    // Needs the block above to be closed; while the delegate lives, the same command exits with 1.
    EXPECT_EQ(test::runTool({"store-init"}).exitCode, 0) << "free again once the first has gone";
}

}  // namespace
}  // namespace vlm
