// labels: librarywindow import
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "CommandsLibrary.h"
#include "TableFixtures.h"
#include "library/ComicIndexer.h"
#include "library/ManualGroup.h"
#include "library/ScriptedProgressSession.h"
#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/logic/LibraryImports.h"
#include "platform/ManagedObjectContext.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// The import's dialog runs the event loop between two comics; this session
// runs it for a while on its first run, as a slow first comic would.
class SlowSession : public ScriptedProgressSession {
public:
    // Takes the work to do while the session runs. An empty function is allowed and makes this an
    // ordinary scripted session.
    explicit SlowSession(std::function<void()> during) : during_(std::move(during)) {}
    bool runModalSession() override {
        // The exchange empties during_ before the work is called, so a later run of this session,
        // or one made from within that work, does not start it again.
        if (during_) std::exchange(during_, {})();
        return ScriptedProgressSession::runModalSession();
    }

private:
    std::function<void()> during_;
};

// A LibraryImports whose hooks write into this object's own fields for the tests to read. The
// hooks capture this, so an Imports must stay where it was made.
struct Imports {
    explicit Imports(test::CommandsLibrary& library) {
        LibraryImports::Hooks hooks;
        hooks.indexingFinished = [this] { ++finished; };
        hooks.updateDisplayOrderOfComicsForGroup = [this](ManualGroup* group) { renumbered << group; };
        // The session takes over during and leaves it empty, so only the next import is slowed. A
        // queued import that follows gets an empty function and runs straight through.
        hooks.progressSessions = [this] { return std::make_unique<SlowSession>(std::exchange(during, {})); };
        imports = std::make_unique<LibraryImports>(library.context(), hooks);
    }
    std::unique_ptr<LibraryImports> imports;
    std::function<void()> during;
    int finished = 0;
    QList<ManualGroup*> renumbered;
};

// Only writes the file to disk. Nothing is added to the library here, so a title that turns up
// there has come through an import.
QString zipComic(test::CommandsLibrary& library, const QString& relative, int pages) {
    const QString path = library.file(relative);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(test::writeZipComic(path, pages));
    return path;
}

TEST(LibraryImports, ADropMeetingARunningImportWaitsForItAndIsNotLost) {
    test::CommandsLibrary library;
    Imports imports(library);
    const QString dropped = zipComic(library, "drop/Dropped.cbz", 2);
    const QString chosen = zipComic(library, "chosen/Chosen.cbz", 3);

    int waitingDuring = -1;
    bool runningDuring = false;
    imports.during = [&] {
        // Waiting 300 ms past the drop's delay makes its call come due inside the running import.
        // The two values are read here because they no longer hold once importPaths has returned.
        QTest::qWait(GroupCommands::kFileImportDelayMs + 300);  // the drop's delayed call comes due meanwhile
        waitingDuring = imports.imports->pendingImports();
        runningDuring = imports.imports->isImportRunning();
    };
    // The drop is asked for first but only falls due after its delay, while importPaths starts at
    // once. That is why Chosen is in the library before Dropped.
    imports.imports->importPathsLater({dropped}, nullptr, GroupCommands::kFileImportDelayMs);
    const ComicImportResult first = imports.imports->importPaths({chosen});
    EXPECT_EQ(first.imported, 1);
    EXPECT_TRUE(runningDuring);
    EXPECT_EQ(waitingDuring, 1) << "the drop is queued behind the running import";
    EXPECT_EQ(library.titles(), QStringList{"Chosen"});

    // The queued import needs the event loop to run, so its result is polled for up to ten seconds
    // instead of being checked at once.
    ASSERT_EQ(test::eventually([&] { return library.titles(); }, (QStringList{"Chosen", "Dropped"}), 10000),
              (QStringList{"Chosen", "Dropped"}));
    EXPECT_EQ(imports.finished, 2);
    EXPECT_EQ(imports.imports->pendingImports(), 0);

    // Asked for now while one runs: queued, and run once that one ends.
    const QString third = zipComic(library, "third/Third.cbz", 4);
    ComicImportResult during;
    // The nested call returns to its caller straight away with NotRun, which means put off and not
    // failed: Third is found in the library later, after the import of Fourth that was holding it
    // up.
    imports.during = [&] { during = imports.imports->importPaths({third}); };
    imports.imports->importPaths({zipComic(library, "fourth/Fourth.cbz", 5)});
    EXPECT_EQ(during.outcome, ComicImportResult::Outcome::NotRun);
    ASSERT_TRUE(test::eventually([&] { return bool(library.titles().contains("Third")); }, true, 10000));
}

TEST(LibraryImports, DroppedFilesJoinTheirListUnlessItWasDeletedMeanwhile) {
    test::CommandsLibrary library;
    Imports imports(library);
    auto* list = library.context().insertNewObject<ManualGroup>("ManualGroup");
    list->setName("Mine");
    list->setPriority(Group::kReadingListPriority);
    ASSERT_TRUE(library.context().save());

    imports.imports->importPathsLater({zipComic(library, "a/A.cbz", 2)}, list);
    ASSERT_EQ(test::eventually([&] { return imports.finished; }, 1, 10000), 1);
    EXPECT_EQ(list->members().size(), 1u);
    EXPECT_EQ(imports.renumbered, QList<ManualGroup*>{list}) << "the window renumbers the list if it shows it";

    imports.imports->importPathsLater({zipComic(library, "b/B.cbz", 3)}, list);
    // The list goes before the event loop runs again, so the delayed import begins with its target
    // already deleted. It must notice this without using the old pointer, and still import the
    // file and report its end.
    library.context().deleteObject(list);
    ASSERT_EQ(test::eventually([&] { return imports.finished; }, 2, 10000), 2);
    EXPECT_EQ(library.titles(), (QStringList{"A", "B"})) << "the files still reach the library";
}

TEST(LibraryImports, TheImportsMadeFirstGoingLeaveTheLatersHooksInTheIndexer) {
    // The commands of a reading window opened before the library window,
    // then the window's own.
    test::CommandsLibrary library;
    auto earlier = std::make_unique<Imports>(library);
    Imports later(library);
    // The first one made goes first here, while the later one is still in use. Its going must not
    // clear the context of the shared indexer, which the later one still needs.
    earlier.reset();
    EXPECT_EQ(ComicIndexer::sharedInstance().managedObjectContext(), &library.context());
}

}  // namespace
}  // namespace vlm
