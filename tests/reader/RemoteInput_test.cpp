// labels: reader fullscreen
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "FullScreenInputSupport.h"
#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "reader/views/KeyboardRemoteSource.h"
#include "reader/logic/RemoteButtonHandler.h"
#include "reader/logic/RemoteClickInterpreter.h"
#include "reader/logic/RemoteControlInput.h"

namespace vlm {
namespace {

using test::RecordingTarget;
using test::TestSettings;
using C = ReaderCommand;

// Collects qWarning output while alive.
class LogCapture {
public:
    // Starts from an empty list, because the list is static and would still hold what an earlier
    // capture collected. The handler ignores the message type, so messages of other levels are
    // recorded too.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            lines() << msg;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function pointer as its message handler: the lambda can
    // capture nothing and so cannot reach a member.
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    // The handler that was in place before, put back on destruction so that later tests log as
    // usual.
    QtMessageHandler previous_;
};

// A button handler wired to a recording target. Tests press buttons on it and read the commands,
// with their senders, from target.sent. With initialValues false, the settings hold no command for
// a button.
struct Remote {
    explicit Remote(bool initialValues = true) : settings(initialValues) {
        target.docInfo = &info;
        handler.setUserActivityCall([this] { ++activity; });
    }
    // The members are built in this order, and the handler takes the target, the window and the
    // settings controller, so it must stay below them.
    TestSettings settings;
    KeyValueDictionary info{{{"pageMode", 0}}};
    RecordingTarget target;
    QObject window;
    RemoteButtonHandler handler{target, &window, &settings.controller};
    int activity = 0;
};

// Each row gives a button code, the document's page mode and the command expected from a press;
// nullopt means that nothing may be sent. Holds turn pages and swap direction in mode 2, while the
// plain left and right scrolls keep theirs.
TEST(RemoteButtons, InitialSettingsMapEachButtonPress) {
    const struct {
        int code;
        int pageMode;
        std::optional<C> command;
        // The page-turning commands carry the window as their sender; the scrolling ones are sent
        // with a null sender.
        bool withWindowSender;
    } cases[] = {
        {RemoteButtonPlus, 0, C::ScrollPageUp, false},
        {RemoteButtonMinus, 0, C::ScrollPageDown, false},
        {RemoteButtonLeft, 0, C::ScrollPageLeft, false},
        {RemoteButtonRight, 0, C::ScrollPageRight, false},
        {RemoteButtonRightHold, 0, C::GoToNextPage, true},
        {RemoteButtonLeftHold, 0, C::GoToPreviousPage, true},
        {RemoteButtonMenu, 0, std::nullopt, false},
        {RemoteButtonPlay, 0, std::nullopt, false},
        {RemoteButtonPlusHold, 0, std::nullopt, false},
        {RemoteButtonMinusHold, 0, std::nullopt, false},
        {RemoteButtonMenuHold, 0, std::nullopt, false},
        {RemoteButtonPlayHold, 0, std::nullopt, false},
        {RemoteControlSwitched, 0, std::nullopt, false},
        // Manga page mode: forward follows the reading direction.
        {RemoteButtonRightHold, 2, C::GoToPreviousPage, true},
        {RemoteButtonLeftHold, 2, C::GoToNextPage, true},
        {RemoteButtonRight, 2, C::ScrollPageRight, false},
        {RemoteButtonRightHold, 1, C::GoToNextPage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new handler for each row, so the sent list and the activity count hold the result of
        // this one press.
        Remote r;
        r.info.setValueForKey("pageMode", c.pageMode);
        r.handler.remoteButton(c.code, true, 1);
        if (!c.command) {
            EXPECT_TRUE(r.target.sent.empty());
        } else {
            ASSERT_EQ(r.target.sent.size(), 1u);
            EXPECT_EQ(r.target.sent[0].first, *c.command);
            EXPECT_EQ(r.target.sent[0].second, c.withWindowSender ? &r.window : nullptr);
        }
        // A press counts as user activity even when its button has no command.
        EXPECT_EQ(r.activity, 1);
    }
}

// Four releases, one of them with the unmapped code 3, give four activity calls and no command:
// commands belong to the press.
TEST(RemoteButtons, ReleasesOnlyReportActivity) {
    Remote r;
    for (int code : {int(RemoteButtonPlus), int(RemoteButtonRightHold), int(RemoteControlSwitched), 3}) {
        r.handler.remoteButton(code, false, 1);
    }
    EXPECT_TRUE(r.target.sent.empty());
    EXPECT_EQ(r.activity, 4);
}

// The stored number picks the command: 1 to 10 are valid, and the text "7" works like the number
// 7. Values just outside the range (0, 11), a negative one and text that is no number give no
// command.
TEST(RemoteButtons, ActionCodesFromSettings) {
    const struct {
        QVariant action;
        std::optional<C> command;
    } cases[] = {
        {1, C::ScrollPageUp},      {2, C::ScrollPageDown},    {3, C::ScrollPageLeft},
        {4, C::ScrollPageRight},   {5, C::GoToNextPage},      {6, C::GoToPreviousPage},
        {7, C::GoToFirstPage},     {8, C::GoToLastPage},      {9, C::GoToNextComic},
        {10, C::GoToPreviousComic}, {"7", C::GoToFirstPage},  // as the settings file keeps numbers
        {-1, std::nullopt},        {0, std::nullopt},         {11, std::nullopt},
        {"junk", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.toString().toStdString());
        Remote r;
        // Play has no command in the initial settings, as the first table shows, so a command sent
        // here must come from the value just written.
        r.settings.controller.setValue(settings::remoteButtonPlay, c.action);
        r.handler.remoteButton(RemoteButtonPlay, true, 1);
        if (!c.command) {
            EXPECT_TRUE(r.target.sent.empty());
        } else {
            ASSERT_EQ(r.target.sent.size(), 1u);
            EXPECT_EQ(r.target.sent[0].first, *c.command);
        }
    }
}

TEST(RemoteButtons, NoSettingValueDoesNothing) {
    Remote r(false);
    for (int code : {int(RemoteButtonPlus), int(RemoteButtonRightHold), int(RemoteButtonLeft)}) r.handler.remoteButton(code, true, 1);
    EXPECT_TRUE(r.target.sent.empty());
}

// Codes 3 and 16384 each leave one log line. RemoteControlSwitched sends no command either, but it
// is a known code and must stay out of the log.
TEST(RemoteButtons, UnmappedCodesAreLoggedAndIgnored) {
    Remote r;
    // Made after the handler, so messages from the set-up are not counted. The comparison below is
    // exact: one extra line would fail it.
    LogCapture log;
    r.handler.remoteButton(3, true, 1);
    r.handler.remoteButton(RemoteControlSwitched, true, 1);
    r.handler.remoteButton(16384, true, 1);
    EXPECT_TRUE(r.target.sent.empty());
    EXPECT_EQ(LogCapture::lines(),
              QStringList({"Unmapped event for button 3", "Unmapped event for button 16384"}));
}

TEST(RemoteButtons, WithoutADocumentTheWesternMappingApplies) {
    Remote r;
    // With no document info there is no page mode to ask for, and a right hold goes to the next
    // page, as it does in mode 0.
    r.target.docInfo = nullptr;
    r.handler.remoteButton(RemoteButtonRightHold, true, 1);
    ASSERT_EQ(r.target.sent.size(), 1u);
    EXPECT_EQ(r.target.sent[0].first, C::GoToNextPage);
}

// The click interpreter's output for a script of raw events ('d' down, 'u'
// up, 'h' the hold delay passing).
struct Event {
    // 'h' events leave the code at 0, since the delay belongs to whichever button is down.
    char kind;
    int code = 0;
};
using Reported = std::vector<std::pair<int, bool>>;

// Plays a script through a new interpreter and returns the reports as pairs of code and pressed
// state, in order. The hold delay is passed by calling holdTimeout directly, so no test waits for
// a timer. The sink's third argument is not recorded.
Reported interpret(const std::vector<Event>& script, bool simulateHold = true) {
    Reported out;
    RemoteClickInterpreter interpreter([&](int code, bool down, int) { out.emplace_back(code, down); });
    interpreter.setSimulatesHoldEvents(simulateHold);
    for (const Event& e : script) {
        if (e.kind == 'h')
            interpreter.holdTimeout();
        else
            interpreter.rawButton(e.code, e.kind == 'd');
    }
    return out;
}

// With hold simulation a press is kept back until its meaning is known: a release makes it a
// click, the delay makes it a hold with its own code. In "second button ends the first", right's
// down reports nothing, left's down reports right pressed and released, right's late release is
// dropped, and left's release reports left's click.
TEST(RemoteClicks, PressesAndHolds) {
    const int R = RemoteButtonRight, L = RemoteButtonLeft;
    const struct {
        const char* name;
        std::vector<Event> script;
        bool simulateHold;
        Reported expected;
    } cases[] = {
        {"click is reported on release", {{'d', R}, {'u', R}}, true, {{R, true}, {R, false}}},
        {"nothing before release", {{'d', R}}, true, {}},
        {"hold", {{'d', R}, {'h'}, {'u', R}}, true, {{RemoteButtonRightHold, true}, {RemoteButtonRightHold, false}}},
        {"hold delay after release", {{'d', R}, {'u', R}, {'h'}}, true, {{R, true}, {R, false}}},
        {"auto-repeat swallowed", {{'d', R}, {'d', R}, {'d', R}, {'u', R}}, true, {{R, true}, {R, false}}},
        {"auto-repeat while held", {{'d', R}, {'h'}, {'d', R}, {'u', R}}, true,
         {{RemoteButtonRightHold, true}, {RemoteButtonRightHold, false}}},
        {"second button ends the first", {{'d', R}, {'d', L}, {'u', R}, {'u', L}}, true,
         {{R, true}, {R, false}, {L, true}, {L, false}}},
        {"second button ends a hold", {{'d', R}, {'h'}, {'d', L}, {'u', L}}, true,
         {{RemoteButtonRightHold, true}, {RemoteButtonRightHold, false}, {L, true}, {L, false}}},
        {"release without press", {{'u', R}, {'h'}}, true, {}},
        {"switched remote passes through", {{'d', RemoteControlSwitched}}, true, {{RemoteControlSwitched, true}}},
        {"unknown code passes through", {{'d', 3}, {'u', 3}}, true, {{3, true}, {3, false}}},
        {"without hold simulation", {{'d', R}, {'d', R}, {'h'}, {'u', R}}, false, {{R, true}, {R, false}}},
        {"stray release without simulation", {{'u', R}}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(interpret(c.script, c.simulateHold), c.expected);
    }
}

TEST(RemoteClicks, ASinkThatEndsTheInterpreterIsSafe) {
    // The press's command may close the full screen, and the interpreter with it.
    std::unique_ptr<RemoteClickInterpreter> interpreter;
    // One click would give two reports, pressed and released. The sink destroys the interpreter
    // during the first, so the count must stop at 1.
    int reports = 0;
    interpreter = std::make_unique<RemoteClickInterpreter>([&](int, bool, int) {
        ++reports;
        interpreter.reset();
    });
    // Simulation puts both reports into the release call, so the interpreter is destroyed between
    // them, while its own method is still running.
    interpreter->setSimulatesHoldEvents(true);
    interpreter->rawButton(RemoteButtonRight, true);
    interpreter->rawButton(RemoteButtonRight, false);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(interpreter);
}

// Runs the whole chain from a scripted source through the interpreter and the handler to the
// recording target, so a test sends raw button events and reads commands.
struct ScriptedRemote {
    ScriptedRemote() { target.docInfo = &info; }
    std::unique_ptr<RemoteControlInput> start(bool available = true) {
        auto source = std::make_unique<ScriptedRemoteSource>();
        source->available = available;
        // Kept before the move empties the local pointer. It does not own the source, so use it
        // only while the input returned by start is alive.
        this->source = source.get();
        return RemoteControlInput::start(std::move(source), target, &window, &settings.controller);
    }
    TestSettings settings;
    KeyValueDictionary info{{{"pageMode", 0}}};
    RecordingTarget target;
    QObject window;
    ScriptedRemoteSource* source = nullptr;
};

// Tries an unavailable source, then an available one with the setting off, and expects no input
// from either. With both conditions met, the source listens until stop is called.
TEST(RemoteControl, StartsOnlyWhenEnabledAndAvailable) {
    ScriptedRemote r;
    EXPECT_EQ(r.start(false), nullptr);
    r.settings.controller.setValue(settings::enableAppleRemote, false);
    EXPECT_EQ(r.start(true), nullptr);
    r.settings.controller.setValue(settings::enableAppleRemote, true);
    auto input = r.start(true);
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(r.source->isListening());
    EXPECT_TRUE(input->interpreter().simulatesHoldEvents());
    input->stop();
    EXPECT_FALSE(r.source->isListening());
}

// The press alone sends nothing, because it could still become a hold; the release sends the
// scroll. The second half holds the same button in page mode 2, where a right hold goes back a
// page.
TEST(RemoteControl, PressActsOnceAndHoldTurnsThePage) {
    ScriptedRemote r;
    auto input = r.start();
    ASSERT_NE(input, nullptr);
    input->handler().setUserActivityCall([] {});
    r.source->send(RemoteButtonRight, true);
    EXPECT_TRUE(r.target.sent.empty());
    r.source->send(RemoteButtonRight, false);
    ASSERT_EQ(r.target.sent.size(), 1u);
    EXPECT_EQ(r.target.sent[0].first, C::ScrollPageRight);

    r.info.setValueForKey("pageMode", 2);
    r.source->send(RemoteButtonRight, true);
    input->interpreter().holdTimeout();
    r.source->send(RemoteButtonRight, false);
    // One command more than before: the release that ends the hold adds none of its own.
    ASSERT_EQ(r.target.sent.size(), 2u);
    EXPECT_EQ(r.target.sent[1], std::make_pair(C::GoToPreviousPage, static_cast<QObject*>(&r.window)));
}

// Media keys as the remote's buttons.
class KeyWindow : public QWidget {
public:
    // Counts the key presses that reach the window, which are those the remote source did not
    // take.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        ++keys;
        e->accept();
    }
};

void sendKey(QWidget* to, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}

// The source must catch media keys sent to a child of its window, leave other keys and other
// windows alone, and let go of the keys once it stops listening.
TEST(KeyboardRemote, MediaKeysOfItsWindowBecomeButtons) {
    KeyWindow window, other;
    auto* child = new QLineEdit(&window);
    KeyboardRemoteSource source(&window);
    Reported reported;
    ASSERT_TRUE(source.startListening([&](int code, bool down) { reported.emplace_back(code, down); }));

    const struct {
        int key;
        int button;
    } keys[] = {
        {Qt::Key_VolumeUp, RemoteButtonPlus},         {Qt::Key_VolumeDown, RemoteButtonMinus},
        {Qt::Key_Menu, RemoteButtonMenu},             {Qt::Key_MediaPlay, RemoteButtonPlay},
        {Qt::Key_MediaTogglePlayPause, RemoteButtonPlay}, {Qt::Key_MediaNext, RemoteButtonRight},
        {Qt::Key_MediaPrevious, RemoteButtonLeft},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        reported.clear();
        sendKey(child, QEvent::KeyPress, k.key);
        // Some platforms send auto-repeat as pairs of release and press. The four events of this
        // loop must still come out as one press and one release.
        sendKey(child, QEvent::KeyRelease, k.key, true);  // auto-repeat pair
        sendKey(child, QEvent::KeyPress, k.key, true);
        sendKey(child, QEvent::KeyRelease, k.key);
        EXPECT_EQ(reported, Reported({{k.button, true}, {k.button, false}}));
    }
    EXPECT_EQ(child->text(), QString());

    reported.clear();
    sendKey(&window, QEvent::KeyPress, Qt::Key_A);
    sendKey(&other, QEvent::KeyPress, Qt::Key_MediaNext);
    EXPECT_TRUE(reported.empty());
    // The letter key passed through to the window, while the media keys sent to its child before
    // did not; otherwise the count would be higher.
    EXPECT_EQ(window.keys, 1);
    EXPECT_EQ(other.keys, 1);

    // The same key that was a button before is now an ordinary one, so the window's count goes
    // from 1 to 2.
    source.stopListening();
    sendKey(&window, QEvent::KeyPress, Qt::Key_MediaNext);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(window.keys, 2);
}

}  // namespace
}  // namespace vlm
