// labels: reader
#include <gtest/gtest.h>

#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "reader/window/ComicCanvasContextMenu.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/window/ComicToolbarCustomizeDialog.h"
#include "reader/logic/ComicViewCommand.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/logic/ComicViewRules.h"
#include "reader/window/ComicDocumentToolbar.h"
#include "PrivateHome.h"

#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QToolBar>

#include <cmath>
#include <memory>
#include <vector>

using vlm::ComicMenuValidation;
using vlm::ComicViewCommand;
using vlm::ComicViewCommands;
using vlm::ComicViewRules;
using vlm::ComicViewState;
using vlm::ComicDocumentToolbar;
using C = vlm::ComicViewCommand;

namespace {

// The dynamic initializer registers the environment before main reaches the tests, so its SetUp
// runs ahead of the first one. GoogleTest owns and deletes the object; the pointer exists only to
// give the registration call somewhere to live, hence maybe_unused.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

// One controller serves the whole process. A value a test writes through it is what the commands
// and toolbars under test read, and it would still be there in the next test if the fixture did
// not put it back.
vlm::UserDefaultsController& defaults() { return vlm::UserDefaultsController::shared(); }

// Every test starts from the initial settings and the default toolbar.
class ViewCommandsTest : public testing::Test {
protected:
    // Registration comes first so that there is an initial value to revert to. A test that writes
    // another setting must have its key added here, or its value leaks into later tests and the
    // results depend on their order.
    void SetUp() override {
        vlm::registerDefaultSettings(defaults());
        for (const char* key : {vlm::settings::scaleFactorMin, vlm::settings::scaleFactorMax,
                                vlm::settings::showFullScreenOSD})
            defaults().revertToInitialValue(QString::fromLatin1(key));
        // Tests that customise the toolbar save the item list under this key, and a toolbar
        // attached later starts from it, so the list must go back before the next test looks at a
        // default toolbar.
        defaults().revertToInitialValue(ComicDocumentToolbar::kSettingsKey);
    }
};

// A reading window stand-in: a viewing record, a 40-page list and a log of
// the commands handed back to the window.
struct FakeHost : vlm::ComicViewCommandHost {
    // Shared ownership lets a canvas view hold the same record as the host, as the lens test does;
    // viewingRecord() only lends out the raw pointer. The starting point is single page, actual
    // size, 100 percent and no rotation, which many expected numbers below build on.
    std::shared_ptr<vlm::KeyValueDictionary> record = std::make_shared<vlm::KeyValueDictionary>(
        QVariantMap{{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.0}, {"rotationAngle", 0.0}});
    // Together with selection 0 this describes the first spread of a comic with no neighbours:
    // forward is possible, back is not. Several tests rely on GoToPreviousPage being refused
    // without setting anything up.
    bool next = true, previous = false, nextComic = false, prevComic = false, drawer = false, fullScreen = false;
    int pages = 40;
    // Zero-based, while the page field shows one-based numbers: selection 4 appears as "5".
    std::optional<int> selection = 0;
    vlm::ComicCanvasView* canvasView = nullptr;
    std::vector<ComicViewCommand> forwarded;
    // One entry per call, in order, so a test can check both the values passed on and that there
    // was no extra call.
    std::vector<bool> osdTold;
    // Runs inside performCommand, while the command is still on the stack. That lets a test do
    // things in the middle of a command, such as destroying the commands object.
    std::function<void(ComicViewCommand)> onForward;
    bool withBookmarks = false;

    vlm::KeyValueCoding* viewingRecord() override { return record.get(); }
    vlm::ComicCanvasView* canvas() override { return canvasView; }
    bool canSelectNext() override { return next; }
    bool canSelectPrevious() override { return previous; }
    bool nextComicExists() override { return nextComic; }
    bool prevComicExists() override { return prevComic; }
    bool isThumbnailDrawerOpen() override { return drawer; }
    bool isInFullScreen() override { return fullScreen; }
    int visiblePageCount() override { return pages; }
    std::optional<int> selectionIndex() override { return selection; }
    void selectPageIndex(int index) override { selection = index; }
    void setFullScreenShowOSD(bool on) override { osdTold.push_back(on); }
    // Null by default, which stands for a window without bookmarks. Otherwise each call makes a
    // new menu without a parent and the fake keeps no pointer to it, so it is up to the caller to
    // own it.
    QMenu* bookmarksMenu() override {
        if (!withBookmarks) return nullptr;
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("No bookmarks"))->setEnabled(false);
        return menu;
    }
    void performCommand(ComicViewCommand command, QObject*) override {
        // Logged before the callback runs, so the entry is there even when the callback destroys
        // the object that sent the command.
        forwarded.push_back(command);
        if (onForward) onForward(command);
    }

    QVariant get(const char* key) const { return record->valueForKey(QString::fromLatin1(key)); }
    // Goes through the record's key-value interface and not through the commands object, so it
    // acts as a change from elsewhere: whatever the toolbar shows afterwards must have come from
    // the record.
    void set(const char* key, const QVariant& v) { record->setValueForKey(QString::fromLatin1(key), v); }
};

// --- validation ---------------------------------------------------------------

struct ValidationRow {
    const char* name;
    ComicViewCommand command;
    // Changes a default-constructed state before the rule is asked, so a row names only what
    // differs from the defaults.
    std::function<void(ComicViewState&)> given;
    bool enabled;
    const char* title;  // nullptr: the rule leaves the title alone
    // Empty means the rule says nothing about a check mark, which is a different answer from
    // false, an explicit unchecked.
    std::optional<bool> checked;
};

