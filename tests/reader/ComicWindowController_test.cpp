// labels: reader
#include <gtest/gtest.h>

#include "PrivateHome.h"
#include "ReaderTestLibrary.h"
#include "ReadingWindowHarness.h"
#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "library/SettingsKeys.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"
#include "reader/views/ComicCanvasInteraction.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/ComicPageList.h"
#include "reader/logic/ComicPageRange.h"
#include "reader/logic/ComicReadingNavigator.h"
#include "reader/window/ComicWindowController.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/views/ZEPHScrollView.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <set>

namespace {

using namespace vlm;

// gtest owns this environment and runs its set-up before the first test, ahead of the settings and
// comics that the tests below write.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

// --- the spread rule --------------------------------------------------------

struct SpreadCase {
    const char* name;
    unsigned count;
    // Zero-based indices of the pages that take a spread of their own when pages are paired.
    std::set<unsigned> oversized;
    // 0 shows single pages, 1 shows pairs and 2 shows pairs in manga order. Modes 1 and 2 group
    // pages alike; they differ in the direction of the on-screen buttons.
    unsigned pageMode;
    // When set, index 0 stands alone in the paired modes and pairing starts at index 1.
    bool coverSingle;
    std::vector<PageRange> spreads;                        // every spread, from page 0
    std::vector<std::pair<unsigned, PageRange>> indices;  // spreads of single indices
};

// Checks the grouping rule without a window. A range is a first index and a length, so {3, 2}
// means indices 3 and 4. The full list of spreads and the lookup of a single index are checked
// against the same cases, because the two functions must agree.
TEST(SpreadRule, PagesPairUpAsTheReaderExpects) {
    // With page 3 of seven oversized, 0 is the cover, 1 and 2 pair, 3 stands alone, and pairing
    // starts afresh with 4 and 5, leaving 6 alone. With page 2 of five oversized, page 1 loses its
    // partner and gets length 1. Single-page mode ignores the oversized set, since each spread has
    // one page anyway.
    const std::vector<SpreadCase> cases = {
        {"cover alone", 6, {}, 1, true, {{0, 1}, {1, 2}, {3, 2}, {5, 1}}, {{2, {1, 2}}, {5, {5, 1}}}},
        {"cover paired", 6, {}, 1, false, {{0, 2}, {2, 2}, {4, 2}}, {{5, {4, 2}}, {1, {0, 2}}}},
        {"manga pairs alike", 6, {}, 2, true, {{0, 1}, {1, 2}, {3, 2}, {5, 1}}, {{4, {3, 2}}}},
        {"single pages", 4, {1, 2}, 0, true, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{2, {2, 1}}}},
        {"oversized page restarts pairing", 7, {3}, 1, true, {{0, 1}, {1, 2}, {3, 1}, {4, 2}, {6, 1}},
         {{1, {1, 2}}, {2, {1, 2}}, {3, {3, 1}}, {4, {4, 2}}, {5, {4, 2}}}},
        {"page before an oversized one stands alone", 5, {2}, 1, true, {{0, 1}, {1, 1}, {2, 1}, {3, 2}},
         {{1, {1, 1}}}},
        {"oversized cover", 3, {0}, 1, false, {{0, 1}, {1, 2}}, {{2, {1, 2}}}},
        {"odd count, last alone", 5, {}, 1, false, {{0, 2}, {2, 2}, {4, 1}}, {{4, {4, 1}}}},
        {"one page", 1, {}, 1, true, {{0, 1}}, {}},
        {"empty list", 0, {}, 1, true, {}, {{kNoPageIndex, {0, 0}}}},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the current case by reference, which is fine while it is used within the same
        // pass of the loop.
        const auto oversized = [&](unsigned i) { return c.oversized.count(i) > 0; };
        EXPECT_EQ(spreadsOfList(c.count, oversized, c.pageMode, c.coverSingle), c.spreads);
        // An index in the middle of a spread must yield the whole spread: with the cover alone,
        // index 2 gives {1, 2}.
        for (const auto& [index, expected] : c.indices)
            EXPECT_EQ(spreadForIndex(index, c.count, oversized, c.pageMode, c.coverSingle), expected)
                << "index " << index;
        // The no-page index gives the empty range {0, 0} for each case, not just for the empty
        // list.
        EXPECT_EQ(spreadForIndex(kNoPageIndex, c.count, oversized, c.pageMode, c.coverSingle), (PageRange{0, 0}));
    }
}

// --- a reading window on a small library ----------------------------------------

