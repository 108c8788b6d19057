/*
 * Builds the command table once and answers lookups over it in both directions, from command to
 * row and from identifier to command. An action made here carries its identifier as data; when it
 * fires, the sender is cast to an action, its data read and the identifier looked up to get the
 * command back. The lookup maps are built from the table on first use, so a new command needs its
 * enum value and one row here. The two mode functions at the end turn the radio-like view commands
 * into the numbers that the view state stores.
 */
#include "reader/logic/ComicViewCommand.h"

#include <QAction>
#include <QHash>

#include "platform/Localized.h"

namespace vlm {

namespace {

using C = ComicViewCommand;

// Each row gives the command, identifier, untranslated title, shortcuts and, when the last value
// is present, whether the item can be checked; left out, it cannot. Identifiers must be unique,
// since they are the key of the reverse lookup. Titles need not be: ZoomIn and ZoomInIfPossible
// both read "Zoom In", so a title cannot tell which command an item runs.
QList<ComicViewCommandInfo> makeTable() {
    // Bare keys (arrows, space, page keys) belong to the scroll view, and
    // Ctrl+arrows page it sideways, so page commands use Alt like a browser.
    return {
        {C::GoToNextPage, "doGoToNextPage", "Next Page", {QKeySequence(Qt::ALT | Qt::Key_Right)}},
        {C::GoToPreviousPage, "doGoToPreviousPage", "Previous Page", {QKeySequence(Qt::ALT | Qt::Key_Left)}},
        {C::GoToFirstPage, "doGoToFirstPage", "First Page", {QKeySequence(Qt::ALT | Qt::Key_Home)}},
        {C::GoToLastPage, "doGoToLastPage", "Last Page", {QKeySequence(Qt::ALT | Qt::Key_End)}},
        {C::GoToPage, "doGoToPage", "Go to Page...", {QKeySequence(Qt::CTRL | Qt::Key_G)}},
        {C::GoToNextComic, "doGoToNextComic", "Next Comic", {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right)}},
        {C::GoToPreviousComic, "doGoToPreviousComic", "Previous Comic",
         {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left)}},
        {C::ShowSinglePage, "showSinglePage", "Single Page", {QKeySequence(Qt::CTRL | Qt::Key_1)}, true},
        {C::ShowWesternStyle, "showWesternStyle", "Western", {QKeySequence(Qt::CTRL | Qt::Key_2)}, true},
        {C::ShowMangaStyle, "showMangaStyle", "Manga", {QKeySequence(Qt::CTRL | Qt::Key_3)}, true},
        {C::DisplayActualSize, "displayActualSize", "Actual Size", {QKeySequence(Qt::CTRL | Qt::Key_0)}, true},
        {C::DisplayZoomToFit, "displayZoomToFit", "Fit Window", {QKeySequence(Qt::CTRL | Qt::Key_9)}, true},
        {C::DisplayPageWidth, "displayPageWidth", "Fit Page Width To Window", {QKeySequence(Qt::CTRL | Qt::Key_8)},
         true},
        // Ctrl+= is the zoom key of the reading window (the "=" key, unshifted).
        {C::ZoomIn, "doZoomIn", "Zoom In", {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)}},
        {C::ZoomOut, "doZoomOut", "Zoom Out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {C::ZoomInIfPossible, "doZoomInIfPossible", "Zoom In", {}},
        {C::AdjustZoomFactor, "doAdjustZoomFactor", "Zoom", {}},
        {C::RotateLeft, "doRotateLeft", "Rotate Left", {QKeySequence(Qt::CTRL | Qt::Key_L)}},
        {C::RotateRight, "doRotateRight", "Rotate Right", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {C::ToggleMagnifyingLens, "doToggleMagnifyingLens", "Show Magnifying Lens",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)}, true},
        {C::ToggleThumbnailDrawer, "toggleThumbnailDrawer", "Show Thumbnail Drawer",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}},
        {C::ToggleFullScreen, "myToggleFullScreen", "Full Screen", {QKeySequence(QKeySequence::FullScreen)}},
        {C::ToggleShowFullScreenOSD, "doToggleShowFullScreenOSD", "Show On-Screen Display in Full Screen", {},
         true},
        {C::ShowComicInfoPanel, "doShowComicInfoPanel", "Comic Info...", {QKeySequence(Qt::CTRL | Qt::Key_I)}},
        {C::ShowImageInfoPanel, "doShowImageInfoPanel", "Inspector", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)}},
        {C::ShowImageCorrectionInfoPanel, "doShowImageCorrectionInfoPanel", "Image Correction",
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)}},
        {C::OrderFrontColorPanel, "orderFrontColorPanel", "Colors", {}},
        {C::CustomizeToolbar, "doCustomizeToolbar", "Customize Toolbar...", {}},
        {C::HideComicPages, "doHideComicPages", "Hide Pages", {}},
        {C::SortComicPagesByName, "sortComicPagesByName", "Sort Pages by Name", {}},
        {C::AddBookmark, "doAddBookmark", "Add Bookmark", {QKeySequence(Qt::CTRL | Qt::Key_D)}},
        {C::EditBookmark, "doEditBookmark", "Edit Bookmark...", {}},
        {C::RemoveBookmark, "doRemoveBookmark", "Remove Bookmark", {}},
    };
}

}  // namespace

