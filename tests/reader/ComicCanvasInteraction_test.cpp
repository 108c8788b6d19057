// labels: reader
#include <gtest/gtest.h>

#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/UserDefaults.h"
#include "reader/views/CentreClipView.h"
#include "reader/views/ComicCanvasInteraction.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/views/ZEPHScrollView.h"
#include "PrivateHome.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace vlm;

namespace {

[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

const QString kNext = ComicCanvasNextPageCursorRectNotification;
const QString kPrevious = ComicCanvasPreviousPageCursorRectNotification;
const QString kDouble = ComicCanvasDoubleClickNotification;

// Settings a test changes go back to their initial values afterwards.
struct Settings {
    Settings() { registerDefaultSettings(UserDefaultsController::shared()); }
    ~Settings() {
        for (const QString& key : changed)
            UserDefaultsController::shared().revertToInitialValue(key);
    }
    void set(const char* key, const QVariant& v) {
        changed << QLatin1String(key);
        UserDefaultsController::shared().setValue(QLatin1String(key), v);
    }
    QStringList changed;
};

QImage solid(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A reading-state record and a canvas showing one page in a reader scroll
// view without frame or scroll bars; the canvas's notifications are recorded.
struct Reader {
    Settings settings;
    std::shared_ptr<KeyValueDictionary> record;
    ZEPHScrollView view;
    ComicCanvasView* canvas = nullptr;
    QStringList posted;
    ScopedObservers observers;

    Reader(QVariantMap values, const QImage& page, QSize visible = {900, 600}) {
        record = std::make_shared<KeyValueDictionary>(values);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(visible);
        canvas = new ComicCanvasView(QRect(QPoint(0, 0), visible), record);
        view.setDocumentView(canvas);
        view.show();
        for (const QString& name : {kNext, kPrevious, kDouble})
            observers.add(name, canvas, [this](const Notification& n) { posted << n.name; });
        canvas->setSingleImage(ComicCanvasPage(page));
        canvas->applyScrollToTopLeftIfNotBottomLeft();
        canvas->setIsDirty(true);
        canvas->setNeedsDisplay();
        QCoreApplication::processEvents();
    }

    void mouse(QEvent::Type type, QPointF local, QPointF global, Qt::MouseButtons buttons = Qt::LeftButton) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    }
    void click(QPointF at) {
        mouse(QEvent::MouseButtonPress, at, at);
        mouse(QEvent::MouseButtonRelease, at, at, Qt::NoButton);
    }
    // Answers whether the target took the event (a sent wheel event does not
    // travel on to the parents, as one from the platform does).
    bool wheel(int notches, Qt::KeyboardModifiers modifiers, QWidget* target = nullptr) {
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target ? target : canvas, &event);
        return event.isAccepted();
    }
    // Gestures come in through the scroll view's viewport, as the platform delivers them.
    void gesture(Qt::NativeGestureType type, double value, QPointF delta = {}) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 3, {5, 5}, {5, 5}, {5, 5}, value,
                                  delta);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    double scaleFactor() const { return record->valueForKey("scaleFactor").toDouble(); }
    QPoint origin() const { return view.clipView()->boundsOrigin().toPoint(); }
};

}  // namespace