// Settings changed for one test only.
struct ScopedSettings {
    // The keys to clear at the end. A key set twice appears twice, which merely clears it twice.
    std::vector<QString> keys;
    void set(const char* key, const QVariant& value) {
        // Goes to the shared defaults at once, so a setting that matters for opening must be set
        // before the comic is opened.
        UserDefaultsController::shared().setValue(QLatin1String(key), value);
        keys.push_back(QLatin1String(key));
    }
    // Writes an invalid QVariant instead of the earlier value. An inner scope should therefore not
    // reuse a key of an outer one, or the outer value is gone when the inner scope ends.
    ~ScopedSettings() {
        for (const QString& key : keys) UserDefaultsController::shared().setValue(key, QVariant());
    }
};

// Runs several passes because handling one event can post another. It handles what is pending and
// does not wait for timers or worker threads; tests that need those wait for them separately.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct ReadingLibrary {
    // Declared first because the two references below are bound to parts of it, and members are
    // initialized in the order of declaration.
    vlm::test::ReadingWindowHarness harness;
    vlm::test::TempHome& home = harness.home();
    ComicDocumentController& controller = harness.documents();

    // The navigator is set through a static call and would outlive the test. The destructor body
    // runs before the harness is destroyed, so a navigator that refers to the harness's document
    // controller is let go while that controller still exists.
    ~ReadingLibrary() { ComicWindowController::setReadingNavigator(nullptr); }

    // The prepare callback gets the document, so a test can change the comic's stored values, such
    // as the last position or oversized pages, and then check how the window starts from them.
    ComicWindowController* open(const QString& path, const std::function<void(ComicDocument&)>& prepare = {}) {
        return harness.open(path, prepare);
    }

    // Uses EXPECT because the ASSERT macros need a function that returns void. The path is
    // returned even if writing failed; the test then stops when it asserts that a window was
    // opened.
    QString comic(const QString& name, int pages) {
        const QString path = home.file(name);
        EXPECT_TRUE(vlm::test::writeZipComic(path, pages));
        return path;
    }
};

// The page's width tells the pages of writeZipComic apart: page i is 20 + i wide.
int canvasPageNumber(const ComicCanvasPage& page) { return page.isNull() ? 0 : page.pixelSize().width() - 20; }

// Waits until the document has finished closing, so a test can read the stored state or open the
// same path again. The pointer passed in must not be used afterwards.
void closeWindow(ComicWindowController* window) {
    window->performClose();
    ComicDocument::waitForClosedDocuments();
    settle();
}

class ReadingWindow : public testing::Test {
protected:
    // Declared before the library, so it is destroyed after it: windows still open at the end of a
    // test go away before their settings are cleared.
    ScopedSettings settings;
    ReadingLibrary library;
};

// Six pages with the cover alone form the spreads {0}, {1, 2}, {3, 4} and {5}, so next moves the
// selection from 0 to 1, 3 and 5. The selection is the first index of the shown spread, while the
// canvas numbers count from one.
TEST_F(ReadingWindow, ShowsTheFirstSpreadAndTurnsPagesBySpreads) {
    settings.set(settings::pageMode, 1);
    settings.set(settings::showCoverAsSinglePage, true);
    ComicWindowController* window = library.open(library.comic("Six.cbz", 6));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isSetUpComplete());
    EXPECT_EQ(window->pageList()->count(), 6);
    EXPECT_EQ(window->pageList()->selectionIndex(), 0);
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 1);
    EXPECT_TRUE(window->canvasView()->facingImage().isNull());
    EXPECT_EQ(window->canvasScrollView()->documentView(), window->canvasView());

    struct Step {
        const char* op;
        // Zero-based index of the spread's first page, as the page list reports it.
        std::optional<int> selection;
        int single, facing;  // page numbers on the canvas, 0 for none
        bool canNext, canPrevious;
    };
    // The steps run in order on one window, each starting where the previous one ended. The
    // repeated next at the last spread and the previous at the first must leave the window as it
    // was.
    const std::vector<Step> steps = {
        {"next", 1, 2, 3, true, true},    {"next", 3, 4, 5, true, true},     {"next", 5, 6, 0, false, true},
        {"next", 5, 6, 0, false, true},   {"previous", 3, 4, 5, true, true}, {"first", 0, 1, 0, true, false},
        {"previous", 0, 1, 0, true, false}, {"last", 5, 6, 0, false, true},
    };
    for (const Step& s : steps) {
        const std::string op = s.op;
        if (op == "next") window->doGoToNextPage(nullptr);
        if (op == "previous") window->doGoToPreviousPage(nullptr);
        if (op == "first") window->doGoToFirstPage(nullptr);
        if (op == "last") window->doGoToLastPage(nullptr);
        SCOPED_TRACE(op + " to " + std::to_string(s.selection.value_or(-1)));
        EXPECT_EQ(window->pageList()->selectionIndex(), s.selection);
        EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), s.single);
        EXPECT_EQ(canvasPageNumber(window->canvasView()->facingImage()), s.facing);
        EXPECT_EQ(window->canSelectNext(), s.canNext);
        EXPECT_EQ(window->canSelectPrevious(), s.canPrevious);
        // The stored position counts from one, so it equals the number of the left-hand entry on
        // the canvas: index 3 is stored as 4.
        EXPECT_EQ(window->docInfo()->valueForKey("lastPagePosition").toInt(), s.single);
    }
}

