// labels: reader fullscreen
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "FullScreenInputSupport.h"
#include "library/SettingsKeys.h"
#include "reader/logic/OSDFadeState.h"
#include "reader/views/OSDProgressSlider.h"
#include "reader/logic/OSDProgressSliderCell.h"
#include "reader/views/OSDRoundedView.h"
#include "reader/window/OSDTransparentWindow.h"
#include "reader/window/OSDWindowController.h"

namespace vlm {
namespace {

using test::RecordingTarget;
using test::TestDocInfo;
using test::TestSettings;

// The free height is the visible height less the display's. In the first case that is 878 - 120 =
// 758, a quarter is 189.5, and the top lands at 878 - 189.5 - 120 = 568.5. In the last case the
// frame does not start at zero, and its origin is added: the top is 50 + 600 - 125 - 100 = 425.
// Rounding outwards can make the result one pixel larger than the size asked for.
TEST(OSDPlacement, CentredAQuarterOfTheFreeHeightAboveTheBottom) {
    const struct {
        QRectF visible;
        QSize size;
        QRect expected;
    } cases[] = {
        // 189.5 above the bottom of an 878-high frame, made integral outwards:
        // top 568.5 -> 568, bottom 688.5 -> 689.
        {{0, 0, 1440, 878}, {500, 120}, {470, 568, 500, 121}},
        {{0, 0, 1440, 900}, {500, 120}, {470, 585, 500, 120}},
        {{100, 50, 800, 600}, {201, 100}, {399, 425, 202, 100}},  // x 399.5 to 600.5
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OSDWindowController::defaultFrame(c.visible, c.size), c.expected);
    }
    // The same frame measured from the bottom edge.
    const QRect r = OSDWindowController::defaultFrame({0, 0, 1440, 878}, {500, 120});
    // The rounded bottom edge is 568 + 121 = 689, which leaves 189 of the 189.5 pixels.
    EXPECT_EQ(878 - (r.y() + r.height()), 189);
}

// Script letters: 'i' fade in, 'o' fade out, 'O' fade out with the pointer
// over the display, 's' stop, digits step that many tenths of the duration.
struct FadeCase {
    // The expected state after the whole script has run. last is 0 before any fade, 1 after a
    // fade-in and 2 after a fade-out; it keeps its value when a fade ends or is stopped.
    const char* script;
    double alpha;
    unsigned last;
    bool animating;
};

// A fade starts from the present alpha and takes the full duration to its end, however short the
// way. For "i5o5i5": half a fade-in gives 0.5, half a fade-out from there 0.25, and half a fade-in
// over the remaining 0.75 gives 0.625. Four steps of 9 add up to 3600 ms of a 1000 ms fade, so
// those cases also check that alpha stops at its end value. A fade-out from alpha 0 still runs its
// time.
TEST(OSDFades, StateMachine) {
    const FadeCase cases[] = {
        {"", 0, 0, false},
        {"i", 0, 1, true},
        {"i9", 0.9, 1, true},
        {"i9999", 1, 1, false},
        {"i9999i", 1, 1, false},      // a second fade-in after a completed one does nothing
        {"i9999O", 1, 1, false},      // the pointer over the display keeps it
        {"i9999o5", 0.5, 2, true},
        {"i9999o99", 0, 2, false},
        {"i5o", 0.5, 2, true},        // fade-out stops the fade-in half-way
        {"i5o5", 0.25, 2, true},
        {"i5o5i", 0.25, 1, true},     // and the other way round
        {"i5o5i5", 0.625, 1, true},
        {"i5s", 0.5, 1, false},
        {"i5si", 0.5, 1, false},      // a stopped fade is not restarted in its own direction
        {"i5so5", 0.25, 2, true},
        {"o", 0, 2, true},
        {"o5o5", 0, 2, false},        // a second fade-out while one runs does nothing to it
        {"i5O", 0.5, 1, true},        // the pointer test comes first: the fade-in goes on
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.script);
        OSDFadeState fade(1000);
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
                case 'i': fade.fadeIn(); break;
                case 'o': fade.fadeOut(false); break;
                case 'O': fade.fadeOut(true); break;
                case 's': fade.stopAnimations(); break;
                // With a duration of 1000 ms a digit is worth 100 ms each, so '5' is half a fade.
                default: fade.step((*p - '0') * 100); break;
            }
        }
        EXPECT_NEAR(fade.alpha(), c.alpha, 1e-9);
        EXPECT_EQ(fade.lastFadeOperation(), c.last);
        EXPECT_EQ(fade.isAnimating(), c.animating);
        EXPECT_FALSE(fade.isFadingIn() && fade.isFadingOut());
    }
}

