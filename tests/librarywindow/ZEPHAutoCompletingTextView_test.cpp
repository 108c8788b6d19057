// labels: editors
#include <gtest/gtest.h>

#include <QTest>

#include "librarywindow/views/ZEPHAutoCompletingTextView.h"

namespace vlm {
namespace {

// Types into a live field with simulated key events and checks the text it shows, the part it
// selects and when it asks for candidates. Each key passes through the field's own handling, so
// the text left by one key is what the next key acts on. Candidates come from an array set up
// front, optionally read through a key path, or from a callback asked when editing begins.
TEST(ZEPHAutoCompletingTextView, TypingCompletesInlineAndDeletingDoesNot) {
    ZEPHAutoCompletingTextView field;
    field.setCompletionArray({"Northwind", "Northgate"});
    const struct {
        const char* name;
        const char* typed;
        const char* text;
        const char* selected;
    } cases[] = {
        {"the first candidate", "nor", "Northwind", "thwind"},
        {"the first the whole text prefixes", "northg", "Northgate", "ate"},
        // What was completed while typing keeps the candidate's case.
        {"none", "norx", "Norx", ""},
    };
    for (const auto& c : cases) {
        field.clear();
        QTest::keyClicks(&field, c.typed);
        EXPECT_EQ(field.text(), c.text) << c.name;
        EXPECT_EQ(field.selectedText(), c.selected) << c.name;
        EXPECT_TRUE(field.isModified()) << c.name;
    }

    // Deleting the completed rest offers nothing new.
    field.clear();
    QTest::keyClicks(&field, "nor");
    // "nor" leaves Northwind on show with "thwind" selected, so one backspace removes just that
    // selection and "Nor" remains.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "Nor");
    // The right arrow drops the completion on show.
    QTest::keyClicks(&field, "t");
    EXPECT_EQ(field.text(), "Northwind");
    QTest::keyClick(&field, Qt::Key_Right);
    EXPECT_EQ(field.text(), "Nort");
    EXPECT_FALSE(field.hasSelectedText());
}

TEST(ZEPHAutoCompletingTextView, CandidatesComeFromTheKeyPathOrTheSourceWhenEditingBegins) {
    ZEPHAutoCompletingTextView field;
    field.setCompletionKeyPath("name");
    field.setCompletionArray({QVariantMap{{"name", "Ink Press"}}});
    EXPECT_EQ(field.candidates(), QStringList{"Ink Press"});
    int asked = 0;
    field.setCompletionSource([&] {
        ++asked;
        return QStringList{"Ironclad"};
    });
    // The event is sent by hand because the field is never shown here, and gaining focus is what
    // begins an edit.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&field, &in);
    QTest::keyClicks(&field, "ir");
    EXPECT_EQ(field.text(), "Ironclad");
    EXPECT_EQ(asked, 1) << "once per edit, not per key";
}

}  // namespace
}  // namespace vlm