TEST_F(ReadingWindow, CanvasStripsTurnThroughTheWindow) {
    settings.set(settings::pageMode, 0);
    ComicWindowController* window = library.open(library.comic("Six.cbz", 6));
    ASSERT_NE(window, nullptr);
    ComicCanvasView* canvas = window->canvasView();
    // The strips are worked out here, so this has to run before they are read.
    canvas->interaction().resetCursorRects();
    const vlm::CanvasCursorStrips strips = canvas->interaction().cursorStrips();
    // A strip without width would have no area to click, and the clicks below would prove nothing.
    ASSERT_GT(strips.left.width(), 0);
    // At the first page only the strip that turns forward is offered.
    EXPECT_FALSE(strips.leftActive);
    EXPECT_TRUE(strips.rightActive);
    // sendEvent delivers synchronously, so the selection can be checked right after a click
    // without running the event loop. The release carries no held buttons, as Qt reports it for a
    // real mouse.
    const auto click = [canvas](QPointF at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &event);
        }
    };
    click(strips.left.center());  // asks for the previous page, which the window cannot show
    EXPECT_EQ(window->pageList()->selectionIndex(), 0);
    click(strips.right.center());
    EXPECT_EQ(window->pageList()->selectionIndex(), 1);
}

// The sender decides the direction: a push button is swapped in manga order, while a null sender,
// as from a menu, is not. With the spreads {0}, {1, 2}, {3, 4} and {5}, the button's next goes
// from 3 to 1, the menu's next returns to 3, and the button's previous goes on to 5.
TEST_F(ReadingWindow, OnlyOnScreenButtonsAreSwappedInMangaOrder) {
    settings.set(settings::pageMode, 2);
    settings.set(settings::showCoverAsSinglePage, true);
    ComicWindowController* window = library.open(library.comic("Manga.cbz", 6));
    ASSERT_NE(window, nullptr);
    QPushButton button;
    window->pageList()->setSelectionIndex(3);
    window->doGoToNextPage(&button);
    EXPECT_EQ(window->pageList()->selectionIndex(), 1) << "the button's next goes back in manga order";
    window->doGoToNextPage(nullptr);
    EXPECT_EQ(window->pageList()->selectionIndex(), 3) << "the menu's next goes forward";
    window->doGoToPreviousPage(&button);
    EXPECT_EQ(window->pageList()->selectionIndex(), 5);
    // The window is already on the last spread, so an unswapped first would show up as a move to
    // 0.
    window->doGoToFirstPage(&button);
    EXPECT_EQ(window->pageList()->selectionIndex(), 5) << "first becomes last";
    window->doGoToLastPage(&button);
    EXPECT_EQ(window->pageList()->selectionIndex(), 0);
    EXPECT_TRUE(window->isMangaFullScreenOSD(&button));
    // The canvas is a widget too, but not an on-screen button, so it keeps the reading direction.
    EXPECT_FALSE(window->isMangaFullScreenOSD(window->canvasView()));

    // Changes the mode of the open window's own reading state, not the setting, so the same window
    // and the same button can be tried in western order.
    window->docInfo()->setValueForKey("pageMode", 1);
    window->pageList()->setSelectionIndex(1);
    window->doGoToNextPage(&button);
    EXPECT_EQ(window->pageList()->selectionIndex(), 3) << "western order never swaps";
}

TEST_F(ReadingWindow, OversizedPagesOfTheListStandAlone) {
    settings.set(settings::pageMode, 1);
    settings.set(settings::showCoverAsSinglePage, true);
    ComicWindowController* window = library.open(library.comic("Wide.cbz", 6), [](ComicDocument& document) {
        // displayOrder counts from one, so this marks the page at index 2. The spreads become {0},
        // {1}, {2}, {3, 4} and {5}.
        for (ManagedObject* page : document.comicBook()->objectsForKey("pages"))
            if (page->valueForKey("displayOrder").toInt() == 3) page->setValueForKey("isOversized", true);
    });
    ASSERT_NE(window, nullptr);
    // Index 1 would normally pair with 2, but an oversized page takes no partner, so it stands
    // alone as well.
    EXPECT_EQ(window->pagesRangeForIndex(1), (PageRange{1, 1}));
    EXPECT_EQ(window->pagesRangeForIndex(2), (PageRange{2, 1}));
    EXPECT_EQ(window->pagesRangeForIndex(3), (PageRange{3, 2}));
    window->pageList()->setSelectionIndex(2);
    EXPECT_TRUE(window->canvasView()->isSingleImageOversized());
    EXPECT_TRUE(window->canvasView()->facingImage().isNull());

    // A size learnt while the spread shows (the page loader finds page 5
    // wider than tall) splits the pair on the canvas at once.
    window->pageList()->setSelectionIndex(3);
    // Makes sure that a pair is on the canvas first; otherwise the split below would pass without
    // having happened.
    ASSERT_EQ(canvasPageNumber(window->canvasView()->facingImage()), 5);
    // Index 4 is page 5, the right half of the pair. No redraw is asked for here: the window has
    // to react to the changed value itself.
    window->pageList()->at(4)->setValueForKey("isOversized", true);
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 4);
    EXPECT_TRUE(window->canvasView()->facingImage().isNull());
}

