// labels: lists
// Making and editing smart lists through the editor: what the editor is
// given, what OK stores (one undo step), and that Cancel stores nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "ListsLibrary.h"
#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/RuleEditorModel.h"
#include "librarywindow/window/SmartGroupEditing.h"
#include "librarywindow/window/SmartGroupEditor.h"
#include "platform/FetchRequest.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

// Runs the editing code without a person at the dialog: a function handed to SmartGroupEditing
// stands in for showing the window, fills in the editor and returns the answer. What the editor
// held on opening is kept in members, so a test can check both the input and what was stored.
class SmartGroupEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_.comic("Batman");
        library_.comic("Robin");
        library_.named("Language", "French");
        library_.named("Language", "English");
        // The names and comics are saved before the undo manager is set, so making them leaves
        // nothing to undo.
        ASSERT_TRUE(library_.context().save());
        undo_->setGroupsByEvent(false);
        library_.context().setUndoManager(undo_);
    }
    // Runs the editor by doing `fill` and answering `answer`; records what it was given.
    SmartGroupEditing editing(int answer, std::function<void(SmartGroupEditor&)> fill = {}) {
        return SmartGroupEditing(library_.context(), nullptr, [this, answer, fill](SmartGroupEditor& editor) {
            // Recorded before `fill` runs, so these hold the starting name and rules even when the
            // test then changes them.
            givenName_ = editor.name();
            givenRules_ = editor.rules()->predicate();
            if (fill) fill(editor);
            // The answer alone does not take over the rows; OK has to go through doCloseOkay() as
            // the button would.
            if (answer == 1) editor.doCloseOkay();
            return answer;
        });
    }

    test::ListsLibrary library_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
    QString givenName_;
    PredicatePtr givenRules_;
};

TEST_F(SmartGroupEditingTest, ANewSmartListStartsUntitledWithTheDefaultRule) {
    // The plain name is already taken, which is why the new list is offered with " 1" at the end.
    // Clearing the undo stack drops the step that made this list.
    library_.smartList("untitled smart list", nullptr);
    undo_->removeAllActions();
    EXPECT_EQ(editing(0).doAddSmartList(std::nullopt), nullptr);
    EXPECT_EQ(givenName_, "untitled smart list 1");
    EXPECT_EQ(givenRules_->format(), "title LIKE[c] \"\"");
    EXPECT_FALSE(undo_->canUndo()) << "Cancel makes nothing";

    SmartGroup* made = editing(1, [](SmartGroupEditor& e) {
                           e.setName("Bats");
                           // The value is entered while the operator is still "is" and survives
                           // the change to "contains", so "bat" finds Batman.
                           e.rules()->setValue(0, "string1", "bat");
                           e.rules()->setOperator(0, "contains");
                       }).doAddSmartList(std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Bats");
    EXPECT_EQ(made->priority(), 3000);
    EXPECT_EQ(library_.selected(made->filterPredicate()), QStringList{"Batman"});
    // Inserting the list, naming it and storing its rules are undone together: after one undo the
    // stack is empty and just the first list remains.
    undo_->undo();
    EXPECT_FALSE(undo_->canUndo()) << "one step";
    library_.context().processPendingChanges();
    EXPECT_EQ(library_.listNames(), QStringList{"untitled smart list"});
}

TEST_F(SmartGroupEditingTest, EditingStartsFromTheStoredRules) {
    SmartGroup* old = library_.smartList("Old", nullptr);
    old->setPredicate(QVariant::fromValue(SmartRuleCollection(1, {SmartRule("title", "is", {{"string1", "robin"}})})));
    SmartGroup* broken = library_.smartList("Broken", nullptr);
    const QByteArray garbage("garbage");
    // The bytes are written under the key directly, because setPredicate() would archive a
    // readable value.
    broken->setValueForKey("predicateData", garbage);
    ASSERT_TRUE(library_.context().save());
    undo_->removeAllActions();

    EXPECT_FALSE(editing(0).userEditSmartGroup(*broken));
    EXPECT_EQ(givenName_, "Broken");
    EXPECT_EQ(givenRules_->format(), "title LIKE[c] \"\"") << "unreadable rules: the default rule";
    EXPECT_EQ(broken->valueForKey("predicateData").toByteArray(), garbage) << "Cancel keeps the bytes";

    EXPECT_TRUE(editing(1, [](SmartGroupEditor& e) {
                    e.setName("Renamed");
                    e.rules()->setValue(0, "string1", "batman");
                }).userEditSmartGroup(*old));
    // This is the rule as the editor received it, not the "batman" entered afterwards.
    EXPECT_EQ(givenRules_->format(), "title LIKE[c] \"robin\"");
    EXPECT_EQ(old->name(), "Renamed");
    EXPECT_EQ(library_.selected(old->filterPredicate()), QStringList{"Batman"});
    undo_->undo();
    EXPECT_EQ(old->name(), "Old");
    EXPECT_EQ(library_.selected(old->filterPredicate()), QStringList{"Robin"});
    EXPECT_FALSE(undo_->canUndo());
}

TEST_F(SmartGroupEditingTest, ValuePopUpsOfferTheLibrarysNames) {
    const RuleValueChoices choices = SmartGroupEditing::choicesFromLibrary(library_.context());
    // The names come sorted: French was added first but is offered second. Archive types are
    // ordered without regard to case, or "Folder" would stand before "cbr".
    EXPECT_EQ(choices(RuleValueKind::Language), (QStringList{"English", "French"}));
    EXPECT_TRUE(choices(RuleValueKind::Country).isEmpty());
    EXPECT_EQ(choices(RuleValueKind::ArchiveType), (QStringList{"cbr", "cbz", "Folder", "pdf"}));
}

}  // namespace
}  // namespace vlm