// The knob keeps 2 pixels from either end, so its left edge runs from 2 to 200 - iw - 2. The
// middle value is rounded up to a whole pixel: a knob 16 wide would give ceil(0.5 * 180) + 2 = 92.
// An empty range has no width to divide by and must yield the start position.
TEST(OSDSliderCell, KnobStaysOnTheBar) {
    const QRectF bounds(0, 0, 200, 16);
    const int iw = OSDProgressSliderCell::knobImage(false).width();
    const struct {
        double min, max, value;
        double x;
    } cases[] = {
        {0.2, 1.8, 0.2, 2},
        {0.2, 1.8, 1.8, double(200 - iw - 2)},
        {0.2, 1.8, 1.0, std::ceil(0.5f * float(200 - iw - 4)) + 2},
        {0.2, 1.8, 5.0, double(200 - iw - 2)},  // beyond the range: clamped
        {0.2, 1.8, -3, 2},
        {1.0, 1.0, 1.0, 2},             // an empty range draws at the start
        {0, 288, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        OSDProgressSliderCell cell;
        cell.setMinValue(c.min);
        cell.setMaxValue(c.max);
        cell.setDoubleValue(c.value);
        EXPECT_EQ(cell.knobOrigin(bounds).x(), c.x);
        EXPECT_EQ(cell.knobOrigin(bounds).y(), (16 - OSDProgressSliderCell::knobImage(false).height()) * 0.5);
    }
    // A copy starts from the defaults: neither the maximum of 9 nor the mini size is carried over,
    // so whoever copies a cell has to configure the copy again.
    OSDProgressSliderCell configured;
    configured.setMaxValue(9);
    configured.setControlSize(OSDProgressSliderCell::MiniControlSize);
    const auto copy = configured.copy();
    EXPECT_EQ(copy->maxValue(), OSDProgressSliderCell().maxValue());
    EXPECT_EQ(copy->controlSize(), OSDProgressSliderCell::RegularControlSize);
}

// The slider sets up its own cell with the mini size, unlike the copied cell above, which comes
// out regular.
TEST(OSDSliderCell, NewSliderDefaults) {
    OSDProgressSlider slider;
    EXPECT_EQ(slider.minValue(), 0);
    EXPECT_EQ(slider.maxValue(), 288);
    EXPECT_EQ(slider.doubleValue(), 0);
    EXPECT_EQ(slider.cell().controlSize(), OSDProgressSliderCell::MiniControlSize);
    EXPECT_EQ(slider.cell().numberOfTickMarks(), 0);
    EXPECT_TRUE(slider.cell().title().isEmpty());
}

// The controller under test with all it points to. Members are destroyed in reverse order, so osd
// goes while the host, target, document and settings still exist; keep it declared after them.
struct Display {
    Display() {
        host.resize(1440, 878);
        // The document and its zoom are in place before the controller is built, so the slider
        // starts out at 1.0.
        target.docInfo = doc.info;
        doc.info->setValueForKey("scaleFactor", 1.0);
        osd = std::make_unique<OSDWindowController>(&host, &target, &settings.controller);
        // The pointer position comes from a member and not from the real cursor, which a test
        // could not control. It starts far outside the host, so fade-outs are not held back.
        osd->setPointerLocator([this] { return pointer; });
    }
    TestSettings settings;
    TestDocInfo doc;
    RecordingTarget target;
    QWidget host;
    std::unique_ptr<OSDWindowController> osd;
    QPoint pointer{-1000, -1000};
};

// A saved frame counts only if it parses, has a size and lies on the host. Otherwise the default
// placement is used. The window's size is read after placement, so what the cases really compare
// is the position.
TEST(OSDDisplay, PlacementRestoresASavedFrameOnlyWhenItIsOnScreen) {
    const struct {
        const char* name;
        QVariant saved;
        bool restored;
    } cases[] = {
        {"nothing saved", QVariant(), false},
        {"saved on screen", "100 100 500 120", true},
        {"saved off screen", "3000 3000 500 120", false},
        {"garbage", "left top", false},
        {"empty size", "100 100 0 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Display d;
        // An invalid variant stands for no saved frame, so the key is not written at all.
        if (c.saved.isValid()) d.settings.controller.setValue(OSDWindowController::frameAutosaveKey(), c.saved);
        d.osd->placeWindow();
        const QSize size = d.osd->window()->size();
        const QRect expected = c.restored ? QRect(QPoint(100, 100), size)
                                          : OSDWindowController::defaultFrame(QRectF(0, 0, 1440, 878), size);
        EXPECT_EQ(d.osd->window()->geometry(), expected);
    }
}

TEST(OSDDisplay, FrameIsSavedWhenTheControllerGoes) {
    Display d;
    d.osd->placeWindow();
    d.osd->window()->setFrame(QRect(QPoint(40, 30), d.osd->window()->size()));
    // Read before reset(), since the window cannot be reached through osd afterwards.
    const QSize size = d.osd->window()->size();
    d.osd.reset();
    // Saved as "x y width height", the same form and key that placeWindow() reads back.
    EXPECT_EQ(d.settings.controller.value(OSDWindowController::frameAutosaveKey()).toString(),
              QStringLiteral("40 30 %1 %2").arg(size.width()).arg(size.height()));
}

TEST(OSDDisplay, FadesAndThePointer) {
    Display d;
    d.host.show();
    d.osd->placeWindow();
    d.osd->showWindow();
    EXPECT_EQ(d.osd->window()->alphaValue(), 0);
    // At alpha 0 the display must let clicks through to the page beneath; an unseen window would
    // otherwise swallow them.
    EXPECT_TRUE(d.osd->window()->testAttribute(Qt::WA_TransparentForMouseEvents));

    d.osd->fadeIn();
    EXPECT_TRUE(d.osd->isFadeTimerActive());
    // Moves the fade on by its whole duration by hand, so the test need not wait for the timer.
    // Reaching the end also stops the timer.
    d.osd->advanceFade(OSDFadeState::defaultDurationMs);
    EXPECT_EQ(d.osd->window()->alphaValue(), 1);
    EXPECT_FALSE(d.osd->isFadeTimerActive());
    EXPECT_FALSE(d.osd->window()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Resting over the display keeps it.
    d.pointer = d.osd->window()->mapToGlobal(QPoint(10, 10));
    EXPECT_TRUE(d.osd->mouseLocationInWindow());
    d.osd->fadeOut();
    EXPECT_FALSE(d.osd->fadeState().isAnimating());
    // A refused fade-out leaves no trace: the last operation is still the fade-in.
    EXPECT_EQ(d.osd->lastFadeOperation(), 1u);

    d.pointer = d.osd->window()->mapToGlobal(QPoint(-5, -5));
    EXPECT_FALSE(d.osd->mouseLocationInWindow());
    d.osd->fadeOut();
    d.osd->advanceFade(OSDFadeState::defaultDurationMs);
    EXPECT_EQ(d.osd->window()->alphaValue(), 0);
    EXPECT_EQ(d.osd->lastFadeOperation(), 2u);

    d.osd->close();
    // After close() a fade-in is ignored, so a late pointer event cannot bring the display back.
    d.osd->fadeIn();
    EXPECT_FALSE(d.osd->fadeState().isAnimating());
    EXPECT_FALSE(d.osd->window()->isVisible());
}

// The sender matters as well as the command: the target must receive the very button that was
// clicked. The record is cleared before each click, so a size of 1 shows that one click sends one
// command.
TEST(OSDDisplay, ControlsSendTheirCommandWithTheButtonAsSender) {
    Display d;
    const ReaderCommand commands[] = {ReaderCommand::GoToNextPage,  ReaderCommand::GoToPreviousPage,
                                      ReaderCommand::GoToFirstPage, ReaderCommand::GoToLastPage,
                                      ReaderCommand::GoToNextComic, ReaderCommand::GoToPreviousComic,
                                      ReaderCommand::ToggleFullScreen, ReaderCommand::TogglePageMode};
    for (ReaderCommand command : commands) {
        SCOPED_TRACE(readerCommandName(command));
        QAbstractButton* button = d.osd->buttonForCommand(command);
        ASSERT_NE(button, nullptr);
        d.target.sent.clear();
        button->click();
        ASSERT_EQ(d.target.sent.size(), 1u);
        EXPECT_EQ(d.target.sent[0].first, command);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(d.target.sent[0].second), button);
    }
    // A toggle-style control keeps showing on.
    EXPECT_TRUE(d.osd->buttonForCommand(ReaderCommand::TogglePageMode)->isChecked());

    // Without a target the buttons stay clickable but send nothing.
    d.osd->setFullScreenWindow(nullptr);
    d.target.sent.clear();
    d.osd->buttonForCommand(ReaderCommand::GoToNextPage)->click();
    EXPECT_TRUE(d.target.sent.empty());
}

// The slider and the document's scaleFactor are bound both ways, while the range follows the
// settings. A change made elsewhere moves the knob at once, but the user's drag reaches the
// document only on release.
TEST(OSDDisplay, SliderFollowsTheZoomAndSetsItOnRelease) {
    Display d;
    OSDProgressSlider* slider = d.osd->oSlider();
    EXPECT_FALSE(slider->isContinuous());
    EXPECT_DOUBLE_EQ(slider->minValue(), 0.2);
    EXPECT_DOUBLE_EQ(slider->maxValue(), 1.8);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 1.0);

    d.doc.info->setValueForKey("scaleFactor", 1.4);
    EXPECT_NEAR(slider->doubleValue(), 1.4, 1e-6);
    // The range changes on the living slider, without a new controller or a rebind.
    d.settings.controller.setValue(settings::scaleFactorMax, 3.0);
    EXPECT_DOUBLE_EQ(slider->maxValue(), 3.0);

    // A drag writes the zoom once, when the knob is released.
    d.osd->placeWindow();
    d.osd->showWindow();
    d.host.show();
    int writes = 0;
    // The address of writes serves as the observer's identity, and the same address removes it
    // below. The callback refers to this local variable, so it must be removed before the variable
    // goes.
    d.doc.info->addObserver(&writes, "scaleFactor", [&](const KeyValueChange&) { ++writes; });
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, y));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
    QTest::mouseMove(slider, QPoint(slider->width() - 2, y));
    EXPECT_EQ(writes, 0);
    // Two pixels from the right edge is at the far end of the knob's travel, so the value is the
    // new maximum, 3.0. The three positions passed on the way caused no write.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, y));
    EXPECT_EQ(writes, 1);
    EXPECT_NEAR(d.doc.info->valueForKey("scaleFactor").toDouble(), 3.0, 1e-6);
    d.doc.info->removeObserver(&writes);

    // Another comic: the slider shows its zoom.
    TestDocInfo other;
    other.info->setValueForKey("scaleFactor", 0.5);
    d.target.docInfo = other.info;
    // Changing the target's document does not move the binding by itself; rebindSlider() does.
    // Afterwards the old document's zoom of 1.1 must not reach the slider, which stays at 0.5.
    d.osd->rebindSlider();
    EXPECT_NEAR(slider->doubleValue(), 0.5, 1e-6);
    d.doc.info->setValueForKey("scaleFactor", 1.1);
    EXPECT_NEAR(slider->doubleValue(), 0.5, 1e-6);

    d.target.docInfo = nullptr;
    d.osd->rebindSlider();
    EXPECT_FALSE(slider->isEnabled());
}