struct StartCase {
    const char* name;
    // Counts from one, as stored with the comic. Values outside the page range are tried on
    // purpose.
    int lastPagePosition;
    bool remember;
    // Whether a comic left at its last spread opens at the beginning again.
    bool gotoFirst;
    // Zero-based index of the page expected to be selected.
    int expected;
};

TEST_F(ReadingWindow, StartPageFollowsTheStoredPosition) {
    // With the spreads {0}, {1, 2}, {3, 4} and {5}, stored position 5 is index 4, which lies in
    // {3, 4}, so the window starts at 3. Position 6 is the last spread and gives 0 or 5 depending
    // on the go-to-first setting. Positions outside the six pages fall back to 0.
    const std::vector<StartCase> cases = {
        {"remembered spread", 4, true, true, 3},
        {"inside a spread starts at its first page", 5, true, true, 3},
        {"last spread with go-to-first", 6, true, true, 0},
        {"last spread without go-to-first", 6, true, false, 5},
        {"position not remembered", 4, false, true, 0},
        {"position past the end", 40, true, false, 0},
        {"position below one", -3, true, false, 0},
    };
    settings.set(settings::pageMode, 1);
    settings.set(settings::showCoverAsSinglePage, true);
    const QString path = library.comic("Start.cbz", 6);
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop and clears its two keys at the end, after the window is
        // closed. The page settings above belong to the fixture and stay for all cases.
        ScopedSettings local;
        local.set(settings::rememberViewingOptions, c.remember);
        local.set(settings::gotoFirstIfLastPage, c.gotoFirst);
        ComicWindowController* window = library.open(path, [&](ComicDocument& document) {
            ManagedObject* info = document.comicBook()->objectForKey("docInfo");
            // Set anew for each case, because the cases share one comic and closing its window
            // stores a position of its own.
            info->setValueForKey("lastPagePosition", c.lastPagePosition);
            info->setValueForKey("pageMode", 1);
        });
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->pageList()->selectionIndex(), c.expected);
        // The next case opens the same path, so this window has to be gone for a new one to work
        // out its start page.
        closeWindow(window);
    }
}

TEST_F(ReadingWindow, ViewingOptionsComeFromTheSettingsUnlessTheComicKeepsItsOwn) {
    settings.set(settings::rememberViewingOptions, true);
    settings.set(settings::pageMode, 1);
    settings.set(settings::scaleMode, 2);
    const QString path = library.comic("Options.cbz", 4);

    ComicWindowController* window = library.open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->docInfo()->valueForKey("pageMode").toInt(), 1) << "first reading takes the settings";
    // Gives the comic a mode that differs from the setting, so the next openings show which of the
    // two wins.
    window->docInfo()->setValueForKey("pageMode", 0);
    closeWindow(window);

    window = library.open(path, [](ComicDocument& document) {
        // A reading count above zero marks the comic as read before; together with remembering,
        // that makes its own mode 0 win over the setting 1.
        document.comicBook()->setValueForKey("readingCount", 3);
    });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->docInfo()->valueForKey("pageMode").toInt(), 0) << "a comic read before keeps its own";
    closeWindow(window);

    // The comic still holds mode 0, but without remembering the settings replace it.
    settings.set(settings::rememberViewingOptions, false);
    window = library.open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->docInfo()->valueForKey("pageMode").toInt(), 1) << "not remembering always takes them";
}

