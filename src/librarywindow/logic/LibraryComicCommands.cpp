/*
 * Carries out the library window's commands on comics: opening, locating lost files, showing info,
 * removing, rating, converting and importing. A command reads the selection or the table's order
 * through the hooks when it runs, asks the user through the prompter or the panels, and then
 * changes objects in the one managed object context. Alerts run the event loop, so comics may be
 * deleted while a question is open; that is why objects are held by shared pointers and tested
 * with isLive afterwards. Commands that change a shown list refresh the table first and renumber
 * the display orders second, because the renumbering reads the arranged comics.
 */
#include "librarywindow/logic/LibraryComicCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>

#include <algorithm>

#include "archives/ZEPHArchiveConversion.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/ComicDocInfo.h"
#include "library/ComicInfoXMLImporter.h"
#include "library/ComicMetadataSyncer.h"
#include "library/FilePanels.h"
#include "library/ManualGroup.h"
#include "library/Prompter.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "librarywindow/logic/ComicDisplayOrders.h"
#include "librarywindow/logic/ComicMetadataEdit.h"
#include "librarywindow/logic/ComicRecovery.h"
#include "librarywindow/logic/ComicTableRules.h"
#include "librarywindow/logic/DesktopServices.h"
#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/FetchRequest.h"
#include "platform/FileAlias.h"
#include "platform/FileSystem.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/ComicReadingNavigator.h"

namespace vlm {

namespace {

// Key path through which locationOf reads a comic's place; storeLocation writes the same url
// attribute on the docInfo object.
const QString kDocInfoUrl = QStringLiteral("docInfo.url");
// Codes in this domain: 1 for a protected place, 2 for nothing at the path, 3 for an item without
// the comic's pages, 4 for a move to the Trash that failed without giving a reason.
const QString kTrashRefusalDomain = QStringLiteral("VLMTrashRefusalErrorDomain");

QString s(const char* text) { return QString::fromLatin1(text); }

Alert alert(const QString& message, const QString& informative, const QStringList& buttons,
            Alert::Style style = Alert::Style::Warning) {
    Alert a;
    a.message = message;
    a.informativeText = informative;
    a.buttons = buttons;
    a.style = style;
    return a;
}

QString locationOf(const ManagedObject* comic) { return comic->valueForKeyPath(kDocInfoUrl).toString(); }

// Whether the file or folder at `path` holds exactly the comic's pages.
bool holdsPagesOf(const ManagedObject* comic, const QString& path) {
    // An archive without usable pages counts as no match, so an empty folder cannot pass for the
    // comic.
    const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    if (!archive) return false;
    const ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenamesInArchive(*archive);
    return !files.isEmpty() && ComicBookUtils::comicBook(comic, files);
}

// The size the library records for the comic at `path`: the archive's, else the file's.
std::optional<qint64> recordedSize(const QString& path) {
    if (const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path))
        if (const auto size = archive->size()) return qint64(*size);
    // Reached when nothing opens as an archive and also when the archive reports no size. If there
    // are no attributes either, the caller gets nullopt and storeLocation keeps the old number.
    if (const auto attributes = FileSystem::attributes(path, true)) return attributes->size;
    return std::nullopt;
}

// canonicalFilePath is empty for a path that does not exist. The cleaned absolute path then stands
// in, so the comparisons in trashRefusal still have something to work with.
QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

}  // namespace

// The reading windows' way through the library; answers nothing once the
// commands are gone.
class LibraryComicCommands::Navigator : public ForwardingReadingNavigator<LibraryComicCommands> {
    using ForwardingReadingNavigator::ForwardingReadingNavigator;
};

LibraryComicCommands::LibraryComicCommands(ManagedObjectContext& context, Prompter& prompter, FilePanels& panels,
                                           FileManagerReveal& fileManager, ItemTrash& trash,
                                           ComicDocumentController& documents, Hooks hooks)
    : context_(context),
      prompter_(prompter),
      panels_(panels),
      fileManager_(fileManager),
      trash_(trash),
      documents_(documents),
      hooks_(std::move(hooks)),
      navigator_(std::make_shared<Navigator>(this)) {
    // The callbacks capture this, and imports_ is a member owned by this object.
    LibraryImports::Hooks importHooks;
    importHooks.indexingFinished = [this] { indexingFinishedCallback(); };
    importHooks.updateDisplayOrderOfComicsForGroup = [this](ManualGroup* group) {
        updateDisplayOrderOfComicsForGroup(group);
    };
    // Taken from hooks_, because the hooks parameter has already been moved from in the
    // initializer list.
    importHooks.progressSessions = hooks_.progressSessions;
    imports_ = std::make_unique<LibraryImports>(context_, std::move(importHooks));
}