// Qt draws later children of a widget above earlier ones, so the display has to move itself behind
// content that is added after it in the list. The host owns the window and deletes it, while the
// controller lives on.
TEST(OSDDisplay, StaysAboveLaterContentAndSurvivesItsHost) {
    TestSettings settings;
    RecordingTarget target;
    auto host = std::make_unique<QWidget>();
    OSDWindowController osd(host.get(), &target, &settings.controller);
    auto* content = new QWidget(host.get());
    EXPECT_EQ(host->children().indexOf(osd.window()) > host->children().indexOf(content), true);
    host.reset();
    // The controller must notice the deletion and report null. The calls below then have to do
    // nothing instead of touching a dead window.
    EXPECT_EQ(osd.window(), nullptr);
    osd.fadeIn();
    osd.placeWindow();
    osd.close();
}

TEST(OSDDisplay, DraggingTheBackgroundMovesItWithinTheHost) {
    Display d;
    d.host.show();
    d.osd->placeWindow();
    d.osd->showWindow();
    d.osd->fadeIn();
    d.osd->advanceFade(OSDFadeState::defaultDurationMs);
    OSDTransparentWindow* window = d.osd->window();
    int moved = 0;
    QObject::connect(window, &OSDTransparentWindow::frameMoved, [&] { ++moved; });
    const QPoint start = window->pos();
    QWidget* panel = d.osd->roundedView();
    // The press must land on the bare panel, as a press on a button or the slider would go to that
    // control.
    const QPoint grip(6, panel->height() / 2);  // the panel's margin, no control there
    QTest::mousePress(panel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(panel, grip + QPoint(-100, -50));
    // By now the panel has moved with the window, so the same local point lies a further 100
    // pixels left on the screen. The release must not be taken as another move. The whole drag
    // reports frameMoved once.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grip + QPoint(-100, -50));
    EXPECT_EQ(window->pos(), start + QPoint(-100, -50));
    EXPECT_EQ(moved, 1);

    QTest::mousePress(panel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(panel, grip + QPoint(5000, 5000));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grip + QPoint(5000, 5000));
    // A drag far past the edge is held back so that the bottom right corners of display and host
    // meet, and the display cannot be lost outside.
    EXPECT_EQ(window->geometry().bottomRight(), d.host.rect().bottomRight());
}

TEST(OSDDisplay, PanelPaintsARoundedTranslucentBackground) {
    Display d;
    d.osd->placeWindow();
    QImage image(d.osd->window()->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this fill the alpha found in the corner would
    // mean nothing.
    image.fill(Qt::transparent);
    d.osd->roundedView()->render(&image);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // outside the rounded corner
    // Four pixels below the top edge in the middle lies bare background, clear of the controls.
    // The tolerance covers alpha being stored in 8 bits.
    const QColor middle = image.pixelColor(image.width() / 2, 4);
    EXPECT_NEAR(middle.alphaF(), 0.85, 0.02);
}

}  // namespace
}  // namespace vlm