// The table is a function-local static, built at the first call and never changed, so references
// to its rows stay valid while the program runs.
const QList<ComicViewCommandInfo>& comicViewCommandTable() {
    static const QList<ComicViewCommandInfo> table = makeTable();
    return table;
}

// Finds the row through a map from enum value to row position, so the order of rows in the table
// need not follow the order of the enum.
const ComicViewCommandInfo& comicViewCommandInfo(ComicViewCommand command) {
    static const QHash<int, qsizetype> index = [] {
        QHash<int, qsizetype> map;
        const auto& table = comicViewCommandTable();
        for (qsizetype i = 0; i < table.size(); ++i) map.insert(int(table[i].command), i);
        return map;
    }();
    // value() gives 0 for a command that is not in the map, which is the first row, GoToNextPage.
    // Every enum value therefore needs a row of its own, or it would quietly take that row's title
    // and shortcuts.
    return comicViewCommandTable()[index.value(int(command))];
}

QString comicViewCommandIdentifier(ComicViewCommand command) {
    return QString::fromLatin1(comicViewCommandInfo(command).identifier);
}

// The match is exact, including case: "doZoomIn" is found, "dozoomin" is not. Two rows with the
// same identifier would leave only the later one reachable, because insert() replaces an existing
// key.
std::optional<ComicViewCommand> comicViewCommandForIdentifier(const QString& identifier) {
    static const QHash<QString, ComicViewCommand> byName = [] {
        QHash<QString, ComicViewCommand> map;
        for (const auto& info : comicViewCommandTable()) map.insert(QString::fromLatin1(info.identifier), info.command);
        return map;
    }();
    const auto found = byName.constFind(identifier);
    if (found == byName.cend()) return std::nullopt;
    return *found;
}

std::optional<ComicViewCommand> comicViewCommandForAction(const QAction* action) {
    if (!action) return std::nullopt;
    const QVariant data = action->data();
    // Only string data counts. An action without data, or one that uses its data for something
    // else such as a number, carries no command.
    if (data.typeId() != QMetaType::QString) return std::nullopt;
    return comicViewCommandForIdentifier(data.toString());
}

// The cast gives null for a null sender or an object that is not an action, and the null check in
// comicViewCommandForAction() turns that into no command.
std::optional<ComicViewCommand> comicViewCommandForSender(const QObject* sender) {
    return comicViewCommandForAction(qobject_cast<const QAction*>(sender));
}

void setComicViewCommand(QAction* action, ComicViewCommand command) {
    if (action) action->setData(comicViewCommandIdentifier(command));
}

// The new action belongs to `parent`. The identifier also becomes the object name, so the action
// can be found by name whatever language its title is in.
QAction* makeComicViewCommandAction(ComicViewCommand command, QObject* parent) {
    const ComicViewCommandInfo& info = comicViewCommandInfo(command);
    auto* action = new QAction(L(info.title), parent);
    action->setObjectName(QString::fromLatin1(info.identifier));
    // The first shortcut in the list is the primary one, which menus show; for ZoomIn that is
    // Ctrl+=.
    action->setShortcuts(info.shortcuts);
    action->setCheckable(info.checkable);
    setComicViewCommand(action, command);
    return action;
}

// These numbers must agree with ComicViewState::pageMode, since validateMenuItem() compares the
// two to place the check mark.
std::optional<unsigned> pageModeForCommand(ComicViewCommand command) {
    switch (command) {
    case C::ShowSinglePage:
        return 0;
    case C::ShowWesternStyle:
        return 1;
    case C::ShowMangaStyle:
        return 2;
    default:
        return std::nullopt;
    }
}

// Agrees with ComicViewState::scaleMode in the same way; 0, actual size, is also the one mode in
// which the zoom rules allow zooming.
std::optional<unsigned> scaleModeForCommand(ComicViewCommand command) {
    switch (command) {
    case C::DisplayActualSize:
        return 0;
    case C::DisplayZoomToFit:
        return 1;
    case C::DisplayPageWidth:
        return 2;
    default:
        return std::nullopt;
    }
}

}  // namespace vlm
