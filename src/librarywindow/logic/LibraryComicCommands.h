// The library window's commands on comics, without the window: opening
// comics in reading windows with the recovery of moved files, the commands
// on the selected comics (remove, mark unread, rate, reveal, convert, the
// metadata batches, the info command's decision), renumbering a shown
// reading list, the next and previous comic of a reading window, the import
// panel and files dropped on the window.
//
// The window only wires this: it gives the main context, the prompter, the
// file panels, the file manager, the Trash and the document controller, and
// callbacks for what it shows (the arranged and the selected comics, the
// selected list) and for what it must do in return (rearrange the chain,
// redraw the table, show an info editor). Every alert and panel goes
// through the given prompter and panels; the library's own long jobs (the
// import, the metadata batches) ask through Prompter::shared(), which the
// window's prompter is.
//
// Recovering a comic whose file cannot be found: when opening fails because
// the file is missing (code 1000 of the archive layer or of the document),
// the user is asked for the file's volume if that volume is no longer
// mounted (Retry opens again), then offered "Locate", "Delete Entry" and
// "Cancel" (an alert closed without an answer is Cancel). A located file
// must hold the comic's pages and must not belong to another library
// comic; the other comics of the old folder are then offered the new folder,
// matched by whole path components. A comic that stays unopened is marked
// missing (status 2).
//
// Removing comics from the library never removes one that a reading window
// shows, and cannot be undone (the undo manager is detached meanwhile).
// With "Move to Trash" each item is moved first and its record removed only
// once it is in the Trash; an item that is not the comic (its pages differ),
// a home folder, "/", a mounted volume or the library's own folder is never
// moved, and every comic whose item stayed keeps its record and is named in
// one alert. A failed save of the removal is shown.
//
// Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "library/ProgressSession.h"
#include "librarywindow/logic/LibraryComicRules.h"
#include "platform/Error.h"

class QWidget;

namespace vlm {

class ComicDocumentController;
class ComicReadingNavigator;
class FileManagerReveal;
class FilePanels;
class Group;
class ItemTrash;
class LibraryImports;
class ManagedObject;
class ManagedObjectContext;
class ManualGroup;
class Prompter;

class LibraryComicCommands {
public:
    struct Hooks {
        // The comics the window shows, in shown order, and the selected ones.
        std::function<QList<ManagedObject*>()> arrangedComics;
        std::function<QList<ManagedObject*>()> selectedComics;
        // The list the source list has selected (null: the library list).
        std::function<Group*()> selectedGroup;
        // The chain rearranges its objects (a reading list's content and the
        // comics controller), so that changed and new comics take their places.
        std::function<void()> refreshChain;
        // Any import ended, after the chain was rearranged (the browser's
        // columns are worked out again).
        std::function<void()> importFinished;
        // The comics table redraws (a comic's status changed).
        std::function<void()> redrawComicsTable;
        // The info editors: the single-comic one, and the multi-comic one.
        std::function<void(ManagedObject*)> showComicInfo;
        std::function<void(const QList<ManagedObject*>&)> showMultiComicInfo;
        // The session the import and the metadata batches show; none: the modal dialog.
        ProgressSessionFactory progressSessions;
        // The import panel's accessory, bound to the import settings; not owned.
        QWidget* importAccessoryView = nullptr;
        // The folder of the library's store and covers, never moved to the
        // Trash; empty: the application's support folder.
        QString libraryFolder;
    };

    // What a removal from the library did.
    struct Removal {
        enum class Choice { Cancelled, Remove, MoveToTrash };
        Choice choice = Choice::Cancelled;
        int removed = 0;
        int keptOpen = 0;        // shown in a reading window, so left alone
        QStringList notTrashed;  // items left where they were; their comics kept
        bool saved = false;
    };

    LibraryComicCommands(ManagedObjectContext& context, Prompter& prompter, FilePanels& panels,
                         FileManagerReveal& fileManager, ItemTrash& trash, ComicDocumentController& documents,
                         Hooks hooks);
    ~LibraryComicCommands();
    LibraryComicCommands(const LibraryComicCommands&) = delete;
    LibraryComicCommands& operator=(const LibraryComicCommands&) = delete;

    // --- rules --------------------------------------------------------------
    LibraryComicState state(bool fullScreenOrModal = false) const;
    bool validateMenuItem(LibraryComicCommand command, bool fullScreenOrModal) const;
    // The list button was pressed with Alt held: one removal from the
    // library is allowed while a reading list is shown.
    void setListButtonAlternateKeyFlag(bool flag) { listButtonAlternateKey_ = flag; }
    // True for the library list; otherwise answers the Alt flag and clears it.
    bool canClearComics();
    bool canRemoveComicsFromList() const;
    bool canConvertComicToCBZ() const;
    // The first selected comic's file opens and can hold a record; a file
    // that does not open marks the comic missing.
    bool canEditComic();

