// labels: lists
// One rule row on the offscreen platform: the value editors each kind gets,
// what the fields show of loaded values, and what editing them reports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "librarywindow/logic/RuleSet.h"
#include "librarywindow/views/RuleRowWidget.h"

namespace vlm {
namespace {

// Shows rule rows in a RuleRowWidget, finds its child editors by object name, and reads what they
// display and which signals they send. Most rows come from loaded, which parses a predicate, reads
// it into a RuleSet and takes the first row, so its format should describe a single rule. The
// widget is used without a model: a signal reports a choice, and the row shown changes when setRow
// is called again.
RuleRow loaded(const char* format, const QVariantList& args = {}) {
    const RuleSet set = RuleSet::fromPredicate(Predicate::parse(format, args));
    return set.rows.front();
}

// findChild gives null both when no child has the name and when the child is of another class, so
// a null result is how the tests see that an editor is absent.
template <class T>
T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

TEST(RuleRowWidget, EachKindGetsItsEditors) {
    struct {
        RuleRow row;
        const char* value1;  // class of "value1"; nullptr: none
        const char* value2;
        bool unit;
    } rows[] = {
        {loaded("title LIKE[c] \"*bat*\""), "QLineEdit", nullptr, false},
        {loaded("volume BETWEEN {1, 2}"), "QLineEdit", "QLineEdit", false},
        {loaded("archiveSize > 1048576"), "QLineEdit", nullptr, true},
        {loaded("dateAdded > %@", {QDateTime(QDate(2026, 1, 2), QTime(3, 4))}), "QDateEdit", nullptr, false},
        {RuleRow{"lastReadingDate", "isInTheLast", {{"last1", 3}, {"last2", 2}}, nullptr}, "QSpinBox", "QComboBox", false},
        {loaded("language.name LIKE[c] \"french\""), "QComboBox", nullptr, false},
        {loaded("title LIKE \"Bat*\""), nullptr, nullptr, false},
    };
    for (const auto& r : rows) {
        // The callback gives every value kind the same two names, which is enough for the pop-up
        // of the language row.
        RuleRowWidget widget(RuleValueChoices([](RuleValueKind) { return QStringList{"English", "French"}; }));
        // Connected before setRow, so a signal sent while the editors are being filled would be
        // counted.
        QSignalSpy values(&widget, &RuleRowWidget::valueEdited);
        widget.setRow(r.row);
        // Looked up as a plain QWidget so that any editor class is found; the exact class name is
        // compared below.
        QWidget* v1 = child<QWidget>(widget, "value1");
        QWidget* v2 = child<QWidget>(widget, "value2");
        EXPECT_EQ(std::string(v1 ? v1->metaObject()->className() : ""), std::string(r.value1 ? r.value1 : ""))
            << r.row.attribute.toStdString();
        EXPECT_EQ(v2 != nullptr, r.value2 != nullptr);
        if (v2 && r.value2) EXPECT_STREQ(v2->metaObject()->className(), r.value2);
        EXPECT_EQ(child<QLabel>(widget, "unit") != nullptr, r.unit);
        EXPECT_EQ(child<QLabel>(widget, "kept") != nullptr, r.row.isReadOnly());
        EXPECT_EQ(child<QComboBox>(widget, "attribute") != nullptr, !r.row.isReadOnly());
        EXPECT_EQ(values.count(), 0) << "showing a row reports nothing";
    }
}

TEST(RuleRowWidget, SizesShowAsMegabytesAndTypedOnesAreReportedExactly) {
    RuleRowWidget widget;
    QSignalSpy values(&widget, &RuleRowWidget::valueEdited);
    // 1048576 bytes are exactly 1 MB, so the field must show 1 with two decimals in the locale's
    // own form.
    widget.setRow(loaded("archiveSize > 1048576"));
    auto* field = child<QLineEdit>(widget, "value1");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), RuleRowWidget::numberText(1.0, RuleValueUnit::Megabytes));
    EXPECT_EQ(RuleRowWidget::numberText(1.0, RuleValueUnit::Megabytes), QLocale().toString(1.0, 'f', 2));
    field->clear();
    // Typed with the locale's decimal separator, "1.5" or "1,5", because the field shows its
    // numbers in that form too.
    QTest::keyClicks(field, QLocale().toString(1.5, 'f', 1));
    // Typing may report after each key, so the number of signals is left open and the last one is
    // checked.
    ASSERT_GE(values.count(), 1);
    EXPECT_EQ(values.last().at(0).toString(), "number1");
    EXPECT_DOUBLE_EQ(values.last().at(1).toDouble(), 1.5);
    field->clear();
    QTest::keyClicks(field, "3000");
    EXPECT_DOUBLE_EQ(values.last().at(1).toDouble(), 3000.0) << "no cap at 1000 MB";
    field->selectAll();
    // Deleting by key counts as a user edit. QLineEdit::clear() changes the text without emitting
    // textEdited.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(values.last().at(1).isValid()) << "an empty field is no value";
}

TEST(RuleRowWidget, PublicationDatesShowYearAndMonthOnly) {
    RuleRowWidget widget;
    widget.setRow(RuleRow{"datePublished", "dateEquals", {{"date1", QDate(2012, 3, 1).startOfDay()}}, nullptr});
    auto* date = child<QDateEdit>(widget, "value1");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->displayFormat(), "MMMM yyyy");
    EXPECT_EQ(date->date(), QDate(2012, 3, 1));
    // setRow on the same widget must replace the month editor, so the child is looked up again
    // instead of using the earlier pointer.
    widget.setRow(RuleRow{"dateAdded", "dateEquals", {{"date1", QDate(2012, 3, 1).startOfDay()}}, nullptr});
    EXPECT_NE(child<QDateEdit>(widget, "value1")->displayFormat(), "MMMM yyyy");
}

TEST(RuleRowWidget, PopUpsAndButtonsReportTheirChoice) {
    RuleRowWidget widget;
    QSignalSpy attributes(&widget, &RuleRowWidget::attributeChosen);
    QSignalSpy operators(&widget, &RuleRowWidget::operatorChosen);
    QSignalSpy removes(&widget, &RuleRowWidget::removeClicked);
    // A pattern without stars loads as "is", which the operator box must show.
    widget.setRow(loaded("title LIKE[c] \"bat\""));
    auto* attribute = child<QComboBox>(widget, "attribute");
    auto* op = child<QComboBox>(widget, "operator");
    ASSERT_TRUE(attribute && op);
    EXPECT_EQ(attribute->currentData().toString(), "title");
    EXPECT_EQ(op->currentData().toString(), "is");
    // Emitted by hand because choosing an index in code does not emit activated in Qt. The
    // operator box found earlier is used right after, so reporting an attribute must not rebuild
    // the row by itself.
    emit attribute->activated(attribute->findData("rating"));
    emit op->activated(op->findData("contains"));
    EXPECT_EQ(attributes.value(0).at(0).toString(), "rating");
    EXPECT_EQ(operators.value(0).at(0).toString(), "contains");
    widget.setRemovable(false);
    // QToolButton ignores click() while disabled, so no signal may arrive.
    child<QToolButton>(widget, "remove")->click();
    EXPECT_EQ(removes.count(), 0);
}

}  // namespace
}  // namespace vlm