TEST_F(ReadingWindow, TitleShowsPagesHiddenPagesAndScale) {
    settings.set(settings::showCoverAsSinglePage, true);
    struct TitleCase {
        const char* name;
        int pageMode, scaleMode;
        double scaleFactor;
        // Counted from the end: with 24 pages and 2 hidden, pages 23 and 24 are left out and the
        // title says "of 22".
        int hidden;  // the last pages hidden
        int selection;
        QString expected;
    };
    // The percentage belongs to scale mode 0; in mode 1 the factor 0.75 is stored but not shown.
    // In the last case index 21 would start a pair with index 22, but that page is hidden, so page
    // 22 stands alone in the title.
    const std::vector<TitleCase> cases = {
        {"pair, hidden pages, actual size", 1, 0, 0.75, 2, 1, "Title.cbz - Pages 2, 3 of 22 (2 Hidden) (75%)"},
        {"single page, fit", 0, 1, 0.75, 0, 4, "Title.cbz - Page 5 of 24"},
        {"cover alone in pair mode", 2, 1, 1.0, 0, 0, "Title.cbz - Page 1 of 24"},
        {"last page alone, actual size", 1, 0, 1.5, 2, 21, "Title.cbz - Page 22 of 22 (2 Hidden) (150%)"},
    };
    const QString path = library.comic("Title.cbz", 24);
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComicWindowController* window = library.open(path);
        ASSERT_NE(window, nullptr);
        ManagedObject* info = window->docInfo();
        info->setValueForKey("pageMode", c.pageMode);
        info->setValueForKey("scaleMode", c.scaleMode);
        info->setValueForKey("scaleFactor", c.scaleFactor);
        // Compares with the one-based displayOrder and also writes false for the pages that stay
        // visible. This comes before the selection is set, because hiding pages can move the
        // selection.
        for (ManagedObject* page : window->comicBook()->objectsForKey("pages"))
            page->setValueForKey("isHidden", page->valueForKey("displayOrder").toInt() > 24 - c.hidden);
        window->pageList()->setSelectionIndex(c.selection);
        // Converted to std::string so that gtest prints both titles readably when they differ.
        EXPECT_EQ(window->window()->windowTitle().toStdString(), c.expected.toStdString());
        // The hidden flags belong to the comic, which the next case opens again, so they are
        // undone before closing.
        for (ManagedObject* page : window->comicBook()->objectsForKey("pages")) page->setValueForKey("isHidden", false);
        closeWindow(window);
    }
}

// The selection index can stay the same while the page under it changes, so the canvas must follow
// the selected page and not just the index. Hiding page 3 of five leaves 1, 2, 4, 5, and index 2
// now means page 4.
TEST_F(ReadingWindow, HidingTheCurrentPageShowsThePageThatTookItsPlace) {
    settings.set(settings::pageMode, 0);
    ComicWindowController* window = library.open(library.comic("Hide.cbz", 5));
    ASSERT_NE(window, nullptr);
    window->pageList()->setSelectionIndex(2);
    ASSERT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 3);
    // Kept in a variable because a hidden page is no longer in the list, and it is shown again
    // further down.
    ManagedObject* third = window->pageList()->at(2);
    third->setValueForKey("isHidden", true);
    EXPECT_EQ(window->pageList()->count(), 4);
    EXPECT_EQ(window->pageList()->selectionIndex(), 2);
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 4) << "the canvas must not keep the hidden page";
    // The stored position is the page's own number. Index 2 plus one would give 3, which is the
    // hidden page.
    EXPECT_EQ(window->docInfo()->valueForKey("lastPagePosition").toInt(), 4);

    // Hiding the last page moves back to the new last page; showing it again keeps the current page.
    window->doGoToLastPage();
    // The list is now 1, 2, 4, 5, so index 3 is page 5. Without it index 2 is the last one, and
    // page 4 is selected again.
    window->pageList()->at(3)->setValueForKey("isHidden", true);
    EXPECT_EQ(window->pageList()->selectionIndex(), 2);
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 4);
    third->setValueForKey("isHidden", false);
    // Page 3 returns at index 2 and pushes page 4 to index 3, so the test checks the selected page
    // and not its index.
    EXPECT_EQ(window->pageList()->selectedObject()->valueForKey("displayOrder").toInt(), 4);
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 4);
}