TEST(ComicViewRulesTest, MenuValidationOfEveryCommand) {
    // Rows with this run on the default state. The rows show what that is: scale mode 1 (fit
    // window), page mode 0, on-screen display on, no previous page and no neighbouring comics. The
    // zoom rows therefore switch to scale mode 0 first, as fit mode alone already refuses zooming.
    auto none = [](ComicViewState&) {};
    const ValidationRow rows[] = {
        {"next page blocked", C::GoToNextPage, [](ComicViewState& s) { s.canSelectNext = false; }, false, nullptr, {}},
        {"next page", C::GoToNextPage, [](ComicViewState& s) { s.canSelectNext = true; }, true, nullptr, {}},
        {"previous page blocked", C::GoToPreviousPage, none, false, nullptr, {}},
        {"previous page", C::GoToPreviousPage, [](ComicViewState& s) { s.canSelectPrevious = true; }, true, nullptr, {}},
        {"first page", C::GoToFirstPage, none, true, nullptr, {}},
        {"last page", C::GoToLastPage, none, true, nullptr, {}},
        {"go to page", C::GoToPage, none, true, nullptr, {}},
        {"no next comic", C::GoToNextComic, none, false, nullptr, {}},
        {"next comic", C::GoToNextComic, [](ComicViewState& s) { s.nextComicExists = true; }, true, nullptr, {}},
        {"no previous comic", C::GoToPreviousComic, none, false, nullptr, {}},
        {"previous comic", C::GoToPreviousComic, [](ComicViewState& s) { s.prevComicExists = true; }, true, nullptr, {}},
        {"single page checked", C::ShowSinglePage, none, true, nullptr, true},
        {"western unchecked", C::ShowWesternStyle, none, true, nullptr, false},
        {"manga checked", C::ShowMangaStyle, [](ComicViewState& s) { s.pageMode = 2; }, true, nullptr, true},
        {"actual size unchecked in fit", C::DisplayActualSize, none, true, nullptr, false},
        {"fit window checked", C::DisplayZoomToFit, none, true, nullptr, true},
        {"page width checked", C::DisplayPageWidth, [](ComicViewState& s) { s.scaleMode = 2; }, true, nullptr, true},
        {"zoom in in fit mode", C::ZoomIn, none, false, nullptr, {}},
        {"zoom in actual size", C::ZoomIn, [](ComicViewState& s) { s.scaleMode = 0; }, true, nullptr, {}},
        {"zoom in at max", C::ZoomIn, [](ComicViewState& s) { s.scaleMode = 0; s.scaleFactor = 1.8f; }, false, nullptr, {}},
        {"zoom key at max", C::ZoomInIfPossible, [](ComicViewState& s) { s.scaleMode = 0; s.scaleFactor = 1.8f; }, false, nullptr, {}},
        {"zoom out in page width", C::ZoomOut, [](ComicViewState& s) { s.scaleMode = 2; }, false, nullptr, {}},
        {"zoom out actual size", C::ZoomOut, [](ComicViewState& s) { s.scaleMode = 0; }, true, nullptr, {}},
        {"zoom out at min", C::ZoomOut, [](ComicViewState& s) { s.scaleMode = 0; s.scaleFactor = 0.2f; }, false, nullptr, {}},
        {"adjust zoom", C::AdjustZoomFactor, none, true, nullptr, {}},
        {"rotate left", C::RotateLeft, none, true, nullptr, {}},
        {"rotate right", C::RotateRight, none, true, nullptr, {}},
        {"lens off", C::ToggleMagnifyingLens, none, true, "Show Magnifying Lens", false},
        {"lens on", C::ToggleMagnifyingLens, [](ComicViewState& s) { s.showingLens = true; }, true, "Hide Magnifying Lens", true},
        {"drawer closed", C::ToggleThumbnailDrawer, none, true, "Show Thumbnail Drawer", {}},
        {"drawer open", C::ToggleThumbnailDrawer, [](ComicViewState& s) { s.drawerOpen = true; }, true, "Hide Thumbnail Drawer", {}},
        {"window", C::ToggleFullScreen, none, true, "Full Screen", {}},
        {"in full screen", C::ToggleFullScreen, [](ComicViewState& s) { s.inFullScreen = true; }, true, "Exit Full Screen", {}},
        {"osd on", C::ToggleShowFullScreenOSD, none, true, nullptr, true},
        {"osd off", C::ToggleShowFullScreenOSD, [](ComicViewState& s) { s.showFullScreenOSD = false; }, true, nullptr, false},
        {"comic info", C::ShowComicInfoPanel, none, true, nullptr, {}},
        {"image info", C::ShowImageInfoPanel, none, true, nullptr, {}},
        {"image correction", C::ShowImageCorrectionInfoPanel, none, true, nullptr, {}},
        {"colours", C::OrderFrontColorPanel, none, true, nullptr, {}},
        {"customise", C::CustomizeToolbar, none, true, nullptr, {}},
        {"hide pages", C::HideComicPages, none, true, nullptr, {}},
        {"sort pages", C::SortComicPagesByName, none, true, nullptr, {}},
        {"add bookmark", C::AddBookmark, none, true, nullptr, {}},
        {"edit without bookmark", C::EditBookmark, none, false, nullptr, {}},
        {"remove bookmark", C::RemoveBookmark, [](ComicViewState& s) { s.bookmarkExists = true; }, true, nullptr, {}},
    };
    for (const ValidationRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh state for each row, so one row's changes cannot carry over into the next.
        ComicViewState state;
        row.given(state);
        const ComicMenuValidation v = ComicViewRules::validateMenuItem(row.command, state);
        EXPECT_EQ(v.enabled, row.enabled);
        // A null title in the row is compared with an empty QString, so the rule has to leave the
        // title empty when it does not want to change the item's text.
        EXPECT_EQ(v.title, row.title ? QString::fromLatin1(row.title) : QString());
        // Compares the optionals as a whole: a rule that answers false where the row has no value
        // fails, and so does the reverse.
        EXPECT_EQ(v.checked, row.checked);
    }
}

