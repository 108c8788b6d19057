// labels: editors metadata
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "EditorLibrary.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicBookUtils.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "librarywindow/logic/ComicInfoEditing.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/Predicate.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

using test::EditorLibrary;
using test::utc;

// The two stamps lie more than a year apart, so which side is newer never hangs on rounding to
// seconds.
const QDateTime kOld = utc(2012, 1, 1, 10);
const QDateTime kNew = utc(2013, 4, 5, 17, 3, 21);

enum class Kind { Folder, Zip };

// Only the zip name gets an extension: "c" gives the folder "c" or the archive "c.cbz".
ManagedObject* makeComic(EditorLibrary& library, Kind kind, const QString& name) {
    return kind == Kind::Folder ? library.folderComic(name) : library.zipComic(name + ".cbz");
}

// This is the library's side of the comparison; the file's side comes from the stamp inside its
// JSON record.
QDateTime stampOf(const ManagedObject* comic) { return comic->valueForKey("lastModifiedMetadata").toDateTime(); }

// Entering a comic brings it and its file in step, the newer side winning.
struct EntryCase {
    const char* name;
    Kind kind;
    QDateTime fileStamp;
    QDateTime libraryStamp;
    // The outcome expected from the sync that runs as the comic is entered.
    ComicMetadataSync sync;
    const char* title;      // the comic's after entering
    const char* fileTitle;  // the file's
};

class EntrySync : public ::testing::TestWithParam<EntryCase> {};

// The two sides start with different titles, "Library" and "File", so the titles left afterwards
// tell which way the data went. With the file at kNew and the library at kOld, the comic takes
// "File"; with the stamps swapped, the file takes "Library".
TEST_P(EntrySync, TheNewerSideWins) {
    const EntryCase& k = GetParam();
    EditorLibrary library;
    ManagedObject* comic = makeComic(library, k.kind, "c");
    ASSERT_TRUE(comic);
    comic->setValueForKey("title", "Library");
    comic->setValueForKey("lastModifiedMetadata", k.libraryStamp);
    ASSERT_TRUE(EditorLibrary::writeFileRecord(comic, "File", k.fileStamp));

    ComicInfoEditing editor;
    // Entering the comic runs the sync, so everything below checks its result without a separate
    // call.
    editor.setComicBook(comic);
    EXPECT_TRUE(editor.isComicBookEditable()) << k.name;
    EXPECT_EQ(editor.entry().sync, k.sync) << k.name;
    EXPECT_EQ(comic->valueForKey("title").toString(), k.title) << k.name;
    EXPECT_EQ(EditorLibrary::fileTitle(comic), k.fileTitle) << k.name;
    // Whichever side wins, both must end with the same stamp. Otherwise the next entry would see
    // one side as newer and copy again.
    EXPECT_EQ(ComicBookJSONExtensions::lastModifiedTimeOfJSONString(*EditorLibrary::fileRecord(comic)), stampOf(comic))
        << k.name;
    EXPECT_FALSE(editor.dirtyMetadataFlag()) << k.name << ": the sync is no edit";
}

// In the equal cases each side keeps its own title, "Library" and "File". Equal stamps count as in
// step, and differing contents are not compared.
INSTANTIATE_TEST_SUITE_P(
    Directions, EntrySync,
    ::testing::Values(
        EntryCase{"folder, file newer", Kind::Folder, kNew, kOld, ComicMetadataSync::ReadFromFile, "File", "File"},
        EntryCase{"folder, library newer", Kind::Folder, kOld, kNew, ComicMetadataSync::WrittenToFile, "Library",
                  "Library"},
        EntryCase{"folder, equal", Kind::Folder, kNew, kNew, ComicMetadataSync::Unchanged, "Library", "File"},
        EntryCase{"zip, file newer", Kind::Zip, kNew, kOld, ComicMetadataSync::ReadFromFile, "File", "File"},
        EntryCase{"zip, library newer", Kind::Zip, kOld, kNew, ComicMetadataSync::WrittenToFile, "Library",
                  "Library"},
        EntryCase{"zip, equal", Kind::Zip, kNew, kNew, ComicMetadataSync::Unchanged, "Library", "File"}));

// An editable folder comic in step with its file.
struct Edited {
    // The editor is declared after the library and comic it works on, so it is destroyed before
    // them.
    EditorLibrary library;
    ManagedObject* comic = library.folderComic("c");
    ComicInfoEditing editor;

    Edited() {
        editor.setComicBook(comic);
        EXPECT_TRUE(editor.isComicBookEditable());
    }
    // A missing record falls back to a plain string, so tests can compare and search the result
    // without checking an optional.
    QString fileRecord() const { return EditorLibrary::fileRecord(comic).value_or(""); }
};

