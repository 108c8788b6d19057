// labels: librarywindow
#include <gtest/gtest.h>

#include <QSet>

#include "ListsLibrary.h"
#include "library/Group.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/LibraryComicRules.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

using C = LibraryComicCommand;

// Every command's rule in one table: each row a situation, with the
// commands it enables, the three `can...` tests and the file drop.
TEST(LibraryComicRules, EveryCommandsRule) {
    // Commands expected on in each row with comics selected, whichever list is shown, unless the
    // full-screen or modal flag is set.
    const QSet<C> onComics{C::OpenComic,          C::OpenComics,    C::ShowComicInfoPanel, C::ClearComics,
                           C::MarkComicsAsUnread, C::SetMyRating,   C::ShowComicFile,      C::SyncComicTags,
                           C::ImportComicInfoXMLTags};
    const QSet<C> listRemovals{C::ClearComicsFromManualList, C::RemoveComicsFromManualList};
    // The first set is taken by value because `unite` changes the set it is called on; the shared
    // const sets stay intact and calls can be nested.
    const auto with = [](QSet<C> set, const QSet<C>& more) { return set.unite(more); };
    const QSet<C> import{C::SelectIndexingPathForImport};

    // Relies on the default member values, which the first row expects to behave as an empty
    // selection in the library.
    LibraryComicState none;
    LibraryComicState zip{1, 1, ShownList::Library};
    LibraryComicState rar{2, 0, ShownList::Library};
    // The second value decides conversion: 0 allows it, while 1, 2 and `nullopt` do not. So `rar`
    // with 0 can be converted, but `inList` with 2 cannot.
    LibraryComicState inList{1, 2, ShownList::ReadingList};
    LibraryComicState emptyList{0, std::nullopt, ShownList::ReadingList};
    LibraryComicState smart{1, 0, ShownList::Other};
    // Copying a state and changing one flag ties any difference between the two rows to that flag
    // alone.
    LibraryComicState smartAlt = smart;
    smartAlt.listButtonAlternateKey = true;
    LibraryComicState fullScreen = rar;
    fullScreen.fullScreenOrModal = true;
    LibraryComicState importing = zip;
    importing.importRunning = true;

    // The four flags are filled by position, so swapping two of them in a row still compiles. They
    // can differ from the menu: `emptyList` expects `canRemove` true although both removal
    // commands are disabled, and `fullScreen` disables every command yet leaves `canConvert` and
    // the drop true. A running import refuses the drop but keeps its menu command enabled.
    const struct {
        const char* situation;
        LibraryComicState state;
        QSet<C> enabled;
        bool canClear, canRemove, canConvert, takesDrop;
    } rows[] = {
        {"no selection in the library", none, import, true, false, false, true},
        {"a ZIP comic in the library", zip, with(onComics, import), true, false, false, true},
        {"RAR comics first", rar, with(with(onComics, import), {C::ConvertComicToCBZ}), true, false, true, true},
        {"a comic of a reading list", inList, with(with(onComics, import), listRemovals), false, true, false, true},
        {"a reading list, nothing selected", emptyList, import, false, true, false, true},
        {"a smart list", smart, with(with(onComics, import), {C::ConvertComicToCBZ}), false, false, true, true},
        {"a smart list after an Alt-click", smartAlt, with(with(onComics, import), {C::ConvertComicToCBZ}), true,
         false, true, true},
        {"the full-screen window or a modal one", fullScreen, {}, true, false, true, true},
        {"an import running", importing, with(onComics, import), true, false, false, false},
    };
    // Walking the whole command table also checks the disabled commands: one absent from a row's
    // set must be refused. A command new to the table is therefore expected off in every row until
    // it joins a set.
    for (const auto& row : rows) {
        for (const LibraryComicCommandInfo& info : libraryComicCommandTable())
            EXPECT_EQ(LibraryComicRules::validateMenuItem(info.command, row.state), row.enabled.contains(info.command))
                << row.situation << ": " << info.identifier;
        EXPECT_EQ(LibraryComicRules::canClearComics(row.state), row.canClear) << row.situation;
        EXPECT_EQ(LibraryComicRules::canRemoveComicsFromList(row.state), row.canRemove) << row.situation;
        EXPECT_EQ(LibraryComicRules::canConvertComicToCBZ(row.state), row.canConvert) << row.situation;
        EXPECT_EQ(LibraryComicRules::acceptsFileDrop(true, row.state), row.takesDrop) << row.situation;
        // Without file names the drop is refused in every state, even where `takesDrop` is true.
        EXPECT_FALSE(LibraryComicRules::acceptsFileDrop(false, row.state)) << row.situation << ": no file names";
    }
}

TEST(LibraryComicRules, IdentifiersNameTheActions) {
    // Collects the identifiers met so far, since a duplicate would make the lookup back to a
    // command ambiguous.
    QSet<QString> seen;
    for (const LibraryComicCommandInfo& info : libraryComicCommandTable()) {
        const QString identifier = libraryComicCommandIdentifier(info.command);
        EXPECT_TRUE(identifier.startsWith("do") && identifier.endsWith(':')) << info.identifier;
        EXPECT_FALSE(seen.contains(identifier)) << info.identifier;
        seen.insert(identifier);
        EXPECT_EQ(libraryComicCommandForIdentifier(identifier), info.command);
    }
    // This text has the same "do" and colon shape as real identifiers, so the lookup has to reject
    // it by content, not by form.
    EXPECT_EQ(libraryComicCommandForIdentifier("doNothing:"), std::nullopt);
}

TEST(LibraryComicRules, TheKindOfTheShownList) {
    test::ListsLibrary library;
    ManualGroup* reading = library.readingList("Mine");
    auto* libraryList = library.context().insertNewObject<ManualGroup>("ManualGroup");
    // The library list is a `ManualGroup` like the reading lists, so the class alone can't tell
    // them apart; the priority marks it.
    libraryList->setPriority(Group::kLibraryPriority);
    ManualGroup* builtIn = library.readingList("Built in");
    // This list and the locked one each change a single property of an ordinary reading list,
    // showing that either one alone turns `ReadingList` into `Other`.
    builtIn->setIsDefault(true);
    ManualGroup* locked = library.readingList("Locked");
    locked->setIsEditable(false);
    SmartGroup* smart = library.smartList("Smart", Predicate::truePredicate());
    const struct {
        const char* name;
        const Group* group;
        ShownList shown;
    } cases[] = {
        {"none selected", nullptr, ShownList::Library},
        {"the library list", libraryList, ShownList::Library},
        {"a reading list", reading, ShownList::ReadingList},
        {"a built-in reading list", builtIn, ShownList::Other},
        {"a list that cannot be edited", locked, ShownList::Other},
        {"a smart list", smart, ShownList::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(LibraryComicRules::shownListOf(c.group), c.shown) << c.name;
}

}  // namespace
}  // namespace vlm
