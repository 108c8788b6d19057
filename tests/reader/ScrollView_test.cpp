// labels: reader scroll
#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/UserDefaults.h"
#include "library/SettingsKeys.h"
#include "reader/views/CentreClipView.h"
#include "reader/views/ZEPHScrollView.h"
#include "support/TestSupport.h"
#include "PrivateHome.h"

#include <QContextMenuEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using vlm::ZEPHScrollView;

namespace {

// Registered while globals are initialised, so the home is set up before the first test runs. The
// variable exists just for this call; gtest owns the environment and deletes it.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

const QString kEnd = vlm::ZEPHScrollViewEndOfPageNotification;
const QString kStart = vlm::ZEPHScrollViewStartOfPageNotification;

// A 200 by 100 viewport (no frame, no scroll bars eating into it) holding a
// plain document of the given size; notifications from it are recorded.
struct Fixture {
    // The fixed viewport size is what the expected numbers in the tests rest on. With a 400 by
    // 1000 document the scroll position can reach 400 − 200 = 200 across and 1000 − 100 = 900
    // down.
    explicit Fixture(QSize document) {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(200, 100);
        doc = new QWidget;
        doc->resize(document);
        view.setDocumentView(doc);
        view.show();
        // Filtered by sender, so notifications from another scroll view are not recorded.
        for (const QString& name : {kEnd, kStart})
            observers.add(name, &view, [this](const vlm::Notification& n) { posted << n.name; });
    }
    // Goes through the scroll bars, which keep their ranges and values although they are hidden.
    // For a document that fits, the range is empty and the call changes nothing.
    void scrollTo(QPoint p) {
        view.horizontalScrollBar()->setValue(p.x());
        view.verticalScrollBar()->setValue(p.y());
    }
    // Top-down position of the viewport in the document. It is negative where a smaller document
    // is centred: 100 wide in 200 gives (100 − 200) / 2 = −50.
    QPoint origin() const { return view.clipView()->boundsOrigin().toPoint(); }