TEST_F(ReadingWindow, SpaceAtTheBottomOfThePageTurnsIt) {
    // Single pages at actual size, so a page of height 1500 is far taller than the window and
    // Space has something to scroll.
    settings.set(settings::pageMode, 0);
    settings.set(settings::scaleMode, 0);
    settings.set(settings::scaleFactor, 1.0);
    settings.set(settings::windowSizeMode, 1);
    settings.set(settings::openThumbnailsDrawer, false);
    const QString path = library.home.file("Tall.cbz");
    // The widths differ so that the canvas tells which page it shows.
    ASSERT_TRUE(vlm::test::writeZipComic(path, {QSize(120, 1500), QSize(130, 1500), QSize(140, 1500)}));
    ComicWindowController* window = library.open(path);
    ASSERT_NE(window, nullptr);
    window->window()->resize(400, 300);
    window->showWindow();
    settle();
    ZEPHScrollView* scroll = window->canvasScrollView();
    // If the page fitted the view, the first press could turn it at once and the scrolling would
    // go untested.
    ASSERT_GT(window->canvasView()->height(), scroll->viewport()->height());

    int presses = 0;
    bool sawBottomBeforeTurn = false;
    // The limit of 40 presses keeps a page that never turns from hanging the test.
    while (window->pageList()->selectionIndex() == 0 && presses < 40) {
        // Read before the key press, so after the loop it describes the view just before the press
        // that turned the page.
        sawBottomBeforeTurn = isAtEndOfPage(scroll->documentVisibleRect());
        QTest::keyClick(scroll, Qt::Key_Space);
        settle();
        ++presses;
    }
    EXPECT_EQ(window->pageList()->selectionIndex(), 1);
    EXPECT_GT(presses, 1) << "the first presses scroll down the page";
    EXPECT_TRUE(sawBottomBeforeTurn) << "the page turns only from its bottom";
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 110);  // 130 wide
    // The canvas's y axis runs upwards, so the top of the page is at the canvas's full height, and
    // the visible rectangle reaches it when the page opens at its top.
    EXPECT_NEAR(scroll->documentVisibleRect().bottom(), window->canvasView()->height(), 1.0)
        << "the new page opens at its top";

    // Shift-Space at the top goes back to the end of the previous page.
    QTest::keyClick(scroll, Qt::Key_Space, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(window->pageList()->selectionIndex(), 0);
    EXPECT_TRUE(isAtEndOfPage(scroll->documentVisibleRect())) << "the previous page shows its bottom";

    // At the top of the first page there is nothing before it, and the next
    // page still opens at its top.
    window->doGoToFirstPage();
    settle();
    QTest::keyClick(scroll, Qt::Key_Space, Qt::ShiftModifier);
    settle();
    window->doGoToNextPage();
    settle();
    // Shift-Space on the first page asks for a previous page that does not exist. The request to
    // show the bottom must not linger, or the next page turned to would open at its end.
    EXPECT_FALSE(window->canvasView()->scrollToBottomLeft());
}

TEST_F(ReadingWindow, ClosingStoresTheReadingStateAndReopeningReturnsToIt) {
    settings.set(settings::pageMode, 0);
    settings.set(settings::rememberViewingOptions, true);
    settings.set(settings::gotoFirstIfLastPage, true);
    // Size mode 0 uses the stored frame when viewing options are remembered, so the size set below
    // can come back on reopening.
    settings.set(settings::windowSizeMode, 0);
    const QString path = library.comic("Again.cbz", 6);
    ComicWindowController* window = library.open(path);
    ASSERT_NE(window, nullptr);
    window->showWindow();
    settle();
    // Index 3 is stored as position 4. It is not the last of six pages, so the go-to-first setting
    // does not interfere on reopening.
    window->pageList()->setSelectionIndex(3);
    window->pagesDrawer()->hide();
    const QRect frame(20, 30, 300, 240);
    window->window()->setGeometry(frame);
    settle();
    // Both are fetched while the window exists, because it must not be asked after closing; the
    // library's objects can still be read then.
    ManagedObject* comic = window->comicBook();
    ManagedObject* info = window->docInfo();
    closeWindow(window);
    EXPECT_TRUE(library.controller.documents().empty());
    EXPECT_EQ(info->valueForKey("lastPagePosition").toInt(), 4);
    EXPECT_FALSE(info->valueForKey("openThumbnailsDrawer").toBool());
    EXPECT_EQ(comic->valueForKey("status").toInt(), 0);
    // Yields no value for text that is not a rectangle, so the assertion below comes before the
    // size is read.
    const std::optional<QRect> stored = ComicWindowController::rectFromString(info->valueForKey("windowFrame").toString());
    ASSERT_TRUE(stored.has_value()) << info->valueForKey("windowFrame").toString().toStdString();
    // The size alone is compared here and after reopening, since the position of a window may be
    // adjusted by the platform.
    EXPECT_EQ(stored->size(), frame.size());

    window = library.open(path);
    ASSERT_NE(window, nullptr);
    // Reopening the path finds the same library object again instead of adding a second comic for
    // the file.
    EXPECT_EQ(window->comicBook(), comic);
    EXPECT_EQ(window->pageList()->selectionIndex(), 3);
    EXPECT_EQ(canvasPageNumber(window->canvasView()->singleImage()), 4);
    EXPECT_EQ(window->window()->geometry().size(), frame.size());
}