// readingNavigator hands out shared ownership, so a holder may keep the navigator longer than this
// object lives. Detaching cuts its way back to the commands before they are gone.
LibraryComicCommands::~LibraryComicCommands() { navigator_->detach(); }

// --- rules ---------------------------------------------------------------------

QList<ManagedObject*> LibraryComicCommands::selected() const {
    // A missing hook counts as an empty selection. Null entries are dropped, so callers may
    // dereference what they get without a check.
    QList<ManagedObject*> comics = hooks_.selectedComics ? hooks_.selectedComics() : QList<ManagedObject*>();
    comics.removeAll(nullptr);
    return comics;
}

// Tells a usable comic from one that is null, deleted or of another context. It reads the object
// itself, so the memory must still be held by someone when this is called after an alert.
bool LibraryComicCommands::isLive(const ManagedObject* comic) const {
    return comic && comic->managedObjectContext() == &context_ && !comic->isDeleted();
}

// Builds a fresh snapshot for the rules in LibraryComicRules, so menu validation and the can...
// checks judge by the same facts.
LibraryComicState LibraryComicCommands::state(bool fullScreenOrModal) const {
    LibraryComicState state;
    const QList<ManagedObject*> comics = selected();
    state.selectedCount = int(comics.size());
    if (!comics.isEmpty()) {
        const QVariant type = comics.first()->valueForKey(s("archiveType"));
        // The first selected comic alone decides the type. A null value leaves the default of
        // LibraryComicState in place.
        if (!type.isNull()) state.firstArchiveType = type.toInt();
    }
    state.shownList = LibraryComicRules::shownListOf(hooks_.selectedGroup ? hooks_.selectedGroup() : nullptr);
    state.listButtonAlternateKey = listButtonAlternateKey_;
    state.fullScreenOrModal = fullScreenOrModal;
    state.importRunning = imports_->isImportRunning();
    return state;
}

bool LibraryComicCommands::validateMenuItem(LibraryComicCommand command, bool fullScreenOrModal) const {
    return LibraryComicRules::validateMenuItem(command, state(fullScreenOrModal));
}

// Outside the Library list the alternate key permits one clearing: the flag is read and reset, so
// with the flag set a first call gives true and a second false. In the Library list the flag is
// not spent. Asking is therefore not free of effects, and callers should ask once per action.
bool LibraryComicCommands::canClearComics() {
    if (state().shownList == ShownList::Library) return true;
    const bool allowed = listButtonAlternateKey_;
    listButtonAlternateKey_ = false;
    return allowed;
}

bool LibraryComicCommands::canRemoveComicsFromList() const {
    return LibraryComicRules::canRemoveComicsFromList(state());
}

bool LibraryComicCommands::canConvertComicToCBZ() const { return LibraryComicRules::canConvertComicToCBZ(state()); }

bool LibraryComicCommands::canEditComic() { return vlm::canEditComic(selected()); }

// --- opening ---------------------------------------------------------------------

void LibraryComicCommands::tableDoubleAction(int clickedRow) {
    // The row is an index into the arranged comics, not into the selection. Negative rows, and
    // rows past the end of a list that has shrunk, are ignored.
    if (clickedRow < 0 || !hooks_.arrangedComics) return;
    const QList<ManagedObject*> arranged = hooks_.arrangedComics();
    if (clickedRow >= arranged.size() || !arranged.at(clickedRow)) return;
    openComics({arranged.at(clickedRow)});
}

void LibraryComicCommands::doOpenComic() {
    const QList<ManagedObject*> comics = selected();
    if (!comics.isEmpty()) openComics({comics.first()});
}

void LibraryComicCommands::doOpenComics() { openComics(selected()); }

void LibraryComicCommands::openComics(const QList<ManagedObject*>& comics) {
    // Held: an alert runs the event loop, and a comic deleted meanwhile must
    // not leave a dangling pointer behind.
    QList<std::shared_ptr<KeyValueCoding>> held;
    for (ManagedObject* comic : comics)
        if (comic) held << comic->weak_from_this().lock();
    // Null entries pass through here too. openComic drops them with isLive, as it does a comic
    // deleted during the alert of an earlier one.
    for (ManagedObject* comic : comics) openComic(comic);
}

