// labels: store
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "LibraryTestModel.h"
#include "library/ComicAppDelegate.h"
#include "library/MigrationUtilities.h"
#include "library/ProgressWindow.h"
#include "library/Resources.h"
#include "library/ScriptedPrompter.h"
#include "library/VLMMigrationHelper.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/StandardFolders.h"
#include "platform/UndoManager.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

const QString kAskAppUpgrade = "Please upgrade to the latest version of Vellumine to open the library";
const QString kAskDataUpgrade = "Upgrade data to current version of Vellumine?";

// Hashes the whole file, so comparing digests from before and after a start reveals a change to
// any byte. A file that can't be opened gives an empty array, which differs from the 32-byte
// digest of an empty file.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Replaces an upgrade step for the lifetime of the object.
struct ScopedStep {
    // The parameter hides the member of the same name and has been moved from by the time the body
    // runs, so the body must use this->name.
    ScopedStep(QString name, VLMMigrationHelper::Step step) : name(std::move(name)) {
        VLMMigrationHelper::registerStep(this->name, std::move(step));
    }
    ~ScopedStep() {
        // Puts a failing step under the name instead of bringing back an earlier one. This matters
        // because test steps may capture locals by reference and must not stay registered after
        // the test. The name is copied into the lambda, which outlives this object.
        VLMMigrationHelper::registerStep(name, [n = name](const QString&, const QString&, Error* e) {
            setError(e, "test", 0, "not available " + n);
            return false;
        });
    }
    QString name;
};

// Writes each window call to a log in the order it arrives, so a test can compare the whole
// sequence and not just the final state.
struct RecordingWindow : ProgressWindow {
    explicit RecordingWindow(QStringList* log) : log(log) {}
    void setMessage(const QString& m) override { *log << "message " + m; }
    void showWindowForPath(const QString& p) override { *log << "show '" + p + "'"; }
    void closeWindow() override { *log << "close"; }
    QStringList* log;
};

// One start of the application in a private HOME, with a scripted user.
struct Start {
    // The returned model is dropped here; the delegate is later given just the name for version 5.
    Start() : scope(&prompter) { test::libraryTestModel(5); }

    // Creates the delegate on first use, so a test can first put a store file in place. After
    // app.reset() the next call acts as a new start in the same home, with the same prompter, and
    // the counters carry on from their earlier values.
    ComicAppDelegate& delegate() {
        if (!app) {
            ComicAppDelegate::Hooks hooks;
            hooks.terminate = [this] { ++terminations; };
            hooks.showHelp = [this] { ++helps; };
            // Counts how often the default groups are asked for, and saves the context as part of
            // the set-up.
            hooks.populateGroups = [this](ManagedObjectContext& c) {
                ++groups;
                c.save();
            };
            hooks.progressWindow = [this] { return std::make_unique<RecordingWindow>(&progress); };
            app = std::make_unique<ComicAppDelegate>(hooks, test::libraryTestModelName(5));
        }
        return *app;
    }
    QString store() const { return applicationSupportFolder() + "/Vellumine.sqlstore"; }
    // Counts records through the application's own context, so calling it may itself open the
    // library. It returns -1 without a context, which keeps a failed start apart from an entity
    // with 0 records. An empty name counts every record of the entity.
    qint64 count(const QString& entity, const QString& name = {}) {
        ManagedObjectContext* c = delegate().managedObjectContext();
        if (!c) return -1;
        qint64 n = 0;
        for (ManagedObject* o : MigrationUtilities::fetchAllInstancesOfEntityForName(entity, c))
            if (name.isEmpty() || o->valueForKey("name").toString() == name) ++n;
        return n;
    }

    // The order of the members matters: home comes first, so the private HOME exists before the
    // delegate and is removed after it. The prompter has to precede scope, whose initializer takes
    // its address.
    test::TempHome home;
    ScriptedPrompter prompter;
    ScopedPrompter scope;
    std::unique_ptr<ComicAppDelegate> app;
    QStringList progress;
    int terminations = 0, helps = 0, groups = 0;
};

// The number of entries in a default list, used as the expected record count. A list that can't be
// found counts as 0.
qint64 linesOf(const QString& file) { return defaultTokens(file).value_or(QStringList()).size(); }