// The placement is worked out by a static function from its arguments, so neither a window nor a
// real display is needed and the numbers do not depend on the machine.
TEST(WindowPlacement, SizesTheWindowForTheScreenOrTheStoredFrame) {
    const QRect screen(0, 0, 1440, 820);
    struct PlacementCase {
        const char* name;
        // Mode 1 fills the screen. Mode 0 takes a usable stored frame if remembering is on and a
        // page-shaped window otherwise; mode 2 is page-shaped even with a stored frame.
        int mode;
        bool remember, drawer;
        QString frame;
        QRect expected;
        bool centre, fromFrame;
    };
    // In the first case the width is 1440 - 151 = 1289, leaving room for the drawer at the side.
    // The frame at x = 1430 overlaps the 1440-wide screen by just 10 columns, which is too little,
    // so it is dropped like one on no screen at all. A frame that cannot be read or has no size
    // also gives the centred page-shaped window.
    const std::vector<PlacementCase> cases = {
        {"screen-sized with the drawer", 1, true, true, "", QRect(0, 0, 1289, 820), false, false},
        {"screen-sized without the drawer", 1, true, false, "", QRect(0, 0, 1440, 820), true, false},
        {"page-shaped without a frame", 0, true, true, "", QRect(0, 0, 530, 820), true, false},
        {"page-shaped in full-screen mode", 2, true, false, "{{5, 5}, {300, 300}}", QRect(0, 0, 530, 820), true,
         false},
        {"stored frame", 0, true, true, "{{100, 50}, {600, 700}}", QRect(100, 50, 600, 700), false, true},
        {"stored frame not remembered", 0, false, true, "{{100, 50}, {600, 700}}", QRect(0, 0, 530, 820), true,
         false},
        {"stored frame on no screen", 0, true, true, "{{5000, 4000}, {600, 700}}", QRect(0, 0, 530, 820), true,
         false},
        {"stored frame barely on a screen", 0, true, true, "{{1430, 10}, {600, 700}}", QRect(0, 0, 530, 820), true,
         false},
        {"stored frame that is no rectangle", 0, true, true, "{{a, b}, {c, d}}", QRect(0, 0, 530, 820), true,
         false},
        {"stored frame of no size", 0, true, true, "{{10, 10}, {0, 0}}", QRect(0, 0, 530, 820), true, false},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement =
            ComicWindowController::windowPlacement(c.mode, c.remember, c.drawer, c.frame, screen, {screen});
        EXPECT_EQ(placement.content, c.expected);
        EXPECT_EQ(placement.centre, c.centre);
        EXPECT_EQ(placement.fromStoredFrame, c.fromFrame);
    }
    // A frame on a second screen is kept.
    const QRect second(1440, 0, 1920, 1080);
    // x = 2000 lies beyond the first screen but within the second, which starts at 1440, so the
    // frame is kept because both screens are passed in.
    EXPECT_TRUE(ComicWindowController::windowPlacement(0, true, false, "{{2000, 100}, {500, 600}}", screen,
                                                       {screen, second})
                    .fromStoredFrame);
    // The text form must survive a round trip, including a negative origin, as on a screen left of
    // the main one.
    EXPECT_EQ(ComicWindowController::rectFromString(ComicWindowController::stringFromRect(QRect(-20, 5, 640, 480))),
              QRect(-20, 5, 640, 480));
}

// A library order of two comics, opened through the window's document controller.
struct TwoComics : ComicReadingNavigator {
    // A reference to the library's controller, which therefore has to outlive the navigator's use.
    ComicDocumentController& controller;
    QString firstPath, secondPath;
    ManagedObject* first = nullptr;
    ManagedObject* second = nullptr;
    // When set, openComics returns without opening anything, which is how the test plays a failed
    // opening.
    bool refuse = false;
    explicit TwoComics(ComicDocumentController& c) : controller(c) {}
    // Compares object pointers, so first and second must be the library's own objects. A null
    // result means that there is no comic in that direction.
    ManagedObject* nextComicBookFor(ManagedObject* comic) override { return comic == first ? second : nullptr; }
    ManagedObject* previousComicBookFor(ManagedObject* comic) override { return comic == second ? first : nullptr; }
    void openComics(const QList<ManagedObject*>& comics) override {
        if (refuse) return;
        for (ManagedObject* comic : comics)
            controller.openDocumentWithContentsOfPath(comic == first ? firstPath : secondPath, true);
    }
};

