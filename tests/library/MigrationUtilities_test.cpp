// labels: store
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LibraryTestModel.h"
#include "library/MigrationUtilities.h"
#include "library/ScriptedPrompter.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm {
namespace {

// ASSERT_TRUE returns from this helper only, so a failed open marks the test as failed while the
// calling test carries on. The QFile closes when it goes out of scope, so the one-byte file is in
// place before anything looks at it.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// An answer of true promises a free path inside an existing folder; an answer of false comes with
// exactly one alert that names the offending path.
TEST(MigrationUtilities, ValidatePathForNewStore) {
    struct Case {
        const char* name;
        std::function<void(const QDir&)> prepare;
        const char* storePath;  // relative to the temporary folder
        bool answer;
        QString message;  // the alert, with %1 for the folder's path
    } cases[] = {
        {"file there is removed", [](const QDir& d) { touch(d.filePath("new.sqlstore")); }, "new.sqlstore", true, {}},
        {"nothing there", [](const QDir&) {}, "new.sqlstore", true, {}},
        {"missing parents are made", [](const QDir&) {}, "a/b/new.sqlstore", true, {}},
        {"a folder there", [](const QDir& d) { d.mkdir("new.sqlstore"); }, "new.sqlstore", false,
         "Can't save store to path - that location is a directory (%1/new.sqlstore)"},
        {"parent is a file", [](const QDir& d) { touch(d.filePath("plain")); }, "plain/new.sqlstore", false,
         "Can't write file to path - parent is not a directory (%1/plain)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own folder, because several rows use new.sqlstore, once as a file and
        // once as a directory.
        QTemporaryDir dir;
        const QDir d(dir.path());
        c.prepare(d);
        ScriptedPrompter prompter;
        // From here the alerts go to this row's prompter. It is declared before the scope, so it
        // outlives its time as the shared prompter.
        ScopedPrompter scope(&prompter);
        const QString path = d.filePath(c.storePath);
        EXPECT_EQ(MigrationUtilities::validatePathForNewStore(path), c.answer);
        if (c.answer) {
            // Checked the same way for all accepted rows: for a/b/new.sqlstore, the folder a/b
            // must now exist but the store file itself must not.
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(QFileInfo(QFileInfo(path).path()).isDir());
            EXPECT_TRUE(prompter.alerts().isEmpty());
        } else {
            ASSERT_EQ(prompter.alerts().size(), 1);
            EXPECT_EQ(prompter.alerts().first().message, c.message.arg(dir.path()));
        }
    }
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    // A null path gets a fixed message with no path in it, so it stands apart from the table and
    // its %1 substitution.
    EXPECT_FALSE(MigrationUtilities::validatePathForNewStore(QString()));
    ASSERT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(prompter.alerts().first().message, "New store path must not be null");
}

TEST(MigrationUtilities, MetadataWithAndWithoutAContext) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.sqlstore");
    EXPECT_FALSE(MigrationUtilities::getMetadataForKey("version", path).has_value()) << "no store there";
    EXPECT_FALSE(QFileInfo::exists(path)) << "looking creates nothing";

    // The stack is made at the same path that had no store a moment ago. The context is kept open,
    // so that metadata can be read both through it and straight from the file.
    auto context = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
        path, test::libraryTestModel(5), PersistentStoreCoordinator::SQLiteStoreType());
    ASSERT_TRUE(context);
    EXPECT_TRUE(MigrationUtilities::setMetadata("5", "version", path, context.get()));
    // The context has no store at "other", so the call answers false rather than writing to the
    // store it does have.
    EXPECT_FALSE(MigrationUtilities::setMetadata("5", "version", dir.filePath("other"), context.get()));
    EXPECT_EQ(MigrationUtilities::getMetadataForKey("version", path, context.get())->toString(), "5");
    // Without a context the value is read from the file, which knows nothing of the "5" that is
    // still pending in the context. Only save() below makes the two readings agree.
    EXPECT_FALSE(MigrationUtilities::getMetadataForKey("version", path).has_value()) << "not saved yet";
    ASSERT_TRUE(context->save());
    EXPECT_EQ(MigrationUtilities::getMetadataForKey("version", path)->toString(), "5");

    // A file that is not a store gives nothing, and stays as it was.
    const QString junk = dir.filePath("junk");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(MigrationUtilities::getMetadataForKey("version", junk).has_value());
    EXPECT_EQ(QFileInfo(junk).size(), 4096);
    // Creating a stack over an existing file that is not a store must fail with a null context.
    EXPECT_EQ(MigrationUtilities::createRetainedCoreDataStackWithStorePath(
                  junk, test::libraryTestModel(5), PersistentStoreCoordinator::SQLiteStoreType()),
              nullptr);
}

TEST(MigrationUtilities, ClonesCarryCommittedValuesInOrder) {
    QTemporaryDir dir;
    auto source = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
        dir.filePath("a.sqlstore"), test::libraryTestModel(5), PersistentStoreCoordinator::SQLiteStoreType());
    auto target = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
        dir.filePath("b.sqlstore"), test::libraryTestModel(5), PersistentStoreCoordinator::SQLiteStoreType());
    ASSERT_TRUE(source && target);
    std::vector<ManagedObject*> books;
    for (int i = 1; i <= 3; ++i) {
        ManagedObject* b = source->insertNewObject("Book");
        b->setValueForKey("title", QString("Book %1").arg(i));
        b->setValueForKey("rating", i);
        books.push_back(b);
    }
    ASSERT_TRUE(source->save());
    // The change comes after the save, so book 2 now has the committed title "Book 2" and the
    // pending title "unsaved change". The clone at index 1 must carry the first.
    books[1]->setValueForKey("title", "unsaved change");

    const auto clones = MigrationUtilities::cloneManagedObjectsOfEntityForName("Book", books, target.get());
    ASSERT_EQ(clones.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clones[i]->valueForKey("title").toString(), QString("Book %1").arg(i + 1));
        EXPECT_EQ(clones[i]->valueForKey("rating").toInt(), i + 1);
        // The clones belong to the target context although the books they were copied from live in
        // the source context.
        EXPECT_EQ(clones[i]->managedObjectContext(), target.get());
    }
    // Cloning the same books again makes new objects instead of finding the earlier clones, which
    // is why the target ends with 3 + 3 = 6 books.
    const auto titlesOnly =
        MigrationUtilities::cloneManagedObjectsOfEntityForName("Book", books, target.get(), QStringList{"title"});
    ASSERT_EQ(titlesOnly.size(), 3u);
    EXPECT_EQ(titlesOnly[2]->valueForKey("title").toString(), "Book 3");
    EXPECT_EQ(titlesOnly[2]->valueForKey("rating").toInt(), 0) << "only the listed keys are copied";

    ASSERT_TRUE(target->save());
    EXPECT_EQ(MigrationUtilities::fetchAllInstancesOfEntityForName("Book", target.get()).size(), 6u);
    // An unknown entity name yields an empty result, so callers need no separate check for it.
    EXPECT_TRUE(MigrationUtilities::fetchAllInstancesOfEntityForName("NoSuchEntity", target.get()).empty());
}

TEST(MigrationUtilities, MissingModelIsAnErrorNotACrash) {
    // A missing model is reported twice over, by the null return and by the message put in the
    // caller's Error.
    Error error;
    EXPECT_EQ(MigrationUtilities::modelNamed("NoSuchModel_9", &error), nullptr);
    EXPECT_EQ(error.message, "Can't find model NoSuchModel_9!");
}

}  // namespace
}  // namespace vlm
