// labels: progress
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "library/ScriptedProgressSession.h"
#include "library/TSRIndexerDialogController.h"
#include "library/TSRProgressHandler.h"

namespace vlm {
namespace {

// A job over `items` items in the shape every batch uses: a checkpoint
// before each item. Answers how many items were done.
int runJob(ProgressSession& session, int items, bool resume, int* asked = nullptr) {
    // Beginning the session comes first, then the maximum is set, then one run draws the window.
    // That drawing run counts as run 1 wherever a test presses the button at a numbered run.
    session.beginModalSession();
    session.setValueForKeyPath("properties.maxIndex", items);
    session.runModalSession();
    int done = 0;
    for (int i = 0; i < items; ++i) {
        // A false answer ends the loop before the item is counted, so done holds finished items
        // only. The question is counted inside the lambda, which shows whether checkpoint() really
        // asked or went straight on.
        if (!session.checkpoint([&] {
                if (asked) ++*asked;
                return resume;
            }))
            break;
        ++done;
        // currentIndex is set after the item is done, so when the job stops it equals the number
        // returned.
        session.setValueForKeyPath("properties.currentIndex", done);
    }
    // A stopped job leaves the loop by break and so ends its session and closes its window just as
    // a finished one does.
    session.endModalSession();
    session.closeWindow();
    return done;
}

TEST(IndexerDialog, ButtonStopsTheSessionUntilANewOneBegins) {
    TSRIndexerDialogController dialog;
    dialog.beginModalSession();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.runModalSession());
    dialog.defaultButton()->click();
    EXPECT_FALSE(dialog.runModalSession());
    EXPECT_FALSE(dialog.runModalSession()) << "a stop lasts until the session is restarted";

    // Resuming: the same window carries on in a new session.
    EXPECT_TRUE(dialog.checkpoint([] { return true; }));
    // The window must stay up through the question and the restart; a new session does not mean a
    // new window.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.runModalSession());