TEST(ComicViewRulesTest, ToolbarValidationDisablesOnlyNavigation) {
    ComicViewState blocked;  // nothing before, after or beside this comic
    // The default state lets the next page be selected, so that has to be switched off for all
    // four navigation commands to be blocked at once.
    blocked.canSelectNext = blocked.canSelectPrevious = false;
    blocked.scaleMode = 1;  // zoom is a menu rule only
    // Walks the whole command table, so a command added later is expected to stay enabled on the
    // toolbar unless it is also listed as navigation below.
    for (const auto& info : vlm::comicViewCommandTable()) {
        SCOPED_TRACE(info.identifier);
        const bool navigation = info.command == C::GoToNextPage || info.command == C::GoToPreviousPage ||
                                info.command == C::GoToNextComic || info.command == C::GoToPreviousComic;
        EXPECT_EQ(ComicViewRules::validateToolbarItem(info.command, blocked), !navigation);
    }
}

// --- limits and fields ----------------------------------------------------------

TEST(ComicViewRulesTest, ZoomStepsStopAtTheLimits) {
    // The step is 0.3, cut off at the limits of 0.2 and 1.8. From 1.7, in would give 2.0 and stops
    // at 1.8, while out gives 1.4. From 0.3, out would reach 0 and stops at 0.2. Starting on a
    // limit leaves the value there.
    struct Row {
        float from;
        float in;
        float out;
    };
    for (const Row& r : {Row{1.7f, 1.8f, 1.4f}, Row{1.0f, 1.3f, 0.7f}, Row{1.8f, 1.8f, 1.5f}, Row{0.3f, 0.6f, 0.2f},
                         Row{0.2f, 0.5f, 0.2f}}) {
        SCOPED_TRACE(r.from);
        // Steps of 0.3 have no exact binary form, so the sums are compared with a tolerance of a
        // few units in the last place.
        EXPECT_FLOAT_EQ(ComicViewRules::zoomedIn(r.from, 1.8f), r.in);
        EXPECT_FLOAT_EQ(ComicViewRules::zoomedOut(r.from, 0.2f), r.out);
    }
}

