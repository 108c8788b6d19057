#include "librarywindow/logic/LibraryComicRules.h"

#include "library/Group.h"

namespace vlm {

namespace {

using C = LibraryComicCommand;

constexpr int kRARArchiveType = 0;

}  // namespace

const QList<LibraryComicCommandInfo>& libraryComicCommandTable() {
    static const QList<LibraryComicCommandInfo> table{
        {C::OpenComic, "doOpenComic:"},
        {C::OpenComics, "doOpenComics:"},
        {C::ShowComicInfoPanel, "doShowComicInfoPanel:"},
        {C::ClearComics, "doClearComics:"},
        {C::ClearComicsFromManualList, "doClearComicsFromManualList:"},
        {C::RemoveComicsFromManualList, "doRemoveComicsFromManualList:"},
        {C::MarkComicsAsUnread, "doMarkComicsAsUnread:"},
        {C::SetMyRating, "doSetMyRating:"},
        {C::ShowComicFile, "doShowComicFile:"},
        {C::ConvertComicToCBZ, "doConvertComicToCBZ:"},
        {C::SyncComicTags, "doSyncComicTags:"},
        {C::ImportComicInfoXMLTags, "doImportComicInfoXMLTags:"},
        {C::SelectIndexingPathForImport, "doSelectIndexingPathForImport:"},
    };
    return table;
}

QString libraryComicCommandIdentifier(LibraryComicCommand command) {
    for (const LibraryComicCommandInfo& info : libraryComicCommandTable())
        if (info.command == command) return QString::fromLatin1(info.identifier);
    return {};
}

std::optional<LibraryComicCommand> libraryComicCommandForIdentifier(const QString& identifier) {
    for (const LibraryComicCommandInfo& info : libraryComicCommandTable())
        if (identifier == QLatin1String(info.identifier)) return info.command;
    return std::nullopt;
}

ShownList LibraryComicRules::shownListOf(const Group* group) {
    if (!group || group->priority() == Group::kLibraryPriority) return ShownList::Library;
    if (group->allowsMembers() && !group->isDefault() && group->isEditable()) return ShownList::ReadingList;
    return ShownList::Other;
}

bool LibraryComicRules::canClearComics(const LibraryComicState& state) {
    return state.shownList == ShownList::Library || state.listButtonAlternateKey;
}

bool LibraryComicRules::canRemoveComicsFromList(const LibraryComicState& state) {
    return state.shownList == ShownList::ReadingList;
}

bool LibraryComicRules::canConvertComicToCBZ(const LibraryComicState& state) {
    return state.selectedCount > 0 && state.firstArchiveType == kRARArchiveType;
}

bool LibraryComicRules::validateMenuItem(LibraryComicCommand command, const LibraryComicState& state) {
    if (state.fullScreenOrModal) return false;
    const bool selection = state.selectedCount > 0;
    switch (command) {
    case C::SelectIndexingPathForImport: return true;
    case C::ClearComicsFromManualList:
    case C::RemoveComicsFromManualList: return selection && canRemoveComicsFromList(state);
    case C::ConvertComicToCBZ: return canConvertComicToCBZ(state);
    case C::OpenComic:
    case C::OpenComics:
    case C::ShowComicInfoPanel:
    case C::ClearComics:
    case C::MarkComicsAsUnread:
    case C::SetMyRating:
    case C::ShowComicFile:
    case C::SyncComicTags:
    case C::ImportComicInfoXMLTags: return selection;
    }
    return false;
}

bool LibraryComicRules::acceptsFileDrop(bool carriesFileNames, const LibraryComicState& state) {
    return carriesFileNames && !state.importRunning;
}

}  // namespace vlm
