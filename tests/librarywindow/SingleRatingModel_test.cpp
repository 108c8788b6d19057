// labels: librarywindow
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "librarywindow/logic/SingleRatingModel.h"
#include "librarywindow/logic/TableColumnConfiguration.h"
#include "platform/KeyValue.h"

namespace vlm {
namespace {

// One model goes through its whole life here: empty, showing a dictionary, storing edits,
// following a change made elsewhere, and empty again. The tester listens throughout and aborts the
// run if the model breaks the rules of QAbstractItemModel.
TEST(SingleRatingModel, ShowsAndStoresTheRatingOfItsObject) {
    SingleRatingModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);

    KeyValueDictionary comic({{"rating", 9}});
    model.setContent(&comic);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, ColumnIdentifierRole).toString(), "rating");
    // Ratings end at 5: the stored 9 is shown as 5, and the 8 set below is stored as 5.
    EXPECT_EQ(model.index(0, 0).data(Qt::EditRole).toInt(), 5);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(0, 0), 8, Qt::EditRole));
    EXPECT_EQ(comic.valueForKey("rating").toInt(), 5);
    EXPECT_TRUE(model.setData(model.index(0, 0), 2, Qt::EditRole));
    EXPECT_EQ(comic.valueForKey("rating").toInt(), 2);
    EXPECT_EQ(changed.count(), 2);
    // The same value is not stored again; a change made elsewhere is shown.
    EXPECT_TRUE(model.setData(model.index(0, 0), 2, Qt::EditRole));
    EXPECT_EQ(changed.count(), 2);
    comic.setValueForKey("rating", 4);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(model.index(0, 0).data().toInt(), 4);

    // The dictionary is declared after the model and so destroyed before it. Taking it away
    // removes the row and also the model's observer.
    model.setContent(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(comic.hasObservers());
}

}  // namespace
}  // namespace vlm
