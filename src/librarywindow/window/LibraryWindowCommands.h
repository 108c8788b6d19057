// The library window's comic commands, wired into the window: the
// LibraryComicCommands over the window's filter chain, table, grid and
// panes, with the application's prompter, file panels, file manager, Trash
// and document controller.
//
// What reaches the commands from the window:
// - opening: a double click on a table row opens that row's comic; Return,
//   Space and the single cover's open button open the first selected comic
//   (on the next turn of the event loop, after the key or click is done);
//   the grid opens the comic it was asked for; the context menus' "Open"
//   opens every selected comic;
// - the reading windows step through the comics the window shows (the
//   reading navigator, installed while this object lives);
// - the Delete keys of the table and the grid, the context menus of both
//   (the grid shows the table's), the window's Comics menu and its item in
//   the application's Edit menu, each enabled by LibraryComicRules;
// - File > Import... (installImportCommand) with the import panel and its
//   "importFromSubfolders" check box; every import's end rearranges the
//   chain and has the window work out its browser again;
// - files dropped on the window: imported once the drag is over, refused
//   while an import runs; dropFilesOnList() is the same for a reading list
//   of the source list;
// - the info command hands over to the single and the multi-comic editor.
//
// Main thread only; one per library window, owned by its controller.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "librarywindow/logic/ComicTableRules.h"
#include "librarywindow/logic/LibraryComicRules.h"

class QAction;
class QMenu;
class QMimeData;

namespace vlm {

class ApplicationMenus;
class ComicDocumentController;
class FileManagerReveal;
class FilePanels;
class ImportAccessoryView;
class ItemTrash;
class LibraryComicCommands;
class LibraryWindowController;
class ManagedObject;
class ManagedObjectContext;
class ManualGroup;
class Prompter;
class UserDefaultsController;

class LibraryWindowCommands : public QObject {
    Q_OBJECT
public:
    LibraryWindowCommands(LibraryWindowController& window, ManagedObjectContext& context,
                          UserDefaultsController& values, ComicDocumentController& documents,
                          QObject* parent = nullptr);
    ~LibraryWindowCommands() override;

    LibraryComicCommands& commands() const { return *commands_; }
    ImportAccessoryView* importAccessoryView() const;
    // The window's Comics menu.
    QMenu* comicsMenu() const;
    // The menu item of a command in the Comics menu (My Rating: its submenu's item).
    QAction* action(LibraryComicCommand command) const;

    // Whether the command may run now (nothing while a modal window runs or
    // the full-screen window is key).
    bool validate(LibraryComicCommand command) const;
    // Runs the command when it may; `tag` is the rating of SetMyRating.
    void perform(LibraryComicCommand command, int tag = 0);
    // What the Delete keys and the removal items ask for.
    void performRemoval(ComicRemoval removal);

    // The window's items in the application's Edit menu (the removal),
    // before its insertion point; call once the application menus
    // (ApplicationMenus::installInto) are in the window's bar.
    void installEditItems();

    // Files dropped on the window: the answer for a drag that enters it,
    // and the drop (true when taken).
    bool acceptsDrag(const QMimeData* data) const;
    bool dropFiles(const QMimeData* data);
    // Files dropped on a reading list of the source list: imported into it
    // (into the library alone when `list` is null) once the drag is over.
    void dropFilesOnList(const QStringList& paths, ManualGroup* list);

    // The local paths of a drag's file URLs; none when it carries none.
    static QStringList filePaths(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Wiring;
    QList<ManagedObject*> arrangedComics() const;
    void buildComicsMenu();
    void validateComicsMenu();
    void enableComicsMenu();
    void openFirstSelectedLater();
    void showComicInfo(ManagedObject* comic);
    void showMultiComicInfo(const QList<ManagedObject*>& comics);
    void selectionChanged();

    LibraryWindowController& window_;
    ManagedObjectContext& context_;
    UserDefaultsController& values_;
    ComicDocumentController& documents_;
    std::unique_ptr<Wiring> w_;
    std::unique_ptr<LibraryComicCommands> commands_;
};

// File > Import...: the import panel of the library window that `window`
// gives (made when first asked for, as when Import is chosen in a reading
// window before the library window was shown).
void installImportCommand(ApplicationMenus& menus, std::function<LibraryWindowCommands&()> window);

}  // namespace vlm