    dialog.defaultButton()->click();
    // Declining leaves the session stopped, and the job still has to end it and close the window
    // itself, as the next two lines do.
    EXPECT_FALSE(dialog.checkpoint([] { return false; }));
    dialog.endModalSession();
    dialog.closeWindow();
    EXPECT_FALSE(dialog.isVisible());
}

// Three ways of stopping are crossed with both states of isCancelHidden. A visible button makes
// all three stop the session, a hidden one makes all three harmless.
TEST(IndexerDialog, EscapeAndCloseBoxStopOnlyAVisibleButton) {
    enum class Action { Escape, CloseBox, Click };
    struct Case {
        bool hidden;
        Action action;
        bool stops;
    } cases[] = {
        {false, Action::Escape, true},  {false, Action::CloseBox, true},
        {false, Action::Click, true},   {true, Action::Escape, false},
        {true, Action::CloseBox, false}, {true, Action::Click, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << " action " << int(c.action));
        TSRIndexerDialogController dialog;
        // The button is hidden before the session begins, so it is already out of sight when the
        // first run draws the window.
        dialog.setValueForKeyPath("properties.isCancelHidden", c.hidden);
        dialog.beginModalSession();
        ASSERT_TRUE(dialog.runModalSession());
        EXPECT_EQ(dialog.defaultButton()->isVisible(), !c.hidden);
        switch (c.action) {
        case Action::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        case Action::CloseBox: dialog.close(); break;
        // A hidden button cannot be clicked by a user, so the test calls cancel() directly. For
        // the hidden row this shows that cancel() itself respects isCancelHidden and does not rely
        // on the button being out of reach.
        case Action::Click: dialog.cancel(); break;
        }
        EXPECT_EQ(dialog.runModalSession(), !c.stops);
        EXPECT_TRUE(dialog.isVisible()) << "only the job closes the window";
        // closeWindow() is what takes the window down; close(), used for the close box above,
        // leaves it visible.
        dialog.closeWindow();
    }
}

TEST(IndexerDialog, PropertiesDriveTheControls) {
    TSRIndexerDialogController dialog;
    // No session is begun in this test, so the controls must follow each property as it is set and
    // not wait for a run.
    dialog.setValueForKeyPath("properties.windowTitle", "Comic Importer");
    dialog.setValueForKeyPath("properties.message", "Scanning Comic Archives...");
    dialog.setValueForKeyPath("properties.filename", "<b>X.cbz</b>");
    dialog.setValueForKeyPath("properties.statusString", "3 imported");
    dialog.setValueForKeyPath("properties.defaultButtonTitle", "Stop");
    dialog.setValueForKeyPath("properties.maxIndex", 10);
    dialog.setValueForKeyPath("properties.currentIndex", 4);

    EXPECT_EQ(dialog.windowTitle(), "Comic Importer");
    EXPECT_EQ(dialog.findChild<QLabel*>("message")->text(), "Scanning Comic Archives...");
    EXPECT_EQ(dialog.findChild<QLabel*>("filename")->text(), "<b>X.cbz</b>");
    EXPECT_EQ(dialog.findChild<QLabel*>("filename")->textFormat(), Qt::PlainText)
        << "file names are shown as they are, never as markup";
    EXPECT_EQ(dialog.findChild<QLabel*>("statusString")->text(), "3 imported");
    EXPECT_EQ(dialog.defaultButton()->text(), "Stop");
    // The bar is looked up once and the pointer is used again below, so later property changes
    // must update this same widget.
    auto* bar = dialog.findChild<QProgressBar*>("progress");
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(dialog.valueForKeyPath("properties.currentIndex").toInt(), 4);
    EXPECT_EQ(dialog.properties().value("message").toString(), "Scanning Comic Archives...");

    // An index beyond the maximum, or an empty job, keeps a sane determinate bar.
    dialog.setValueForKeyPath("properties.maxIndex", 0);
    // Qt shows a busy indicator when a progress bar's minimum and maximum are both 0, so a maximum
    // of 0 becomes 1. The current index is still 4 from above and is held to that maximum, which
    // gives a value of 1.
    EXPECT_EQ(bar->maximum(), 1);
    EXPECT_EQ(bar->value(), 1);
}

TEST(IndexerDialog, SummaryWaitsForReturnOnTheDefaultButton) {
    TSRIndexerDialogController dialog;
    // The job hid its button, yet the summary can only be answered through it, so showSummary()
    // has to make it usable again.
    dialog.setValueForKeyPath("properties.isCancelHidden", true);
    dialog.beginModalSession();
    dialog.runModalSession();
    // The key press must be queued before showSummary(), which does not return until the button is
    // pressed. The timer fires inside that wait; placed after the call, it would never be reached.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Return); });
    dialog.showSummary("Done", "Examined 3 comics...");
    EXPECT_EQ(dialog.defaultButton()->text(), "OK");
    EXPECT_EQ(dialog.findChild<QLabel*>("message")->text(), "Done");
    EXPECT_EQ(dialog.findChild<QLabel*>("filename")->text(), "Examined 3 comics...");
    EXPECT_FALSE(dialog.defaultButton()->isDefault()) << "the default button is given up again";
    dialog.endModalSession();
    dialog.closeWindow();
}

TEST(ScriptedSession, CancelAndResume) {
    struct Case {
        int pressAt;      // run at which the button is pressed (0: never)
        bool hidden;      // isCancelHidden
        bool resume;      // the user's answer
        int done;         // items finished
        int sessions;     // modal sessions begun
        int asked;        // questions asked
    } cases[] = {
        {0, false, false, 5, 1, 0},
        {3, false, true, 5, 2, 1},   // run 1 draws, run 3 is before the second item
        {3, false, false, 1, 1, 1},
        {3, true, false, 5, 1, 0},   // a hidden button cannot stop the job
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << c.pressAt << " hidden " << c.hidden);
        ScriptedProgressSession session;
        // A 0 means that no press is scheduled at all. In the rows with 3, run 1 is the drawing
        // run, run 2 the checkpoint before item 1 and run 3 the one before item 2, so one item is
        // done at the press. Resuming then gives 5 items and 2 sessions, declining gives 1 item
        // and 1 session.
        if (c.pressAt) session.pressButtonAtRun(c.pressAt);
        session.setValueForKeyPath("properties.isCancelHidden", c.hidden);
        int asked = 0;
        EXPECT_EQ(runJob(session, 5, c.resume, &asked), c.done);
        EXPECT_EQ(session.sessionsBegun(), c.sessions);
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(session.isClosed());
        // In every row at least one item is done, so currentIndex has been set and can be compared
        // with the count.
        EXPECT_EQ(session.valueForKeyPath("properties.currentIndex").toInt(), c.done);
    }
}