// Tries to open the comic until it opens, the user gives up, or the comic is gone. The location is
// read again on each pass, since recover may have stored a new one before asking for a retry.
void LibraryComicCommands::openComic(ManagedObject* comic) {
    for (;;) {
        if (!isLive(comic)) return;
        const QString path = locationOf(comic);
        if (path.isEmpty()) return;
        Error error;
        // The path is tied to this comic just for the duration of the opening, and the tie is
        // removed whether or not a document came back.
        documents_.addComicForPath(comic, path);
        ComicDocument* document = documents_.openDocumentWithContentsOfPath(path, true, &error);
        documents_.removePath(path);
        if (document) return;
        switch (recover(comic, path, error)) {
        // This continues the surrounding loop, while the breaks below leave the switch and go on
        // to the redraw and return. A deleted comic gets no status, as there is no record left to
        // mark.
        case Recovery::Retry: continue;
        case Recovery::GiveUp: setStatus(comic, ComicBook::Missing); break;
        case Recovery::Deleted: break;
        }
        redraw();
        return;
    }
}

LibraryComicCommands::Recovery LibraryComicCommands::recover(ManagedObject* comic, const QString& path,
                                                             const Error& error) {
    // Locating helps with a missing file alone. Other errors are shown, and the comic is given up.
    if (!ComicRecovery::isFileMissing(error)) {
        prompter_.presentError(ComicDocumentController::willPresentError(error));
        return Recovery::GiveUp;
    }
    // The volume is asked about first, because plugging it in again makes the stored path valid
    // without locating anything.
    if (askForVolume(comic, ComicRecovery::notFoundMessage(path))) return Recovery::Retry;
    const ComicRecovery::RecoveryError recovery = ComicRecovery::recoveryError(error, path);
    const int option = ComicRecovery::optionForAnswer(prompter_.runAlert(ComicRecovery::recoveryAlert(recovery)));
    // False covers both Cancel and Delete; whether the comic is still live tells them apart.
    if (!attemptRecoveryFromError(comic, option)) return isLive(comic) ? Recovery::GiveUp : Recovery::Deleted;

    const std::optional<QString> chosen = locateComicBookForRecovery(path);
    if (!chosen) return Recovery::GiveUp;
    // A wrong file leaves the stored location untouched, so the retry fails on the old path again
    // and the user is asked anew.
    if (!useLocatedFile(comic, *chosen)) return Recovery::Retry;
    storeLocation(comic, *chosen, ComicBook::Open);
    const int relocate = prompter_.runAlert(
        alert(L("Would you like to find other comics which have changed to this location?"),
              L("Searching the entire Library may take some time if you have a large collection."), {L("No"), L("Yes")},
              Alert::Style::Informational));
    // Answers are button indexes: with {No, Yes}, 1 means Yes. The old path is passed on because
    // the comic already carries the new one.
    if (relocate == 1) relocateComicsOfOldFolder(comic, path, *chosen);
    return Recovery::Retry;
}

bool LibraryComicCommands::askForVolume(ManagedObject* comic, const QString& notFound) {
    // The cast also gives null when there is no docInfo. Without a cached alias the volume is
    // unknown, and the question is skipped.
    const auto* info = dynamic_cast<const ComicDocInfo*>(comic->objectForKey(s("docInfo")));
    if (!info || !info->cachedFileAlias()) return false;
    const VolumeInfo& volume = info->cachedFileAlias()->volume();
    // Retry can help only when the volume is away; a mounted one already
    // answered that the file is not there.
    if (!ComicRecovery::isVolumeMissing(volume, FileAlias::mountedVolumes())) return false;
    // The first button, index 0, is the one that recover turns into a retry.
    return prompter_.runAlert(ComicRecovery::volumeAlert(volume, notFound)) == 0;
}

// True means "go on to the locate panel", false means "stop here". An index outside the named
// options also goes on to locating.
bool LibraryComicCommands::attemptRecoveryFromError(ManagedObject* comic, int optionIndex) {
    switch (optionIndex) {
    case ComicRecovery::Locate: return true;
    case ComicRecovery::DeleteEntry:
        if (isLive(comic)) context_.deleteObject(comic);
        return false;
    case ComicRecovery::Cancel: return false;
    default: return true;
    }
}

bool LibraryComicCommands::useLocatedFile(ManagedObject* comic, const QString& chosen) {
    if (holdsPagesOf(comic, chosen)) return true;
    prompter_.runAlert(alert(L("Selected file is not the correct comic"), L("Please try again."), {L("OK")}));
    return false;
}

