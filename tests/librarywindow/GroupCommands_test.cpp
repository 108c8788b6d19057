// labels: lists
// The list commands over a real library store: unique names, new lists,
// renaming, deleting with its confirmation, the drop matrix for comics and
// files, and one undo step per command.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ListsLibrary.h"
#include "library/ManualGroup.h"
#include "library/ScriptedPrompter.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/GroupCommands.h"
#include "platform/FetchRequest.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

// The comics of a reading list in display order, by title.
QStringList membersOf(ManualGroup* list) {
    // Sorted here by the stored number, so the tests do not depend on the order in which members()
    // returns them. Each entry reads "order:title", and a comic without a title gives just "4:".
    std::vector<ManagedObject*> members = list->members();
    std::sort(members.begin(), members.end(), [](ManagedObject* a, ManagedObject* b) {
        return a->valueForKey("displayOrder").toInt() < b->valueForKey("displayOrder").toInt();
    });
    QStringList out;
    for (ManagedObject* m : members)
        out << QString("%1:%2").arg(m->valueForKey("displayOrder").toInt()).arg(m->objectForKey("comicBook")->valueForKey("title").toString());
    return out;
}

// Drops hand over object IDs instead of records; this makes such a list in the given order.
QVector<ManagedObjectID> ids(const QList<ManagedObject*>& comics) {
    QVector<ManagedObjectID> out;
    for (ManagedObject* c : comics) out << c->objectID();
    return out;
}

// Joined into one string, so that a failed comparison prints both lists in full.
std::string text(const QStringList& list) { return list.join(", ").toStdString(); }

class GroupCommandsTest : public ::testing::Test {
protected:
    // The comics and the list are saved before the undo manager is attached, so undoing everything
    // later cannot take them away.
    void SetUp() override {
        a_ = library_.comic("Alpha");
        b_ = library_.comic("Beta");
        c_ = library_.comic("Gamma");
        untitled_ = library_.comic({});
        favourites_ = library_.readingList("Favourites", {a_});
        ASSERT_TRUE(library_.context().save());
        // Steps are not gathered by event, so the number of steps shows how the commands
        // themselves group their changes.
        undo_->setGroupsByEvent(false);
        library_.context().setUndoManager(undo_);
    }
    // Counts the steps by undoing them. The library is therefore back at the state of the last
    // empty undo stack afterwards, and checks that follow a call see that state.
    int undoSteps() {
        int steps = 0;
        while (undo_->canUndo()) {
            undo_->undo();
            ++steps;
        }
        return steps;
    }

    // Members are built in this order: commands_ takes the context of library_, and scope_ takes
    // the address of prompter_.
    test::ListsLibrary library_;
    GroupCommands commands_{library_.context()};
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
    ScriptedPrompter prompter_;
    ScopedPrompter scope_{&prompter_};
    ManagedObject *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *untitled_ = nullptr;
    ManualGroup* favourites_ = nullptr;
};