TEST(ComicViewRulesTest, RotationWrapsAroundAFullTurn) {
    float angle = 0;
    // Left adds 90 each time: 0, 90, 180, 270 and back to 0. Without the wrap the fourth step
    // would leave 360. Exact comparison is fine because these multiples of 90 are whole numbers a
    // float holds exactly.
    for (int i = 0; i < 4; ++i) angle = ComicViewRules::rotatedLeft(angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(ComicViewRules::rotatedLeft(0), 90.0f);
    EXPECT_EQ(ComicViewRules::rotatedLeft(270), 0.0f);
    // Going right from 0 must give 270 and not -90, so the stored angle stays from 0 up to but not
    // including 360.
    EXPECT_EQ(ComicViewRules::rotatedRight(0), 270.0f);
    EXPECT_EQ(ComicViewRules::rotatedRight(90), 0.0f);
}

TEST(ComicViewRulesTest, PercentageFieldTakesOnlyFactorsWithinTheLimits) {
    // Text is read as a percentage and divided by 100. Both limits count as inside ("20" and
    // "180"), spaces around the number are ignored, and "150abc" counts as 150 from its leading
    // digits. Text without digits is refused, and numbers too long for an integer must be refused
    // as well instead of wrapping into range.
    const struct {
        const char* typed;
        std::optional<float> factor;
    } rows[] = {{"150", 1.5f},  {"20", 0.2f},     {"180", 1.8f},   {" 75 ", 0.75f}, {"150abc", 1.5f},
                {"250", {}},    {"19", {}},       {"0", {}},       {"-50", {}},     {"", {}},
                {"abc", {}},    {"99999999999999999999999", {}}, {"-99999999999999999999999", {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const auto got = ComicViewRules::scaleFactorForFieldText(QString::fromLatin1(row.typed), 0.2f, 1.8f);
        // Must be an ASSERT: it ends the test on a mismatch, so the dereference of row.factor
        // below is reached only when both sides hold a value.
        ASSERT_EQ(got.has_value(), row.factor.has_value());
        if (got) {
            EXPECT_FLOAT_EQ(*got, *row.factor);
        }
    }
    EXPECT_EQ(ComicViewRules::scaleFactorPercent(0.75f), 75);
    // Converting NaN, or a float beyond the range of int, to int is undefined in C++, so these
    // cases need an answer of their own: NaN gives 0, and 1e30, which would be 1e32 percent, stops
    // at the largest int.
    EXPECT_EQ(ComicViewRules::scaleFactorPercent(std::nanf("")), 0);
    EXPECT_EQ(ComicViewRules::scaleFactorPercent(1e30f), std::numeric_limits<int>::max());
}

TEST(ComicViewRulesTest, GotoFieldTakesOnlyPagesOfTheList) {
    // The field counts from 1 and the result from 0, so "40" gives 39, the last page of 40, and
    // "41" is refused. The longest number is 2 to the power of 64 minus 1, which would turn into
    // -1 if it were simply cut down to a signed integer.
    const struct {
        const char* typed;
        std::optional<int> index;
    } rows[] = {{"40", 39}, {"1", 0},   {"12", 11},  {"0", {}},  {"99", {}},
                {"-1", {}}, {"", {}},   {"x", {}},   {"41", {}}, {"18446744073709551615", {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(ComicViewRules::pageIndexForFieldText(QString::fromLatin1(row.typed), 40), row.index);
    }
    // With no pages even "1" has nothing to point at, so the result is empty and not index 0.
    EXPECT_EQ(ComicViewRules::pageIndexForFieldText(QStringLiteral("1"), 0), std::nullopt);
}

// --- the commands on a viewing record -------------------------------------------

TEST_F(ViewCommandsTest, ZoomInStopsAtTheMaximumAndIsThenRefused) {
    FakeHost host;
    ComicViewCommands commands(host);
    host.set("scaleFactor", 1.7);
    // A step that the limit cuts short still counts as done: 1.7 plus 0.3 would be 2.0, 1.8 is
    // written, and perform reports true. Only the next attempt, starting on the limit, is refused.
    EXPECT_TRUE(commands.perform(C::ZoomIn));
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 1.8f);
    EXPECT_FALSE(commands.canDoZoomIn());
    // The action is already disabled without a menu having been opened, so running a command also
    // refreshes the actions.
    EXPECT_FALSE(commands.action(C::ZoomIn)->isEnabled());
    // The zoom key does nothing more, and nothing in a fit mode.
    EXPECT_FALSE(commands.perform(C::ZoomInIfPossible));
    host.set("scaleMode", 1);
    // Back to 1.0, well inside both limits, so the two refusals that follow can only come from the
    // scale mode.
    host.set("scaleFactor", 1.0);
    EXPECT_FALSE(commands.perform(C::ZoomIn));
    EXPECT_FALSE(commands.perform(C::ZoomOut));
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 1.0f);
}

TEST_F(ViewCommandsTest, LimitsComeFromTheSettingsAndBadOnesFallBack) {
    FakeHost host;
    ComicViewCommands commands(host);
    // Written after the commands object was built, so the limit has to be read when it is needed
    // and not kept from construction. With the maximum at 3.0, 2.5 plus 0.3 gives 2.8, which is
    // above the usual limit of 1.8.
    defaults().setValue(QString::fromLatin1(vlm::settings::scaleFactorMax), 3.0);
    host.set("scaleFactor", 2.5);
    commands.perform(C::ZoomIn);
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 2.8f);
    // A minimum of zero would let the page shrink to nothing.
    defaults().setValue(QString::fromLatin1(vlm::settings::scaleFactorMin), 0.0);
    // One step down from 0.3 lands on about 0. The setting of 0.0 is not accepted as a minimum, so
    // the result stops at the fallback of 0.2.
    host.set("scaleFactor", 0.3);
    commands.perform(C::ZoomOut);
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 0.2f);
}

TEST_F(ViewCommandsTest, ActualSizeFromTheMenuShowsThePageAtOneHundredPercent) {
    FakeHost host;
    host.set("scaleMode", 1);
    // Neither the mode nor the factor starts at its expected result, so the test fails if the
    // command switches the mode but leaves the zoom at 130 percent.
    host.set("scaleFactor", 1.3);
    ComicViewCommands commands(host);
    commands.action(C::DisplayActualSize)->trigger();
    EXPECT_EQ(host.get("scaleMode").toInt(), 0);
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 1.0f);
    EXPECT_TRUE(commands.action(C::DisplayActualSize)->isChecked());
    // The mode items exclude one another because each check mark is worked out from the record's
    // scaleMode, which is now 0.
    EXPECT_FALSE(commands.action(C::DisplayZoomToFit)->isChecked());
}

TEST_F(ViewCommandsTest, ModeItemsDispatchByTheirCommandNotTheirTitle) {
    FakeHost host;
    ComicViewCommands commands(host);
    QAction* manga = commands.action(C::ShowMangaStyle);
    // The text is replaced with one no table knows, so the mode can only be found through the
    // command attached to the action.
    manga->setText(QStringLiteral("Bande dessinée japonaise"));
    manga->trigger();
    EXPECT_EQ(host.get("pageMode").toInt(), 2);
    QAction* fit = commands.action(C::DisplayZoomToFit);
    fit->setText(QStringLiteral("Einpassen"));
    fit->trigger();
    EXPECT_EQ(host.get("scaleMode").toInt(), 1);

    // An item titled like a mode but carrying no command changes nothing.
    QAction stray(QStringLiteral("Single Page"));
    // Called directly with the item as its sender, the way a sender reaches it by name. Page mode
    // stays at 2 because the item carries no command to read a mode from.
    commands.doTogglePageMode(&stray);
    EXPECT_EQ(host.get("pageMode").toInt(), 2);
    // ... and a title-less item that carries one works.
    QAction bare;
    vlm::setComicViewCommand(&bare, C::ShowWesternStyle);
    commands.doTogglePageMode(&bare);
    EXPECT_EQ(host.get("pageMode").toInt(), 1);
}