TEST(ComicInfoEditing, LeavingWithoutAChangeWritesNothing) {
    Edited e;
    const QString before = e.fileRecord();
    // Setting the value already there must not mark the comic changed, or merely leaving a text
    // field would rewrite the file.
    e.editor.setTitle(e.comic->valueForKey("title").toString());  // a field left as it was
    e.editor.close();
    // NotWritable is also the result of leaving with nothing to save, even though this comic is
    // editable.
    EXPECT_EQ(e.editor.lastLeave(), ComicMetadataSync::NotWritable);
    EXPECT_EQ(e.fileRecord(), before);
}

TEST(ComicInfoEditing, AChangedRatingIsWrittenOnLeavingWithTheFilesStamp) {
    Edited e;
    e.editor.setValue("rating", 4);
    EXPECT_TRUE(e.editor.dirtyMetadataFlag());
    // Closing is what writes the file; until then the change is only in the library and the flag.
    // The record and the library then carry one stamp, so the next sync finds them equal.
    e.editor.close();
    EXPECT_EQ(e.editor.lastLeave(), ComicMetadataSync::WrittenToFile);
    EXPECT_TRUE(e.fileRecord().contains(R"("rating":4)")) << e.fileRecord().toStdString();
    EXPECT_EQ(ComicBookJSONExtensions::lastModifiedTimeOfJSONString(e.fileRecord()), stampOf(e.comic));
}

TEST(ComicInfoEditing, EditsInPlaceOfCreditsAndTagsReachTheFile) {
    Edited e;
    // The first round puts a credit and a tag into the file and leaves the comic. Both pointers
    // are used again after the comic is re-entered, so the entry sync must not replace these
    // objects.
    ManagedObject* credit = e.editor.addCredit();
    ManagedObject* tag = e.editor.addTag();
    e.editor.close();
    ASSERT_TRUE(e.fileRecord().contains("Unknown Tag"));

    // Only edits in place this time.
    e.editor.setComicBook(e.comic);
    // Starting clean matters: the changed mark below can then come only from edits to the credit
    // and tag, with the comic's own lists untouched.
    ASSERT_FALSE(e.editor.dirtyMetadataFlag());
    e.editor.setCreditPerson(credit, "Dora Quill");
    // The spaces around the name are trimmed, so the file holds "noir" exactly.
    e.editor.renameTag(tag, "  noir ");
    EXPECT_TRUE(e.editor.dirtyMetadataFlag());
    e.editor.close();
    EXPECT_TRUE(e.fileRecord().contains("Dora Quill")) << e.fileRecord().toStdString();
    EXPECT_TRUE(e.fileRecord().contains(R"("noir")")) << e.fileRecord().toStdString();
}

TEST(ComicInfoEditing, AComicThatCannotBeWrittenIsEditedInTheLibraryAlone) {
    EditorLibrary library;
    ManagedObject* comic = library.folderComic("ro");
    ManagedObject* gone = library.folderComic("gone");
    ASSERT_TRUE(comic && gone);
    // The folder is deleted while its comic stays in the library, which gives the Missing case, as
    // distinct from the ReadOnly one below.
    ASSERT_TRUE(QDir(EditorLibrary::pathOf(gone)).removeRecursively());
    const QString before = EditorLibrary::fileRecord(comic).value_or("");
    // The record is read before the lock, for comparison later. The lock is declared after the
    // library and so is released before the library is destroyed.
    test::Immutable lock(EditorLibrary::pathOf(comic));
    if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";

    auto undo = std::make_shared<UndoManager>();
    // Setup changes are settled before the undo manager is attached, so they are not among its
    // steps. The check that one undo empties the stack relies on this.
    library.context().processPendingChanges();
    library.context().setUndoManager(undo);
    ComicInfoEditing editor;
    editor.setComicBook(gone);
    EXPECT_FALSE(editor.isComicBookEditable());
    EXPECT_EQ(editor.entry().access, ComicFileAccess::Missing);

    editor.setComicBook(comic);
    EXPECT_FALSE(editor.isComicBookEditable());
    EXPECT_EQ(editor.entry().access, ComicFileAccess::ReadOnly);
    EXPECT_EQ(editor.entry().sync, ComicMetadataSync::NotWritable);
    editor.setValue("rating", 5);
    // The flag stays down although the rating changed, because it stands for data to be written to
    // the file and this file takes none.
    EXPECT_FALSE(editor.dirtyMetadataFlag());
    editor.close();
    EXPECT_EQ(comic->valueForKey("rating").toInt(), 5);
    EXPECT_EQ(EditorLibrary::fileRecord(comic).value_or(""), before);
    // Its edit is one step of the library's alone.
    undo->undo();
    EXPECT_EQ(comic->valueForKey("rating").toInt(), 0);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(EditorLibrary::fileRecord(comic).value_or(""), before);
    library.context().setUndoManager(nullptr);
}

