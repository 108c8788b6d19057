// The library window's commands on the selected comics, as one table, and
// the rules that enable them, as pure functions of a state snapshot.
//
// Each menu item, button and shortcut of these commands carries its
// command's identifier (the action's name) as its data, and the window
// dispatches on that. The menus, the table's context menu, the cover grid
// and the tests all decide through validateMenuItem(), so they agree. A
// `can...` answer here changes nothing: the one-shot Alt-click permission
// of the list button is consumed by LibraryComicCommands::canClearComics().
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vlm {

class Group;

enum class LibraryComicCommand {
    OpenComic,
    OpenComics,
    ShowComicInfoPanel,
    ClearComics,                 // remove from the library
    ClearComicsFromManualList,   // remove from the library while a reading list is shown
    RemoveComicsFromManualList,  // remove from the shown reading list only
    MarkComicsAsUnread,
    SetMyRating,
    ShowComicFile,
    ConvertComicToCBZ,
    SyncComicTags,
    ImportComicInfoXMLTags,
    SelectIndexingPathForImport,
};

struct LibraryComicCommandInfo {
    LibraryComicCommand command;
    const char* identifier;  // the action's name, carried as the item's data
};

const QList<LibraryComicCommandInfo>& libraryComicCommandTable();
QString libraryComicCommandIdentifier(LibraryComicCommand command);
std::optional<LibraryComicCommand> libraryComicCommandForIdentifier(const QString& identifier);

// The kind of list the source list has selected.
enum class ShownList {
    Library,      // the library list (also when no list is selected)
    ReadingList,  // a reading list of the user's: not built in, editable
    Other,        // a smart list, or a built-in list other than the library
};

struct LibraryComicState {
    int selectedCount = 0;
    std::optional<int> firstArchiveType;  // of the first selected comic (0 RAR, 1 ZIP, 2 folder, 3 PDF)
    ShownList shownList = ShownList::Library;
    bool listButtonAlternateKey = false;  // the list button was pressed with Alt held
    bool fullScreenOrModal = false;       // the key window is the full-screen one, or a modal window runs
    bool importRunning = false;
};

class LibraryComicRules {
public:
    LibraryComicRules() = delete;

    static ShownList shownListOf(const Group* selectedGroup);

    // The library list is shown, or the list button was Alt-clicked.
    static bool canClearComics(const LibraryComicState& state);
    static bool canRemoveComicsFromList(const LibraryComicState& state);
    // The first selected comic is a RAR comic.
    static bool canConvertComicToCBZ(const LibraryComicState& state);

    // Nothing while the full-screen window is key or a modal window runs;
    // otherwise the import panel always, and every command on comics only
    // with a selection it can act on.
    static bool validateMenuItem(LibraryComicCommand command, const LibraryComicState& state);
    // Files dragged over the library window are taken (as a copy) while no
    // import runs.
    static bool acceptsFileDrop(bool carriesFileNames, const LibraryComicState& state);
};

}  // namespace vlm