    ZEPHScrollView view;
    QWidget* doc = nullptr;
    QStringList posted;
    // Declared last so that it is destroyed first: the callbacks write to posted and must end
    // before that list and the view do.
    vlm::ScopedObservers observers;
};

struct EventCase {
    const char* name;
    QSize document;
    QPoint start;  // top-down scroll position
    int key;       // 0: a wheel event with `wheel` as its angle delta
    Qt::KeyboardModifiers modifiers;
    QPoint wheel;
    // The origin after the event; the document widget then stands at the negated point.
    QPoint expected;
    QStringList notifications;
};

// A page step is three quarters of the viewport: 75 down, 150 across. An arrow moves 10, or 30
// with Shift, and a wheel delta of 120 moves 10. Steps stop at the edge: from 850, page down aims
// at 925 and ends at 900 without a notification. A page key turns the page when the view already
// stands at that end; plain arrows and the wheel do not.
TEST(ScrollView, KeysAndWheelAgainstPositions) {
    const QSize tall(400, 1000), small(100, 50), narrow(100, 1000);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const QPoint top(100, 0), middle(100, 450), bottom(100, 900), noWheel;
    const EventCase cases[] = {
        {"page down at top", tall, top, Qt::Key_PageDown, none, noWheel, {100, 75}, {}},
        {"page down in middle", tall, middle, Qt::Key_PageDown, none, noWheel, {100, 525}, {}},
        {"page down at bottom turns", tall, bottom, Qt::Key_PageDown, none, noWheel, {100, 900}, {kEnd}},
        {"page down near bottom clamps", tall, {100, 850}, Qt::Key_PageDown, none, noWheel, {100, 900}, {}},
        {"space pages down", tall, top, Qt::Key_Space, none, noWheel, {100, 75}, {}},
        {"space at bottom turns", tall, bottom, Qt::Key_Space, none, noWheel, {100, 900}, {kEnd}},
        {"shift space pages up", tall, middle, Qt::Key_Space, shift, noWheel, {100, 375}, {}},
        {"shift space at top turns back", tall, top, Qt::Key_Space, shift, noWheel, {100, 0}, {kStart}},
        {"page up at top turns back", tall, top, Qt::Key_PageUp, none, noWheel, {100, 0}, {kStart}},
        {"page up at bottom", tall, bottom, Qt::Key_PageUp, none, noWheel, {100, 825}, {}},
        {"down arrow", tall, top, Qt::Key_Down, none, noWheel, {100, 10}, {}},
        {"shift down arrow triples", tall, top, Qt::Key_Down, shift, noWheel, {100, 30}, {}},
        {"up arrow at top stays", tall, top, Qt::Key_Up, none, noWheel, {100, 0}, {}},
        {"up arrow", tall, middle, Qt::Key_Up, none, noWheel, {100, 440}, {}},
        {"down arrow at bottom stays", tall, bottom, Qt::Key_Down, none, noWheel, {100, 900}, {}},
        {"left arrow", tall, middle, Qt::Key_Left, none, noWheel, {90, 450}, {}},
        {"shift right arrow", tall, middle, Qt::Key_Right, shift, noWheel, {130, 450}, {}},
        {"control right pages and clamps", tall, middle, Qt::Key_Right, ctrl, noWheel, {200, 450}, {}},
        {"control left pages", tall, {180, 0}, Qt::Key_Left, ctrl, noWheel, {30, 0}, {}},
        {"control down at bottom turns", tall, bottom, Qt::Key_Down, ctrl, noWheel, {100, 900}, {kEnd}},
        {"control up at top turns back", tall, top, Qt::Key_Up, ctrl, noWheel, {100, 0}, {kStart}},
        {"control down in middle pages", tall, middle, Qt::Key_Down, ctrl, noWheel, {100, 525}, {}},
        {"other keys do not scroll", tall, middle, Qt::Key_A, none, noWheel, {100, 450}, {}},
        {"wheel down", tall, middle, 0, none, {0, -120}, {100, 460}, {}},
        {"wheel up", tall, middle, 0, none, {0, 240}, {100, 430}, {}},
        {"wheel left", tall, middle, 0, none, {120, 0}, {90, 450}, {}},
        {"wheel at bottom does not turn", tall, bottom, 0, none, {0, -120}, {100, 900}, {}},
        // A page that fits is centred and never moves; both ends show at once.
        {"small: arrows do nothing", small, {}, Qt::Key_Down, none, noWheel, {-50, -25}, {}},
        {"small: right does nothing", small, {}, Qt::Key_Right, none, noWheel, {-50, -25}, {}},
        {"small: page down turns", small, {}, Qt::Key_PageDown, none, noWheel, {-50, -25}, {kEnd}},
        {"small: page up turns back", small, {}, Qt::Key_PageUp, none, noWheel, {-50, -25}, {kStart}},
        {"small: wheel does nothing", small, {}, 0, none, {0, -120}, {-50, -25}, {}},
        {"narrow: sideways does nothing", narrow, {0, 450}, Qt::Key_Right, ctrl, noWheel, {-50, 450}, {}},
        {"narrow: down still scrolls", narrow, {0, 450}, Qt::Key_Down, none, noWheel, {-50, 460}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each row, so positions and recorded notifications do not carry over.
        Fixture f(c.document);
        f.scrollTo(c.start);
        if (c.key) {
            QTest::keyClick(&f.view, Qt::Key(c.key), c.modifiers);
        } else {
            const QPointF at(10, 10);
            QWheelEvent wheel(at, f.view.mapToGlobal(at), {}, c.wheel, Qt::NoButton, c.modifiers,
                              Qt::NoScrollPhase, false);
            // Sent to the viewport, where a scroll area gets its wheel events.
            QCoreApplication::sendEvent(f.view.viewport(), &wheel);
        }
        EXPECT_EQ(f.origin(), c.expected);
        EXPECT_EQ(f.doc->pos(), -c.expected);
        EXPECT_EQ(f.posted, c.notifications);
    }
}

// The factor multiplies the arrow step of 10: 10 × 2.5 = 25. Shift triples that to 75, which takes
// the position from 25 to 100.
TEST(ScrollView, PanningFactorSettingScalesArrows) {
    auto& settings = vlm::UserDefaultsController::shared();
    settings.setValue(vlm::settings::acceleratedPanningFactor, 2.5);
    Fixture f({400, 1000});
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_EQ(f.origin(), QPoint(0, 25));
    QTest::keyClick(&f.view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.origin(), QPoint(0, 100));
    // The wheel uses no factor.
    QWheelEvent wheel({10, 10}, {10, 10}, {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.view.viewport(), &wheel);
    EXPECT_EQ(f.origin(), QPoint(0, 110));
    // The settings object is shared by the tests in this run, and later ones count on the initial
    // factor.
    settings.revertToInitialValue(vlm::settings::acceleratedPanningFactor);
}

// The reading window answers the end of a page by showing the next one at its
// top; the step that follows must start from there, not from the old bottom.
TEST(ScrollView, PageStepReadsPositionAfterTheTurn) {
    Fixture f({400, 1000});
    f.scrollTo({0, 900});
    vlm::ScopedObservers turn;
    // Plays the reading window's part by jumping to the top while the notification is being
    // delivered. A step of 75 from there ends at 75; one worked out from the old position would
    // have ended at the bottom, 900.
    turn.add(kEnd, &f.view, [&](const vlm::Notification&) { f.view.clipView()->scrollToPoint({0, 0}); });
    f.view.scrollPageDown();
    EXPECT_EQ(f.origin(), QPoint(0, 75));
}

TEST(ScrollView, SmallDocumentStaysCentred) {
    Fixture f({101, 51});
    // (101 − 200) / 2 and (51 − 100) / 2 round away from zero.
    EXPECT_EQ(f.doc->pos(), QPoint(50, 25));

    // The document is resized directly, without a call to the view, which has to notice the change
    // and update its position and ranges itself.
    f.doc->resize(400, 1000);  // zoomed in: scrollable from the top left
    EXPECT_EQ(f.doc->pos(), QPoint(0, 0));
    f.scrollTo({200, 900});
    EXPECT_EQ(f.doc->pos(), QPoint(-200, -900));

    f.doc->resize(400, 500);  // zoomed out: the old position is past the end
    // The height now allows 500 − 100 = 400, so 900 is pulled back to 400. The width is the same
    // and 200 stays valid.
    EXPECT_EQ(f.origin(), QPoint(200, 400));

    f.view.resize(600, 300);  // the window grows wider than the page
    // A shown window's new size arrives through the window system.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.viewport()->size() == QSize(600, 300); }));
    // Across, the page is now narrower than the view and is centred: (600 − 400) / 2 = 100. Down,
    // the limit has shrunk to 500 − 300 = 200, so the old 400 becomes 200.
    EXPECT_EQ(f.doc->pos(), QPoint(100, -200));
    EXPECT_EQ(f.view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(f.view.verticalScrollBar()->maximum(), 200);
}

// A page that notes where it was asked for a context menu, in its own coordinates.
class MenuRecorder : public QWidget {
public:
    QList<QPoint> asked;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        asked << event->pos();
        event->accept();
    }
};

TEST(ScrollView, RightClickBesideSmallPageAsksThePage) {
    Fixture f({100, 50});
    auto* page = new MenuRecorder;
    page->resize(100, 50);
    f.view.setDocumentView(page);
    QContextMenuEvent beside(QContextMenuEvent::Mouse, {5, 5});
    QCoreApplication::sendEvent(f.view.viewport(), &beside);
    // The 100 by 50 page is centred at (50, 25), so the click at (5, 5) lies at (5 − 50, 5 − 25)
    // in the page's coordinates. Negative values are right here: the click was outside the page.
    EXPECT_EQ(page->asked, QList<QPoint>{QPoint(-45, -20)});
}

class GestureRecorder : public QWidget {
public:
    QList<Qt::NativeGestureType> received;

protected:
    // Notes native gestures and passes every event on to QWidget, so the page otherwise behaves
    // like a plain widget.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::NativeGesture)
            received << static_cast<QNativeGestureEvent*>(event)->gestureType();
        return QWidget::event(event);
    }
};

// With the setting off, the zoom is held back but the swipe still reaches the page.
TEST(ScrollView, GesturesReachThePageAsTheSettingSays) {
    auto& settings = vlm::UserDefaultsController::shared();
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        // Written before the view is made, so the result does not depend on when the view reads
        // the setting.
        settings.setValue(vlm::settings::enableTrackpadGestures, enabled);
        Fixture f({400, 1000});
        auto* page = new GestureRecorder;
        page->resize(400, 1000);
        f.view.setDocumentView(page);
        for (Qt::NativeGestureType type : {Qt::ZoomNativeGesture, Qt::SwipeNativeGesture}) {
            QNativeGestureEvent gesture(type, QPointingDevice::primaryPointingDevice(), 2, {5, 5}, {5, 5},
                                        {5, 5}, 0.5, {}, 1);
            QCoreApplication::sendEvent(f.view.viewport(), &gesture);
        }
        const QList<Qt::NativeGestureType> expected =
            enabled ? QList{Qt::ZoomNativeGesture, Qt::SwipeNativeGesture} : QList{Qt::SwipeNativeGesture};
        EXPECT_EQ(page->received, expected);
    }
    settings.revertToInitialValue(vlm::settings::enableTrackpadGestures);
}

// Each axis is handled by itself. Where the document is larger, the proposed value is kept between
// 0 and document minus bounds; where it is smaller, the document is centred whatever was proposed.
// With a width of 101 in 200, x becomes −50 while y keeps its 40.
TEST(ScrollView, ClipViewGeometry) {
    struct Case {
        QPointF proposed;
        QSizeF bounds, document;
        QPointF expected;
    } cases[] = {
        {{30, 40}, {200, 100}, {400, 1000}, {30, 40}},
        {{-5, -5}, {200, 100}, {400, 1000}, {0, 0}},
        {{900, 2000}, {200, 100}, {400, 1000}, {200, 900}},
        {{30, 40}, {200, 100}, {101, 1000}, {-50, 40}},
        {{30, 40}, {200, 100}, {400, 51}, {30, -25}},
        // A fractional page height: its top rounds to a whole point.
        {{0, 500.4}, {500, 500}, {500, 1000.4}, {0, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::constrainScrollPoint(c.proposed, c.bounds, c.document), c.expected) << c.proposed.x();

    // No value means that neither axis needs centring. If one does, the other keeps its
    // coordinate: x stays 3, and y becomes (51 − 100) / 2 = −24.5, rounded to −25.
    EXPECT_FALSE(vlm::centredOrigin({3, 4}, {200, 100}, {400, 1000}).has_value());
    EXPECT_EQ(vlm::centredOrigin({3, 4}, {200, 100}, {400, 51}), QPointF(3, -25));
}

// In bottom-up coordinates the end of the page is at y = 0 and its start is where the visible top
// edge meets the page height, as 900 + 100 = 1000 does. A view past the top (501 + 500 for 1000.4)
// still counts as the start, and a page that fits is at both.
TEST(ScrollView, StartAndEndOfPage) {
    struct Case {
        QRectF visible;  // bottom-up
        double height;
        bool end, start;
    } cases[] = {
        {{0, 0, 200, 100}, 1000, true, false},
        {{0, 900, 200, 100}, 1000, false, true},
        {{0, 450, 200, 100}, 1000, false, false},
        // 1000.4 high, shown 500 high: the top edge at 1000 is the page's top.
        {{0, 500, 500, 500}, 1000.4, false, true},
        {{0, 490, 500, 500}, 1000.4, false, false},
        {{0, 501, 500, 500}, 1000.4, false, true},
        {{0, 0, 100, 50}, 50, true, true},
    };
    for (const Case& c : cases) {
        // The height is not needed here, since the bottom edge is at 0 for a page of any height.
        EXPECT_EQ(vlm::isAtEndOfPage(c.visible), c.end) << c.visible.y() << " " << c.height;
        EXPECT_EQ(vlm::isAtStartOfPage(c.visible, c.height), c.start) << c.visible.y() << " " << c.height;
    }
}

// Checks the choice of action without a view. The arrow step is 10 times the factor, tripled by
// Shift: with factor 2, Left gives −20, or −60 with Shift. Control turns Down into a page step
// even when Shift is held too, but does not change Space. Home and End are left unhandled.
TEST(ScrollView, KeyActions) {
    using A = vlm::ScrollKeyAction;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        float factor;
        A expected;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, 1, {A::PageDown}},
        {Qt::Key_Space, Qt::ShiftModifier, 1, {A::PageUp}},
        {Qt::Key_Space, Qt::ControlModifier, 1, {A::PageDown}},
        {Qt::Key_Left, Qt::NoModifier, 2, {A::ScrollBy, -20, 0}},
        {Qt::Key_Left, Qt::ShiftModifier, 2, {A::ScrollBy, -60, 0}},
        {Qt::Key_Up, Qt::NoModifier, 1.5, {A::ScrollBy, 0, 15}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, 1, {A::PageDown}},
        {Qt::Key_Home, Qt::NoModifier, 1, {A::Unhandled}},
        {Qt::Key_End, Qt::NoModifier, 1, {A::Unhandled}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::scrollActionForKey(c.key, c.modifiers, c.factor, 10, 10), c.expected) << c.key;
}

}  // namespace