std::optional<QString> LibraryComicCommands::locateComicBookForRecovery(const QString& path) {
    OpenPanelRequest request;
    request.title = L("Locate");
    request.prompt = L("Locate");
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = false;
    const QString folder = QFileInfo(path).path();
    // Starts the panel in the comic's old folder if that still exists; otherwise the request names
    // no folder.
    if (!path.isEmpty() && FileSystem::isDirectory(folder)) request.directory = folder;
    // Asks again until the choice belongs to no comic in the library, or the panel is cancelled,
    // which gives nullopt.
    for (;;) {
        const std::optional<QStringList> chosen = panels_.chooseItems(request);
        if (!chosen || chosen->isEmpty()) return std::nullopt;
        // Made absolute and cleaned, so that the choice is compared with the stored locations in
        // one form.
        const QString candidate = QDir::cleanPath(QFileInfo(chosen->first()).absoluteFilePath());
        // A file of another size cannot be that library comic's file, so the
        // locations of only the comics of its size are resolved.
        const auto attributes = FileSystem::attributes(candidate, true);
        // Zero stands for "no usable size": a folder, an empty file or missing attributes. The
        // query then goes by location alone. For a file of 5000 bytes, just the comics recorded
        // with archiveSize 5000 have their location compared.
        const qint64 size = attributes && !attributes->isDirectory ? attributes->size : 0;
        const PredicatePtr predicate =
            size < 1 ? Predicate::parse(s("docInfo.url == %@"), {candidate})
                     : Predicate::parse(s("(archiveSize == %@) && (docInfo.url == %@)"), {size, candidate});
        const auto owners = context_.executeFetchRequest(FetchRequest(s("ComicBook"), predicate));
        if (!owners || owners->empty()) return candidate;
        prompter_.runAlert(alert(L("Cannot use this comic for locating"), L("The comic already exists in the library."),
                                 {L("OK")}));
    }
}

// Offers to move other comics of the old folder to the new one, and returns how many were updated.
// It expects the located comic to have been stored already, and leaves that one out.
int LibraryComicCommands::relocateComicsOfOldFolder(ManagedObject* located, const QString& oldPath,
                                                    const QString& newPath) {
    const QString oldFolder = QFileInfo(oldPath).path();
    const QString newFolder = QFileInfo(newPath).path();
    const auto infos = context_.executeFetchRequest(FetchRequest(
        s("ComicDocInfo"), Predicate::parse(s("fastUrl BEGINSWITH %@"), {ComicRecovery::folderPrefix(oldFolder)})));
    if (!infos) return 0;
    // The shared pointer keeps the comic's memory valid while the question below is open; isLive
    // then tells whether it was deleted in the meantime.
    struct Moved {
        std::shared_ptr<KeyValueCoding> comic;
        QString path;
    };
    QList<Moved> moved;
    for (ManagedObject* info : *infos) {
        ManagedObject* owner = info->objectForKey(s("owner"));
        if (!owner || owner == located) continue;
        const QString stored = info->valueForKey(s("fastUrl")).toString();
        const QString there = ComicRecovery::movedPath(stored, oldFolder, newFolder);
        // A comic qualifies if its stored path is gone and the matching path in the new folder
        // exists and is no directory. One whose old file is still there stays where it is.
        if (!FileSystem::exists(stored) && FileSystem::exists(there) && !FileSystem::isDirectory(there))
            moved.append({owner->weak_from_this().lock(), there});
    }
    if (moved.isEmpty()) return 0;
    const int answer = prompter_.runAlert(
        alert(L("Update location of comics?"),
              L("%1 comics found to have moved to the new location.").arg(moved.size()), {L("No"), L("Yes")},
              Alert::Style::Informational));
    if (answer != 1) return 0;
    int updated = 0;
    for (const Moved& m : moved) {
        auto* comic = dynamic_cast<ManagedObject*>(m.comic.get());
        // Comics deleted during the question are skipped, so the returned count can be lower than
        // the number shown in the alert.
        if (!isLive(comic)) continue;
        // The size is recorded afresh as well, because locateComicBookForRecovery finds owners by
        // archiveSize.
        storeLocation(comic, m.path, ComicBook::Closed, true);
        ++updated;
    }
    return updated;
}

void LibraryComicCommands::setStatus(ManagedObject* comic, int status) {
    // Does nothing for a deleted comic, so callers can set a status after an alert without
    // checking first.
    if (isLive(comic)) comic->setValueForKey(s("status"), qint64(status));
}

