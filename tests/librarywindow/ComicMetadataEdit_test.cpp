// labels: librarywindow
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "ListsLibrary.h"
#include "TableFixtures.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBookUtils.h"
#include "librarywindow/logic/ComicMetadataEdit.h"
#include "librarywindow/logic/UndoSteps.h"

namespace vlm {
namespace {


// The rating the comic's file records, or -1 without a record.
int ratingInFile(const QString& path) {
    const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    const std::optional<QString> record = archive ? archive->metadata() : std::nullopt;
    if (!record) return -1;
    const QJsonObject info = QJsonDocument::fromJson(record->toUtf8()).object().value("ComicBookInfo/1.0").toObject();
    return info.value("rating").toInt(0);
}

// One ZIP comic in the library, its record written into the file, the
// context given an undo manager, as at start-up.
struct Fixture {
    QTemporaryDir dir;
    test::ListsLibrary lib;
    ManagedObject* comic = nullptr;
    QString path = dir.filePath("Comic.cbz");
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();

    Fixture() {
        EXPECT_TRUE(test::writeZipComic(path));
        comic = test::comicWithFile(lib, "Comic", path);
        EXPECT_TRUE(ComicBookUtils::syncMetadataWithModel(comic));
        EXPECT_TRUE(lib.context().save());
        lib.context().setUndoManager(undo);
    }
    // Syncs the comic with its file, as the info editor or a tag sync does.
    int ratingAfterSync() {
        ComicMetadataSync outcome;
        EXPECT_TRUE(ComicBookUtils::syncMetadataWithModel(comic, &outcome)) << ComicBookUtils::describe(outcome).toStdString();
        return comic->valueForKey("rating").toInt();
    }
};

TEST(ComicMetadataEdit, AnUndoneEditOfTheFileStaysUndoneAfterASync) {
    Fixture f;
    ASSERT_EQ(ratingInFile(f.path), 0);

    ComicMetadataEdit::perform(f.lib.context(), {f.comic}, [&] { f.comic->setValueForKey("rating", 4); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ratingInFile(f.path), 4);
    ASSERT_TRUE(f.undo->canUndo());

    // Undo, redo and undo again, all within the same second as the edit:
    // each writes the file with a stamp that the next sync respects.
    const struct {
        bool undo;
        int rating;
    } steps[] = {{true, 0}, {false, 4}, {true, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.undo ? "undo" : "redo");
        step.undo ? f.undo->undo() : f.undo->redo();
        EXPECT_EQ(f.comic->valueForKey("rating").toInt(), step.rating);
        EXPECT_EQ(ratingInFile(f.path), step.rating);
        EXPECT_EQ(f.ratingAfterSync(), step.rating);
    }
    EXPECT_FALSE(f.undo->canUndo());
    EXPECT_TRUE(f.undo->canRedo());
}

TEST(ComicMetadataEdit, OneStepPerEditAndNoneWhileRegistrationIsOff) {
    Fixture f;
    ComicMetadataEdit::perform(f.lib.context(), {f.comic}, [&] { f.comic->setValueForKey("rating", 2); });
    ComicMetadataEdit::perform(f.lib.context(), {f.comic}, [&] { f.comic->setValueForKey("rating", 3); });
    f.undo->undo();
    EXPECT_EQ(f.comic->valueForKey("rating").toInt(), 2);
    f.undo->undo();
    EXPECT_EQ(f.comic->valueForKey("rating").toInt(), 0);

    {
        const UndoRegistrationPause off(f.lib.context());
        ComicMetadataEdit::perform(f.lib.context(), {f.comic}, [&] { f.comic->setValueForKey("rating", 5); });
    }
    EXPECT_EQ(ratingInFile(f.path), 5);
    EXPECT_FALSE(f.undo->canUndo());
}

// A session spanning turns is one step, apart from what the turn it began
// in had changed before it.
TEST(ComicMetadataEdit, ASessionIsOneStepOfItsOwn) {
    Fixture f;
    f.comic->setValueForKey("rating", 1);  // this turn, before the session
    {
        ComicMetadataEdit::Session session(f.lib.context(), "Edit");
        f.comic->setValueForKey("rating", 2);
        QCoreApplication::processEvents();
        f.comic->setValueForKey("rating", 3);
        ComicBookUtils::updateMetadata(f.comic);
        session.addComic(f.comic);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.undo->undoActionName(), QString()) << "the step before; this one is open";
    }
    EXPECT_EQ(ratingInFile(f.path), 3);
    EXPECT_EQ(f.undo->undoActionName(), "Edit");
    f.undo->undo();
    EXPECT_EQ(f.comic->valueForKey("rating").toInt(), 1);
    EXPECT_EQ(ratingInFile(f.path), 1);
    f.undo->undo();
    EXPECT_EQ(f.comic->valueForKey("rating").toInt(), 0);
    EXPECT_FALSE(f.undo->canUndo());
}

}  // namespace
}  // namespace vlm
