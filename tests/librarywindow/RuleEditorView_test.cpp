// labels: lists
// The rule area follows its model: rows rebuilt on row changes, a row on its
// attribute change, nothing on a typed value; only the last row keeps its
// remove button disabled.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "librarywindow/logic/RuleEditorModel.h"
#include "librarywindow/views/RuleEditorView.h"
#include "librarywindow/views/RuleRowWidget.h"

namespace vlm {
namespace {

QToolButton* removeButton(RuleEditorView& view, int row) {
    return view.rowWidget(row)->findChild<QToolButton*>("remove");
}

TEST(RuleEditorView, FollowsItsModel) {
    RuleEditorModel model;
    RuleEditorView view(&model);
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_FALSE(removeButton(view, 0)->isEnabled());

    view.rowWidget(0)->findChild<QToolButton*>("add")->click();
    ASSERT_EQ(view.rowCount(), 2);
    EXPECT_TRUE(removeButton(view, 0)->isEnabled());
    EXPECT_TRUE(removeButton(view, 1)->isEnabled());

    RuleRowWidget* second = view.rowWidget(1);
    auto* field = second->findChild<QLineEdit*>("value1");
    QTest::keyClicks(field, "x");
    EXPECT_EQ(second->findChild<QLineEdit*>("value1"), field) << "typing rebuilds nothing";
    EXPECT_EQ(model.row(1).params.value("string1").toString(), "x");

    auto* attribute = second->findChild<QComboBox*>("attribute");
    emit attribute->activated(attribute->findData("volume"));
    EXPECT_EQ(view.rowWidget(1), second) << "the same row, with new editors";
    EXPECT_EQ(second->findChild<QComboBox*>("operator")->currentData().toString(), "equals");

    removeButton(view, 0)->click();
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_FALSE(removeButton(view, 0)->isEnabled());
    EXPECT_EQ(model.predicate()->format(), "volume == 0");

    model.setMatchAll(false);
    EXPECT_FALSE(view.matchBox()->currentData().toBool());
}

}  // namespace
}  // namespace vlm