TEST_F(ReadingWindow, NextComicReplacesThisWindowAndAFailureKeepsIt) {
    // The second comic is opened and closed first, so that the library holds an object for it that
    // the navigator can hand out while its window is not open.
    const QString firstPath = library.comic("One.cbz", 3), secondPath = library.comic("Two.cbz", 4);
    ComicWindowController* window = library.open(secondPath);
    ASSERT_NE(window, nullptr);
    ManagedObject* secondComic = window->comicBook();
    closeWindow(window);
    EXPECT_FALSE(library.open(firstPath)->nextComicExists()) << "no navigator, no next comic";

    auto navigator = std::make_shared<TwoComics>(library.controller);
    navigator->firstPath = firstPath;
    navigator->secondPath = secondPath;
    navigator->second = secondComic;
    // The previous line opened the first comic without keeping the pointer, so its window is
    // looked up through the one open document.
    window = dynamic_cast<ComicWindowController*>(library.controller.documents().front()->windowController());
    navigator->first = window->comicBook();
    // Installed after its paths and comics are filled in, since the window asks it right away
    // whether there is a neighbour.
    ComicWindowController::setReadingNavigator(navigator);
    EXPECT_TRUE(window->nextComicExists());
    EXPECT_FALSE(window->prevComicExists());

    navigator->refuse = true;
    window->doGoToNextComic(nullptr);
    settle();
    // The window may not close before the next comic has really opened; otherwise a failure would
    // leave the reader with nothing.
    ASSERT_EQ(library.controller.documents().size(), 1u) << "a failed opening leaves this window";
    EXPECT_EQ(library.controller.documents().front()->comicBook(), navigator->first);

    navigator->refuse = false;
    window->doGoToNextComic(nullptr);
    // The old document closes as part of the move, so the count is taken after that has finished.
    // From here on the old window pointer must not be used.
    ComicDocument::waitForClosedDocuments();
    settle();
    // Exactly one document remains: the new comic has taken the place of the old one instead of
    // opening beside it.
    ASSERT_EQ(library.controller.documents().size(), 1u);
    ComicDocument* now = library.controller.documents().front();
    EXPECT_EQ(now->comicBook(), secondComic);
    auto* next = dynamic_cast<ComicWindowController*>(now->windowController());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->prevComicExists());
    EXPECT_FALSE(next->nextComicExists());
}

TEST_F(ReadingWindow, PagePropertiesWaitForTheFirstPageOnScreen) {
    ComicWindowController* window = library.open(library.comic("Later.cbz", 5));
    ASSERT_NE(window, nullptr);
    ComicDocument& document = window->document();
    // Counts the pages whose image type is filled in, which stands for their properties having
    // been read.
    const auto pagesWithType = [&] {
        int n = 0;
        for (ManagedObject* page : window->comicBook()->objectsForKey("pages"))
            n += !page->valueForKey("imageType").toString().isEmpty();
        return n;
    };
    // Gives work that was wrongly started early a chance to show up in the queue before it is
    // checked.
    settle();
    EXPECT_EQ(document.workerQueue()->operationCount(), 0) << "nothing is read before the window shows a page";
    EXPECT_FALSE(window->hasShownFirstPage());

    window->showWindow();
    // Polls for at most 50 times 20 ms, about a second, and stops as soon as the page has been
    // shown.
    for (int i = 0; i < 50 && !window->hasShownFirstPage(); ++i) QTest::qWait(20);
    ASSERT_TRUE(window->hasShownFirstPage());
    // First the workers finish, then the event loop runs to handle what was posted to this thread
    // meanwhile. In the other order late results could be missed.
    document.workerQueue()->waitUntilAllOperationsAreFinished();
    settle();
    EXPECT_EQ(pagesWithType(), 5) << "then every page gets its properties";
}

// --- the page list ----------------------------------------------------------------

TEST_F(ReadingWindow, PageListFollowsOrderAndKeepsTheSelectedPage) {
    const QString path = library.comic("Order.cbz", 4);
    ComicWindowController* window = library.open(path);
    ASSERT_NE(window, nullptr);
    // A second list on the same comic with a selection of its own, so its signals can be counted
    // apart from those of the window's list.
    ComicPageList list;
    list.setComic(window->comicBook());
    ASSERT_EQ(list.count(), 4);
    list.setSelectionIndex(1);
    ManagedObject* selected = list.selectedObject();
    int selectionSignals = 0;
    QObject::connect(&list, &ComicPageList::selectionChanged, [&] { ++selectionSignals; });

    // Moving the selected page to the end keeps it selected at its new index.
    selected->setValueForKey("displayOrder", 10);
    EXPECT_EQ(list.at(3), selected);
    EXPECT_EQ(list.selectionIndex(), 3);
    // The page is the same but its index went from 1 to 3, and that is reported once.
    EXPECT_EQ(selectionSignals, 1);
    list.setSelectionIndex(3);
    EXPECT_EQ(selectionSignals, 1) << "selecting the same index again says nothing";
    list.setSelectionIndex(9);
    EXPECT_EQ(list.selectionIndex(), std::nullopt) << "an index outside the list selects nothing";

    // Both lists follow the same comic, so hiding its pages empties this one and the window's
    // together.
    for (ManagedObject* page : window->comicBook()->objectsForKey("pages")) page->setValueForKey("isHidden", true);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selectedObject(), nullptr);
    EXPECT_EQ(window->pageList()->selectionIndex(), std::nullopt);
    // With no selection these calls must return quietly instead of using a page that is not there.
    window->doGoToNextPage();  // nothing to go to, nothing to draw
    window->redrawDisplay();
    EXPECT_EQ(window->selectedComicPage(), nullptr);
}

}  // namespace
