// labels: lists
// The smart-list editor dialog on the offscreen platform: the default rule,
// OK and Cancel, an incomplete row, the name field, sizes in megabytes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "librarywindow/logic/RuleEditorModel.h"
#include "librarywindow/views/RuleEditorView.h"
#include "librarywindow/views/RuleRowWidget.h"
#include "librarywindow/window/SmartGroupEditor.h"

namespace vlm {
namespace {

// Returns null if the dialog's button box has no such standard button.
QPushButton* button(SmartGroupEditor& editor, QDialogButtonBox::StandardButton which) {
    return editor.findChild<QDialogButtonBox*>()->button(which);
}

// Finds a field of a row by its object name and type. Look it up again after the row's attribute
// changes, since the fields shown depend on it.
template <class T>
T* inRow(SmartGroupEditor& editor, int row, const char* name) {
    return editor.rulesView()->rowWidget(row)->findChild<T*>(QString::fromLatin1(name));
}

// No predicate and an always-false one both open as a single row, title is "". The second is what
// a list without rules gets stored when it is applied, so it must be editable too.
TEST(SmartGroupEditor, OpensWithTheDefaultRule) {
    for (const PredicatePtr& given : {PredicatePtr(), Predicate::falsePredicate()}) {
        SmartGroupEditor editor;
        editor.setPredicate(given);
        editor.initEditorWindow();
        ASSERT_EQ(editor.rulesView()->rowCount(), 1);
        EXPECT_EQ(editor.rulesView()->matchBox()->currentData().toBool(), true);
        EXPECT_EQ(inRow<QComboBox>(editor, 0, "attribute")->currentData().toString(), "title");
        EXPECT_EQ(inRow<QComboBox>(editor, 0, "operator")->currentData().toString(), "is");
        EXPECT_TRUE(inRow<QLineEdit>(editor, 0, "value1")->text().isEmpty());
        EXPECT_FALSE(inRow<QToolButton>(editor, 0, "remove")->isEnabled()) << "the last row stays";
    }
}

TEST(SmartGroupEditor, OkTakesTheRowsAndCancelKeepsThePredicate) {
    const PredicatePtr stored = Predicate::parse("title LIKE[c] \"*bat*\"");
    {
        SmartGroupEditor editor;
        editor.setPredicate(stored);
        // showEditorWindow() does not return until the dialog closes, so the click is queued first
        // and runs in the dialog's own event loop.
        QTimer::singleShot(0, &editor, [&] { button(editor, QDialogButtonBox::Cancel)->click(); });
        EXPECT_EQ(editor.showEditorWindow(), 0);
        EXPECT_EQ(editor.predicate(), stored);
    }
    SmartGroupEditor editor;
    editor.setPredicate(stored);
    QTimer::singleShot(0, &editor, [&] {
        // Any of: title contains "bat", or a size over 1.5 MB.
        emit editor.rulesView()->matchBox()->activated(1);
        inRow<QToolButton>(editor, 0, "add")->click();
        // Lets pending events run before the new row and its fields are looked up.
        QCoreApplication::processEvents();
        auto* attribute = inRow<QComboBox>(editor, 1, "attribute");
        emit attribute->activated(attribute->findData("archiveSize"));
        auto* size = inRow<QLineEdit>(editor, 1, "value1");
        size->selectAll();
        // Typed with the locale's own decimal sign, so the test also works where that is a comma.
        // The megabytes become bytes: 1.5 × 1024 × 1024 = 1572864.
        QTest::keyClicks(size, QLocale().toString(1.5, 'f', 1));
        button(editor, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(editor.showEditorWindow(), 1);
    ASSERT_TRUE(editor.predicate());
    EXPECT_EQ(editor.predicate()->format(), "title LIKE[c] \"*bat*\" OR archiveSize == 1572864");
}

TEST(SmartGroupEditor, AnIncompleteRowKeepsTheWindowOpen) {
    SmartGroupEditor editor;
    editor.setPredicate(Predicate::parse("volume == 3"));
    editor.initEditorWindow();
    editor.show();
    auto* number = inRow<QLineEdit>(editor, 0, "value1");
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Backspace);
    // OK with an empty number is refused: the window stays, the result is still 0 and the
    // predicate is still volume == 3. The same field then takes the 4, so the refusal has not
    // rebuilt the row.
    editor.doCloseOkay();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.result(), 0);
    EXPECT_EQ(editor.predicate()->format(), "volume == 3");
    QTest::keyClicks(number, "4");
    editor.doCloseOkay();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.predicate()->format(), "volume == 4");
}

TEST(SmartGroupEditor, AnEmptiedNameComesBack) {
    SmartGroupEditor editor;
    editor.setName("My list");
    editor.show();
    QLineEdit* name = editor.nameField();
    name->setFocus();
    // setFocus() gives a focus event only in an active window, which the offscreen platform may
    // not provide, so one is sent by hand. The same goes for editingFinished, which normally
    // follows Return or a loss of focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(name, &focusIn);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    emit name->editingFinished();
    EXPECT_EQ(editor.name(), "My list");
    name->setText("Other");
    emit name->editingFinished();
    EXPECT_EQ(editor.name(), "Other");
    // Bringing back the old name applies to an emptied field; code may still set an empty name.
    editor.setName(QString());
    EXPECT_EQ(editor.name(), "");
}

}  // namespace
}  // namespace vlm
