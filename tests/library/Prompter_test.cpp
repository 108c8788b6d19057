// labels: progress
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "library/QtPrompter.h"
#include "library/ScriptedPrompter.h"
#include "support/ModalDialogs.h"

namespace vlm {
namespace {

// Acts on the message box as soon as it is up.
void whenAlertShows(std::function<void(QMessageBox*)> act) { test::whenModalShows<QMessageBox>(std::move(act)); }

// The button order matters: runAlert answers with an index, so 0 means "OK" and 1 means "Cancel"
// throughout these tests.
Alert upgradeAlert() {
    Alert alert;
    alert.message = "Found Existing Comic Library";
    alert.informativeText = "Upgrade data to current version of Vellumine?";
    alert.buttons = {"OK", "Cancel"};
    alert.style = Alert::Style::Informational;
    return alert;
}

TEST(QtPrompter, AnswersTheButtonPressed) {
    enum class Act { ClickSecond, Return, Escape };
    struct Case {
        Act act;
        int answer;
    } cases[] = {{Act::ClickSecond, 1}, {Act::Return, 0}, {Act::Escape, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.act));
        QString shownText, shownInfo;
        // Set up before runAlert, which does not return until the box is answered. The texts are
        // copied out while the box is up and compared only afterwards.
        whenAlertShows([&](QMessageBox* box) {
            shownText = box->text();
            shownInfo = box->informativeText();
            switch (c.act) {
            case Act::ClickSecond:
                for (auto* b : box->buttons())
                    if (b->text() == "Cancel") b->click();
                break;
            case Act::Return: QTest::keyClick(box, Qt::Key_Return); break;
            case Act::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
            }
        });
        QtPrompter prompter;
        EXPECT_EQ(prompter.runAlert(upgradeAlert()), c.answer);
        EXPECT_EQ(shownText, "Found Existing Comic Library");
        EXPECT_EQ(shownInfo, "Upgrade data to current version of Vellumine?");
    }
}

TEST(QtPrompter, ADismissedAlertEndsWithoutAnAnswer) {
    QtPrompter prompter;
    prompter.dismissAlert();  // none is up: nothing happens
    bool shown = false;
    whenAlertShows([&](QMessageBox*) {
        shown = true;
        // Dismissing from inside the running alert makes the waiting runAlert return Dismissed
        // instead of a button index.
        prompter.dismissAlert();
    });
    EXPECT_EQ(prompter.runAlert(upgradeAlert()), Prompter::Dismissed);
    // Proves that the box really came up, so the result can't stem from an alert that never
    // showed.
    EXPECT_TRUE(shown);
}

TEST(ScriptedPrompter, RecordsAlertsAndAnswersFromItsQueue) {
    ScriptedPrompter prompter;
    // Answers are used up in order, given by title or by index: "Cancel" yields 1, 0 yields 0,
    // "Retry" matches no button and yields Dismissed, and the fourth alert finds the queue empty.
    prompter.answer("Cancel");
    prompter.answer(0);
    prompter.answer("Retry");  // no such button
    EXPECT_EQ(prompter.runAlert(upgradeAlert()), 1);
    EXPECT_EQ(prompter.runAlert(upgradeAlert()), 0);
    EXPECT_EQ(prompter.runAlert(upgradeAlert()), Prompter::Dismissed);
    EXPECT_EQ(prompter.runAlert(upgradeAlert()), Prompter::Dismissed) << "an empty queue refuses";
    // Alerts that got no valid answer are recorded too, hence four and not two.
    EXPECT_EQ(prompter.alerts().size(), 4);
}

TEST(Prompter, SharedIsReplacedForAScopeAndPresentsErrors) {
    ScriptedPrompter scripted;
    {
        // The inner block ends the replacement before the checks, so the comparison below sees the
        // shared prompter after the scope has closed.
        ScopedPrompter scope(&scripted);
        Error error;
        setError(&error, "Vellumine", 0, "Can't create directory at path (/x)");
        Prompter::shared().presentError(error);
    }
    EXPECT_NE(&Prompter::shared(), static_cast<Prompter*>(&scripted));
    ASSERT_EQ(scripted.alerts().size(), 1);
    // The error's text becomes the alert's message, with "OK" as the sole button.
    EXPECT_EQ(scripted.alerts().first().message, "Can't create directory at path (/x)");
    EXPECT_EQ(scripted.alerts().first().buttons, QStringList{"OK"});
}

}  // namespace
}  // namespace vlm
