// labels: librarywindow
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QTest>

#include "../archives/RarFixture_support.cpp"  // the RAR writer: nothing here can make RAR files otherwise
#include "CommandsLibrary.h"
#include "TableFixtures.h"
#include "support/QtPrinters.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/ComicDocInfo.h"
#include "library/ManualGroup.h"
#include "library/SettingsKeys.h"
#include "platform/FetchRequest.h"
#include "platform/FileAlias.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/views/ImportAccessoryView.h"
#include "reader/logic/ComicDocument.h"
#include "reader/window/ComicWindowController.h"

namespace vlm {
namespace {

using Choice = LibraryComicCommands::Removal::Choice;

QString url(const ManagedObject* comic) { return comic->valueForKeyPath("docInfo.url").toString(); }
QString fastUrl(const ManagedObject* comic) { return comic->valueForKeyPath("docInfo.fastUrl").toString(); }
int status(const ManagedObject* comic) { return comic->valueForKey("status").toInt(); }

// rename() does not create folders, so the target's folder is made first. It also refuses to
// overwrite, so an existing target gives false.
bool move(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    return QFile::rename(from, to);
}

// The comics of the open documents, in the order in which the documents are held.
QList<ManagedObject*> openComics(test::CommandsLibrary& library) {
    QList<ManagedObject*> comics;
    for (ComicDocument* document : library.documents.documents()) comics << document->comicBook();
    return comics;
}

// --- opening --------------------------------------------------------------------

TEST(LibraryComicCommands, OpeningHandsTheRecordToTheReaderAndClicksOutsideTheRowsOpenNothing) {
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/A.cbz", 2);
    ManagedObject* b = library.addComic("comics/B.cbz", 3);
    // The rows that the commands see. With two comics the valid rows are 0 and 1, so -1 and 2
    // below lie just outside.
    library.arranged = {a, b};

    library.commands().tableDoubleAction(-1);
    library.commands().tableDoubleAction(2);
    EXPECT_TRUE(library.documents.documents().empty()) << "the header and the space below the rows";

    library.commands().tableDoubleAction(1);
    ASSERT_EQ(openComics(library), QList<ManagedObject*>{b}) << "the record handed over is the one the reader shows";
    EXPECT_EQ(status(b), ComicBook::Open);
    // While a comic is being opened its record can be found by path, so that the reader uses it
    // instead of making its own. Afterwards the entry has to be gone.
    EXPECT_EQ(library.documents.comicForPath(url(b)), nullptr) << "the hand-over entry is gone again";

    library.selection = {a, b};
    library.commands().doOpenComic();
    // B is open already and gets no second document; A is added behind it.
    EXPECT_EQ(openComics(library), (QList<ManagedObject*>{b, a}));
    EXPECT_TRUE(library.prompter.alerts().isEmpty());
}

// The missing comic stands in the middle of the selection, so C opening proves that the loop goes
// on after a failure.
TEST(LibraryComicCommands, AMissingComicAmongSeveralDoesNotStopTheOthers) {
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/A.cbz", 2);
    ManagedObject* gone = library.addComic("comics/Gone.cbz", 3);
    ManagedObject* c = library.addComic("comics/C.cbz", 4);
    ASSERT_TRUE(move(url(gone), library.file("away/Gone.cbz")));
    library.selection = {a, gone, c};
    // One answer for one expected alert: A and C open without a question.
    library.prompter.answer("Cancel");

    library.commands().doOpenComics();
    EXPECT_EQ(openComics(library), (QList<ManagedObject*>{a, c}));
    ASSERT_EQ(library.prompter.alerts().size(), 1);
    const Alert& alert = library.prompter.alerts().front();
    EXPECT_EQ(alert.buttons, (QStringList{"Locate", "Delete Entry", "Cancel"}));
    EXPECT_EQ(alert.informativeText,
              "The comic \"Gone.cbz\" could not be found.\n\nYou can delete this entry or locate the correct file.");
    EXPECT_EQ(status(gone), ComicBook::Missing);
    EXPECT_EQ(library.redraws, 1);
}

TEST(LibraryComicCommands, DeleteEntryRemovesTheComicAndADismissedAlertIsCancel) {
    test::CommandsLibrary library;
    ManagedObject* gone = library.addComic("comics/Gone.cbz", 3, "Gone");
    ManagedObject* kept = library.addComic("comics/Kept.cbz", 2, "Kept");
    ASSERT_TRUE(move(url(gone), library.file("away/Gone.cbz")));
    ASSERT_TRUE(move(url(kept), library.file("away/Kept.cbz")));

    // Nothing scripted: the alert goes away unanswered, which must not locate.
    library.commands().openComics({kept});
    // The two outcomes are told apart by the open panel: Locate would have asked for a file.
    EXPECT_TRUE(library.panels.requests().isEmpty()) << "a dismissed alert is no Locate";
    EXPECT_EQ(status(kept), ComicBook::Missing);

    library.prompter.answer("Delete Entry");
    library.commands().openComics({gone});
    EXPECT_TRUE(library.documents.documents().empty());
    EXPECT_TRUE(library.panels.requests().isEmpty());
    ASSERT_TRUE(library.context().save());
    EXPECT_EQ(library.titles(), QStringList{"Kept"});
}

TEST(LibraryComicCommands, OtherFailuresAreShownAsTheyAreAndMarkTheComicMissing) {
    test::CommandsLibrary library;
    ManagedObject* comic = library.addComic("comics/Broken.cbz", 2);
    QFile file(url(comic));
    // The file stays in its place and merely stops being an archive, so there is nothing to locate
    // and the alert offers no choice.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a comic at all");
    file.close();

    library.commands().openComics({comic});
    ASSERT_EQ(library.prompter.alerts().size(), 1);
    EXPECT_EQ(library.prompter.alerts().front().buttons, QStringList{"OK"}) << "no recovery for a damaged file";
    EXPECT_EQ(status(comic), ComicBook::Missing);
}

// home/comics/Harbour/        A.cbz (3 pages)  B.cbz (4)  C.cbz (5, stays)
// home/comics/Harbour Tales/  D.cbz (6)
// A, B and D move to home/new/Harbour/ and home/new/Harbour Tales/.
TEST(LibraryComicCommands, LocatingChecksTheFileAndRelocatesTheOldFolderByWholeComponents) {
    // Each comic has its own number of pages, so the file of one cannot pass for another's.
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/Harbour/A.cbz", 3);
    ManagedObject* b = library.addComic("comics/Harbour/B.cbz", 4);
    ManagedObject* c = library.addComic("comics/Harbour/C.cbz", 5);
    ManagedObject* d = library.addComic("comics/Harbour Tales/D.cbz", 6);
    const QString oldA = url(a), oldB = url(b), oldC = url(c), oldD = url(d);
    const QString newA = library.file("new/Harbour/A.cbz"), newB = library.file("new/Harbour/B.cbz");
    ASSERT_TRUE(move(oldA, newA));
    ASSERT_TRUE(move(oldB, newB));
    ASSERT_TRUE(move(oldD, library.file("new/Harbour Tales/D.cbz")));

    // Alerts and panels take their answers from separate queues, each in order. Locate brings up
    // the panel; C's file is refused with an alert and the panel returns; B's file is refused for
    // its pages and the open starts over. The second Locate then gets the right file, and the two
    // Yes answers find and update the others.
    library.prompter.answer("Locate");
    library.panels.answer({oldC});  // another library comic's file: refused, the panel comes again
    library.panels.answer({newB});  // not A's pages: refused, the open is tried again
    library.prompter.answer("OK");
    library.prompter.answer("OK");
    library.prompter.answer("Locate");
    library.panels.answer({newA});
    library.prompter.answer("Yes");  // find the others
    library.prompter.answer("Yes");  // update them

    library.commands().openComics({a});
    EXPECT_EQ(test::alertTitles(library.prompter),
              (QStringList{"Error opening comic: A.cbz", "Cannot use this comic for locating",
                           "Selected file is not the correct comic", "Error opening comic: A.cbz",
                           "Would you like to find other comics which have changed to this location?",
                           "Update location of comics?"}));
    // That one is B. C still exists at its old path, and D lies in a folder of another name.
    EXPECT_EQ(library.prompter.alerts().last().informativeText, "1 comics found to have moved to the new location.");
    ASSERT_EQ(library.panels.requests().size(), 3);
    EXPECT_EQ(library.panels.requests().front().title, "Locate");
    EXPECT_TRUE(library.panels.requests().front().canChooseDirectories);

    EXPECT_EQ(openComics(library), QList<ManagedObject*>{a}) << "opened from where it was found";
    EXPECT_EQ(url(a), newA);
    EXPECT_EQ(fastUrl(b), newB);
    EXPECT_EQ(status(b), ComicBook::Closed);
    // The size is stored along with the new location, since later checks compare a file with it.
    EXPECT_EQ(b->valueForKey("archiveSize").toLongLong(), QFileInfo(newB).size());
    EXPECT_EQ(fastUrl(c), oldC) << "still where it was";
    // Replacing the bare text "comics/Harbour" would turn D's path into "new/Harbour Tales/D.cbz",
    // a file that does exist. Comparing whole folder names leaves D alone.
    EXPECT_EQ(fastUrl(d), oldD) << "a sibling folder whose name begins alike is another folder";
}

// A file alias recorded on a volume, as if it had been made there.
FileAlias aliasOnVolume(const QString& existing, const QString& mountPoint, const QString& source, bool ejectable) {
    // Starts from the alias of a real file, so `existing` must be a path that an alias can be made
    // from, and then replaces the volume and the path in its JSON. The resulting path need not
    // exist.
    QJsonObject o = QJsonDocument::fromJson(FileAlias::fromPath(existing)->data()).object();
    QJsonObject volume = o.value("volume").toObject();
    volume["mountPoint"] = mountPoint;
    volume["source"] = source;
    volume["name"] = "Harbour Disk";
    // The file really lies on a volume of this machine, so the copied flag is overwritten to make
    // it count as a separate disk.
    volume["boot"] = false;
    volume["ejectable"] = ejectable;
    o["volume"] = volume;
    o["path"] = mountPoint + "/Comics/A.cbz";
    return *FileAlias::fromData(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The alert depends on whether the volume in the alias is mounted: if it is not, the user is asked
// to insert the disk; if it is, the ordinary alert for a missing file appears.
TEST(LibraryComicCommands, TheVolumeIsAskedForOnlyWhenItIsNotMounted) {
    test::CommandsLibrary library;
    ManagedObject* comic = library.addComic("comics/A.cbz", 3);
    const QString real = url(comic);
    auto* info = dynamic_cast<ComicDocInfo*>(comic->objectForKey("docInfo"));
    ASSERT_NE(info, nullptr);

    // Unplugged: Retry, once the disk is back, opens the comic.
    info->setFileAlias(aliasOnVolume(real, "/media/vlm-test-absent/Harbour Disk", "/dev/vlm-test-absent", true));
    library.prompter.answer("Retry");
    // Runs while the alert is up and restores the path, as if the disk had been plugged in before
    // Retry was pressed.
    library.prompter.onAlert = [&](const Alert& alert) {
        if (alert.message.startsWith("Please insert disc")) info->setValueForKey("url", real);
    };
    library.commands().openComics({comic});
    EXPECT_EQ(test::alertTitles(library.prompter), QStringList{"Please insert disc titled 'Harbour Disk'"});
    EXPECT_EQ(library.prompter.alerts().front().buttons, (QStringList{"Retry", "Cancel"}));
    EXPECT_EQ(openComics(library), QList<ManagedObject*>{comic});
    // The second half opens the same comic again, which needs its document closed.
    library.closeDocuments();
    // Otherwise the hook could restore the path once more and hide a wrong alert.
    library.prompter.onAlert = {};

    // On a volume that is mounted (and not the boot volume) Retry could not help.
    QString mounted;
    // Uses whatever the machine offers; if several volumes qualify, the last one is taken. Without
    // one the rest is skipped, and the first half has been checked by then.
    for (const VolumeInfo& volume : FileAlias::mountedVolumes())
        if (!volume.isBootVolume && volume.mountPoint != "/") mounted = volume.mountPoint;
    if (mounted.isEmpty()) GTEST_SKIP() << "no mounted volume besides the boot volume";
    info->setFileAlias(aliasOnVolume(real, mounted, "vlm-test-source", false));
    library.prompter.answer("Cancel");
    library.commands().openComics({comic});
    // The prompter keeps its alerts, so the first one, from the unplugged case, is passed over.
    EXPECT_EQ(test::alertTitles(library.prompter).mid(1), QStringList{"Error opening comic: A.cbz"});
}

TEST(LibraryComicCommands, LocatingComparesSixtyFourBitSizes) {
    test::CommandsLibrary library;
    // A sparse file of 4 GiB: as a 32-bit size it would read 0.
    const QString big = library.file("big/Huge.cbz");
    QDir().mkpath(QFileInfo(big).path());
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2^32 is the smallest size whose low 32 bits are all zero, so a comparison that cuts sizes to
    // 32 bits would go wrong here.
    ASSERT_TRUE(file.resize(qint64(1) << 32));
    file.close();
    ManagedObject* other = library.addComic("comics/Other.cbz", 2);
    // The record now points at the big file but carries another size. Path and size must both
    // agree before the file counts as belonging to that comic.
    other->objectForKey("docInfo")->setValueForKey("url", big);
    other->setValueForKey("archiveSize", qint64(12345));

    library.panels.answer({big});
    EXPECT_EQ(library.commands().locateComicBookForRecovery({}), big) << "a record of another size is another file";
    other->setValueForKey("archiveSize", qint64(1) << 32);
    library.panels.answer({big});
    // Path and size agree now, so the file is refused. No further panel answer is waiting, so the
    // repeated panel counts as cancelled and there is no result.
    EXPECT_EQ(library.commands().locateComicBookForRecovery({}), std::nullopt);
    EXPECT_EQ(test::alertTitles(library.prompter), QStringList{"Cannot use this comic for locating"});
}

// --- the reading window's next and previous comic -----------------------------------

TEST(LibraryComicCommands, AReadingWindowStepsThroughTheLibrarysOrder) {
    test::CommandsLibrary library;
    // This test steps through real reading windows, so the documents need a maker for them.
    library.documents.setWindowMaker(ComicWindowController::windowMaker());
    ManagedObject* a = library.addComic("comics/A.cbz", 2);
    ManagedObject* b = library.addComic("comics/B.cbz", 3);
    ManagedObject* c = library.addComic("comics/C.cbz", 4);
    ManagedObject* hidden = library.addComic("comics/Hidden.cbz", 5);
    library.arranged = {c, a, b};  // the library's sort order, Hidden filtered out
    // The navigator is shared by all reading windows and reaches into this library's commands, so
    // it has to be taken out again before the library goes away.
    ComicWindowController::setReadingNavigator(library.commands().readingNavigator());

    const struct {
        const char* name;
        ManagedObject* comic;
        ManagedObject* previous;
        ManagedObject* next;
    } cases[] = {{"first", c, nullptr, a}, {"middle", a, c, b}, {"last", b, a, nullptr}, {"not shown", hidden, nullptr, nullptr}};
    // A comic that the library does not show at the moment has no neighbours, though it is in the
    // store.
    for (const auto& k : cases) {
        EXPECT_EQ(library.commands().previousComicBookFor(k.comic), k.previous) << k.name;
        EXPECT_EQ(library.commands().nextComicBookFor(k.comic), k.next) << k.name;
    }

    library.commands().openComics({a});
    auto* window = dynamic_cast<ComicWindowController*>(library.documents.documents().front()->windowController());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->nextComicExists());
    EXPECT_TRUE(window->prevComicExists());
    // Opens B and closes A. Part of that finishes later, so the test waits for the closed
    // documents and lets pending events run before it looks.
    window->doGoToNextComic(nullptr);
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
    ASSERT_EQ(openComics(library), QList<ManagedObject*>{b}) << "the next comic replaced this one";
    // The earlier window belonged to the comic that was replaced, so the pointer is fetched anew.
    window = dynamic_cast<ComicWindowController*>(library.documents.documents().front()->windowController());
    EXPECT_FALSE(window->nextComicExists()) << "the last shown comic";
    window->doGoToPreviousComic(nullptr);
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
    EXPECT_EQ(openComics(library), QList<ManagedObject*>{a});

    // Undoes the shared setup while the library still exists: first the navigator, then the
    // documents and the window maker.
    ComicWindowController::setReadingNavigator(nullptr);
    library.closeDocuments();
    library.documents.setWindowMaker({});
}

// --- the info command ----------------------------------------------------------------

TEST(LibraryComicCommands, TheInfoCommandOffersToLocateAndChecksTheLocatedFile) {
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/A.cbz", 3, "Alpha");
    ManagedObject* b = library.addComic("comics/B.cbz", 4, "Beta");

    // Two comics go to the editor for several comics as one list; a single one goes to the
    // ordinary editor below.
    library.selection = {a, b};
    library.commands().doShowComicInfoPanel();
    ASSERT_EQ(library.shownMultiInfo.size(), 1);
    EXPECT_EQ(library.shownMultiInfo.front(), (QList<ManagedObject*>{a, b}));

    library.selection = {a};
    library.commands().doShowComicInfoPanel();
    EXPECT_EQ(library.shownInfo, QList<ManagedObject*>{a});
    EXPECT_TRUE(library.prompter.alerts().isEmpty()) << "nothing to locate";

    const QString moved = library.file("elsewhere/A.cbz");
    ASSERT_TRUE(move(url(a), moved));
    // Cleared so that the next check sees just what the coming call shows.
    library.shownInfo.clear();

    // Locate, then cancel the panel: no editor.
    library.prompter.answer("Locate");
    library.commands().doShowComicInfoPanel();
    EXPECT_TRUE(library.shownInfo.isEmpty());
    EXPECT_EQ(test::alertTitles(library.prompter), QStringList{"Cannot find comic"});
    EXPECT_EQ(library.prompter.alerts().front().informativeText,
              "The comic \"Alpha\" could not be used because the original file could not be found.\nWould you like "
              "to locate it?");

    // A file with other pages is refused before the editor could write into it.
    const QString other = library.file("other/X.cbz");
    QDir().mkpath(QFileInfo(other).path());
    // Five pages, whereas Alpha has three.
    ASSERT_TRUE(test::writeZipComic(other, 5));
    // The first round picks the wrong file and confirms the refusal; the question then comes
    // again, and the second round picks the moved file.
    library.prompter.answer("Locate");
    library.panels.answer({other});
    library.prompter.answer("OK");
    library.prompter.answer("Locate");
    library.panels.answer({moved});
    library.commands().doShowComicInfoPanel();
    EXPECT_EQ(test::alertTitles(library.prompter).mid(1),
              (QStringList{"Cannot find comic", "Selected file is not the correct comic", "Cannot find comic"}));
    EXPECT_EQ(library.shownInfo, QList<ManagedObject*>{a});
    EXPECT_EQ(url(a), moved);
    // Locating repairs the record as well: path, status and size are those of the file that was
    // found.
    EXPECT_EQ(status(a), ComicBook::Closed);
    EXPECT_EQ(a->valueForKey("archiveSize").toLongLong(), QFileInfo(moved).size());

    // Cancel goes on to the editor.
    ASSERT_TRUE(QFile::remove(moved));
    library.shownInfo.clear();
    // Declining to locate still shows the editor, unlike cancelling the panel after Locate, which
    // shows nothing.
    library.prompter.answer("Cancel");
    library.commands().doShowComicInfoPanel();
    EXPECT_EQ(library.shownInfo, QList<ManagedObject*>{a});
}

// --- removing ------------------------------------------------------------------------

TEST(LibraryComicCommands, RemovingKeepsOpenComicsAndCannotBeUndone) {
    test::CommandsLibrary library;
    auto undo = std::make_shared<UndoManager>();
    library.context().setUndoManager(undo);
    ManagedObject* a = library.addComic("comics/A.cbz", 2, "A");
    ManagedObject* b = library.addComic("comics/B.cbz", 3, "B");
    ManagedObject* open = library.addComic("comics/Open.cbz", 4, "Open");
    library.commands().openComics({open});
    // Adding and opening the comics may have registered steps. They are dropped, so a step found
    // at the end could only come from the removal.
    undo->removeAllActions();
    const QString fileA = url(a);

    library.selection = {a, b, open};
    // Cancel has to leave all three records, including the two that could be removed.
    library.prompter.answer("Cancel");
    EXPECT_EQ(library.commands().doClearComics().choice, Choice::Cancelled);
    EXPECT_EQ(library.titles(), (QStringList{"A", "B", "Open"}));

    library.prompter.answer("Remove");
    const auto removal = library.commands().doClearComics();
    EXPECT_EQ(removal.choice, Choice::Remove);
    EXPECT_EQ(removal.removed, 2);
    // The open comic is part of the selection and is counted as kept instead of stopping the
    // removal of the other two.
    EXPECT_EQ(removal.keptOpen, 1);
    EXPECT_TRUE(removal.saved);
    EXPECT_EQ(library.titles(), QStringList{"Open"});
    EXPECT_TRUE(QFile::exists(fileA)) << "Remove leaves the files";
    // The removal runs without an undo manager, so the original has to be attached to the context
    // again afterwards.
    EXPECT_EQ(library.context().sharedUndoManager(), undo) << "the undo manager is given back";
    EXPECT_FALSE(undo->canUndo()) << "the removal registered nothing";
    EXPECT_EQ(library.prompter.alerts().at(1).buttons, (QStringList{"Remove", "Cancel", "Move to Trash"}));
}

// Runs against the real Trash folder below the user's data folder, so it also checks where the
// files end up.
TEST(LibraryComicCommands, MoveToTrashPutsTheFilesInTheTrashBeforeTheRecordsGo) {
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/A.cbz", 2, "A");
    ManagedObject* b = library.addComic("comics/B.cbz", 3, "B");
    const QString fileA = url(a), fileB = url(b);
    library.selection = {a, b};
    library.prompter.answer("Move to Trash");

    const auto removal = library.commands().doClearComics();
    EXPECT_EQ(removal.removed, 2);
    EXPECT_TRUE(removal.notTrashed.isEmpty());
    EXPECT_TRUE(library.titles().isEmpty());
    EXPECT_FALSE(QFile::exists(fileA));
    EXPECT_TRUE(QFile::exists(userDataFolder() + "/Trash/files/A.cbz"));
    EXPECT_TRUE(QFile::exists(userDataFolder() + "/Trash/files/B.cbz"));
    // The one alert is the question itself; a report would have been the second.
    EXPECT_EQ(library.prompter.alerts().size(), 1) << "nothing to report";
}

TEST(LibraryComicCommands, AComicWhoseFileStaysKeepsItsRecordAndOneAlertNamesThem) {
    test::CommandsLibrary library;
    // This Trash fails at first and records each path it is asked to take, so the test can see
    // which files were offered.
    test::FakeTrash trash;
    library.trash = &trash;
    ManagedObject* a = library.addComic("comics/A.cbz", 2, "A");
    ManagedObject* b = library.addComic("comics/B.cbz", 3, "B");
    ManagedObject* c = library.addComic("comics/C.cbz", 4, "C");
    // B's file now holds other pages (another comic was saved over it): never trashed.
    ASSERT_TRUE(QFile::remove(url(b)));
    // Seven pages in place of three, under the same path. The path alone therefore does not prove
    // that the file is still the comic.
    ASSERT_TRUE(test::writeZipComic(url(b), 7));
    const QString fileA = url(a), fileB = url(b);
    library.selection = {a, b};
    library.prompter.answer("Move to Trash");

    const auto removal = library.commands().doClearComics();
    EXPECT_EQ(removal.removed, 0);
    // Both files stay, for different reasons: A because the Trash refuses it, B because its pages
    // do not match. The single report names each with its own reason.
    EXPECT_EQ(removal.notTrashed, (QStringList{fileA, fileB}));
    EXPECT_EQ(trash.asked, QStringList{fileA}) << "a file that is not the comic is never offered to the Trash";
    EXPECT_EQ(library.titles(), (QStringList{"A", "B", "C"}));
    ASSERT_EQ(library.prompter.alerts().size(), 2);
    const Alert& report = library.prompter.alerts().at(1);
    EXPECT_EQ(report.message, "Some comic files could not be moved to the Trash.");
    EXPECT_TRUE(report.informativeText.contains(fileA + ": The Trash is full"));
    EXPECT_TRUE(report.informativeText.contains(fileB + ": This item does not hold the comic's pages."));

    // With a Trash that works, what could go goes.
    trash.fail = false;
    library.selection = {a, c};
    library.prompter.answer("Move to Trash");
    EXPECT_EQ(library.commands().doClearComics().removed, 2);
    EXPECT_EQ(library.titles(), QStringList{"B"});
}

// Each refused path is one whose move would take more than the comic with it, or one that does not
// hold the comic. The comic's own file is the counterexample that has to pass.
TEST(LibraryComicCommands, FoldersThatHoldTheSystemOrTheLibraryAreNeverTrashed) {
    test::CommandsLibrary library;
    ManagedObject* comic = library.addComic("comics/A.cbz", 2);
    const QString support = applicationSupportFolder();
    QString mountPoint;
    // Looks for a mount point directly below the root, such as "/boot". If there is none the path
    // stays empty and the loop skips that case.
    for (const QString& point : FileAlias::mountPoints())
        if (point != "/" && point.count('/') == 1 && QFileInfo(point).isDir()) mountPoint = point;
    const struct {
        const char* name;
        QString path;
        bool refused;
    } cases[] = {
        {"the comic's own file", url(comic), false},
        {"the root folder", "/", true},
        {"the home folder", QDir::homePath(), true},
        {"a folder above the home folder", QFileInfo(QDir::homePath()).path(), true},
        {"the library's folder", support, true},
        {"a folder inside the library's folder", support + "/blobs", true},
        {"a folder above the library's folder", userDataFolder(), true},
        {"a mount point", mountPoint, true},
        {"nothing there", library.file("none.cbz"), true},
        {"a folder that is not the comic", library.file("comics"), true},
    };
    // Created so that the folder is refused for where it lies and not because it is absent.
    QDir().mkpath(support + "/blobs");
    for (const auto& k : cases) {
        if (k.path.isEmpty()) continue;
        const Error refusal = LibraryComicCommands::trashRefusal(comic, k.path, {});
        // A null error means that the path may be trashed.
        EXPECT_EQ(!refusal.isNull(), k.refused) << k.name << ": " << refusal.describe().toStdString();
    }
}

TEST(LibraryComicCommands, AFailedSaveOfTheRemovalIsShown) {
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/A.cbz", 2, "A");
    library.selection = {a};
    // Makes writing to the store fail, so the records are deleted in memory but the save does not
    // go through.
    ASSERT_TRUE(test::setStoreWritesFail(library.delegate->storePath(), true));
    library.prompter.answer("Remove");
    const auto removal = library.commands().doClearComics();
    EXPECT_FALSE(removal.saved);
    EXPECT_EQ(test::alertTitles(library.prompter).last(), "The removal could not be saved in the library.");
    // Writing is allowed again before the library is torn down.
    ASSERT_TRUE(test::setStoreWritesFail(library.delegate->storePath(), false));
}

// --- reading lists --------------------------------------------------------------------

using test::memberOrders;
using test::readingList;

// Two numbers are kept: one on each list member, which is the order in the list, and one on the
// comic, which follows the rows shown. A removal has to renumber both without gaps.
TEST(LibraryComicCommands, RemovingFromAReadingListClosesTheGaps) {
    test::CommandsLibrary library;
    QList<ManagedObject*> comics;
    for (const char* name : {"1", "2", "3", "4", "5"}) comics << library.addComic(QString("comics/%1.cbz").arg(name), 2, name);
    ManualGroup* list = readingList(library, comics);
    library.group = list;
    // The second and the fourth of five, so there are gaps in the middle and before the end.
    library.selection = {comics[1], comics[3]};

    library.prompter.answer("Cancel");
    EXPECT_EQ(library.commands().doRemoveComicsFromManualList(), 0);
    library.prompter.answer("Remove");
    // The rows are set by hand, since nothing in the test rearranges them after a removal.
    library.arranged = {comics[0], comics[2], comics[4]};  // what the refreshed chain shows
    EXPECT_EQ(library.commands().doRemoveComicsFromManualList(), 2);
    // Each entry is the new order and the title: 1, 3 and 5 move up to 1, 2 and 3.
    EXPECT_EQ(memberOrders(list), (QStringList{"1 1", "2 3", "3 5"}));
    EXPECT_EQ(comics[4]->valueForKey("displayOrder").toInt(), 3);
    EXPECT_GE(library.refreshes, 1);
    EXPECT_EQ(library.titles().size(), 5) << "the comics stay in the library";

    // Removing from the library while the list is shown renumbers it too.
    library.selection = {comics[2]};
    library.prompter.answer("Remove");
    library.arranged = {comics[0], comics[4]};
    // This one removes the comic from the library itself, and its membership in the list goes with
    // it.
    EXPECT_EQ(library.commands().doClearComicsFromManualList().removed, 1);
    EXPECT_EQ(memberOrders(list), (QStringList{"1 1", "2 5"}));

    // An import that added comics to a list renumbers the shown comics only when the list is shown.
    ManualGroup* other = readingList(library, {});
    // The rows are turned round, so a renumbering can be seen: comic "5" goes from 2 to 1.
    library.arranged = {comics[4], comics[0]};
    const int refreshes = library.refreshes;
    library.commands().updateDisplayOrderOfComicsForGroup(other);
    // The other list is not the one shown, so neither a refresh nor a new number may result.
    EXPECT_EQ(library.refreshes, refreshes);
    EXPECT_EQ(comics[4]->valueForKey("displayOrder").toInt(), 2);
    library.commands().updateDisplayOrderOfComicsForGroup(list);
    EXPECT_EQ(library.refreshes, refreshes + 1);
    // Now the list is the shown one, and the comic takes the number of its row.
    EXPECT_EQ(comics[4]->valueForKey("displayOrder").toInt(), 1);

    // Outside a reading list neither runs.
    library.group = nullptr;
    EXPECT_EQ(library.commands().doRemoveComicsFromManualList(), 0);
    EXPECT_EQ(library.commands().doClearComicsFromManualList().choice, Choice::Cancelled);
}

// Asking canClearComics() uses up the flag, so the answer depends on how often it is called: the
// first call after setting it gives true, the second false.
TEST(LibraryComicCommands, TheListButtonsAltClickAllowsOneRemovalFromTheLibrary) {
    test::CommandsLibrary library;
    ManualGroup* list = readingList(library, {});
    EXPECT_TRUE(library.commands().canClearComics()) << "the library list";
    library.group = list;
    EXPECT_FALSE(library.commands().canClearComics());
    library.commands().setListButtonAlternateKeyFlag(true);
    EXPECT_TRUE(library.commands().canClearComics());
    EXPECT_FALSE(library.commands().canClearComics()) << "used up";
    // Removing from the list itself does not need the flag.
    EXPECT_TRUE(library.commands().canRemoveComicsFromList());
}

// --- other commands -------------------------------------------------------------------

TEST(LibraryComicCommands, MarkUnreadRatingAndReveal) {
    test::CommandsLibrary library;
    ManagedObject* a = library.addComic("comics/A.cbz", 2);
    ManagedObject* b = library.addComic("comics/B.cbz", 3);
    for (ManagedObject* comic : {a, b}) {
        comic->setValueForKey("readingCount", 4);
        comic->setValueForKey("lastReadingDate", QDateTime::currentDateTimeUtc());
    }
    library.selection = {a, b};
    // Clears both marks of reading, the count and the date, on each selected comic.
    library.commands().doMarkComicsAsUnread();
    EXPECT_EQ(b->valueForKey("readingCount").toInt(), 0);
    EXPECT_TRUE(b->valueForKey("lastReadingDate").isNull());

    library.commands().doSetMyRating(4);
    // An impossible rating is ignored and not clamped, so 4 stays instead of becoming 5.
    library.commands().doSetMyRating(9);  // no such rating
    EXPECT_EQ(a->valueForKey("rating").toInt(), 4);
    // Opened anew from the path, so the check reads what is in the file and not what the record
    // holds.
    const auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(url(a));
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->metadata().value_or(QString()).contains("\"rating\":4")) << "written into the file";

    // A comic whose file was never rewritten, alone in its folder.
    ManagedObject* solo = library.addComic("solo/C.cbz", 2);
    library.selection = {solo};
    library.commands().doShowComicFile();
    // The path is handed to the file manager; after the file has moved, an alert naming the old
    // path takes its place.
    EXPECT_EQ(library.fileManager.revealed, QStringList{url(solo)});
    const QString gone = url(solo);
    ASSERT_TRUE(move(gone, library.file("away/C.cbz")));
    library.commands().doShowComicFile();
    EXPECT_EQ(test::alertTitles(library.prompter), QStringList{"The original file could not be found"});
    ASSERT_EQ(library.prompter.alerts().size(), 1);
    EXPECT_EQ(library.prompter.alerts().front().informativeText, gone);
}

// A RAR comic of `pages` JPEG-named pages.
bool writeCbr(const QString& path, int pages) {
    QList<test::RarFixtureEntry> entries;
    // Page i is called "i.png" and holds 30 * i filler bytes, so the pages differ in size. They
    // are not images that could be decoded.
    for (int i = 1; i <= pages; ++i) entries.append({QByteArray::number(i) + ".png", QByteArray(30 * i, 'x')});
    QDir().mkpath(QFileInfo(path).path());
    return test::writeBytes(path, test::makeRar4(entries));
}

// Makes a record by hand, without an import. The title is the file name without its extension, so
// a converted copy of the file can be recognised by the same title.
ManagedObject* comicAt(test::CommandsLibrary& library, const QString& path) {
    ManagedObject* comic = library.context().insertNewObject("ComicBook");
    comic->setValueForKey("title", QFileInfo(path).completeBaseName());
    comic->setValueForKey("archiveType", 0);
    ManagedObject* info = library.context().insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    info->setValueForKey("url", path);
    return comic;
}

// Two conversions differ in whether the result has pages. The closing message may mention the
// library just for the one that the import accepted.
TEST(LibraryComicCommands, AConvertedComicIsSaidToBeInTheLibraryOnlyWhenTheImportTookIt) {
    test::CommandsLibrary library;
    const QString withPages = library.file("comics/Pages.cbr");
    ASSERT_TRUE(writeCbr(withPages, 3));
    const QString withoutPages = library.file("comics/Text.cbr");
    // This fixture is a valid archive without a page in it, so it can be converted but is not a
    // comic.
    ASSERT_TRUE(QFile::copy(test::sharedFixture("rar/rar.rar"), withoutPages));

    library.selection = {comicAt(library, withPages)};
    EXPECT_TRUE(library.commands().canConvertComicToCBZ());
    library.commands().doConvertComicToCBZ();
    const QString converted = desktopFolder() + "/Pages.cbz";
    EXPECT_TRUE(QFile::exists(converted));
    // One record was made above by hand, the other comes from importing the converted file.
    EXPECT_EQ(library.titles().count("Pages"), 2) << "the converted comic joined the library";
    ASSERT_EQ(library.prompter.alerts().size(), 1);
    EXPECT_EQ(library.prompter.alerts().front().informativeText,
              "The new comic has been added to the Library and is located on your Desktop at:\n\n" + converted);

    library.selection = {comicAt(library, withoutPages)};
    library.commands().doConvertComicToCBZ();
    ASSERT_EQ(library.prompter.alerts().size(), 2);
    EXPECT_EQ(library.prompter.alerts().at(1).informativeText,
              "The new comic is located on your Desktop at:\n\n" + desktopFolder() + "/Text.cbz")
        << "a comic without pages is not taken";

    // Converting again meets the file already there: the error, nothing else.
    library.commands().doConvertComicToCBZ();
    EXPECT_EQ(library.prompter.alerts().at(2).message, "File already exists at destination");
    EXPECT_EQ(library.prompter.alerts().size(), 3);
}

// Writes a ZIP with one filler page and a ComicInfo.xml, and no record in the archive's comment.
// The series name serves as the mark that the import is later recognised by.
QString writeComicWithInfo(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    ZipWriter zip(path);
    EXPECT_TRUE(zip.open());
    zip.addStoredEntry("01.png", QByteArray(20, 'x'));
    zip.addStoredEntry("ComicInfo.xml", "<ComicInfo><Title>Tide</Title><Series>Harbour Watch</Series></ComicInfo>");
    EXPECT_TRUE(zip.close());
    return path;
}

// The sync writes the library's data into the file, while the import takes the XML inside the file
// and stores it as a record.
TEST(LibraryComicCommands, BothMetadataBatchesRunOnTheSelection) {
    test::CommandsLibrary library;
    ManagedObject* plain = library.addComic("comics/Plain.cbz", 2);
    ManagedObject* tagged = comicAt(library, writeComicWithInfo(library.file("comics/Tagged.cbz")));
    // Reads the record from disk at each call; a file that cannot be opened and one without a
    // record both give an empty string.
    const auto record = [](const ManagedObject* comic) {
        const auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(url(comic));
        return archive ? archive->metadata().value_or(QString()) : QString();
    };
    // Checked first, since the sync below is judged by a record appearing where there was none.
    ASSERT_TRUE(record(plain).isEmpty());

    library.commands().doSyncComicTags();  // no selection: nothing
    EXPECT_TRUE(record(plain).isEmpty());
    library.selection = {plain};
    library.commands().doSyncComicTags();
    EXPECT_FALSE(record(plain).isEmpty()) << "the sync wrote the library's record into the file";

    library.selection = {tagged};
    // Declining must leave the file alone; the same command is then run again with Yes.
    library.prompter.answer("No");
    library.commands().doImportComicInfoXMLTags();
    EXPECT_FALSE(record(tagged).contains("Harbour Watch"));
    library.prompter.answer("Yes");
    library.commands().doImportComicInfoXMLTags();
    EXPECT_TRUE(record(tagged).contains("Harbour Watch"));
    // Both alerts come from the import, so the sync ran without asking.
    EXPECT_EQ(test::alertTitles(library.prompter),
              (QStringList{"Import ComicInfo.XML tags from comics", "Import ComicInfo.XML tags from comics"}));
}

// --- import ----------------------------------------------------------------------------

// home/drop/   A.cbz   Sub/B.cbz
TEST(LibraryComicCommands, TheImportPanelImportsOnALaterTurnWithItsSubfolderSetting) {
    test::CommandsLibrary library;
    UserDefaultsController& settings = UserDefaultsController::shared();
    // Starts as true, so that clearing the box in the panel has a visible effect.
    settings.setValue(settings::importFromSubfolders, true);
    ImportAccessoryView accessory(settings);
    library.importAccessory = &accessory;
    const QString folder = library.file("drop");
    QDir().mkpath(folder + "/Sub");
    ASSERT_TRUE(test::writeZipComic(folder + "/A.cbz", 2));
    ASSERT_TRUE(test::writeZipComic(folder + "/Sub/B.cbz", 3));

    // The callback gets the accessory view while the panel is up, as a user would change the box
    // before confirming.
    library.panels.answer({folder}, [](QWidget* view) { view->findChild<QCheckBox*>()->setChecked(false); });
    library.commands().doSelectIndexingPathForImport();
    ASSERT_EQ(library.panels.requests().size(), 1);
    const OpenPanelRequest& request = library.panels.requests().front();
    EXPECT_EQ(request.title, "Import");
    EXPECT_EQ(request.message, "Select comics to be added to the Vellumine library...");
    EXPECT_TRUE(request.canChooseFiles && request.canChooseDirectories && request.allowsMultipleSelection);
    EXPECT_EQ(request.accessoryView, &accessory);
    EXPECT_FALSE(settings.value(settings::importFromSubfolders).toBool()) << "the check box is the setting";
    // The import is merely scheduled at this point; it needs the event loop to run.
    EXPECT_TRUE(library.titles().isEmpty()) << "not while the panel's action runs";

    // Waits for the title to appear. Just "A" is expected: B lies in the subfolder, which the
    // cleared box leaves out.
    ASSERT_EQ(test::eventually([&] { return library.titles(); }, QStringList{"A"}, 10000), QStringList{"A"});
    EXPECT_EQ(library.refreshes, 1) << "the chain is rearranged when the import ends";
    EXPECT_EQ(library.importsFinished, 1);
    settings.setValue(settings::importFromSubfolders, true);
    // The view is still alive and follows a change made directly in the settings.
    EXPECT_TRUE(accessory.importFromSubfoldersBox()->isChecked());
}

TEST(LibraryComicCommands, FilesDroppedOnTheWindowAreImportedOnceTheDragHasEnded) {
    test::CommandsLibrary library;
    const QString path = library.file("drop/A.cbz");
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(test::writeZipComic(path, 2));
    // The argument tells whether the drag carries files; without them the drop is refused on
    // entering.
    EXPECT_FALSE(library.commands().draggingEntered(false)) << "nothing but file names";
    EXPECT_TRUE(library.commands().draggingEntered(true));
    // Accepts the drop at once and leaves the import waiting, so the drag is not held up by it.
    EXPECT_TRUE(library.commands().performDragOperation({path}));
    EXPECT_EQ(library.commands().imports().pendingImports(), 1);
    // Lets the event loop run for a moment. The import is still not done, so it waits for more
    // than the next turn of the loop.
    QTest::qWait(50);
    EXPECT_TRUE(library.titles().isEmpty()) << "the drag ends first";
    ASSERT_EQ(test::eventually([&] { return library.titles(); }, QStringList{"A"}, 10000), QStringList{"A"});
}

}  // namespace
}  // namespace vlm