TEST(CanvasStrips, GeometryAndClicksInBothOrders) {
    struct Case {
        const char* what;
        QRectF visible;
        unsigned pageMode;
        bool canNext, canPrevious;
        QString left, right;
        bool leftActive, rightActive;
        double width;
    };
    const Case cases[] = {
        {"western", {0, 0, 900, 600}, 1, true, true, kPrevious, kNext, true, true, 150},
        {"single page is western", {0, 0, 900, 600}, 0, true, false, kPrevious, kNext, false, true, 150},
        {"manga swaps the strips", {0, 0, 900, 600}, 2, true, false, kNext, kPrevious, true, false, 150},
        {"manga at the last spread", {0, 0, 900, 600}, 2, false, true, kNext, kPrevious, false, true, 150},
        {"scrolled visible rectangle", {300, 100, 600, 400}, 1, true, true, kPrevious, kNext, true, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CanvasCursorStrips s = cursorStripsForVisibleRect(c.visible, c.pageMode, c.canNext, c.canPrevious);
        EXPECT_EQ(s.left, QRectF(c.visible.x(), c.visible.y(), c.width, c.visible.height()));
        EXPECT_EQ(s.right, QRectF(c.visible.right() - c.width, c.visible.y(), c.width, c.visible.height()));
        EXPECT_EQ(s.leftNotification, c.left);
        EXPECT_EQ(s.rightNotification, c.right);
        EXPECT_EQ(s.leftActive, c.leftActive);
        EXPECT_EQ(s.rightActive, c.rightActive);
        // An inactive strip still answers a click: the window ignores a turn it cannot make.
        const double y = c.visible.center().y();
        EXPECT_EQ(notificationForClick(s, {c.visible.x() + 100 * c.width / 150, y}), c.left);
        EXPECT_EQ(notificationForClick(s, {c.visible.right() - 1, y}), c.right);
        EXPECT_EQ(notificationForClick(s, {c.visible.x() + c.width, y}), QString());  // the strip's far edge is outside
        EXPECT_EQ(notificationForClick(s, c.visible.center()), QString());
    }
    // A width that is not a whole number of points is kept in single precision.
    EXPECT_EQ(cursorStripsForVisibleRect({0, 0, 1000, 10}, 1, true, true).left.width(), double(float(1000.0 / 6)));
}

TEST(CanvasStrips, Cursors) {
    const QRectF visible(0, 0, 900, 600);
    const CanvasCursorStrips first = cursorStripsForVisibleRect(visible, 1, true, false);  // nothing precedes
    struct Case {
        const char* what;
        bool dragging, canGrab;
        QPointF point;
        CanvasCursor expected;
    };
    const Case cases[] = {
        {"active right strip", false, true, {850, 300}, CanvasCursor::PointingRight},
        {"inactive left strip shows no hand", false, true, {50, 300}, CanvasCursor::OpenHand},
        {"middle of a scrollable canvas", false, true, {450, 300}, CanvasCursor::OpenHand},
        {"middle of a canvas that fits", false, false, {450, 300}, CanvasCursor::Arrow},
        {"resize corner", false, true, {890, 590}, CanvasCursor::Arrow},
        {"dragging covers everything", true, true, {850, 300}, CanvasCursor::ClosedHand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cursorAtPoint(first, visible, c.dragging, c.canGrab, c.point), c.expected);
    }
    const CanvasCursorStrips manga = cursorStripsForVisibleRect(visible, 2, true, true);
    EXPECT_EQ(cursorAtPoint(manga, visible, false, false, {50, 300}), CanvasCursor::PointingLeft);
    EXPECT_TRUE(canGrabScroll({900, 600}, {1800, 600}));
    EXPECT_TRUE(canGrabScroll({900, 600}, {900, 601}));
    EXPECT_FALSE(canGrabScroll({900, 600}, {900, 600}));
}

TEST(CanvasLens, RectangleStaysInsideTheVisibleCanvas) {
    struct Case {
        const char* what;
        QRectF visible;
        QPointF point;
        QPointF topLeft;
    };
    const Case cases[] = {
        {"centred on the pointer", {0, 0, 800, 600}, {400, 300}, {336, 236}},
        {"10 points from the right edge", {0, 0, 800, 600}, {790, 300}, {672, 236}},
        {"at the left edge", {0, 0, 800, 600}, {5, 300}, {0, 236}},
        {"at the top edge", {0, 0, 800, 600}, {400, 5}, {336, 0}},
        {"at the bottom edge", {0, 0, 800, 600}, {400, 595}, {336, 472}},
        {"scrolled, in the top-left corner", {300, 200, 500, 400}, {310, 210}, {300, 200}},
        {"narrower than the lens: right edges line up", {0, 0, 100, 600}, {50, 300}, {-28, 236}},
        {"lower than the lens: top edges line up", {0, 0, 800, 100}, {400, 50}, {336, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lensRectForPoint(c.visible, c.point), QRectF(c.topLeft, QSizeF(128, 128)));
    }
}

TEST(CanvasLens, SourceSquare) {
    struct Case {
        QPointF point;
        float factor;
        LensSource expected;
    };
    const Case cases[] = {
        {{200, 300}, 0.5f, {true, QRect(336, 536, 128, 128)}},   // the page at its natural size
        {{200, 300}, 1.0f, {false, QRect(168, 268, 64, 64)}},    // the canvas, twice as large
        {{10.5, 20.25}, 2.0f, {false, QRect(-22, -12, 65, 65)}},  // expanded to whole pixels
        {{200, 300}, 0.0f, {true, QRect()}},                      // composed for no room: nothing
        {{200, 300}, 1e-9f, {true, QRect()}},                     // no square past any bitmap
    };
    for (const Case& c : cases)
        EXPECT_EQ(lensSourceForPoint(c.point, c.factor), c.expected) << c.point.x() << " at " << c.factor;
}

TEST(CanvasGestures, Decisions) {
    struct Pinch {
        unsigned scaleMode;
        bool enabled;
        float current;
        double magnification;
        std::optional<float> expected;
    };
    const Pinch pinches[] = {
        {0, true, 1.6f, 0.5, 1.8f},     // stops at the largest zoom
        {0, true, 0.3f, -0.5, 0.2f},    // and at the smallest
        {0, true, 1.0f, 0.25, 1.25f},
        {1, true, 1.0f, 0.25, std::nullopt},  // fit modes do not zoom
        {2, true, 1.0f, 0.25, std::nullopt},
        {0, false, 1.0f, 0.25, std::nullopt},  // gestures switched off
        {0, true, 1.0f, std::nan(""), std::nullopt},
    };
    for (const Pinch& p : pinches)
        EXPECT_EQ(pinchedScaleFactor(p.scaleMode, p.enabled, p.current, p.magnification, 0.2, 1.8), p.expected)
            << p.current << " + " << p.magnification;

    struct Swipe {
        double angle;
        SwipeAction expected;
    };
    const Swipe swipes[] = {{180, SwipeAction::LeftStrip},     {0, SwipeAction::RightStrip},
                            {90, SwipeAction::CyclePageMode},  {270, SwipeAction::CycleScaleMode},
                            {-90, SwipeAction::CycleScaleMode}, {std::nan(""), SwipeAction::None}};
    for (const Swipe& s : swipes) {
        const QPointF d = swipeDeltaForAngle(s.angle);
        EXPECT_EQ(swipeActionForDelta(d.x(), d.y()), s.expected) << s.angle;
    }
    EXPECT_EQ(swipeActionForDelta(0, 0), SwipeAction::None);
    EXPECT_EQ(swipeActionForDelta(-1, 1), SwipeAction::RightStrip);  // horizontal wins

    struct Pan {
        QPointF travel;
        SwipeAction expected;
    };
    const Pan pans[] = {{{-80, 10}, SwipeAction::LeftStrip},      {{80, -10}, SwipeAction::RightStrip},
                        {{10, -80}, SwipeAction::CyclePageMode},  {{0, 80}, SwipeAction::CycleScaleMode},
                        {{-30, 20}, SwipeAction::None}};  // too short to count
    for (const Pan& p : pans) {
        const QPointF d = swipeDeltaForPanTravel(p.travel);
        EXPECT_EQ(swipeActionForDelta(d.x(), d.y()), p.expected) << p.travel.x() << ", " << p.travel.y();
    }

    const std::pair<unsigned, unsigned> cycle[] = {{0, 1}, {1, 2}, {2, 0}, {7, 0}};
    for (auto [from, to] : cycle)
        EXPECT_EQ(nextModeInCycle(from), to) << from;
}

TEST(CanvasInteraction, ClicksInTheStrips) {
    struct Case {
        const char* what;
        int pageMode;
        bool canTurn;  // both hooks answer this
        QStringList expected;  // for clicks at 100, in the middle and 50 points from the right
    };
    const Case cases[] = {
        {"western", 1, true, {kPrevious, kNext}},
        {"manga", 2, true, {kNext, kPrevious}},
        {"western with nowhere to go still asks", 1, false, {kPrevious, kNext}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r({{"pageMode", c.pageMode}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, solid({1000, 700}, qRgb(200, 0, 0)));
        int asked = 0;
        r.canvas->setCanSelectNext([&] { ++asked; return c.canTurn; });
        r.canvas->setCanSelectPrevious([&] { ++asked; return c.canTurn; });
        for (const QPointF at : {QPointF(100, 300), QPointF(450, 300), QPointF(850, 300)})
            r.click(at);
        EXPECT_EQ(r.posted, c.expected);
        EXPECT_GT(asked, 0);
        // A strip that cannot turn shows the grab hand rather than a pointing hand.
        r.mouse(QEvent::MouseMove, {100, 300}, {100, 300}, Qt::NoButton);
        EXPECT_EQ(r.canvas->cursor().shape(), c.canTurn ? Qt::BitmapCursor : Qt::OpenHandCursor);
        r.mouse(QEvent::MouseMove, {450, 300}, {450, 300}, Qt::NoButton);
        EXPECT_EQ(r.canvas->cursor().shape(), Qt::OpenHandCursor);
    }
}

TEST(CanvasInteraction, DoubleClick) {
    Reader r({{"pageMode", 0}, {"scaleMode", 1}}, solid({900, 600}, qRgb(0, 0, 200)));
    ASSERT_EQ(r.canvas->size(), QSize(900, 600));
    // In the middle: full screen only. In a strip: the first click turns, the second toggles.
    for (const QPointF at : {QPointF(450, 300), QPointF(50, 300)}) {
        r.mouse(QEvent::MouseButtonPress, at, at);
        r.mouse(QEvent::MouseButtonRelease, at, at, Qt::NoButton);
        r.mouse(QEvent::MouseButtonDblClick, at, at);
        r.mouse(QEvent::MouseButtonRelease, at, at, Qt::NoButton);
    }
    EXPECT_EQ(r.posted, (QStringList{kDouble, kPrevious, kDouble}));
    // A canvas that fits shows the arrow between the strips.
    r.mouse(QEvent::MouseMove, {450, 300}, {450, 300}, Qt::NoButton);
    EXPECT_EQ(r.canvas->cursor().shape(), Qt::ArrowCursor);
}

TEST(CanvasInteraction, GrabScrollMovesTheScrollView) {
    Reader r({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, solid({1800, 1200}, qRgb(0, 200, 0)));
    ASSERT_EQ(r.canvas->size(), QSize(1800, 1200));
    r.view.clipView()->scrollToPoint({400, 300});
    const QPointF middle(850, 600);  // canvas point in the middle of the visible part
    r.mouse(QEvent::MouseButtonPress, middle, {400, 300});
    r.mouse(QEvent::MouseMove, middle, {300, 250});
    EXPECT_TRUE(r.canvas->interaction().isGrabScrollDragging());
    EXPECT_EQ(r.origin(), QPoint(500, 350));  // the page follows the hand
    r.mouse(QEvent::MouseMove, middle, {2000, 2000});
    EXPECT_EQ(r.origin(), QPoint(0, 0));  // no further than the page's edge
    r.mouse(QEvent::MouseButtonRelease, middle, {2000, 2000}, Qt::NoButton);
    EXPECT_FALSE(r.canvas->interaction().isGrabScrollDragging());
    EXPECT_TRUE(r.posted.isEmpty());

    // A drag that starts with a click in a strip turns the page and scrolls nothing.
    r.mouse(QEvent::MouseButtonPress, {50, 300}, {50, 300});
    r.mouse(QEvent::MouseMove, {50, 300}, {500, 500});
    EXPECT_EQ(r.origin(), QPoint(0, 0));
    EXPECT_FALSE(r.canvas->interaction().isGrabScrollDragging());
    r.mouse(QEvent::MouseButtonRelease, {50, 300}, {500, 500}, Qt::NoButton);
    EXPECT_EQ(r.posted, QStringList{kPrevious});
}

TEST(CanvasInteraction, DragOnACanvasThatFitsDoesNothing) {
    Reader r({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, solid({400, 300}, qRgb(0, 200, 0)));
    const QPoint before = r.canvas->pos();
    r.mouse(QEvent::MouseButtonPress, {200, 150}, {200, 150});
    r.mouse(QEvent::MouseMove, {200, 150}, {100, 50});
    EXPECT_FALSE(r.canvas->interaction().isGrabScrollDragging());
    EXPECT_EQ(r.canvas->pos(), before);
    r.mouse(QEvent::MouseButtonRelease, {200, 150}, {100, 50}, Qt::NoButton);
}

TEST(CanvasInteraction, ControlWheelZoomsLikeAPinch) {
    struct Case {
        const char* what;
        int scaleMode;
        double start;
        bool gestures;
        int notches;
        double expected;
    };
    const Case cases[] = {
        {"one notch in", 0, 1.0, true, 1, double(1.1f)},
        {"two notches out", 0, 1.0, true, -2, double(0.8f)},
        {"stops at the largest zoom", 0, 1.75, true, 1, double(1.8f)},
        {"stops at the smallest zoom", 0, 0.25, true, -1, double(0.2f)},
        {"fit modes do not zoom", 1, 1.0, true, 1, 1.0},
        {"nor with gestures off", 0, 1.0, false, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r({{"pageMode", 0}, {"scaleMode", c.scaleMode}, {"scaleFactor", c.start}},
                 solid({300, 200}, qRgb(0, 0, 200)));
        r.record->setValueForKey("scaleFactor", c.start);  // a change to actual size resets it
        if (!c.gestures)
            r.settings.set(settings::enableTrackpadGestures, false);
        const QPoint before = r.origin();
        r.wheel(c.notches, Qt::ControlModifier);
        EXPECT_NEAR(r.scaleFactor(), c.expected, 1e-6);
        EXPECT_EQ(r.origin(), before);  // and the page did not scroll
    }
    // Beside a small page the wheel reaches the viewport directly, and zooms there too.
    Reader r({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, solid({300, 200}, qRgb(0, 0, 200)));
    r.wheel(1, Qt::ControlModifier, r.view.viewport());
    EXPECT_NEAR(r.scaleFactor(), double(1.1f), 1e-6);
    // Without Control the page leaves the wheel to the scroll view, which scrolls.
    Reader plain({{"pageMode", 0}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, solid({1000, 700}, qRgb(0, 0, 200)));
    EXPECT_FALSE(plain.wheel(-3, Qt::NoModifier));
    EXPECT_TRUE(plain.wheel(-3, Qt::NoModifier, plain.view.viewport()));
    EXPECT_DOUBLE_EQ(plain.scaleFactor(), 1.0);
    EXPECT_EQ(plain.origin(), QPoint(0, 30));
}

TEST(CanvasInteraction, NativePinchAndSwipe) {
    Reader r({{"pageMode", 1}, {"scaleMode", 0}, {"scaleFactor", 1.0}}, solid({1000, 700}, qRgb(0, 0, 200)));
    r.record->setValueForKey("scaleFactor", 1.6);
    r.gesture(Qt::ZoomNativeGesture, 0.5);
    EXPECT_NEAR(r.scaleFactor(), double(1.8f), 1e-6);

    r.gesture(Qt::SwipeNativeGesture, 180);  // left strip's turn: previous in western order
    r.record->setValueForKey("pageMode", 2);
    r.gesture(Qt::SwipeNativeGesture, 180);  // next in manga order
    r.gesture(Qt::SwipeNativeGesture, 0);
    EXPECT_EQ(r.posted, (QStringList{kPrevious, kNext, kPrevious}));

    r.gesture(Qt::SwipeNativeGesture, 90);  // manga → single page
    EXPECT_EQ(r.record->valueForKey("pageMode").toInt(), 0);
    r.gesture(Qt::SwipeNativeGesture, 270);  // actual size → fit to window
    EXPECT_EQ(r.record->valueForKey("scaleMode").toInt(), 1);

    // A three-finger pan, as Wayland reports a swipe, turns once it ends;
    // the pinch around it does not add to its travel.
    r.posted.clear();
    r.gesture(Qt::BeginNativeGesture, 0);
    r.gesture(Qt::PanNativeGesture, 0, {-40, 5});
    r.gesture(Qt::ZoomNativeGesture, 0);
    r.gesture(Qt::PanNativeGesture, 0, {-40, 5});
    EXPECT_TRUE(r.posted.isEmpty());
    r.gesture(Qt::EndNativeGesture, 0);
    EXPECT_EQ(r.posted, QStringList{kPrevious});  // the left strip, now in single-page order
    r.gesture(Qt::BeginNativeGesture, 0);
    r.gesture(Qt::EndNativeGesture, 0);
    EXPECT_EQ(r.posted, QStringList{kPrevious});

    // With gestures off pinches do nothing and swipes still turn.
    r.settings.set(settings::enableTrackpadGestures, false);
    r.record->setValueForKey("scaleMode", 0);
    r.record->setValueForKey("scaleFactor", 1.0);
    r.gesture(Qt::ZoomNativeGesture, 0.5);
    EXPECT_DOUBLE_EQ(r.scaleFactor(), 1.0);
    r.posted.clear();
    r.gesture(Qt::SwipeNativeGesture, 0);
    EXPECT_EQ(r.posted, QStringList{kNext});
}

TEST(CanvasInteraction, LensShowsThePageAtNaturalSize) {
    // A 1600 × 1200 page fitted into 800 × 600 is shown at half size; a small
    // green mark around page point (400, 600) shows 10 points wide on the
    // canvas and 20 in the lens.
    QImage page = solid({1600, 1200}, qRgb(200, 0, 0));
    QPainter(&page).fillRect(390, 590, 20, 20, QColor(0, 255, 0));
    Reader r({{"pageMode", 0}, {"scaleMode", 1}}, page, {800, 600});
    ASSERT_FLOAT_EQ(r.canvas->renderedCanvasScaleFactor(), 0.5f);
    EXPECT_TRUE(r.canvas->lensCanvasImage().isNull());

    const auto isGreen = [](QRgb c) { return qGreen(c) > 180 && qRed(c) < 80; };
    const QImage before = r.canvas->grab().toImage();
    EXPECT_FALSE(isGreen(before.pixel(192, 292)));
    EXPECT_TRUE(isGreen(before.pixel(200, 300)));

    r.canvas->setShowingLens(true);
    QCoreApplication::processEvents();
    // Switching the lens on at a reduced scale composes the canvas at scale 1 first.
    EXPECT_EQ(r.canvas->lensCanvasImage().size(), QSize(1600, 1200));
    r.mouse(QEvent::MouseMove, {200, 300}, {200, 300}, Qt::NoButton);
    EXPECT_EQ(r.canvas->interaction().lensPoint(), QPointF(200, 300));

    const QImage lensOn = r.canvas->grab().toImage();
    EXPECT_TRUE(isGreen(lensOn.pixel(192, 292)));   // the mark, twice as large
    EXPECT_FALSE(isGreen(lensOn.pixel(186, 286)));  // but not larger
    EXPECT_GT(qBlue(lensOn.pixel(136, 300)), 200);  // the white frame at the lens's left edge
    EXPECT_EQ(lensOn.pixel(600, 100), before.pixel(600, 100));  // the rest of the page is untouched

    // Away from the canvas the lens goes.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(r.canvas, &leave);
    r.canvas->setShowingLens(false);
    EXPECT_EQ(r.canvas->grab().toImage().pixel(192, 292), before.pixel(192, 292));
}