TEST(StoreSetup, FirstStartCreatesTheLibraryWithItsReferenceData) {
    Start s;
    // Starting without the folder shows that the first start makes it, and not just the file
    // inside.
    ASSERT_FALSE(QFileInfo::exists(applicationSupportFolder()));
    ManagedObjectContext* context = s.delegate().managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(s.delegate().managedObjectContext(), context) << "made once";
    EXPECT_TRUE(QFileInfo(applicationSupportFolder()).isDir());
    EXPECT_TRUE(QFileInfo::exists(s.store()));
    // Read by path from the store and not from the context, so it checks what was recorded with
    // the file.
    EXPECT_EQ(MigrationUtilities::getMetadataForKey("version", s.store()).value_or(QVariant()).toString(), "5");
    EXPECT_TRUE(s.prompter.alerts().isEmpty());
    EXPECT_TRUE(s.delegate().didCreateStore());
    ASSERT_NE(context->undoManager(), nullptr);
    EXPECT_FALSE(context->undoManager()->canUndo());  // the set-up is no step to undo

    for (const auto& [entity, list] : std::vector<std::pair<QString, QString>>{{"Genre", "genres"},
                                                                              {"Publisher", "publishers"},
                                                                              {"Language", "languages"},
                                                                              {"Country", "countries"},
                                                                              {"Role", "roles"}})
        EXPECT_EQ(s.count(entity), linesOf(list)) << entity.toStdString();
    // The series lists share one set of names: a name in two files is one record.
    QSet<QString> series;
    for (const char* list : {"series", "series_marvel", "series_dc", "series_manga_jap", "series_manga_eng"})
        for (const QString& name : defaultTokens(list).value_or(QStringList())) series.insert(name);
    EXPECT_EQ(s.count("Series"), series.size());
    EXPECT_EQ(s.count("Series", "Akira"), 1) << "Akira is in the general and both manga lists";
    for (ManagedObject* o : MigrationUtilities::fetchAllInstancesOfEntityForName("Genre", context))
        EXPECT_TRUE(o->valueForKey("isDefault").toBool());

    // The whole sequence is compared: the message is set before the window shows, the path is
    // empty during first set-up, and the window is closed at the end.
    EXPECT_EQ(s.progress, (QStringList{"message Initialising...", "show ''", "close"}));
    EXPECT_EQ(s.groups, 1);
    EXPECT_EQ(s.helps, 0) << "help comes on a later turn of the main loop";
    // Runs the queued call that shows the help; until then the counter has to stay 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.helps, 1);
    EXPECT_EQ(s.terminations, 0);

    // The next start opens the same library and adds nothing.
    const qint64 genres = s.count("Genre");
    // Ends the first run but keeps its home, so the next delegate finds the finished store. The
    // counter stays at 1 and didCreateStore() is false because this start only opens the library.
    s.app.reset();
    ASSERT_NE(s.delegate().managedObjectContext(), nullptr);
    EXPECT_EQ(s.count("Genre"), genres);
    EXPECT_EQ(s.groups, 1);
    EXPECT_FALSE(s.delegate().didCreateStore());
}