TEST_F(ViewCommandsTest, CommandsForwardedByNameRunTheSameWay) {
    FakeHost host;
    host.set("scaleFactor", 1.2);
    ComicViewCommands commands(host);
    // Names are accepted with a trailing colon, as here, or without one, as with doToggleScaleMode
    // below. The zoom goes from 1.2 to 1.5.
    EXPECT_TRUE(commands.performNamed(QStringLiteral("doZoomIn:")));
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 1.5f);
    // The mode actions take the mode from the item that sent them.
    EXPECT_TRUE(commands.performNamed(QStringLiteral("doTogglePageMode:"), commands.action(C::ShowMangaStyle)));
    EXPECT_EQ(host.get("pageMode").toInt(), 2);
    EXPECT_TRUE(commands.performNamed(QStringLiteral("doToggleScaleMode"), commands.action(C::DisplayPageWidth)));
    EXPECT_EQ(host.get("scaleMode").toInt(), 2);
    // An unknown name is reported as false and not treated as an error, so a caller can tell that
    // nothing was run.
    EXPECT_FALSE(commands.performNamed(QStringLiteral("doSomethingElse")));
}

TEST_F(ViewCommandsTest, RotationCommandsWriteTheRecord) {
    FakeHost host;
    ComicViewCommands commands(host);
    commands.perform(C::RotateRight);
    EXPECT_EQ(host.get("rotationAngle").toFloat(), 270.0f);
    // Four left turns make a full circle, so the angle ends at the 270 it started from. One more
    // turn gives 360, which is written as 0.
    for (int i = 0; i < 4; ++i) commands.perform(C::RotateLeft);
    EXPECT_EQ(host.get("rotationAngle").toFloat(), 270.0f);
    commands.perform(C::RotateLeft);
    EXPECT_EQ(host.get("rotationAngle").toFloat(), 0.0f);
}

TEST_F(ViewCommandsTest, OtherCommandsGoToTheWindowOnlyWhenEnabled) {
    FakeHost host;
    ComicViewCommands commands(host);
    // Passed on because the fake host says that a next page exists.
    commands.action(C::GoToNextPage)->trigger();
    EXPECT_FALSE(commands.perform(C::GoToPreviousPage));  // first spread
    EXPECT_FALSE(commands.perform(C::GoToNextComic));     // no library order
    commands.perform(C::OrderFrontColorPanel);            // the colours item opens image correction
    commands.perform(C::ToggleFullScreen);
    // The whole log is compared, so the two refused commands are shown never to have reached the
    // host. It also shows the colours command arriving as ShowImageCorrectionInfoPanel and not
    // under its own name.
    EXPECT_EQ(host.forwarded, (std::vector<ComicViewCommand>{C::GoToNextPage, C::ShowImageCorrectionInfoPanel,
                                                             C::ToggleFullScreen}));
}

TEST_F(ViewCommandsTest, RegisteredHandlersAndAnswersTakeThePlaceOfTheHost) {
    FakeHost host;
    ComicViewCommands commands(host);
    int toggled = 0;
    bool drawerOpen = false;
    commands.setCommandHandler(C::ToggleThumbnailDrawer, [&](QObject*) { drawerOpen = !drawerOpen, ++toggled; });
    // The host still answers false for its drawer, so the title "Hide Thumbnail Drawer" expected
    // below can only come from this function. It also shows that the title is worked out after the
    // handler has run, when drawerOpen is already true.
    commands.extensions().drawerOpen = [&] { return drawerOpen; };
    QAction* drawer = commands.action(C::ToggleThumbnailDrawer);
    drawer->trigger();
    EXPECT_EQ(toggled, 1);
    EXPECT_TRUE(host.forwarded.empty());
    EXPECT_EQ(drawer->text(), QStringLiteral("Hide Thumbnail Drawer"));
    // An empty handler removes the registration, and the command goes to the host again.
    commands.setCommandHandler(C::ToggleThumbnailDrawer, nullptr);
    drawer->trigger();
    EXPECT_EQ(host.forwarded, std::vector<ComicViewCommand>{C::ToggleThumbnailDrawer});
}

TEST_F(ViewCommandsTest, ACommandThatClosesTheWindowLeavesNothingBehind) {
    FakeHost host;
    host.nextComic = true;
    // Held by a raw pointer because the host's callback deletes it. Nothing after perform may use
    // this pointer.
    auto* commands = new ComicViewCommands(host);
    // The bar outlives the commands object, so it is destroyed later with whatever the deleted
    // object left attached to it.
    QToolBar bar;
    commands->attachToolbar(&bar);
    host.onForward = [&](ComicViewCommand) { delete commands; };
    // The object is gone by the time the host returns, so perform has to produce its result
    // without reading a member after that call. Refreshing the actions or the toolbar there would
    // touch freed memory.
    EXPECT_TRUE(commands->perform(C::GoToNextComic));
    EXPECT_EQ(host.forwarded.size(), 1u);
}

TEST_F(ViewCommandsTest, FullScreenDisplayOptionIsToggledAndPassedOn) {
    FakeHost host;
    ComicViewCommands commands(host);
    QAction* osd = commands.action(C::ToggleShowFullScreenOSD);
    const QString key = QString::fromLatin1(vlm::settings::showFullScreenOSD);
    // The setting starts out on, so the first trigger turns it off. Each trigger must change the
    // stored value, the check mark and the host together.
    osd->trigger();
    EXPECT_FALSE(defaults().value(key).toBool());
    EXPECT_FALSE(osd->isChecked());
    osd->trigger();
    EXPECT_TRUE(defaults().value(key).toBool());
    EXPECT_TRUE(osd->isChecked());
    EXPECT_EQ(host.osdTold, (std::vector<bool>{false, true}));
}

