// labels: editors
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "EditorLibrary.h"
#include "librarywindow/logic/ComicInfoListModel.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"

namespace vlm {
namespace {

TEST(ComicInfoListModel, FollowsTheListAndItsShownValues) {
    test::EditorLibrary library;
    ManagedObject* comic = library.context().insertNewObject("ComicBook");
    QStringList edits;
    ComicInfoListModel model({{"Person", "person", [&](KeyValueCoding* c, const QString& text) {
                                   edits << text;
                                   c->setValueForKey("person", text);
                               }},
                              {"Role", "role.name", {}}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setContent(comic, "credits");
    EXPECT_EQ(model.rowCount(), 0);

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
    EXPECT_TRUE(model.setData(model.index(0, 0), "Ann"));
    EXPECT_EQ(edits, QStringList{"Ann"});
    EXPECT_GE(changed.size(), 1);
    // An edit elsewhere refreshes the shown values.
    credit->setValueForKey("role", library.reference("Role", "Artist")->selfValue());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "Artist");

    comic->removeObject("credits", credit);
    EXPECT_EQ(model.rowCount(), 0);
    model.setContent(nullptr, {});
    comic->addObject("credits", credit);
    EXPECT_EQ(model.rowCount(), 0) << "no longer observed";
}

}  // namespace
}  // namespace vlm