// Turning the date on for a comic without one gives 2 January 2000. Setting 17 March 1987 keeps
// the year and month but stores day 2, giving 2 March 1987. Turning the date off clears the value.
TEST(ComicInfoEditing, AnEmptyTitleIsUnknownAndDatesKeepAMonth) {
    Edited e;
    e.editor.setTitle("");
    EXPECT_EQ(e.comic->valueForKey("title").toString(), "Unknown Title");

    e.editor.setHasDatePublished(true);
    EXPECT_EQ(e.comic->valueForKey("datePublished").toDateTime(), utc(2000, 1, 2));
    e.editor.setDatePublished(QDate(1987, 3, 17));
    EXPECT_EQ(e.comic->valueForKey("datePublished").toDateTime(), utc(1987, 3, 2));
    e.editor.setHasDatePublished(false);
    EXPECT_FALSE(e.comic->valueForKey("datePublished").isValid());
}

// The primary writer and artist are derived from the credits holding each role, and are worked out
// again when a role is set or a credit removed.
TEST(ComicInfoEditing, PrimariesFollowTheirRoleLists) {
    Edited e;
    // The role is set last, so the credit already has its person when it joins a role list.
    const auto credit = [&](const char* person, const char* role) {
        ManagedObject* c = e.editor.addCredit();
        e.editor.setCreditPerson(c, person);
        e.editor.setCreditRole(c, role);
        return c;
    };
    ManagedObject* ann = credit("Ann", "Writer");
    EXPECT_EQ(e.comic->objectForKey("primaryWriter"), ann) << "the only writer becomes primary";
    ManagedObject* bea = credit("Bea", "Writer");
    ManagedObject* cy = credit("Cy", "Artist");
    EXPECT_EQ(e.comic->objectForKey("primaryWriter"), ann) << "a primary still listed stays";
    EXPECT_EQ(e.comic->objectForKey("primaryArtist"), cy);

    // Removing Ann leaves Bea as the single writer, so she takes over. Had several writers
    // remained, this test would say nothing about who follows.
    e.editor.removeCredits({ann});
    EXPECT_EQ(e.comic->objectForKey("primaryWriter"), bea) << "the last remaining writer";
    // A role change takes a credit off its old list just as removal does. Bea still exists, but no
    // longer counts as a writer.
    e.editor.setCreditRole(bea, "Letterer");
    EXPECT_EQ(e.comic->objectForKey("primaryWriter"), nullptr) << "no writer left";
    e.editor.removeCredits({cy});
    EXPECT_EQ(e.comic->objectForKey("primaryArtist"), nullptr);
    // Of the three credits made, two were removed; Bea's remains, as a letterer.
    EXPECT_EQ(e.comic->objectsForKey("credits").size(), 1u);
}

TEST(ComicInfoEditing, ReferencesAreFoundOrMadeByNameAndUnusedOnesGo) {
    Edited e;
    ManagedObjectContext& context = e.library.context();
    // A failed fetch counts as -1, so it cannot pass for the zero that proves a record is gone.
    const auto count = [&](const char* entity, const QString& name) {
        return context.countForFetchRequest(FetchRequest(entity, Predicate::parse("name == %@", {name}))).value_or(-1);
    };
    // The name is trimmed before the lookup, so "  Noir " and the later "Noir" lead to the same
    // genre rather than two.
    e.editor.setReferenceName("genre", "Genre", "  Noir ");
    ManagedObject* noir = e.comic->objectForKey("genre");
    ASSERT_TRUE(noir);
    EXPECT_EQ(noir->valueForKey("name").toString(), "Noir");
    e.editor.setReferenceName("genre", "Genre", "Noir");
    EXPECT_EQ(e.comic->objectForKey("genre"), noir) << "the same name changes nothing";
    e.editor.setReferenceName("genre", "Genre", "Pulp");
    EXPECT_EQ(e.comic->valueForKeyPath("genre.name").toString(), "Pulp");
    EXPECT_EQ(count("Genre", "Noir"), 0) << "no comic used it any more";

    // The series goes through the same find-or-create.
    ManagedObject* other = e.library.folderComic("other");
    // A second comic holds the series first, so the editor must find that record by name and share
    // it.
    other->setValueForKey("series", e.library.reference("Series", "Northwind")->selfValue());
    e.editor.setReferenceName("series", "Series", "Northwind");
    EXPECT_EQ(e.comic->objectForKey("series"), other->objectForKey("series"));
    e.editor.setReferenceName("series", "Series", "Northgate");
    // The count of 1 shows two things: the series was kept when this comic left it, and sharing it
    // earlier made no duplicate.
    EXPECT_EQ(count("Series", "Northwind"), 1) << "another comic still uses it";
    EXPECT_TRUE(e.editor.dirtyMetadataFlag());

    // setReference takes a record that already exists, with no lookup by name.
    e.editor.setReference("language", e.library.reference("Language", "French"));
    EXPECT_EQ(e.comic->valueForKeyPath("language.name").toString(), "French");
}