TEST_F(ViewCommandsTest, LensTogglesOnTheCanvasAndGivesTrackingBack) {
    FakeHost host;
    // Declared after the host and before the commands, so it is destroyed after the commands and
    // before the host. The host holds only a raw pointer to it.
    vlm::ComicCanvasView canvas(QRect(0, 0, 100, 100), host.record);
    host.canvasView = &canvas;
    ComicViewCommands commands(host);
    // The canvas tracks the pointer for its page-turn cursors already; the lens must leave that as it was.
    const bool trackingBefore = canvas.hasMouseTracking();
    QAction* lens = commands.action(C::ToggleMagnifyingLens);
    lens->trigger();
    EXPECT_TRUE(canvas.isShowingLens());
    EXPECT_TRUE(canvas.hasMouseTracking());
    EXPECT_EQ(lens->text(), QStringLiteral("Hide Magnifying Lens"));
    EXPECT_TRUE(lens->isChecked());
    lens->trigger();
    EXPECT_FALSE(canvas.isShowingLens());
    // Compared with the state noted before the lens was shown and not with false, because
    // switching tracking off outright would take it from the canvas too.
    EXPECT_EQ(canvas.hasMouseTracking(), trackingBefore);
    EXPECT_EQ(lens->text(), QStringLiteral("Show Magnifying Lens"));
}

// --- the toolbar ------------------------------------------------------------------

QStringList identifiersOn(const ComicDocumentToolbar& toolbar) {
    QStringList ids;
    // Reads the identifier stored on each action as a dynamic property. An action without it gives
    // an empty string, so it shows up in the comparison as a wrong entry and is not skipped.
    for (QAction* a : toolbar.itemActions()) ids.append(a->property("toolbarItemIdentifier").toString());
    return ids;
}

TEST_F(ViewCommandsTest, DefaultToolbarAndAllowedItems) {
    using T = ComicDocumentToolbar;
    // The order matters, and separators count as items of their own that may appear several times.
    EXPECT_EQ(T::defaultItemIdentifiers(),
              (QStringList{T::kThumbnailDrawer, T::kSeparator, T::kPrevPage, T::kNextPage, T::kSeparator,
                           T::kPageModeView, T::kSeparator, T::kScaleModeView, T::kZoomSliderView,
                           T::kMagnifyingLens, T::kSeparator, T::kFullScreen, T::kSeparator, T::kComicInfo,
                           T::kShowColors}));
    // Every default item may be chosen, and every allowed item is known.
    for (const QString& id : T::defaultItemIdentifiers()) EXPECT_TRUE(T::allowedItemIdentifiers().contains(id)) << id.toStdString();
    for (const QString& id : T::allowedItemIdentifiers()) EXPECT_NE(T::itemInfo(id), nullptr) << id.toStdString();
    EXPECT_TRUE(T::allowedItemIdentifiers().contains(T::kGotoPageView));
    EXPECT_TRUE(T::allowedItemIdentifiers().contains(T::kBookmarks));

    FakeHost host;
    ComicViewCommands commands(host);
    QToolBar bar;
    ComicDocumentToolbar* toolbar = commands.attachToolbar(&bar);
    EXPECT_EQ(bar.objectName(), T::kToolbarIdentifier);
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(identifiersOn(*toolbar), T::defaultItemIdentifiers());
    // The view items are made and show the record.
    ASSERT_NE(toolbar->scaleFactorField(), nullptr);
    EXPECT_EQ(toolbar->scaleFactorField()->text(), QStringLiteral("100"));
    // Button ids are the mode numbers stored in the record, so button(0) stands for pageMode 0
    // here and for scaleMode 0 on the next line.
    EXPECT_TRUE(toolbar->pageModeSegments()->button(0)->isChecked());
    EXPECT_TRUE(toolbar->scaleModeSegments()->button(0)->isChecked());
    EXPECT_EQ(toolbar->gotoPageField(), nullptr);  // not a default item
    EXPECT_EQ(toolbar->itemAction(T::kComicInfo)->toolTip(), QStringLiteral("Inspector"));
}

TEST_F(ViewCommandsTest, MangaModeSwapsThePageButtons) {
    FakeHost host;  // on the first spread: previous is not possible
    ComicViewCommands commands(host);
    QToolBar bar;
    ComicDocumentToolbar* toolbar = commands.attachToolbar(&bar);
    QAction* nextItem = toolbar->itemAction(ComicDocumentToolbar::kNextPage);
    QAction* prevItem = toolbar->itemAction(ComicDocumentToolbar::kPrevPage);
    EXPECT_TRUE(nextItem->isEnabled());
    EXPECT_FALSE(prevItem->isEnabled());

    commands.action(C::ShowMangaStyle)->trigger();
    // The item keeps its place and its identifier; the text, tooltip and command are exchanged.
    // The image name stays NextPage, so the picture does not move with the command.
    EXPECT_EQ(nextItem->text(), QStringLiteral("Previous Page"));
    EXPECT_EQ(nextItem->toolTip(), QStringLiteral("Previous Page"));
    EXPECT_EQ(nextItem->property("imageName").toString(), QStringLiteral("NextPage"));
    EXPECT_EQ(vlm::comicViewCommandForAction(nextItem), C::GoToPreviousPage);
    // The item now carries GoToPreviousPage, which the host refuses on the first spread. Had
    // validation gone by the item's identifier, it would still be enabled.
    EXPECT_FALSE(nextItem->isEnabled());  // validation follows the swapped command
    EXPECT_TRUE(prevItem->isEnabled());
    prevItem->trigger();
    EXPECT_EQ(host.forwarded, std::vector<ComicViewCommand>{C::GoToNextPage});

    // The segmented control sets the mode through the record, and the swap follows.
    toolbar->pageModeSegments()->button(1)->click();
    EXPECT_EQ(host.get("pageMode").toInt(), 1);
    EXPECT_EQ(nextItem->text(), QStringLiteral("Next Page"));
    EXPECT_EQ(vlm::comicViewCommandForAction(nextItem), C::GoToNextPage);
}