TEST(StoreSetup, StoresThatCannotBeOpenedAreRefusedWithTheirAlert) {
    struct Case {
        const char* name;
        QString version;  // "" for no store at all written by the test
        QString informative;
        QStringList buttons;
        const char* answer;
    } cases[] = {
        {"newer", "6", kAskAppUpgrade, {"Quit"}, "Quit"},
        {"version 3", "3", kAskAppUpgrade + ".\n\nUnsupported migration from model 3 to 5.", {"Quit"}, "Quit"},
        {"version 2", "2", kAskAppUpgrade + ".\n\nUnsupported migration from model 2 to 5.", {"Quit"}, "Quit"},
        {"version 4 declined", "4", kAskDataUpgrade + "\n\nData Model V4 --> V5", {"OK", "Cancel"}, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start s;
        ASSERT_TRUE(QDir().mkpath(applicationSupportFolder()));
        // Only the version 4 case is written with model 4. The others have the current model 5 and
        // differ just in the stored version, so a file marked "6" is refused as newer although its
        // structure is that of version 5.
        ASSERT_TRUE(test::writeTestStore(s.store(), c.version == "4" ? 4 : 5, c.version, 2));
        const QByteArray before = digestOf(s.store());
        // Queued beforehand, because the question is asked and answered inside
        // managedObjectContext().
        s.prompter.answer(c.answer);
        EXPECT_EQ(s.delegate().managedObjectContext(), nullptr);
        // Gives anything deferred a chance to appear, so the count of one alert also rules out a
        // later report.
        QCoreApplication::processEvents();
        ASSERT_EQ(s.prompter.alerts().size(), 1);
        const Alert& a = s.prompter.alerts().first();
        EXPECT_EQ(a.message, "Found Existing Comic Library");
        EXPECT_EQ(a.informativeText, c.informative);
        EXPECT_EQ(a.buttons, c.buttons);
        EXPECT_EQ(s.terminations, 1);
        EXPECT_EQ(digestOf(s.store()), before) << "the store is left as it was";
        // Asking again after the refusal must neither retry the store nor repeat the question; the
        // alert count below stays at 1.
        EXPECT_EQ(s.delegate().managedObjectContext(), nullptr) << "nothing after termination";
        EXPECT_EQ(s.prompter.alerts().size(), 1);
    }
}

TEST(StoreSetup, AgreedUpgradeRunsItsStepOrReportsItsFailure) {
    for (bool stepWorks : {true, false}) {
        SCOPED_TRACE(stepWorks);
        Start s;
        ASSERT_TRUE(QDir().mkpath(applicationSupportFolder()));
        ASSERT_TRUE(test::writeTestStore(s.store(), 4, "4", 3));
        QStringList calls;
        // The step is given the same path as source and target, since the upgrade replaces the
        // store in place. The calls are logged to check exactly that.
        ScopedStep step("migrateV4toV5Store:", [&](const QString& from, const QString& to, Error* e) {
            calls << from << to;
            if (!stepWorks) {
                setError(e, "Vellumine", 0, "The upgrade failed.");
                return false;
            }
            // The old file has to go first, because source and target are one file and the new
            // store is written from scratch with model 5.
            QFile::remove(to);
            return test::writeTestStore(to, 5, "5", 3);
        });
        // A single answer covers the question. In the failing run the error alert finds the queue
        // empty and is dismissed, and the application still terminates once.
        s.prompter.answer("OK");
        ManagedObjectContext* context = s.delegate().managedObjectContext();
        EXPECT_EQ(calls, (QStringList{s.store(), s.store()}));
        if (stepWorks) {
            ASSERT_NE(context, nullptr);
            // The three records come from the file the step wrote, so the delegate opened the
            // store only after the step had run.
            EXPECT_EQ(s.count("Book"), 3);
            EXPECT_EQ(s.groups, 0) << "an upgraded library keeps its own lists";
            QCoreApplication::processEvents();
            EXPECT_EQ(s.helps, 0);
            EXPECT_EQ(s.prompter.alerts().size(), 1);
        } else {
            EXPECT_EQ(context, nullptr);
            ASSERT_EQ(s.prompter.alerts().size(), 2);
            EXPECT_EQ(s.prompter.alerts().at(1).message, "The upgrade failed.");
            EXPECT_EQ(s.terminations, 1);
        }
    }
}

TEST(StoreSetup, EarlierGenerationIsUpgradedOnlyWhenNoCurrentStoreExists) {
    Start s;
    const QString beta = ComicAppDelegate::earlierGenerationStorePath();
    // Stops the test before it writes anything if the earlier store's path lies outside the
    // private home.
    ASSERT_TRUE(beta.startsWith(s.home.path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(beta).path()));
    ASSERT_TRUE(test::writeTestStore(beta, 4, "", 1));
    const QByteArray betaBefore = digestOf(beta);
    // First half of a chain: the earlier store is turned into a version 4 store at the current
    // path, and the next step upgrades that file in place to version 5. The source is left alone,
    // and the target has to pass the check for a new store before it is written.
    ScopedStep toV4(VLMMigrationHelper::betaStepName(), [](const QString& from, const QString& to, Error*) {
        return QFileInfo::exists(from) && MigrationUtilities::validatePathForNewStore(to) &&
               test::writeTestStore(to, 4, "4", 1);
    });
    ScopedStep toV5("migrateV4toV5Store:", [](const QString&, const QString& to, Error*) {
        QFile::remove(to);
        return test::writeTestStore(to, 5, "5", 1);
    });
    // Two answers, because each step of the chain asks its own question: first "Beta --> V5", then
    // "V4 --> V5".
    s.prompter.answer("OK");
    s.prompter.answer("OK");
    ASSERT_NE(s.delegate().managedObjectContext(), nullptr);
    ASSERT_EQ(s.prompter.alerts().size(), 2);
    EXPECT_EQ(s.prompter.alerts().at(0).informativeText, kAskDataUpgrade + "\n\nData Model Beta --> V5");
    EXPECT_EQ(s.prompter.alerts().at(0).style, Alert::Style::Informational);
    EXPECT_EQ(s.prompter.alerts().at(1).informativeText, kAskDataUpgrade + "\n\nData Model V4 --> V5");
    EXPECT_EQ(s.count("Book"), 1);
    EXPECT_EQ(digestOf(beta), betaBefore) << "the earlier store is only read";

    // With a current store the earlier one is never looked at again.
    s.app.reset();
    ASSERT_NE(s.delegate().managedObjectContext(), nullptr);
    // Still the two alerts of the first start, although the earlier store remains on disk.
    EXPECT_EQ(s.prompter.alerts().size(), 2);

    // Declining the first question ends the run before anything is written.
    Start other;
    // The path is asked for again because the new Start has its own home; beta still points into
    // the first one.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ComicAppDelegate::earlierGenerationStorePath()).path()));
    ASSERT_TRUE(test::writeTestStore(ComicAppDelegate::earlierGenerationStorePath(), 4, "", 1));
    other.prompter.answer("Cancel");
    EXPECT_EQ(other.delegate().managedObjectContext(), nullptr);
    EXPECT_EQ(other.terminations, 1);
    EXPECT_FALSE(QFileInfo::exists(other.store()));
}

TEST(StoreSetup, UnopenableStoreIsReportedOnceHoweverOftenItIsAskedFor) {
    // The last two fields are the values expected in the report. "another model" shows how they
    // differ: the file is written with model 6 but marked "5", so the report says store model 5
    // and hashes that don't match. A version that is missing or not a number, such as "five", is
    // reported as 0, while the hashes can still match.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        int storeModel;
        bool hashesMatch;
    } cases[] = {
        {"garbage", [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
         }, 0, false},
        // SQLite would take a tiny file for an empty database and overwrite it.
        {"one byte", [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("x");
         }, 0, false},
        {"unreadable version", [](const QString& p) { test::writeTestStore(p, 5, "five", 1); }, 0, true},
        {"another model", [](const QString& p) { test::writeTestStore(p, 6, "5", 1); }, 5, false},
        {"no version but records", [](const QString& p) { test::writeTestStore(p, 5, "", 2); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start s;
        ASSERT_TRUE(QDir().mkpath(applicationSupportFolder()));
        c.make(s.store());
        const QByteArray before = digestOf(s.store());
        // Asks three times before the event loop runs, so the requests must share one pending
        // report instead of queuing three.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.delegate().managedObjectContext(), nullptr);
        EXPECT_TRUE(s.prompter.alerts().isEmpty()) << "the report is shown asynchronously";
        QCoreApplication::processEvents();
        // Asks once more after the report was shown, then runs the loop again to catch a second
        // one.
        EXPECT_EQ(s.delegate().managedObjectContext(), nullptr);
        QCoreApplication::processEvents();
        ASSERT_EQ(s.prompter.alerts().size(), 1);
        const Alert& a = s.prompter.alerts().first();
        EXPECT_EQ(a.style, Alert::Style::Critical);
        EXPECT_EQ(a.message, "Critical Problem Loading Comic Library");
        EXPECT_EQ(a.buttons, QStringList{"Quit"});
        const QStringList lines = a.informativeText.split('\n');
        // The report has a fixed frame: its second line is blank, its third is a rule of 20 equal
        // signs, and the same rule ends it. The entries in between are looked up by content, so
        // their order is free.
        ASSERT_GE(lines.size(), 10);
        EXPECT_EQ(lines.at(1), "");
        EXPECT_EQ(lines.at(2), QString(20, '='));
        EXPECT_TRUE(lines.contains(QString("Store model: %1").arg(c.storeModel)));
        EXPECT_TRUE(lines.contains("App model: 5"));
        EXPECT_TRUE(lines.contains(QString("Do model hashes match? %1").arg(c.hashesMatch ? "Yes" : "No")));
        EXPECT_EQ(lines.last(), QString(20, '='));
        EXPECT_EQ(s.terminations, 1);
        EXPECT_TRUE(s.delegate().didShowOpenFailure());
        EXPECT_EQ(digestOf(s.store()), before) << "nothing is written to a store that failed to open";
    }
}

TEST(StoreSetup, StoreLeftEmptyByAFailedFirstSaveIsCompletedOnTheNextStart) {
    // No version and no records: the first save never happened.
    {
        Start s;
        ASSERT_TRUE(QDir().mkpath(applicationSupportFolder()));
        // Zero records make the difference: the same file with two records and no version is
        // refused as unopenable, while an empty one is taken for an unfinished first start and
        // completed.
        ASSERT_TRUE(test::writeTestStore(s.store(), 5, "", 0));
        ASSERT_FALSE(MigrationUtilities::getMetadataForKey("version", s.store()).has_value());
        ASSERT_NE(s.delegate().managedObjectContext(), nullptr);
        EXPECT_TRUE(s.prompter.alerts().isEmpty());
        EXPECT_TRUE(s.delegate().didCreateStore());
        EXPECT_EQ(MigrationUtilities::getMetadataForKey("version", s.store()).value_or(QVariant()).toString(), "5");
        EXPECT_EQ(s.count("Role"), linesOf("roles"));
        EXPECT_EQ(s.groups, 1);
    }
    // A versioned store whose later lists never got saved: the empty entities are filled.
    {
        Start s;
        ASSERT_TRUE(QDir().mkpath(applicationSupportFolder()));
        {
            // Builds a half-finished library by hand, with a version and one genre but no other
            // lists. The inner block releases this context before the application opens the file.
            auto context = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
                s.store(), test::libraryTestModel(5), PersistentStoreCoordinator::SQLiteStoreType());
            ASSERT_TRUE(context);
            MigrationUtilities::setMetadata("5", "version", s.store(), context.get());
            auto* genre = context->insertNewObject("Genre");
            genre->setValueForKey("name", "Mine");
            ASSERT_TRUE(context->save());
        }
        ASSERT_NE(s.delegate().managedObjectContext(), nullptr);
        // Filling goes entity by entity: "Genre" already holds "Mine" and gets no defaults,
        // whereas the empty "Role" receives its full list.
        EXPECT_EQ(s.count("Genre"), 1) << "an entity with records is left alone";
        EXPECT_EQ(s.count("Role"), linesOf("roles"));
        EXPECT_GT(s.count("Series", "Batman"), 0);
        // The stored version makes this an existing library, so filling the gaps creates no groups
        // and doesn't count as creating the store.
        EXPECT_EQ(s.groups, 0);
        EXPECT_FALSE(s.delegate().didCreateStore());
    }
}

TEST(StoreSetup, NoSupportFolderIsAnAlertAndTheEnd) {
    Start s;
    // Done after Start is built, because its home member sets up the private HOME first. Both
    // variables go, since either one can lead to a data folder.
    qunsetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(s.delegate().managedObjectContext(), nullptr);
    ASSERT_EQ(s.prompter.alerts().size(), 1);
    EXPECT_EQ(s.prompter.alerts().first().message, "Alert");
    EXPECT_EQ(s.prompter.alerts().first().informativeText, "Can't find application support folder");
    EXPECT_EQ(s.prompter.alerts().first().buttons, QStringList{"Quit"});
    EXPECT_EQ(s.terminations, 1);
}

TEST(StoreSetup, AutoCompletionWordsJoinBothPersonLists) {
    Start s;
    // The words are loaded without opening the library, so no store is made here.
    s.delegate().initialiseTokens();
    const QStringList persons = s.delegate().tokens().value("persons").toStringList();
    const QStringList western = ComicAppDelegate::getDefaultTokens("persons").value_or(QStringList());
    const QStringList manga = ComicAppDelegate::getDefaultTokens("persons_manga").value_or(QStringList());
    // Compares order as well as content: the general list comes first, the manga list follows, and
    // a name in both would be expected twice.
    EXPECT_EQ(persons, western + manga);
    EXPECT_TRUE(persons.contains("Osamu Tezuka"));
    EXPECT_FALSE(persons.contains(""));
    // An unknown list gives no value instead of an empty list, which is why the callers above use
    // value_or.
    EXPECT_FALSE(ComicAppDelegate::getDefaultTokens("no_such_list").has_value());
}

}  // namespace
}  // namespace vlm