TEST(ComicInfoEditing, StepsThroughTheOrderAndSavesEachComicLeft) {
    EditorLibrary library;
    const QList<ManagedObject*> arranged{library.folderComic("a"), library.folderComic("b")};
    int sorts = 0;
    // The editor gets its order from outside, through callbacks for the previous comic, the next
    // comic and the sort. They capture local variables by reference, so those are declared before
    // the editor.
    ComicInfoEditing editor(
        {[&](ManagedObject* c) { return previousComicBookFor(c, arranged); },
         [&](ManagedObject* c) { return nextComicBookFor(c, arranged); }, [&] { ++sorts; }});
    editor.setComicBook(arranged[0]);
    // A step with no neighbour returns false and keeps the current comic, so callers can try a
    // step without checking the position first.
    EXPECT_FALSE(editor.selectPreviousComicBook()) << "nothing before the first";
    EXPECT_EQ(editor.comicBook(), arranged[0]);

    editor.setValue("title", "Edited A");
    // Stepping leaves the current comic before entering the next, with the same save as close. The
    // file of "a" therefore has the new title while the editor is still open on "b".
    EXPECT_TRUE(editor.selectNextComicBook());
    EXPECT_EQ(editor.comicBook(), arranged[1]);
    EXPECT_EQ(EditorLibrary::fileTitle(arranged[0]), "Edited A") << "the comic left was saved";
    EXPECT_FALSE(editor.selectNextComicBook()) << "nothing after the last";
    EXPECT_EQ(editor.comicBook(), arranged[1]);
    EXPECT_TRUE(editor.selectPreviousComicBook());
    EXPECT_EQ(editor.comicBook(), arranged[0]);

    // The steps above must not sort, since a reordering midway would change which comic is next.
    // The one sort comes with close.
    EXPECT_EQ(sorts, 0);
    editor.close();
    EXPECT_EQ(editor.comicBook(), nullptr);
    EXPECT_EQ(sorts, 1);
}

// The library's undo manager, as the application gives it (grouping by
// turns of the event loop), on a comic shown in no editor yet.
struct Undoable : Edited {
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();
    QString title;

    // The comic is left and the context saved before the undo manager is attached, so the
    // fixture's own changes form no step and an empty undo stack is the starting point.
    Undoable() {
        editor.setComicBook(nullptr);
        title = comic->valueForKey("title").toString();
        EXPECT_TRUE(library.context().save());
        library.context().setUndoManager(undo);
    }
    // The destructor body runs before members and the base are destroyed, so the manager is
    // detached while the library still exists.
    ~Undoable() { library.context().setUndoManager(nullptr); }
    // The comic edited in the editor over several turns, then left.
    void edit() {
        editor.setComicBook(comic);
        editor.setValue("title", "Edited");
        QCoreApplication::processEvents();
        ManagedObject* tag = editor.addTag();
        QCoreApplication::processEvents();
        editor.renameTag(tag, "noir");
        EXPECT_FALSE(undo->canUndo()) << "the step stays open while the comic is shown";
        editor.close();
        EXPECT_EQ(EditorLibrary::fileTitle(comic), "Edited");
    }
    // A record without a stamp gives an invalid date, which does not equal a valid library stamp,
    // so a lost stamp fails the comparison.
    QDateTime fileStamp() const { return ComicBookJSONExtensions::lastModifiedTimeOfJSONString(fileRecord()).value_or(QDateTime()); }
};

