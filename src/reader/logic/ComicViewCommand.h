// The commands of a reading window, as one table.
//
// Every menu item, toolbar item and shortcut of a reading window carries its
// command as the QAction's data (the command's identifier, a fixed ASCII
// name), and dispatch reads that data only: a title may be translated or
// changed (the manga swap relabels the page buttons) without changing what
// the item does. The identifiers are stable; the English titles are the
// untranslated texts shown by default.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

class QAction;
class QObject;

namespace vlm {

enum class ComicViewCommand {
    // Go
    GoToNextPage,
    GoToPreviousPage,
    GoToFirstPage,
    GoToLastPage,
    GoToPage,  // the go-to-page sheet
    GoToNextComic,
    GoToPreviousComic,
    // View: page and scale modes
    ShowSinglePage,
    ShowWesternStyle,
    ShowMangaStyle,
    DisplayActualSize,
    DisplayZoomToFit,
    DisplayPageWidth,
    // View: zoom and rotation
    ZoomIn,
    ZoomOut,
    ZoomInIfPossible,
    AdjustZoomFactor,
    RotateLeft,
    RotateRight,
    // View: lens, drawer, full screen
    ToggleMagnifyingLens,
    ToggleThumbnailDrawer,
    ToggleFullScreen,
    ToggleShowFullScreenOSD,
    // Panels
    ShowComicInfoPanel,
    ShowImageInfoPanel,
    ShowImageCorrectionInfoPanel,
    OrderFrontColorPanel,
    CustomizeToolbar,
    // Pages and bookmarks (the pages drawer)
    HideComicPages,
    SortComicPagesByName,
    AddBookmark,
    EditBookmark,
    RemoveBookmark,
};

struct ComicViewCommandInfo {
    ComicViewCommand command;
    const char* identifier;  // the action's name, carried as QAction data
    const char* title;       // English menu title (before localisation)
    QList<QKeySequence> shortcuts;
    bool checkable = false;
};

// The whole table, in no particular order.
const QList<ComicViewCommandInfo>& comicViewCommandTable();
const ComicViewCommandInfo& comicViewCommandInfo(ComicViewCommand command);
QString comicViewCommandIdentifier(ComicViewCommand command);
std::optional<ComicViewCommand> comicViewCommandForIdentifier(const QString& identifier);
// The command an action (or any object with a "command" in its QAction data)
// carries; none for anything else.
std::optional<ComicViewCommand> comicViewCommandForAction(const QAction* action);
std::optional<ComicViewCommand> comicViewCommandForSender(const QObject* sender);
// Gives `action` the command as its data (the title is left alone).
void setComicViewCommand(QAction* action, ComicViewCommand command);
// A new action with the command's localized title, shortcuts and data.
QAction* makeComicViewCommandAction(ComicViewCommand command, QObject* parent);

// The page mode (0, 1, 2) a page-mode command selects; none for other commands.
std::optional<unsigned> pageModeForCommand(ComicViewCommand command);
std::optional<unsigned> scaleModeForCommand(ComicViewCommand command);

}  // namespace vlm