TEST(ScriptedSession, SummaryLeavesTheButtonPressable) {
    ScriptedProgressSession session;
    session.setValueForKeyPath("properties.isCancelHidden", true);
    session.beginModalSession();
    session.showSummary("All done", "Examined 2 comics...");
    EXPECT_EQ(session.properties().value("defaultButtonTitle").toString(), "OK");
    EXPECT_FALSE(session.properties().value("isCancelHidden").toBool());
    const QStringList& log = session.log();
    // indexOf gives -1 for an entry that was never logged, so this is checked before the position
    // is used.
    const auto on = log.indexOf("default on");
    ASSERT_GE(on, 0);
    // The comparison runs to the end of the log, so it fixes the order and also shows that nothing
    // follows: the button becomes the default, the wait happens, and the default is given up.
    EXPECT_EQ(log.mid(on), (QStringList{"default on", "wait", "default off"}));
}

// A trailing slash is dropped before splitting, so "/Comics/Series/" gives "Series" in "/Comics".
// The root has nothing to split and is its own folder and its own name, while a bare file name has
// an empty folder.
TEST(ProgressHandler, SplitsThePathIntoFolderAndFileName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* file;
    } cases[] = {
        {"/Comics/Series/X.cbz", "/Comics/Series", "X.cbz"},
        {"", "", ""},
        {"/X.cbz", "/", "X.cbz"},
        {"X.cbz", "", "X.cbz"},
        {"/Comics/Series/", "/Comics", "Series"},
        {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TSRProgressHandler::directoryOfPath(c.path), QString(c.folder));
        EXPECT_EQ(TSRProgressHandler::lastComponentOfPath(c.path), QString(c.file));
    }
}

TEST(ProgressHandler, ShowsUntilTheCallerClosesIt) {
    TSRProgressHandler handler;
    // The message is set before the window is shown and must still be there afterwards, since
    // showing a path fills in only the folder and the file name.
    handler.setMessage("Initialising...");
    handler.showWindowForPath("/Comics/Series/X.cbz");
    EXPECT_TRUE(handler.isVisible());
    EXPECT_TRUE(handler.isIndicatorRunning());
    EXPECT_EQ(handler.oMessage()->text(), "Initialising...");
    EXPECT_EQ(handler.oDirectory()->text(), "/Comics/Series");
    EXPECT_EQ(handler.oFileName()->text(), "X.cbz");

    handler.oCancelButton()->click();
    QTest::keyClick(&handler, Qt::Key_Escape);
    handler.close();
    EXPECT_TRUE(handler.isVisible()) << "Cancel, Escape and the close box do nothing";

    handler.closeWindow();
    EXPECT_FALSE(handler.isVisible());
    EXPECT_FALSE(handler.isIndicatorRunning());

    // The same handler is shown again after being closed. An empty path has to clear both labels,
    // or the folder and file name of the earlier path would remain.
    handler.showWindowForPath("");
    EXPECT_TRUE(handler.oDirectory()->text().isEmpty());
    EXPECT_TRUE(handler.oFileName()->text().isEmpty());
    handler.closeWindow();
}

}  // namespace
}  // namespace vlm