TEST(ComicInfoEditing, AnEditIsOneUndoStepWhoseUndoAndRedoWriteTheFileAgain) {
    Undoable u;
    u.edit();
    EXPECT_EQ(u.undo->undoActionName(), "Edit Comic Info");

    // Undo, redo, undo, all within a second or so of the edit: each writes
    // the file under a stamp past the one before, so a sync keeps it.
    const struct {
        // The first field picks undo or redo, the second says whether the comic should hold the
        // edit afterwards.
        bool undo;
        bool edited;
    } steps[] = {{true, false}, {false, true}, {true, false}};
    // Starting from the stamp of the edit, each step must give a later one: undo passes the edit,
    // redo passes the undo, and the last undo passes the redo. Restoring the old stamp along with
    // the old title would fail here.
    QDateTime stamp = stampOf(u.comic);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.undo ? "undo" : "redo");
        step.undo ? u.undo->undo() : u.undo->redo();
        const QString title = step.edited ? QString("Edited") : u.title;
        EXPECT_EQ(u.comic->valueForKey("title").toString(), title);
        // The tag was added in a later turn than the title, so its count going from 1 to 0 and
        // back shows that the step covers the whole edit.
        EXPECT_EQ(u.comic->valueForKeyPath("tags.name").toList().size(), step.edited ? 1 : 0);
        EXPECT_EQ(EditorLibrary::fileTitle(u.comic), title);
        EXPECT_EQ(u.fileRecord().contains(R"("noir")"), step.edited) << u.fileRecord().toStdString();
        EXPECT_GT(stampOf(u.comic), stamp) << "the stamp moves on";
        EXPECT_EQ(u.fileStamp(), stampOf(u.comic));
        stamp = stampOf(u.comic);

        // A sync straight after each step must find nothing to copy. If the stamps differed, it
        // would carry one side over the other and could reverse the undo.
        ComicMetadataSync outcome;
        ASSERT_TRUE(ComicBookUtils::syncMetadataWithModel(u.comic, &outcome));
        EXPECT_EQ(outcome, ComicMetadataSync::Unchanged);
        EXPECT_EQ(u.comic->valueForKey("title").toString(), title);
    }
    EXPECT_FALSE(u.undo->canUndo()) << "the whole edit was one step";
    EXPECT_TRUE(u.undo->canRedo());
}

TEST(ComicInfoEditing, ShowingAComicWithoutChangingItOrSyncingItLeavesNoStep) {
    Undoable u;
    // The file's stamp is set far ahead of the library's, so the entry takes the file's title.
    // This changes the library with the undo manager attached, which is the case that must leave
    // no step.
    ASSERT_TRUE(EditorLibrary::writeFileRecord(u.comic, "From File", utc(2035, 1, 1)));
    u.editor.setComicBook(u.comic);
    EXPECT_EQ(u.editor.entry().sync, ComicMetadataSync::ReadFromFile);
    u.editor.close();
    EXPECT_EQ(u.comic->valueForKey("title").toString(), "From File");
    // One turn of the loop passes before the check, so a group still waiting for the end of the
    // turn would show up in the undo stack.
    QCoreApplication::processEvents();
    EXPECT_FALSE(u.undo->canUndo()) << "the entry sync is no edit";
}

TEST(ComicInfoEditing, AnUndoMeetingAFileThatCannotBeWrittenStillUndoesTheLibrary) {
    Undoable u;
    u.edit();
    // The stamp written by the edit is noted before the lock. The undo must pass it even when the
    // file cannot be written, or the later sync would see no newer side and leave the file at
    // "Edited".
    const QDateTime written = u.fileStamp();
    {
        // The inner block limits the lock to the undo, so the file is writable again for the sync
        // and redo that follow.
        test::Immutable lock(EditorLibrary::pathOf(u.comic));
        if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
        u.undo->undo();
        EXPECT_EQ(u.comic->valueForKey("title").toString(), u.title);
        EXPECT_EQ(EditorLibrary::fileTitle(u.comic), "Edited") << "the file could not take it";
        EXPECT_GT(stampOf(u.comic), written) << "so the library's record is the newer";
    }
    // Once the file can be written again, the next sync brings it in step.
    ComicMetadataSync outcome;
    ASSERT_TRUE(ComicBookUtils::syncMetadataWithModel(u.comic, &outcome));
    EXPECT_EQ(outcome, ComicMetadataSync::WrittenToFile);
    EXPECT_EQ(EditorLibrary::fileTitle(u.comic), u.title);
    // The redo still works after the failed write and the sync, so neither may clear the redo
    // stack. This time the file takes the change as well.
    u.undo->redo();
    EXPECT_EQ(u.comic->valueForKey("title").toString(), "Edited");
    EXPECT_EQ(EditorLibrary::fileTitle(u.comic), "Edited");
}

}  // namespace
}  // namespace vlm