// The comic must not be null. One without docInfo still gets its status, but no location.
void LibraryComicCommands::storeLocation(ManagedObject* comic, const QString& path, int status, bool withSize) {
    if (ManagedObject* info = comic->objectForKey(s("docInfo"))) info->setValueForKey(s("url"), path);
    setStatus(comic, status);
    if (!withSize) return;
    // If the size cannot be found out, the recorded one stays.
    if (const auto size = recordedSize(path)) comic->setValueForKey(s("archiveSize"), *size);
}

void LibraryComicCommands::redraw() {
    if (hooks_.redrawComicsTable) hooks_.redrawComicsTable();
}

void LibraryComicCommands::refresh() {
    if (hooks_.refreshChain) hooks_.refreshChain();
}

// Neighbours follow the table's current arrangement, so they change when the comics are arranged
// differently. Without the hook there is no neighbour.
ManagedObject* LibraryComicCommands::previousComicBookFor(ManagedObject* comic) const {
    return hooks_.arrangedComics ? vlm::previousComicBookFor(comic, hooks_.arrangedComics()) : nullptr;
}

ManagedObject* LibraryComicCommands::nextComicBookFor(ManagedObject* comic) const {
    return hooks_.arrangedComics ? vlm::nextComicBookFor(comic, hooks_.arrangedComics()) : nullptr;
}

std::shared_ptr<ComicReadingNavigator> LibraryComicCommands::readingNavigator() const { return navigator_; }

// --- the info command -----------------------------------------------------------------

void LibraryComicCommands::doShowComicInfoPanel() {
    const QList<ManagedObject*> comics = selected();
    // Two or more comics go to the shared info view; below this point exactly one is left.
    if (comics.size() >= 2) {
        if (hooks_.showMultiComicInfo) hooks_.showMultiComicInfo(comics);
        return;
    }
    if (comics.size() != 1) return;
    ManagedObject* comic = comics.first();
    // Keeps the comic's memory valid through the alerts and the panel, so that the isLive checks
    // further down may read it.
    const auto held = comic->weak_from_this().lock();
    // The file is asked for if the comic cannot be edited and its file cannot be read; if either
    // is possible, the info opens at once.
    if (!canEditComic() && !FileSystem::isReadable(locationOf(comic))) {
        for (;;) {
            const int answer = prompter_.runAlert(
                alert(L("Cannot find comic"),
                      L("The comic \"%1\" could not be used because the original file could not be found.\nWould "
                        "you like to locate it?")
                          .arg(comic->valueForKey(s("title")).toString()),
                      {L("Locate"), L("Cancel")}, Alert::Style::Informational));
            // Cancel in this alert still leads to the info panel, just without a new location.
            // Cancelling the locate panel ends the whole command.
            if (answer != 0) break;
            const std::optional<QString> chosen =
                locateComicBookForRecovery(comic->valueForKeyPath(s("docInfo.fastUrl")).toString());
            if (!chosen) return;
            if (!isLive(comic)) return;
            // The editor writes metadata into the file it is given: only the comic's own.
            if (!useLocatedFile(comic, *chosen)) continue;
            // Stored as Closed, where recover uses Open, because here no document is about to be
            // opened.
            storeLocation(comic, *chosen, ComicBook::Closed, true);
            break;
        }
    }
    if (isLive(comic) && hooks_.showComicInfo) hooks_.showComicInfo(comic);
}

// --- removing -------------------------------------------------------------------------

