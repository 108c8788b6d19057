// labels: editors
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "EditorLibrary.h"
#include "librarywindow/logic/ComicInfoListModel.h"
#include "platform/ArrayController.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"

namespace vlm {
namespace {

// Binds a table model to one owner and key, then changes the owner and expects the rows to follow.
// Each column is a heading, a key path and an optional setter; setContent starts the observation,
// and the model's controller turns the key's value into rows and keeps the selection. The owner is
// either a comic with a to-many key or a plain dictionary holding a list. Over the comics a model
// tester in Fatal mode watches, so a row change announced wrongly aborts the run.
TEST(ComicInfoListModel, FollowsTheListAndItsShownValues) {
    test::EditorLibrary library;
    ManagedObject* comic = library.context().insertNewObject("ComicBook");
    QStringList edits;
    // The Person setter logs the text before storing it, so edits counts how often it ran. Role
    // passes no setter, which is what makes its column read-only in the flags check below.
    ComicInfoListModel model({{"Person", "person", [&](KeyValueCoding* c, const QString& text) {
                                   edits << text;
                                   c->setValueForKey("person", text);
                               }},
                              {"Role", "role.name", {}}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setContent(comic, "credits");
    EXPECT_EQ(model.rowCount(), 0);

    // This credit gets a role but no person, so its first column must read "Anonymous".
    ManagedObject* credit = library.context().insertNewObject("Credit");
    credit->setValueForKey("role", library.reference("Role", "Writer")->selfValue());
    comic->addObject("credits", credit);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Anonymous");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "Writer");
    EXPECT_EQ(objectFromValue(model.data(model.index(0, 0), ComicInfoListModel::ObjectRole)), credit);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // An edit goes through the column's setter; an unchanged one does not.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(0, 0), "Ann"));
    // Repeating the shown text still returns true, yet edits must hold a single "Ann".
    EXPECT_TRUE(model.setData(model.index(0, 0), "Ann"));
    EXPECT_EQ(edits, QStringList{"Ann"});
    EXPECT_GE(changed.size(), 1);
    // An edit elsewhere refreshes the shown values.
    credit->setValueForKey("role", library.reference("Role", "Artist")->selfValue());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "Artist");

    comic->removeObject("credits", credit);
    EXPECT_EQ(model.rowCount(), 0);
    model.setContent(nullptr, {});
    // The comic still changes after the model was given no owner; a leftover observation would
    // bring the count to 1.
    comic->addObject("credits", credit);
    EXPECT_EQ(model.rowCount(), 0) << "no longer observed";
}

// The rows are the arranged objects of the list's controller: a comic's
// to-many key (a credit deleted elsewhere leaves once the context tells),
// or a detached owner's list; the controller holds the selection.
TEST(ComicInfoListModel, RowsAndSelectionAreThoseOfTheListsController) {
    test::EditorLibrary library;
    ManagedObject* comic = library.context().insertNewObject("ComicBook");
    QList<ManagedObject*> credits;
    for (const char* person : {"Ann", "Bea", "Cy"}) {
        credits << library.context().insertNewObject("Credit");
        credits.back()->setValueForKey("person", person);
        comic->addObject("credits", credits.back());
    }
    // Settles the inserts before the model is bound, so the later call has only the deletion to
    // report.
    library.context().processPendingChanges();
    ComicInfoListModel model({{"Person", "person", {}}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setContent(comic, "credits");
    EXPECT_EQ(model.controller().contentSource(), ArrayController::ContentSource::ToManyKey);
    EXPECT_EQ(model.controller().contentObject(), comic);
    ASSERT_EQ(model.rowCount(), 3);

    model.setSelectedRows({0, 2});
    EXPECT_EQ(model.selectedElements(), (QList<KeyValueCoding*>{credits[0], credits[2]}));
    // The rows Ann, Bea, Cy become Bea, Cy, so row 0 now reads "Bea". Cy still exists but is no
    // longer selected.
    library.context().deleteObject(credits[0]);
    library.context().processPendingChanges();
    EXPECT_EQ(model.rowCount(), 2) << "the deleted credit left the controller";
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Bea");
    EXPECT_TRUE(model.selectedElements().isEmpty()) << "a reset table shows nothing selected";

    // A detached owner: its list, followed as it changes.
    auto owner = std::make_shared<KeyValueDictionary>();
    auto tag = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", "noir"}});
    ComicInfoListModel tags({{"Tag", "name", {}}});
    // The model gets a raw pointer; owner is declared before tags and so outlives it. The key has
    // no value yet, which counts as an empty list.
    tags.setContent(owner.get(), "tags");
    EXPECT_EQ(tags.controller().contentSource(), ArrayController::ContentSource::List);
    EXPECT_EQ(tags.rowCount(), 0);
    owner->setValueForKey("tags", QVariantList{objectValue(tag)});
    ASSERT_EQ(tags.rowCount(), 1);
    EXPECT_EQ(tags.data(tags.index(0, 0), Qt::DisplayRole).toString(), "noir");
    tags.setSelectedRows({0});
    EXPECT_EQ(tags.selectedElements(), QList<KeyValueCoding*>{tag.get()});
}

}  // namespace
}  // namespace vlm
