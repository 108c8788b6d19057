// labels: reader fullscreen
#include <gtest/gtest.h>

#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "platform/DelayedCall.h"
#include "platform/UserDefaults.h"
#include "reader/window/FullScreenWindow.h"
#include "PrivateHome.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <memory>
#include <vector>

using vlm::FullScreenWindow;

namespace {

// The pointer only gives the registration somewhere to run before main. Googletest owns the
// environment from then on, so nothing here reads or deletes it.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

// What the reading window heard from the full-screen window.
struct ClientLog {
    // Senders are logged only so that their addresses can be compared.
    std::vector<std::pair<QString, QObject*>> commands;
    QStringList validated;
    // The verdict given on each menu question; MenuValidation turns it to false for its last
    // check.
    bool answer = true;
    int becameMain = 0;
    int closed = 0;
};

// The window takes ownership of its client, so the client writes into a log it holds by reference.
// The log belongs to the fixture and can still be read once the window has destroyed the client.
struct FakeClient : vlm::FullScreenWindowClient {
    explicit FakeClient(ClientLog& log) : log(log) {}
    void performFullScreenCommand(const QString& action, QObject* sender) override {
        log.commands.push_back({action, sender});
    }
    bool validateFullScreenCommand(const QString& action, QString* title) override {
        log.validated << action;
        // The title pointer may be null. The recognisable text shows whether a title came from
        // here or from the full-screen window itself.
        if (title) *title = QStringLiteral("from the reading window");
        return log.answer;
    }
    void fullScreenWindowDidBecomeMain() override { ++log.becameMain; }
    void fullScreenDidClose() override { ++log.closed; }
    vlm::KeyValueCoding* viewingRecord() const override { return nullptr; }
    ClientLog& log;
};

struct OverlayLog {
    int fadeIns = 0;
    int fadeOuts = 0;
    int closes = 0;
    bool pointerOver = false;
};

// Counts fades instead of drawing them. Every overlay the fixture's maker builds writes to the
// same log, so counts add up across the windows of one test. The widget it hands out is its own
// member and lives exactly as long as the overlay.
struct FakeOverlay : vlm::FullScreenOverlay {
    explicit FakeOverlay(OverlayLog& log) : log(log) {}
    QWidget* widget() override { return &view; }
    void placeForScreen(QScreen*) override {}
    void fadeIn() override { ++log.fadeIns; }
    void fadeOut() override { ++log.fadeOuts; }
    // Answered from the log, so a test decides where the pointer rests without moving the real
    // one.
    bool mouseLocationInWindow() const override { return log.pointerOver; }
    void close() override { ++log.closes; }
    OverlayLog& log;
    QWidget view;
};

struct SourceLog {
    bool available = true;
    double interval = 0;
    int starts = 0;
    int stops = 0;
    int polls = 0;
};

// Plays the remote as well as the motion sensor; which of them it is depends only on the log the
// maker passes in.
struct FakeSource : vlm::FullScreenInputSource {
    explicit FakeSource(SourceLog& log) : log(log) {}
    bool start() override {
        // The attempt is counted even when it fails, so a count of 0 means the source was not
        // tried at all. After a false result the window is expected to keep no source and not to
        // call stop() on it.
        ++log.starts;
        return log.available;
    }
    void stop() override { ++log.stops; }
    double pollInterval() const override { return log.interval; }
    void poll() override { ++log.polls; }
    SourceLog& log;
};

void setSetting(const char* key, const QVariant& value) {
    // The controller is shared by the whole process, so a key changed through this helper also has
    // to be in TearDown's list of reverted keys.
    vlm::UserDefaultsController::shared().setValue(QString::fromLatin1(key), value);
}

class FullScreen : public testing::Test {
protected:
    void SetUp() override {
        // Settings and makers must be in place before the window is built: the constructor already
        // reads the settings and creates the input sources, which is why tests find remoteSource()
        // set without showing the window.
        vlm::UserDefaultsController::shared().setInitialValues(vlm::defaultSettings());
        FullScreenWindow::setOverlayMaker(
            [this](FullScreenWindow&) { return std::make_unique<FakeOverlay>(overlay); });
        FullScreenWindow::setRemoteSourceMaker(
            [this](FullScreenWindow&) { return std::make_unique<FakeSource>(remote); });
        FullScreenWindow::setMotionSourceMaker(
            [this](FullScreenWindow&) { return std::make_unique<FakeSource>(motion); });
        content = new QWidget;
        window = new FullScreenWindow(content, nullptr);
        window->setComicWindowController(std::make_unique<FakeClient>(client));
    }
    void TearDown() override {
        // Either object may be gone already, for instance after a close; its QPointer is then null
        // and the delete does nothing. The window goes first because it may still be the parent of
        // the content. If it takes the content with it, the second delete sees null; otherwise the
        // second delete frees it.
        delete window.data();
        delete content.data();
        // The makers are static and capture this fixture, so they are cleared before it dies.
        // Otherwise a window opened by a later test would call into a destroyed object.
        FullScreenWindow::setOverlayMaker({});
        FullScreenWindow::setRemoteSourceMaker({});
        FullScreenWindow::setMotionSourceMaker({});
        for (const char* key : {vlm::settings::showFullScreenOSD, vlm::settings::enableAppleRemote,
                                vlm::settings::enableMotionSensor})
            vlm::UserDefaultsController::shared().revertToInitialValue(QString::fromLatin1(key));
        // The override cursor belongs to the whole application, so each test has to end with none
        // left, however its window was closed or deleted.
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    void moveMouse(QWidget* over) {
        // The event is delivered directly and synchronously, so the result does not depend on the
        // platform or on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(over, &move);
    }

    ClientLog client;
    OverlayLog overlay;
    SourceLog remote;
    SourceLog motion;
    // Guarded pointers, because closing deletes the window later and a parent can delete the
    // content; both tests and TearDown ask whether the object still exists.
    QPointer<QWidget> content;
    QPointer<FullScreenWindow> window;
};

TEST_F(FullScreen, ForwardsReadingCommandsAndSwallowsDisabledOnes) {
    QObject sender;
    for (const QString& action : FullScreenWindow::forwardedCommands()) {
        // Emptied on each pass, so a size of 1 means that this action was sent exactly once.
        client.commands.clear();
        EXPECT_TRUE(window->performCommand(action, &sender));
        ASSERT_EQ(client.commands.size(), 1u) << action.toStdString();
        EXPECT_EQ(client.commands[0].first, action);
        EXPECT_EQ(client.commands[0].second, &sender);
    }
    client.commands.clear();
    for (const QString& action : FullScreenWindow::disabledCommands())
        EXPECT_TRUE(window->performCommand(action, &sender)) << action.toStdString();
    // True means the command was dealt with, even if that was by ignoring it. An action in neither
    // list gives false and is not passed to the client.
    EXPECT_FALSE(window->performCommand(QStringLiteral("doShowImageInfoPanel:"), &sender));
    EXPECT_TRUE(client.commands.empty());
}

TEST_F(FullScreen, MenuValidation) {
    struct Case {
        const char* action;
        bool enabled;
        const char* title;
        bool askedReadingWindow;
    };
    // An empty title means the window left the string alone. The last column tells whether the
    // question reached the client: the window settles the blocked commands and its own exit item
    // itself, and passes on reading commands.
    const Case cases[] = {
        {"undo:", false, "", false},
        {"redo:", false, "", false},
        {"openDocument:", false, "", false},
        {"performMiniaturize:", false, "", false},
        {"performZoom:", false, "", false},
        {"arrangeInFront:", false, "", false},
        {"toggleToolbarShown:", false, "", false},
        {"doCustomizeToolbar:", false, "", false},
        {"showHelp:", false, "", false},
        {"myToggleFullScreen:", true, "Exit Full Screen", false},
        {"doGoToNextPage:", true, "from the reading window", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        client.validated.clear();
        QString title;
        EXPECT_EQ(window->validateMenuItem(QString::fromLatin1(c.action), &title), c.enabled);
        EXPECT_EQ(title, QString::fromLatin1(c.title));
        EXPECT_EQ(!client.validated.isEmpty(), c.askedReadingWindow);
    }
    // For a reading command the client's refusal is final. The null title also checks that a
    // caller may ask for the verdict alone.
    client.answer = false;
    EXPECT_FALSE(window->validateMenuItem(QStringLiteral("doGoToNextComic:"), nullptr));
}

TEST_F(FullScreen, EscapeClosesAndHandsTheContentBack) {
    window->showAndFadeIn();
    // Registered as the current window so that the check further down can show that closing clears
    // the registration.
    FullScreenWindow::setCurrent(window);
    ASSERT_EQ(content->parentWidget(), window.data());
    // Keys are sent to the content view, not the window, since that is where they arrive while
    // reading; the window has to notice Escape from there.
    QTest::keyClick(content, Qt::Key_A);  // other keys change nothing
    ASSERT_FALSE(window->isClosing());

    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_EQ(client.closed, 1);
    EXPECT_EQ(overlay.closes, 1);
    EXPECT_EQ(FullScreenWindow::current(), nullptr);
    ASSERT_FALSE(content.isNull());
    EXPECT_EQ(content->parentWidget(), nullptr);  // the reading window's again
    EXPECT_EQ(window->osdWindowController(), nullptr);

    // A second close does nothing; the window is gone after the next turn.
    window->close();
    // The window still exists at this point because its deletion is only posted, so the repeated
    // call reaches a live object and must not notify the client again.
    EXPECT_EQ(client.closed, 1);
    // Runs the posted deletion now instead of waiting for an event loop. The content survives it
    // only because closing has already taken it out of the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(content.isNull());
}

TEST_F(FullScreen, RestingPointerHidesAndTheDisplayFades) {
    // Right after opening, the pointer is due to hide.
    EXPECT_TRUE(vlm::DelayedCall::isPending(window.data(), QStringLiteral("hideMouseCursor")));
    // Called directly instead of waiting for the delayed call to fire.
    window->hideMouseCursor();
    EXPECT_TRUE(window->isMouseCursorHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_EQ(overlay.fadeOuts, 1);

    // Drops the call still pending from opening, so the one found after the move can only have
    // been scheduled by the move.
    vlm::DelayedCall::cancelAll(window.data());
    moveMouse(content);
    EXPECT_FALSE(window->isMouseCursorHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(vlm::DelayedCall::isPending(window.data(), QStringLiteral("hideMouseCursor")));
    EXPECT_EQ(overlay.fadeIns, 1);

    // Resting over the display leaves the pointer and the display as they are.
    overlay.pointerOver = true;
    // The counts show that nothing happened: fadeOuts stays at 1 from the first hide, although
    // this is the second call.
    window->hideMouseCursor();
    EXPECT_FALSE(window->isMouseCursorHidden());
    EXPECT_EQ(overlay.fadeOuts, 1);
    overlay.pointerOver = false;

    // With the display switched off, neither moves nor rests touch it.
    setSetting(vlm::settings::showFullScreenOSD, false);
    // This move goes to the window itself, the earlier one to its content. The setting governs the
    // display only: the pointer is still hidden, while both fade counts stay at 1.
    moveMouse(window);
    window->hideMouseCursor();
    EXPECT_EQ(overlay.fadeIns, 1);
    EXPECT_EQ(overlay.fadeOuts, 1);
    EXPECT_TRUE(window->isMouseCursorHidden());

    // Another window taking over shows the pointer there.
    QEvent deactivated(QEvent::ActivationChange);
    // The window was never shown and so is not active; the event alone makes it look at its state
    // and give the pointer back.
    QCoreApplication::sendEvent(window, &deactivated);
    EXPECT_FALSE(window->isMouseCursorHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Closing shows the pointer again (TearDown checks no override is left).
    window->hideMouseCursor();
    EXPECT_TRUE(window->isMouseCursorHidden());
    window->close();
    EXPECT_FALSE(window->isMouseCursorHidden());
}

TEST_F(FullScreen, FadingInShowsTheDisplayOnce) {
    window->showAndFadeIn();
    EXPECT_EQ(overlay.fadeIns, 1);
    window->fadeIn();
    EXPECT_EQ(overlay.fadeIns, 1);

    setSetting(vlm::settings::showFullScreenOSD, false);
    QWidget view;
    FullScreenWindow quiet(&view, nullptr);
    // Both windows count into the same overlay log, so the second is measured against the count
    // reached so far.
    const int before = overlay.fadeIns;
    quiet.showAndFadeIn();
    EXPECT_EQ(overlay.fadeIns, before);
    // Closing hands the view back. Without that the window would still be its parent and would
    // delete an object that lives on the stack.
    quiet.close();
}

TEST_F(FullScreen, ShowOSDCommand) {
    window->setShowOSD(false);
    EXPECT_EQ(overlay.fadeOuts, 1);
    window->setShowOSD(true);
    EXPECT_EQ(overlay.fadeIns, 1);
    EXPECT_TRUE(vlm::DelayedCall::isPending(window.data(), QStringLiteral("hideMouseCursor")));
}

TEST_F(FullScreen, InputSourcesFollowTheSettingsAndTheWindow) {
    // The fixture's window opened with the initial settings: remote on, motion off.
    EXPECT_NE(window->remoteSource(), nullptr);
    EXPECT_EQ(window->motionSource(), nullptr);
    EXPECT_EQ(motion.starts, 0);
    // The fixture's window is closed before the cases run, because its sources write to the same
    // logs that each case resets.
    window->close();
    EXPECT_EQ(remote.stops, 1);

    struct Case {
        bool remoteOn, remoteAvailable, motionOn, motionAvailable;
        bool haveRemote, haveMotion;
    };
    // A source exists only if its setting is on and it could be started. In the first row the
    // remote is wanted but fails to start, which leaves the motion sensor unaffected.
    const Case cases[] = {
        {true, false, true, true, false, true},  // no remote: full screen goes on without it
        {false, true, true, false, false, false},
        {true, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        remote = {};
        motion = {};
        remote.available = c.remoteAvailable;
        motion.available = c.motionAvailable;
        motion.interval = 2.0;
        setSetting(vlm::settings::enableAppleRemote, c.remoteOn);
        setSetting(vlm::settings::enableMotionSensor, c.motionOn);
        QWidget view;
        auto other = std::make_unique<FullScreenWindow>(&view, nullptr);
        EXPECT_EQ(other->remoteSource() != nullptr, c.haveRemote);
        EXPECT_EQ(other->motionSource() != nullptr, c.haveMotion);
        // Polling depends on the motion sensor alone here: the remote's interval stays 0, so the
        // last row has a remote but no polling.
        EXPECT_EQ(other->isPolling(), c.haveMotion);
        // The motion sensor is read once at once.
        EXPECT_EQ(motion.polls, c.haveMotion ? 1 : 0);
        other->close();
        // A source that failed to start is not stopped: in the first row remote.starts would be 1
        // but stops stays 0.
        EXPECT_EQ(remote.stops, c.haveRemote ? 1 : 0);
        EXPECT_EQ(motion.stops, c.haveMotion ? 1 : 0);
        EXPECT_FALSE(other->isPolling());
        EXPECT_EQ(view.parentWidget(), nullptr);
    }
}

TEST_F(FullScreen, ContentCanBeHandedToAnotherReader) {
    QWidget second;
    window->setContentView(&second);
    // The replaced view is left without a parent, so TearDown's own delete is what frees it.
    EXPECT_EQ(content->parentWidget(), nullptr);
    EXPECT_EQ(second.parentWidget(), window.data());
    EXPECT_EQ(window->takeContentView(), &second);
    EXPECT_EQ(second.parentWidget(), nullptr);
    EXPECT_EQ(window->contentView(), nullptr);
}

TEST_F(FullScreen, BecomingActiveTellsTheReadingWindow) {
    window->show();
    window->activateWindow();
    QCoreApplication::processEvents();
    // Activation is up to the window system, so without it there is nothing to check. The count
    // below is a minimum because the platform may activate the window more than once.
    if (!window->isActiveWindow()) GTEST_SKIP() << "this platform does not activate windows";
    EXPECT_GE(client.becameMain, 1);
}

}  // namespace