    // --- opening --------------------------------------------------------------
    // The table's double click: the comic of that row; none for a click
    // outside the rows (a negative row, or one past the last).
    void tableDoubleAction(int clickedRow);
    void doOpenComic();
    void doOpenComics();
    // Opens each comic in its reading window, in turn, with recovery; a
    // comic that cannot be opened does not stop the others.
    void openComics(const QList<ManagedObject*>& comics);
    // The panel that locates a moved comic's file or folder; shown again
    // while the chosen item already belongs to a library comic. None when
    // the user cancelled.
    std::optional<QString> locateComicBookForRecovery(const QString& path);

    // The comic before / after `comic` in the shown order, by identity.
    ManagedObject* previousComicBookFor(ManagedObject* comic) const;
    ManagedObject* nextComicBookFor(ManagedObject* comic) const;
    // What the reading windows step through the library with; install it
    // with ComicWindowController::setReadingNavigator. It answers nothing
    // once this object is gone.
    std::shared_ptr<ComicReadingNavigator> readingNavigator() const;

    // --- commands on the selected comics ----------------------------------------
    // Two or more: the multi-comic editor; one: the single editor, after
    // offering to locate a file that cannot be found.
    void doShowComicInfoPanel();
    Removal doClearComics();
    // While a user reading list is shown: the removal, then the list renumbered.
    Removal doClearComicsFromManualList();
    // After asking, from the shown reading list only; answers how many were taken out.
    int doRemoveComicsFromManualList();
    void doMarkComicsAsUnread();
    // Sets the rating (0 to 5) and writes it into each comic's file.
    void doSetMyRating(int rating);
    void doShowComicFile();
    // Converts the first selected RAR comic into a ZIP comic in the desktop
    // folder and imports it.
    void doConvertComicToCBZ();
    void doSyncComicTags();
    void doImportComicInfoXMLTags();
    // The import panel; the chosen paths are imported on a later turn.
    void doSelectIndexingPathForImport();

    // --- files dropped on the window, and the import's end -----------------------------
    bool draggingEntered(bool carriesFileNames) const;
    // Imports the paths once the drag has ended (GroupCommands::kFileImportDelayMs later).
    bool performDragOperation(const QStringList& paths);
    // Imports the paths (into `group` when given) `delayMs` later, behind
    // any import that runs then.
    void dropItemsFromPaths(const QStringList& paths, ManualGroup* group = nullptr, int delayMs = 0);
    // Called when any import ends: the chain rearranges, then importFinished runs.
    void indexingFinishedCallback();
    // Renumbers the shown comics when `group` is the shown list.
    void updateDisplayOrderOfComicsForGroup(ManualGroup* group);
    LibraryImports& imports() { return *imports_; }

    // Why the item at `path` may not go to the Trash with `comic`'s record
    // (a null error: it may): it must hold the comic's pages, and must be no
    // home folder (nor any folder above one), not "/", no mount point, and
    // neither the library's folder nor inside or above it.
    static Error trashRefusal(const ManagedObject* comic, const QString& path, const QString& libraryFolder);

private:
    class Navigator;
    enum class Recovery { Retry, GiveUp, Deleted };

    QList<ManagedObject*> selected() const;
    bool isLive(const ManagedObject* comic) const;
    void openComic(ManagedObject* comic);
    Recovery recover(ManagedObject* comic, const QString& path, const Error& error);
    bool askForVolume(ManagedObject* comic, const QString& notFound);
    bool attemptRecoveryFromError(ManagedObject* comic, int optionIndex);
    bool useLocatedFile(ManagedObject* comic, const QString& chosen);
    int relocateComicsOfOldFolder(ManagedObject* located, const QString& oldPath, const QString& newPath);
    void setStatus(ManagedObject* comic, int status);
    void storeLocation(ManagedObject* comic, const QString& path, int status, bool withSize = false);
    void redraw();
    void refresh();
    // `shownList`: the reading list shown, renumbered after the removal.
    Removal removeFromLibrary(ManualGroup* shownList);
    void renumberShownList(ManualGroup& group, QList<qint64> remainingOrders);

    ManagedObjectContext& context_;
    Prompter& prompter_;
    FilePanels& panels_;
    FileManagerReveal& fileManager_;
    ItemTrash& trash_;
    ComicDocumentController& documents_;
    Hooks hooks_;
    std::unique_ptr<LibraryImports> imports_;
    std::shared_ptr<Navigator> navigator_;
    bool listButtonAlternateKey_ = false;
};

}  // namespace vlm