TEST_F(ViewCommandsTest, PercentageFieldSetsTheFactorOrPutsTheCurrentOneBack) {
    FakeHost host;
    host.set("scaleMode", 1);  // the field sets the factor whatever the scale mode
    ComicViewCommands commands(host);
    QToolBar bar;
    QLineEdit* field = commands.attachToolbar(&bar)->scaleFactorField();
    field->setText(QStringLiteral("150"));
    // Called directly with the field as sender. "150" lies within the limits and is written to the
    // record as 1.5.
    commands.doTBSetScaleFactor(field);
    EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 1.5f);
    EXPECT_EQ(field->text(), QStringLiteral("150"));
    // Above the maximum, below the minimum, negative and empty: each time the record keeps 1.5 and
    // the field goes back to "150", so it never shows a factor that is not in use.
    for (const char* typed : {"250", "0", "-20", ""}) {
        SCOPED_TRACE(typed);
        field->setText(QString::fromLatin1(typed));
        commands.doTBSetScaleFactor(field);
        EXPECT_EQ(field->text(), QStringLiteral("150"));
        EXPECT_FLOAT_EQ(host.get("scaleFactor").toFloat(), 1.5f);
    }
    // A change of the record from elsewhere reaches the field and the slider.
    host.set("scaleFactor", 0.75);
    EXPECT_EQ(field->text(), QStringLiteral("75"));
    EXPECT_EQ(commands.toolbar()->zoomSlider()->value(), 75);
}

TEST_F(ViewCommandsTest, GotoFieldSelectsThePageOrPutsTheCurrentNumberBack) {
    FakeHost host;
    host.selection = 4;
    ComicViewCommands commands(host);
    QToolBar bar;
    ComicDocumentToolbar* toolbar = commands.attachToolbar(&bar);
    // The page field is not in the default set, so it has to be put on the toolbar before
    // gotoPageField() returns anything.
    toolbar->setItemIdentifiers({ComicDocumentToolbar::kGotoPageView});
    QLineEdit* field = toolbar->gotoPageField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("5"));
    for (const char* typed : {"0", "99", "-3", "", "two"}) {
        SCOPED_TRACE(typed);
        field->setText(QString::fromLatin1(typed));
        commands.doTBGotoPage(field);
        // Comparing the optional with 4 also fails if a refused entry had cleared the selection.
        EXPECT_EQ(host.selection, 4);
        EXPECT_EQ(field->text(), QStringLiteral("5"));
    }
    field->setText(QStringLiteral("40"));
    commands.doTBGotoPage(field);
    // "40" is the last of the 40 pages, index 39, and the field then shows the number of the page
    // really selected.
    EXPECT_EQ(host.selection, 39);
    EXPECT_EQ(field->text(), QStringLiteral("40"));
}

TEST_F(ViewCommandsTest, CustomisedItemsAreSavedAndSharedByEveryWindow) {
    using T = ComicDocumentToolbar;
    FakeHost hostA, hostB;
    ComicViewCommands commandsA(hostA), commandsB(hostB);
    QToolBar barA, barB;
    ComicDocumentToolbar* a = commandsA.attachToolbar(&barA);
    ComicDocumentToolbar* b = commandsB.attachToolbar(&barB);

    // The list mixes the cases that are treated differently: two separators in a row are kept, the
    // unknown identifier is dropped, and the second kPrevComic is dropped while the first keeps
    // its place.
    a->setItemIdentifiers({T::kPrevComic, T::kGotoPageView, T::kSeparator, T::kSeparator, T::kBookmarks,
                           QStringLiteral("NoSuchItem"), T::kPrevComic, T::kFlexibleSpace});
    const QStringList expected{T::kPrevComic, T::kGotoPageView, T::kSeparator, T::kSeparator, T::kBookmarks,
                               T::kFlexibleSpace};
    EXPECT_EQ(identifiersOn(*a), expected);
    EXPECT_EQ(identifiersOn(*b), expected);  // the other window followed
    EXPECT_NE(b->gotoPageField(), nullptr);
    // The second toolbar was rebuilt along with its view items: the page field now exists and the
    // percentage field is gone. Pointers fetched before a change of items should be fetched again.
    EXPECT_EQ(b->scaleFactorField(), nullptr);

    // A window opened later starts with the saved set.
    FakeHost hostC;
    ComicViewCommands commandsC(hostC);
    QToolBar barC;
    EXPECT_EQ(identifiersOn(*commandsC.attachToolbar(&barC)), expected);
    // An emptied toolbar stays empty.
    a->setItemIdentifiers({});
    // A saved list with nothing in it is a valid choice and differs from having no readable list,
    // which gives the default set.
    EXPECT_EQ(T::savedItemIdentifiers(), QStringList());
}

TEST_F(ViewCommandsTest, UnreadableSavedToolbarGivesTheDefaultSet) {
    using T = ComicDocumentToolbar;
    // Not a map, a map without the list, and a map whose entry is not a list. None holds a list to
    // read, so each gives the whole default set.
    const QVariant stored[] = {QStringLiteral("garbage"), QVariantMap{},
                               QVariantMap{{T::kItemIdentifiersKey, 42}}};
    for (const QVariant& value : stored) {
        SCOPED_TRACE(value.typeName());
        defaults().setValue(T::kSettingsKey, value);
        EXPECT_EQ(T::savedItemIdentifiers(), T::defaultItemIdentifiers());
    }
    defaults().setValue(T::kSettingsKey,
                        QVariantMap{{T::kItemIdentifiersKey, QStringList{QStringLiteral("Bogus"), T::kZoomSliderView,
                                                                         T::kZoomSliderView}}});
    // This list can be read, so it is filtered and not replaced: the unknown name and the repeated
    // slider go, and one item remains.
    EXPECT_EQ(T::savedItemIdentifiers(), QStringList{T::kZoomSliderView});
}