// The lowest free number is taken, so 2 fills the gap between 1 and 3. The comparison respects
// case: "Untitled List" does not block "untitled list".
TEST(GroupCommandsNames, UniqueNamesCountUp) {
    struct {
        QStringList taken;
        const char* expected;
    } rows[] = {
        {{}, "untitled list"},
        {{"untitled list"}, "untitled list 1"},
        {{"untitled list", "untitled list 1", "untitled list 3"}, "untitled list 2"},
        {{"Untitled List"}, "untitled list"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GroupCommands::suggestUniqueName("untitled list", row.taken).toStdString(), row.expected);
}

// Three commands create three lists, each with several changes to its record, and undoing them
// takes exactly three steps.
TEST_F(GroupCommandsTest, NewListsAreOneUndoStepEach) {
    ManualGroup* empty = commands_.doAddList(QVariantList{QVariantMap{{"identifier", "title"}}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name(), "untitled list");
    EXPECT_EQ(empty->priority(), 4000);
    EXPECT_TRUE(empty->isEditable());
    EXPECT_FALSE(empty->isDefault());
    EXPECT_EQ(empty->tableColumns().value_or(QVariantList()).size(), 1);
    // The command saves by itself, and the step can be undone all the same, as the count at the
    // end shows.
    EXPECT_FALSE(library_.context().hasChanges()) << "saved";

    // Gamma is given twice and becomes one member, at the place where it first stood. The name
    // gets a number because the list above holds the plain one.
    ManualGroup* selection = commands_.doAddListFromSelection({c_, a_, c_}, std::nullopt);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->name(), "untitled list 1");
    EXPECT_EQ(text(membersOf(selection)), "1:Gamma, 2:Alpha");

    // The pattern asks for an "a" in the title, which the comic without a title cannot match.
    SmartGroup* smart = commands_.doAddSmartList("Bats", Predicate::parse("title LIKE[c] \"*a*\""), std::nullopt);
    ASSERT_TRUE(smart);
    EXPECT_EQ(smart->priority(), 3000);
    EXPECT_EQ(library_.selected(smart->filterPredicate()), (QStringList{"Alpha", "Beta", "Gamma"}));

    EXPECT_EQ(undoSteps(), 3);
    // Lets the context take in the undone insertions before the names of the remaining lists are
    // read.
    library_.context().processPendingChanges();
    EXPECT_EQ(library_.listNames(), QStringList{"Favourites"});
}

TEST_F(GroupCommandsTest, RenamingKeepsNamesThatAreEmptyOrBuiltIn) {
    SmartGroup* builtIn = library_.smartList("Recently Read", nullptr, 2000);
    // Drops what creating the list registered, so that the count below is that of the renames.
    undo_->removeAllActions();
    EXPECT_FALSE(commands_.renameGroup(*favourites_, ""));
    EXPECT_FALSE(commands_.renameGroup(*favourites_, "Favourites"));
    EXPECT_TRUE(commands_.renameGroup(*favourites_, "Best"));
    EXPECT_FALSE(commands_.renameGroup(*builtIn, "Mine"));
    EXPECT_TRUE(commands_.renameGroup(*favourites_, "Recently Read")) << "names need not be unique";
    // Five attempts, two of them accepted: a refused rename leaves no step behind.
    EXPECT_EQ(undoSteps(), 2);
    EXPECT_EQ(favourites_->name(), "Favourites");
}

// A question is asked for a reading list with comics and for a smart list. An empty reading list
// goes without one, and a built-in list is refused without one.
TEST_F(GroupCommandsTest, DeletingAsksForListsWithContent) {
    ManualGroup* empty = library_.readingList("Empty");
    SmartGroup* smart = library_.smartList("Smart", Predicate::truePredicate());
    SmartGroup* builtIn = library_.smartList("Recently Added", nullptr, 2000);
    undo_->removeAllActions();
    // The rows run in order on the same lists: the reading list is first declined and has to
    // survive that for the next row to delete it.
    struct {
        const char* name;
        Group* list;
        const char* answer;  // nullptr: no question
        bool deleted;
    } rows[] = {
        {"built-in", builtIn, nullptr, false},
        {"declined", favourites_, "Cancel", false},
        {"reading list with comics", favourites_, "Yes", true},
        {"empty reading list", empty, nullptr, true},
        {"smart list", smart, "Yes", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype asked = prompter_.alerts().size();
        // An answer is scripted just for the rows that expect a question; the count of alerts
        // below catches a question too many or too few.
        if (row.answer) prompter_.answer(QString(row.answer));
        // Read before the deletion, because the expected message quotes it.
        const QString name = row.list->name();
        EXPECT_EQ(commands_.deleteGroup(*row.list), row.deleted);
        EXPECT_EQ(prompter_.alerts().size(), asked + (row.answer ? 1 : 0));
        if (row.answer)
            EXPECT_EQ(prompter_.alerts().last().message.toStdString(),
                      "Are you sure you want to delete the list \"" + name.toStdString() + "\"?");
        EXPECT_EQ(row.list->isDeleted(), row.deleted);
    }
    // Favourites was the one list with a comic in it, so no member records may be left once it is
    // deleted.
    EXPECT_EQ(library_.context().countForFetchRequest(FetchRequest("ManualGroupMember")).value_or(-1), 0);
    // The declined row and the built-in row add no step.
    EXPECT_EQ(undoSteps(), 3);
    EXPECT_EQ(text(membersOf(favourites_)), "1:Alpha") << "undo brings the list back with its comics";
}

// Covers what a drop of comics does on each kind of target. The members column gives the content
// after the row, so it also shows that refused drops change nothing.
TEST_F(GroupCommandsTest, ComicDrops) {
    ManagedObject* gone = library_.comic("Gone");
    // Saved before its ID is taken, so the ID belongs to a stored record; the deletion below then
    // leaves the ID without a comic.
    ASSERT_TRUE(library_.context().save());
    const ManagedObjectID goneID = gone->objectID();
    library_.context().deleteObject(gone);
    ASSERT_TRUE(library_.context().save());
    ManualGroup* library = library_.readingList("Library");
    // The priority and the default flag set this list up as the library list, which takes no
    // dropped comics.
    library->setPriority(1000);
    library->setIsDefault(true);
    SmartGroup* smart = library_.smartList("Smart", Predicate::truePredicate());
    undo_->removeAllActions();

    // The rows build on each other: Beta and Gamma from the first row are still members in the
    // second and third.
    struct {
        const char* name;
        Group* target;  // nullptr: empty space
        QList<ManagedObject*> comics;
        bool withGone;
        bool accepted;
        const char* members;  // of the list afterwards
        const char* newName;  // of a list the drop made
    } rows[] = {
        {"on a list", favourites_, {b_, c_}, false, true, "1:Alpha, 2:Beta, 3:Gamma", nullptr},
        {"onto a list that has them", favourites_, {a_, b_}, false, false, "1:Alpha, 2:Beta, 3:Gamma", nullptr},
        {"some new, one deleted meanwhile", favourites_, {a_, untitled_}, true, true, "1:Alpha, 2:Beta, 3:Gamma, 4:", nullptr},
        {"on the library list", library, {b_}, false, false, "", nullptr},
        {"on a smart list", smart, {b_}, false, false, nullptr, nullptr},
        {"empty space", nullptr, {c_, a_}, false, true, "1:Gamma, 2:Alpha", "Gamma"},
        {"empty space, no title", nullptr, {untitled_, b_}, false, true, "1:, 2:Beta", "untitled list"},
        {"empty space, nothing left", nullptr, {}, true, false, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 lists = library_.context().countForFetchRequest(FetchRequest("Group")).value_or(-1);
        QVector<ManagedObjectID> dropped = ids(row.comics);
        // The ID of the deleted comic goes first, so it has to be skipped without using up an
        // order number.
        if (row.withGone) dropped.insert(0, goneID);
        const auto result = commands_.acceptComicDrop(row.target, dropped, std::nullopt);
        EXPECT_EQ(result.accepted, row.accepted);
        EXPECT_EQ(result.createdList, row.target == nullptr && row.accepted);
        EXPECT_EQ(library_.context().countForFetchRequest(FetchRequest("Group")).value_or(-1),
                  lists + (result.createdList ? 1 : 0))
            << "a list is made only when something goes into it";
        if (row.members) {
            // For a drop on empty space the members are checked in the list that the command made.
            auto* list = row.target ? dynamic_cast<ManualGroup*>(row.target) : result.group;
            ASSERT_TRUE(list);
            EXPECT_EQ(text(membersOf(list)), row.members);
        }
        // The first comic gives the name. When it has no title the list keeps its unique name,
        // even though the second comic is called Beta.
        if (row.newName) EXPECT_EQ(result.group->name().toStdString(), row.newName);
    }
    // Four of the eight rows are accepted. Making a list, naming it and filling it count as one
    // step together.
    EXPECT_EQ(undoSteps(), 4) << "one step per drop that did something";
    EXPECT_EQ(text(membersOf(favourites_)), "1:Alpha");
}

// The last argument says whether the list was just made and may take its name from the comics.
// Each call returns the number of comics added.
TEST_F(GroupCommandsTest, DroppedComicsNameTheListTheyMade) {
    ManualGroup* made = commands_.doAddList(std::nullopt);
    EXPECT_EQ(commands_.userDroppedComicsOnGroup(*made, ids({untitled_, b_}), true), 2);
    EXPECT_EQ(made->name(), "untitled list") << "a comic without a title keeps the unique name";
    // With false the existing name stays, although Gamma has a title to offer.
    EXPECT_EQ(commands_.userDroppedComicsOnGroup(*favourites_, ids({c_}), false), 1);
    EXPECT_EQ(favourites_->name(), "Favourites");
}

TEST_F(GroupCommandsTest, FileDrops) {
    QTemporaryDir files;
    const QString comic = files.filePath("Saga 01.cbz");
    // Creates an empty file. These drops need the path to exist; nothing here depends on what the
    // file holds.
    QFile(comic).open(QIODevice::WriteOnly);
    ManualGroup* library = library_.readingList("Library");
    library->setPriority(1000);
    library->setIsDefault(true);
    SmartGroup* smart = library_.smartList("Smart", Predicate::truePredicate());

    // The list is named after the first path, with its extension; the folder that follows does not
    // count.
    auto onEmptySpace = commands_.acceptFileDrop(nullptr, {comic, files.path()}, std::nullopt);
    ASSERT_TRUE(onEmptySpace.accepted);
    ASSERT_TRUE(onEmptySpace.createdList);
    EXPECT_EQ(onEmptySpace.group->name(), "Saga 01.cbz");
    // The trailing slash leaves an empty last component, and the list still has to get the
    // folder's name.
    auto folder = commands_.acceptFileDrop(nullptr, {files.path() + "/"}, std::nullopt);
    EXPECT_EQ(folder.group->name(), QDir(files.path()).dirName());

    auto onLibrary = commands_.acceptFileDrop(library, {comic}, std::nullopt);
    EXPECT_TRUE(onLibrary.accepted);
    EXPECT_EQ(onLibrary.group, nullptr) << "imported into the library alone";
    // Dropping on a reading list reports that same list as the group.
    EXPECT_EQ(commands_.acceptFileDrop(favourites_, {comic}, std::nullopt).group, favourites_);
    EXPECT_FALSE(commands_.acceptFileDrop(smart, {comic}, std::nullopt).accepted);

    // Counted after the accepted drops, so an equal count at the end shows that the refused ones
    // left no empty list behind.
    const qint64 lists = library_.context().countForFetchRequest(FetchRequest("Group")).value_or(-1);
    EXPECT_FALSE(commands_.acceptFileDrop(nullptr, {files.filePath("missing.cbz")}, std::nullopt).accepted);
    EXPECT_FALSE(commands_.acceptFileDrop(nullptr, {}, std::nullopt).accepted);
    EXPECT_EQ(library_.context().countForFetchRequest(FetchRequest("Group")).value_or(-1), lists);
}

// The stored selection names four comics. One has been deleted and one is turned away by the
// filter; the other two come back in their stored order, Gamma before Alpha.
TEST_F(GroupCommandsTest, RememberedSelectionSkipsComicsGoneOrHidden) {
    ManagedObject* gone = library_.comic("Gone");
    ASSERT_TRUE(library_.context().save());
    favourites_->setSelectedMembers({c_->objectID(), gone->objectID(), b_->objectID(), a_->objectID()});
    library_.context().deleteObject(gone);
    ASSERT_TRUE(library_.context().save());
    // The filter plays the part of the visible rows, with Beta hidden.
    const auto selection = GroupCommands::takeRememberedSelection(
        *favourites_, library_.context(), [this](ManagedObject* comic) { return comic != b_; });
    EXPECT_EQ(selection, (QList<ManagedObject*>{c_, a_}));
    EXPECT_TRUE(favourites_->selectedMembers().isEmpty()) << "used once";
}

}  // namespace
}  // namespace vlm