Error LibraryComicCommands::trashRefusal(const ManagedObject* comic, const QString& path,
                                         const QString& libraryFolder) {
    // Returns an empty error if the item may go to the Trash, otherwise the reason against it. The
    // checks on the path come first, and opening the archive to compare its pages comes last.
    Error refusal;
    const auto refuse = [&](int code, const QString& message) {
        setError(&refusal, kTrashRefusalDomain, code, message, path);
        return refusal;
    };
    if (path.isEmpty()) return refuse(2, L("There is nothing at this place."));
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (absolute == QLatin1String("/")) return refuse(1, L("The root folder is never moved to the Trash."));
    // The item is what lies at its name in its folder: a link is moved as a link.
    const QFileInfo info(absolute);
    // The parent folder is resolved, the item's own name is not. If /links points to /data,
    // /links/x.cbz is judged as /data/x.cbz, even when x.cbz is itself a link.
    const QString parent = canonical(info.path());
    const QString item = QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
    struct stat itemStat {}, parentStat {};
    // lstat looks at the link and not at its target, so a link that leads nowhere still counts as
    // present.
    if (::lstat(QFile::encodeName(item).constData(), &itemStat) != 0)
        return refuse(2, L("There is nothing at this place."));
    // A device number that differs from the parent's marks a mount point. The mount list is asked
    // as well, since a bind mount can share its parent's number.
    if (::stat(QFile::encodeName(parent).constData(), &parentStat) != 0 || itemStat.st_dev != parentStat.st_dev ||
        FileAlias::mountPoints().contains(item))
        return refuse(1, L("A mounted volume is never moved to the Trash."));
    const QString home = canonical(QDir::homePath());
    // Refuses the home folder and the folders above it: with /home/user as home, both /home/user
    // and /home are refused. Files inside the home stay allowed.
    if (item == home || ComicRecovery::isInsideFolder(home, item))
        return refuse(1, L("A home folder is never moved to the Trash."));
    const QString library = canonical(libraryFolder.isEmpty() ? applicationSupportFolder() : libraryFolder);
    // Stricter than for the home: the library folder, what contains it and what lies inside it are
    // all refused, because its contents belong to the library.
    if (!library.isEmpty() && (item == library || ComicRecovery::isInsideFolder(library, item) ||
                               ComicRecovery::isInsideFolder(item, library)))
        return refuse(1, L("The library's own folder is never moved to the Trash."));
    // A size proves nothing (a ZIP's changes with its metadata record); the pages do.
    if (!holdsPagesOf(comic, absolute)) return refuse(3, L("This item does not hold the comic's pages."));
    return {};
}

LibraryComicCommands::Removal LibraryComicCommands::doClearComics() { return removeFromLibrary(nullptr); }

LibraryComicCommands::Removal LibraryComicCommands::doClearComicsFromManualList() {
    // The check comes before the group is asked for. A refusal returns a default Removal, the same
    // as an empty selection does.
    if (!canRemoveComicsFromList()) return {};
    return removeFromLibrary(dynamic_cast<ManualGroup*>(hooks_.selectedGroup()));
}

LibraryComicCommands::Removal LibraryComicCommands::removeFromLibrary(ManualGroup* shownList) {
    Removal removal;
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return removal;
    const int answer = prompter_.runAlert(
        alert(L("Are you sure you want to remove the selected items from your comic library?"),
              L("You may also remove the items and have the comic files moved to the Trash."),
              {L("Remove"), L("Cancel"), L("Move to Trash")}, Alert::Style::Informational));
    // The answer is the button's index: 0 is Remove, 1 is Cancel and 2 is Move to Trash. Anything
    // but 0 and 2 leaves without a change.
    if (answer == 0)
        removal.choice = Removal::Choice::Remove;
    else if (answer == 2)
        removal.choice = Removal::Choice::MoveToTrash;
    else
        return removal;

    // The pointers in comics are raw. These holds keep the objects valid while deletions and a
    // refresh run through the list.
    QList<std::shared_ptr<KeyValueCoding>> held;
    for (ManagedObject* comic : comics) held << comic->weak_from_this().lock();
    std::shared_ptr<KeyValueCoding> listHold = shownList ? shownList->weak_from_this().lock() : nullptr;
    // Comics with an unclosed document are left alone, file and record, and counted in keptOpen.
    QSet<const ManagedObject*> open;
    for (const ComicDocument* document : documents_.documents())
        if (!document->isClosed() && document->comicBook()) open.insert(document->comicBook());

    QStringList failures;
    Error saveError;
    {
        // The guard's scope takes in the deletions, the renumbering and the save. It ends before
        // the alerts below, which run the event loop.
        const UndoManagerDetachment detached(context_);
        for (ManagedObject* comic : comics) {
            if (!isLive(comic)) continue;
            if (open.contains(comic)) {
                ++removal.keptOpen;
                continue;
            }
            if (removal.choice == Removal::Choice::MoveToTrash) {
                // The file goes first: a comic whose file stays keeps its record.
                const QString path = locationOf(comic);
                Error why = trashRefusal(comic, path, hooks_.libraryFolder);
                // A refusal keeps moveToTrash from being called at all. If the move fails without
                // filling in a reason, code 4 supplies one, so the next check sees the failure.
                if (why.isNull() && !trash_.moveToTrash(path, &why) && why.isNull())
                    setError(&why, kTrashRefusalDomain, 4, L("The item could not be moved to the Trash."), path);
                if (!why.isNull()) {
                    removal.notTrashed << path;
                    failures << L("%1: %2").arg(path, why.message);
                    continue;
                }
            }
            context_.deleteObject(comic);
            ++removal.removed;
        }
        context_.processPendingChanges();
        // The orders are read after the pending deletions have been processed, so they are those
        // of the members still in the list. With nothing removed, the numbers stay as they are.
        if (shownList && removal.removed > 0 && isLive(shownList)) {
            QList<qint64> orders;
            for (const ManagedObject* member : shownList->members())
                orders << member->valueForKey(s("displayOrder")).toLongLong();
            refresh();
            renumberShownList(*shownList, orders);
        }
        removal.saved = context_.save(&saveError);
    }
    // The outcome returned still carries the number of deleted comics, so callers have to look at
    // saved as well as removed.
    if (!removal.saved)
        prompter_.runAlert(alert(L("The removal could not be saved in the library."),
                                 saveError.message.isEmpty() ? saveError.describe() : saveError.message, {L("OK")}));
    if (!failures.isEmpty())
        prompter_.runAlert(alert(L("Some comic files could not be moved to the Trash."),
                                 L("Their comics stay in the library: you can try again, or remove them and leave "
                                   "their files where they are.") +
                                     QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')),
                                 {L("OK")}));
    return removal;
}