TEST_F(ViewCommandsTest, CustomizeDialogEditsTheItemList) {
    using T = ComicDocumentToolbar;
    vlm::ComicToolbarCustomizeDialog dialog({T::kPrevPage, T::kNextPage});
    EXPECT_FALSE(dialog.addItem(T::kNextPage));  // already there
    EXPECT_FALSE(dialog.addItem(QStringLiteral("NoSuchItem")));
    // Additions go in after the current row. With the first item current, both separators land
    // between the previous and next page items and not at the end.
    dialog.currentItemsList()->setCurrentRow(0);
    EXPECT_TRUE(dialog.addItem(T::kSeparator));
    EXPECT_TRUE(dialog.addItem(T::kSeparator));  // separators repeat
    EXPECT_EQ(dialog.itemIdentifiers(), (QStringList{T::kPrevPage, T::kSeparator, T::kSeparator, T::kNextPage}));
    // Row 3, the next page item, moves to the front, giving next, previous, separator, separator.
    // Removing row 1 then takes out the previous page item.
    dialog.moveItem(3, 0);
    dialog.removeItemAt(1);
    dialog.removeItemAt(17);  // out of range: nothing
    EXPECT_EQ(dialog.itemIdentifiers(), (QStringList{T::kNextPage, T::kSeparator, T::kSeparator}));
    dialog.restoreDefaultSet();
    EXPECT_EQ(dialog.itemIdentifiers(), T::defaultItemIdentifiers());
    // The list of allowed items stays complete, including those already on the toolbar.
    EXPECT_EQ(dialog.allowedItemsList()->count(), T::allowedItemIdentifiers().size());
}

// --- menus ------------------------------------------------------------------------

QStringList commandsOf(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            out.append(QStringLiteral("-"));
        } else if (a->menu()) {
            out.append(QStringLiteral(">") + a->text());
        } else {
            out.append(a->data().toString());
        }
    }
    return out;
}

TEST_F(ViewCommandsTest, ContextMenuOffersBookmarksThenGoThenView) {
    FakeHost host;
    host.withBookmarks = true;
    ComicViewCommands commands(host);
    // The test owns the returned menu and deletes it at the end of the scope; the actions in it
    // belong to the window and go on being used.
    std::unique_ptr<QMenu> menu(commands.canvasContextualMenu());
    QStringList expected{QStringLiteral(">Bookmarks"), QStringLiteral("-")};
    // Built from the Go and View menus themselves, so the expectation follows when either gains or
    // loses an item, and only the order of the parts is fixed here.
    expected += commandsOf(*commands.goMenu());
    expected += QStringLiteral("-");
    expected += commandsOf(*commands.viewMenu());
    EXPECT_EQ(commandsOf(*menu), expected);
    // The bookmarks entry has no command of its own and holds the disabled "No bookmarks".
    QAction* bookmarks = menu->actions().first();
    EXPECT_FALSE(vlm::comicViewCommandForAction(bookmarks).has_value());
    // Stops the test if the submenu is empty, as first() on an empty list is not allowed.
    ASSERT_EQ(bookmarks->menu()->actions().size(), 1);
    EXPECT_FALSE(bookmarks->menu()->actions().first()->isEnabled());
    EXPECT_FALSE(bookmarks->icon().isNull());

    // The items are the window's own, so check marks stay live.
    commands.action(C::ShowWesternStyle)->trigger();
    for (QAction* a : menu->actions())
        if (vlm::comicViewCommandForAction(a) == C::ShowWesternStyle) {
            EXPECT_TRUE(a->isChecked());
        }
    // Without a bookmarks menu (or an empty one) the menu starts with Go.
    EXPECT_EQ(commandsOf(*std::unique_ptr<QMenu>(vlm::ComicCanvasContextMenu::build(nullptr, commands.goMenu(),
                                                                                   commands.viewMenu())))
                  .first(),
              vlm::comicViewCommandIdentifier(C::GoToNextPage));
    EXPECT_EQ(commandsOf(*std::unique_ptr<QMenu>(vlm::ComicCanvasContextMenu::build(new QMenu, commands.goMenu(),
                                                                                   commands.viewMenu())))
                  .first(),
              vlm::comicViewCommandIdentifier(C::GoToNextPage));
}

TEST_F(ViewCommandsTest, MenusValidateWhenTheyOpen) {
    FakeHost host;
    ComicViewCommands commands(host);
    // Plain fields of the fake, so changing them notifies nobody and the actions keep their old
    // state until something validates them again.
    host.next = false;
    host.drawer = true;
    // Emitting the signal by hand runs the validation without showing a popup, so the test needs
    // no user to close one.
    emit commands.goMenu()->aboutToShow();
    EXPECT_FALSE(commands.action(C::GoToNextPage)->isEnabled());
    EXPECT_EQ(commands.action(C::ToggleThumbnailDrawer)->text(), QStringLiteral("Hide Thumbnail Drawer"));
    // Every command of the table has its action, carrying the command.
    for (const auto& info : vlm::comicViewCommandTable())
        EXPECT_EQ(vlm::comicViewCommandForAction(commands.action(info.command)), info.command) << info.identifier;
}

}  // namespace
