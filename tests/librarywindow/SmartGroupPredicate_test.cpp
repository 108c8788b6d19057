// labels: lists
// What a smart list shows when applied: its stored predicate or translated
// rule collection; nothing, with its bytes kept, when they cannot be read;
// the built-in lists over the last 28 days. None of it is an undo step.
#include <gtest/gtest.h>

#include "ListsLibrary.h"
#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/SmartGroupPredicate.h"
#include "platform/Archiver.h"
#include "platform/FetchRequest.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

class SmartGroupPredicateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture_ = std::make_unique<test::RuleFixture>(library_, now_);
        undo_->setGroupsByEvent(false);
        library_.context().setUndoManager(undo_);
    }
    QStringList shown(SmartGroup* list) { return library_.selected(SmartGroupPredicate::predicateToApply(*list, now_)); }

    QDateTime now_ = QDateTime(QDate(2026, 3, 15), QTime(12, 0));
    test::ListsLibrary library_;
    std::unique_ptr<test::RuleFixture> fixture_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
};

TEST_F(SmartGroupPredicateTest, StoredRulesAreApplied) {
    SmartGroup* byPredicate = library_.smartList("Bats", Predicate::parse("title LIKE[c] \"*bat*\""));
    SmartGroup* byCollection = library_.smartList("Old", nullptr);
    byCollection->setPredicate(QVariant::fromValue(SmartRuleCollection(
        2, {SmartRule("title", "is", {{"string1", "robinx"}}), SmartRule("volume", "equals", {{"number1", 3}})})));
    EXPECT_EQ(shown(byPredicate), QStringList{"Batman"});
    EXPECT_EQ(shown(byCollection), (QStringList{"Superman", "Robinx"}));
}

TEST_F(SmartGroupPredicateTest, UnreadableRulesShowNothingAndKeepTheirBytes) {
    const QByteArray garbage("bplist00 not an archive");
    const QByteArray foreign = KeyedArchiver::archivedData(QVariant(QString("a string"))).value();
    const QByteArray empty = KeyedArchiver::archivedData(QVariant::fromValue(SmartRuleCollection(1, {}))).value();
    for (const QByteArray& data : {garbage, foreign, empty}) {
        SmartGroup* list = library_.smartList("Broken", nullptr);
        list->setValueForKey("predicateData", data);
        ASSERT_TRUE(library_.context().save());
        EXPECT_TRUE(shown(list).isEmpty());
        EXPECT_EQ(list->valueForKey("predicateData").toByteArray(), data) << "the bytes stay for a later version";
        EXPECT_FALSE(library_.context().hasChanges());
    }
}

TEST_F(SmartGroupPredicateTest, AListWithoutRulesGetsAlwaysFalseStored) {
    SmartGroup* list = library_.smartList("Empty", nullptr);
    ASSERT_TRUE(library_.context().save());
    undo_->removeAllActions();
    EXPECT_TRUE(shown(list).isEmpty());
    const QVariant stored = SmartGroup::unarchivePredicateData(list->valueForKey("predicateData").toByteArray());
    ASSERT_EQ(stored.metaType(), QMetaType::fromType<PredicatePtr>());
    EXPECT_EQ(stored.value<PredicatePtr>()->kind(), Predicate::Kind::False);
    EXPECT_FALSE(undo_->canUndo()) << "applying a list is no undo step";
}

TEST_F(SmartGroupPredicateTest, BuiltInListsShowTheLast28Days) {
    // Made 14 days back at creation; applied, they cover 28 days from now and store that.
    BuiltInGroups::populateGroups(library_.context());
    SmartGroup* added = nullptr;
    SmartGroup* read = nullptr;
    const auto lists = library_.context().executeFetchRequest(FetchRequest("SmartGroup")).value();
    for (ManagedObject* object : lists) {
        auto* list = dynamic_cast<SmartGroup*>(object);
        (BuiltInGroups::kindOf(*list) == BuiltInGroups::SmartListKind::RecentlyAdded ? added : read) = list;
    }
    ASSERT_TRUE(added && read);
    added->setName("Kürzlich hinzugefügt");  // recognised by what it is, not by its name
    undo_->removeAllActions();
    EXPECT_EQ(shown(added), (QStringList{"Batman", "#3", "50% off"}));
    EXPECT_EQ(shown(read), (QStringList{"Batman", "Robinx"}));
    const PredicatePtr stored = added->filterPredicate();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->format(), BuiltInGroups::recentlyAddedPredicate(now_.addSecs(-2419200))->format());
    EXPECT_FALSE(undo_->canUndo());

    // A list of the user's named "Recently Added" keeps its own rules.
    SmartGroup* mine = library_.smartList("Recently Added", Predicate::parse("title LIKE[c] \"robin*\""));
    EXPECT_EQ(shown(mine), (QStringList{"Robin?", "Robinx"}));
}

TEST_F(SmartGroupPredicateTest, TheEditorGetsReadableRulesOnly) {
    SmartGroup* collection = library_.smartList("Old", nullptr);
    collection->setPredicate(QVariant::fromValue(SmartRuleCollection(1, {SmartRule("title", "is", {{"string1", "x"}})})));
    const PredicatePtr translated = SmartGroupPredicate::predicateToEdit(*collection);
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->format(), "title LIKE[c] \"x\"");
    SmartGroup* broken = library_.smartList("Broken", nullptr);
    broken->setValueForKey("predicateData", QByteArray("garbage"));
    EXPECT_FALSE(SmartGroupPredicate::predicateToEdit(*broken));
}

}  // namespace
}  // namespace vlm

namespace vlm {
namespace {

TEST_F(SmartGroupPredicateTest, TheFilteringFormSelectsWhatTheRulesSelect) {
    // Bookmarks: "Fight" on Batman, "Calm" on Robinx; Batman and Superman have locations.
    const struct {
        const char* rule;
        bool throughPages;  // the filtering form still reads the pages
    } cases[] = {
        {"ANY pages.bookmark.name LIKE[c] \"fight\"", false},
        {"ANY pages.bookmark.name LIKE[c] \"*a*\"", false},
        {"NOT (ANY pages.bookmark.name BEGINSWITH[c] \"f\")", false},
        {"(rating > 2) OR (ANY pages.bookmark.name ==[c] \"calm\")", false},
        {"ANY pages.bookmark.name LIKE[c] \"nothing\"", false},
        {"ANY pages.bookmark.name != \"Fight\"", true},
        {"docInfo.url BEGINSWITH \"/comics/\"", false},
        {"NOT (docInfo.url ENDSWITH[c] \".CBR\")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const PredicatePtr rule = Predicate::parse(QString::fromUtf8(c.rule));
        ASSERT_TRUE(rule);
        const PredicatePtr filtering = SmartGroupPredicate::predicateForFiltering(rule, library_.context());
        EXPECT_EQ(library_.selected(filtering), library_.selected(rule));
        const QString read = filtering->keyPaths().join(' ');
        EXPECT_EQ(read.contains("pages."), c.throughPages) << filtering->format().toStdString();
        EXPECT_FALSE(read.contains("docInfo.url"));
    }
    EXPECT_EQ(library_.selected(SmartGroupPredicate::predicateForFiltering(
                  Predicate::parse("ANY pages.bookmark.name LIKE[c] \"*i*\""), library_.context())),
              (QStringList{"Batman"}));
}

}  // namespace
}  // namespace vlm