int LibraryComicCommands::doRemoveComicsFromManualList() {
    const QList<ManagedObject*> comics = selected();
    auto* list = canRemoveComicsFromList() ? dynamic_cast<ManualGroup*>(hooks_.selectedGroup()) : nullptr;
    if (comics.isEmpty() || !list) return 0;
    const int answer = prompter_.runAlert(alert(L("Are you sure you want to remove the selected items from the list?"),
                                                {}, {L("Remove"), L("Cancel")}, Alert::Style::Informational));
    // The list itself may have been deleted while the question was open.
    if (answer != 0 || !isLive(list)) return 0;
    const auto listHold = list->weak_from_this().lock();
    // The members' numbers are collected before anything is deleted, and those of removed members
    // are taken out one at a time. From 1, 2, 3, 4, removing the member with 2 leaves 1, 3, 4.
    QList<qint64> orders;
    for (const ManagedObject* member : list->members()) orders << member->valueForKey(s("displayOrder")).toLongLong();
    int removed = 0;
    {
        // The deletions and the renumbering share one undo step, so that undoing brings back the
        // members together with their numbers.
        const UndoStep step(context_, L("Remove from List"));
        for (ManagedObject* comic : comics) {
            ManagedObject* member = list->memberForComicBook(comic);
            if (!member) continue;
            orders.removeOne(member->valueForKey(s("displayOrder")).toLongLong());
            // Deletes the membership, not the comic, which stays in the library. Selected comics
            // that are not in the list were passed over above.
            context_.deleteObject(member);
            ++removed;
        }
        if (removed > 0) {
            context_.processPendingChanges();
            refresh();
            renumberShownList(*list, orders);
        }
    }
    return removed;
}

// The table must have been refreshed before this call, because the second step numbers the comics
// in their arranged order. The numbers are sorted first, as the members may be listed in another
// order than their numbers.
void LibraryComicCommands::renumberShownList(ManualGroup& list, QList<qint64> remainingOrders) {
    std::sort(remainingOrders.begin(), remainingOrders.end());
    ComicDisplayOrders::updateDisplayOrderForGroupWithOrder(&list, remainingOrders);
    if (hooks_.arrangedComics) ComicDisplayOrders::setIncreasingDisplayOrderForComics(hooks_.arrangedComics());
}

void LibraryComicCommands::updateDisplayOrderOfComicsForGroup(ManualGroup* group) {
    // Nothing needs renumbering on screen unless the group that changed is the one shown; a null
    // group is ignored too.
    if (!group || !hooks_.selectedGroup || hooks_.selectedGroup() != group) return;
    refresh();
    if (hooks_.arrangedComics) ComicDisplayOrders::setIncreasingDisplayOrderForComics(hooks_.arrangedComics());
}

// --- other commands -------------------------------------------------------------------

void LibraryComicCommands::doMarkComicsAsUnread() {
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return;
    // One step for the whole selection, so a single undo restores the count and date of every
    // comic in it.
    const UndoStep step(context_, L("Mark as Unread"));
    for (ManagedObject* comic : comics) {
        comic->setValueForKey(s("readingCount"), qint64(0));
        // A null value clears the date, so the comic has no last reading at all.
        comic->setValueForKey(s("lastReadingDate"), QVariant());
    }
}

void LibraryComicCommands::doSetMyRating(int rating) {
    // Ratings from 0 to 5 are accepted; others are dropped without a message.
    if (rating < 0 || rating > 5) return;
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return;
    // One undo step, written into the files again when undone or redone.
    ComicMetadataEdit::perform(context_, std::vector<ManagedObject*>(comics.begin(), comics.end()), [&] {
        for (ManagedObject* comic : comics) comic->setValueForKey(s("rating"), qint64(rating));
    });
    context_.processPendingChanges();
}

void LibraryComicCommands::doShowComicFile() {
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return;
    const QString path = locationOf(comics.first());
    // Shows the first selected comic. If it has no stored path, the same alert appears, with an
    // empty text beneath the message.
    if (!path.isEmpty() && FileSystem::exists(path))
        fileManager_.revealItem(path);
    else
        prompter_.runAlert(alert(L("The original file could not be found"), path, {L("OK")}));
}

void LibraryComicCommands::doConvertComicToCBZ() {
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return;
    Error error;
    const std::optional<QString> converted = convertCbrToCbz(locationOf(comics.first()), &error);
    if (!converted) {
        prompter_.presentError(error);
        return;
    }
    // Imported at once and not later, because the message below depends on the result.
    const ComicImportResult result = imports_->importPaths({*converted});
    // Said to be in the library only when the import took it.
    const QString message = result.imported > 0
                                ? L("The new comic has been added to the Library and is located on your Desktop "
                                    "at:\n\n%1")
                                : L("The new comic is located on your Desktop at:\n\n%1");
    prompter_.runAlert(alert(L("Converted comic to CBZ format"), message.arg(*converted), {L("OK")},
                             Alert::Style::Informational));
}

void LibraryComicCommands::doSyncComicTags() {
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return;
    ComicMetadataSyncer& syncer = ComicMetadataSyncer::sharedInstance();
    // The syncer is one shared object, so the factory is set before each run instead of relying on
    // what was set earlier.
    syncer.setProgressSessionFactory(hooks_.progressSessions);
    syncer.syncMetadataOfComicBooks(std::vector<ManagedObject*>(comics.begin(), comics.end()));
}

void LibraryComicCommands::doImportComicInfoXMLTags() {
    const QList<ManagedObject*> comics = selected();
    if (comics.isEmpty()) return;
    ComicInfoXMLImporter& importer = ComicInfoXMLImporter::sharedInstance();
    // Set before the import starts, as in doSyncComicTags, so that this run uses this window's
    // progress sessions.
    importer.setProgressSessionFactory(hooks_.progressSessions);
    importer.importComicInfoXMLFromComicBooks(std::vector<ManagedObject*>(comics.begin(), comics.end()));
}

// --- import ----------------------------------------------------------------------------

void LibraryComicCommands::doSelectIndexingPathForImport() {
    OpenPanelRequest request;
    request.title = L("Import");
    request.prompt = L("Import");
    request.message = L("Select comics to be added to the Vellumine library...");
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = true;
    request.accessoryView = hooks_.importAccessoryView;
    const std::optional<QStringList> paths = panels_.chooseItems(request);
    // A cancelled panel gives no paths and starts nothing. The import is queued, so this returns
    // before the comics are in the library.
    if (paths && !paths->isEmpty()) imports_->importPathsLater(*paths);
}

bool LibraryComicCommands::draggingEntered(bool carriesFileNames) const {
    return LibraryComicRules::acceptsFileDrop(carriesFileNames, state());
}

bool LibraryComicCommands::performDragOperation(const QStringList& paths) {
    // A drop on the table names no list. An empty drop is accepted too, but starts no import.
    if (!paths.isEmpty()) dropItemsFromPaths(paths, nullptr, GroupCommands::kFileImportDelayMs);
    return true;
}

void LibraryComicCommands::dropItemsFromPaths(const QStringList& paths, ManualGroup* group, int delayMs) {
    if (!paths.isEmpty()) imports_->importPathsLater(paths, group, delayMs);
}

void LibraryComicCommands::indexingFinishedCallback() {
    // The refresh comes first, so that the importFinished hook finds the table already brought up
    // to date.
    refresh();
    if (hooks_.importFinished) hooks_.importFinished();
}

}  // namespace vlm
