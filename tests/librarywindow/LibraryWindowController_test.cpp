// labels: librarywindow
// The library window: the status label, the search field and scope bar, the
// column browser, the single cover, the panes with their saved layout, and
// the handling of changes of the comics.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ListsLibrary.h"
#include "library/ComicAppDelegate.h"
#include "library/ComicIndexer.h"
#include "library/DefaultSettings.h"
#include "library/ManualGroup.h"
#include "library/SettingsKeys.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/views/TSRMatrix.h"
#include "librarywindow/views/TSRThumbView.h"
#include "librarywindow/window/CoverGridController.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Runs a LibraryWindowController over a small library of five comics and checks what the user
// would see. The fixture holds the library, a settings store in a temporary directory and the
// controller; a test calls open() first, then show() where geometry or painting matters. Input
// goes in through buttons, fields, splitter mouse events or direct calls, and results are read
// from the filter chain's arranged comics, the column models and the widgets. Part of the window's
// work is delayed, so a test either calls the pending pass itself or lets the event loop run
// before it looks.
const QString kQuoted = QStringLiteral("Q's \"50%\" \\ series");

// Encodes in memory through a QBuffer. The result of save() is not checked, so a format Qt cannot
// write gives back an empty array rather than a failure here.
QByteArray encoded(const char* format, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
QByteArray jpegBytes(const QSize& size) { return encoded("JPEG", size); }

// What the window sees of a running import.
struct Importing {
    // The flag sits on the shared indexer and so outlives a single test. Tying it to an object's
    // lifetime clears it even when a failed ASSERT leaves the test early.
    Importing() { ComicIndexer::sharedInstance().setIsBusyFlag(true); }
    ~Importing() { ComicIndexer::sharedInstance().setIsBusyFlag(false); }
};

//   title         series     genre
//   Alpha         Batman     Hero
//   Beta          Batman     Hero
//   Gamma         kQuoted    (a genre with no name)
//   Delta %       -          -
//   Eps "\*?      -          Fantasy
struct Library : test::ListsLibrary {
    Library() {
        add("Alpha", "Batman", "Hero");
        add("Beta", "Batman", "Hero");
        // The series name holds an apostrophe, double quotes, a percent sign and a backslash,
        // characters that would break or change a filter if they were taken as syntax instead of
        // text.
        add("Gamma", kQuoted, "");
        add("Delta %", "", {});
        add("Eps \"\\*?", "", "Fantasy");
        EXPECT_TRUE(context().save());
    }
    // The genre argument has three meanings: {} makes a null QString and sets no genre, "" is
    // empty but not null and links a nameless record, other text links a genre of that name. For
    // the series, null and empty both mean none. Nothing is saved here, so a caller who needs the
    // save does it after its last add.
    void add(const QString& title, const QString& series, const QString& genre) {
        QVariantMap values;
        if (!series.isEmpty()) values.insert("series", named("Series", series)->selfValue());
        // A null genre: none; an empty one: a genre record without a name.
        if (!genre.isNull()) {
            if (genre.isEmpty()) {
                ManagedObject* nameless = context().insertNewObject("Genre");
                values.insert("genre", nameless->selfValue());
            } else {
                values.insert("genre", named("Genre", genre)->selfValue());
            }
        }
        comic(title, values);
    }
};

class LibraryWindowTest : public testing::Test {
protected:
    // The defaults are registered before open() can build a controller, and a test can still
    // override a value in between, as the thumbnail height is in one of them.
    LibraryWindowTest() : layout_(dir_.filePath("layout.conf")), values_(layout_) { registerDefaultSettings(values_); }
    // Does not show the window. To open a second time, reset controller_ first: the assignment
    // builds the new controller before it destroys the old one, and both would share the same
    // stores for a while.
    void open() {
        controller_ = std::make_unique<LibraryWindowController>(delegate_, lib_.context(), layout_, values_);
        controller_->window()->resize(1000, 700);
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    void show() {
        controller_->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller_->window()));
    }
    ComicFilterChain& chain() { return controller_->chain(); }
    // Sorted, so the expected lists do not depend on the order of the table. They must be written
    // in sorted order themselves.
    QStringList shown() {
        QStringList out;
        for (const QVariant& c : chain().oComicsController().arrangedObjects())
            out << valueForKeyPath(c, "title").toString();
        out.sort();
        return out;
    }
    // Reads the text the column's model shows. Row 0 is the "Undefined" row and row 1 the "All"
    // row, so the real values start at row 2.
    QStringList rows(int column) {
        QStringList out;
        QAbstractItemModel* model = controller_->browserColumnView(column)->model();
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
        return out;
    }
    // Asks the view, not the chain, which has its own browserSelectedRow(). Gives -1 when nothing
    // is selected.
    int viewSelectedRow(int column) {
        const QModelIndexList rows = controller_->browserColumnView(column)->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    // The window shown with its cover grid laid out over the five comics.
    TSRMatrix* showWithGrid() {
        open();
        show();
        controller_->toggleArtworkThumbnails();
        TSRMatrix* matrix = controller_->coverGrid().oCoverArtworkMatrix();
        // EXPECT, since a fatal ASSERT needs a function that returns void. Callers that depend on
        // the five cells assert the count again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return matrix->shape().count == 5; }, 2000));
        return matrix;
    }
    // The user's drag of a splitter's one handle to `position`.
    static void drag(QSplitter* splitter, int position) {
        // Qt keeps a handle 0 that is never shown; handle 1 is the one between the first two
        // widgets.
        QSplitterHandle* handle = splitter->handle(1);
        const bool across = splitter->orientation() == Qt::Horizontal;
        const QPoint start = handle->rect().center();
        const QPoint from = handle->mapTo(splitter, start);
        // The grip point within the handle is added, because the splitter subtracts it again while
        // dragging. With a grip 2 in from the handle's left edge, a drag to 600 sends the mouse to
        // 602 and the edge lands on 600, unless a limit stops it.
        const QPoint to = across ? QPoint(position + start.x(), from.y()) : QPoint(from.x(), position + start.y());
        auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
            // The local position is worked out anew for each event, since the handle itself moves
            // during the drag.
            QMouseEvent event(type, QPointF(handle->mapFrom(splitter, at)), QPointF(splitter->mapToGlobal(at)),
                              Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // The order of the members matters. layout_ takes its path from dir_, values_ wraps layout_,
    // and controller_ comes last so that it is destroyed first, while everything it was given
    // still exists.
    QTemporaryDir dir_;
    Library lib_;
    UserDefaults layout_;
    UserDefaultsController values_;
    ComicAppDelegate delegate_;
    std::unique_ptr<LibraryWindowController> controller_;
};

TEST(LibraryWindowStatus, TextsOfTheStatusLabel) {
    // The shown count alone decides between "comic" and "comics". The selection is named only from
    // two upwards, so {5, 1} gives "5 comics" and {5, 2} gives "2 of 5 comics".
    const struct {
        qsizetype shown, selected;
        const char* text;
    } cases[] = {{0, 0, "0 comics"}, {1, 0, "1 comic"}, {1, 1, "1 comic"}, {5, 1, "5 comics"}, {5, 2, "2 of 5 comics"}};
    for (const auto& c : cases)
        EXPECT_EQ(LibraryWindowController::statusText(c.shown, c.selected), QString::fromUtf8(c.text));
}

TEST_F(LibraryWindowTest, ShowsEveryComicAndCountsTheSelection) {
    open();
    EXPECT_EQ(controller_->oDatabaseTableView()->model()->rowCount(), 5);
    EXPECT_EQ(controller_->comicsStatusLabel()->text(), "5 comics");
    EXPECT_EQ(controller_->oDatabaseTableView()->selectionModel(), controller_->selectionModel());
    // A burst of selections is handled once, with the selection of the end.
    QSignalSpy handled(controller_.get(), &LibraryWindowController::selectionHandled);
    chain().oComicsController().setSelectionIndexes(IndexSet{0});
    chain().oComicsController().setSelectionIndexes(IndexSet{1});
    chain().oComicsController().setSelectionIndexes(IndexSet{0, 1});
    ASSERT_TRUE(handled.wait(1000));
    // Time for a second, late signal to turn up; without this wait the count of 1 would prove
    // little.
    QTest::qWait(150);
    EXPECT_EQ(handled.count(), 1);
    EXPECT_EQ(controller_->comicsStatusLabel()->text(), "2 of 5 comics");
}

TEST_F(LibraryWindowTest, SearchTextAndScopes) {
    open();
    const struct {
        int scope;  // in the bar's order: All, Comments, Person, Publisher, Series, Tags, Title
        QString text;
        QStringList titles;
    } cases[] = {
        {6, "\"", {"Eps \"\\*?"}},
        {6, "%", {"Delta %"}},
        {6, "\\", {"Eps \"\\*?"}},
        {6, "*", {"Eps \"\\*?"}},
        {6, "?", {"Eps \"\\*?"}},
        {4, "'s \"50%\" \\", {"Gamma"}},
        {0, "50%", {"Gamma"}},
        {0, "zzz", {}},
        {6, "", {"Alpha", "Beta", "Delta %", "Eps \"\\*?", "Gamma"}},
    };
    // All cases run in one window, so each starts from the text and scope of the one before. The
    // search characters must be taken literally: as a wildcard, "*" or "?" would match more than
    // the one title that contains it. The empty text at the end must bring all five comics back
    // and hide the scope bar.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        controller_->scopeButton(c.scope)->click();
        controller_->oSearchField()->setText(c.text);
        EXPECT_EQ(controller_->isScopeBarVisible(), !c.text.isEmpty());
        // Typing schedules; the pass comes after the pause.
        chain().updateLibraryPredicateFromSearchField();
        EXPECT_EQ(shown(), c.titles);
    }
}

TEST_F(LibraryWindowTest, TheSameTextAfterAReadingListIsAppliedAgain) {
    open();
    // The list holds all five comics, so the step from one title to five can only come from the
    // search being dropped.
    ManualGroup* list = lib_.readingList("Read", lib_.comics());
    controller_->scopeButton(6)->click();
    controller_->oSearchField()->setText("Alpha");
    chain().updateLibraryPredicateFromSearchField();
    EXPECT_EQ(shown(), QStringList{"Alpha"});
    controller_->userSelectedGroup(list);
    EXPECT_EQ(shown().size(), 5);
    EXPECT_TRUE(controller_->oSearchField()->text().isEmpty());
    controller_->oSearchField()->setText("Alpha");
    // Waits for the scheduled pass instead of calling it, so the path of real typing is tested. If
    // the chain still took "Alpha" as already applied, it would skip the pass and five comics
    // would remain.
    QTest::qWait(300);
    EXPECT_EQ(shown(), QStringList{"Alpha"});
}

TEST_F(LibraryWindowTest, BrowserRowsAndFilters) {
    open();
    controller_->doToggleBrowser();
    ASSERT_FALSE(controller_->isBrowserPaneCollapsed());
    // Activation chooses row 0: the comics without a named genre.
    EXPECT_EQ(rows(0), (QStringList{"Undefined Genre", "--- All (3 Genres) ---", "", "Fantasy", "Hero"}));
    EXPECT_EQ(viewSelectedRow(0), ComicFilterChain::UndefinedRow);
    // Row 0 takes in both kinds: "Delta %" has no genre record at all, while Gamma has one without
    // a name. The nameless record still counts among the 3 genres and has its own empty row.
    EXPECT_EQ(shown(), (QStringList{"Delta %", "Gamma"}));

    // A genre without a name is not the absence of a genre.
    controller_->browserColumnView(0)->setCurrentIndex(controller_->browserColumnView(0)->model()->index(2, 0));
    EXPECT_EQ(shown(), QStringList{"Gamma"});

    // A click on "Hero", then on its series.
    controller_->browserColumnView(0)->setCurrentIndex(controller_->browserColumnView(0)->model()->index(4, 0));
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Beta"}));
    // Each column lists only what the columns before it let through. Neither Hero comic has a
    // publisher, hence 0 publishers here, and choosing row 0 keeps both of them.
    EXPECT_EQ(rows(1), (QStringList{"Undefined Publisher", "--- All (0 Publishers) ---"}));
    controller_->browserColumnView(1)->setCurrentIndex(controller_->browserColumnView(1)->model()->index(0, 0));
    // Gamma's series is absent because the genre filter has already removed Gamma.
    EXPECT_EQ(rows(2), (QStringList{"Undefined Series", "--- All (1 Series) ---", "Batman"}));
    controller_->browserColumnView(2)->setCurrentIndex(controller_->browserColumnView(2)->model()->index(2, 0));
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Beta"}));

    // A search that drops "Hero" from the column drops its filter as well.
    controller_->scopeButton(6)->click();
    controller_->oSearchField()->setText("Eps");
    chain().updateLibraryPredicateFromSearchField();
    EXPECT_EQ(shown(), QStringList{"Eps \"\\*?"});
    EXPECT_EQ(rows(0), (QStringList{"Undefined Genre", "--- All (1 Genres) ---", "Fantasy"}));
    EXPECT_EQ(viewSelectedRow(0), -1);
    // Had the Hero filter stayed in force unseen, search and filter together would have left no
    // comic at all.
    EXPECT_FALSE(chain().comicsFilterPredicate());
    controller_->oSearchField()->clear();
    chain().updateLibraryPredicateFromSearchField();
    // Five and not two: clearing the search does not bring the dropped Hero filter back.
    EXPECT_EQ(shown().size(), 5);

    // Deselecting a row drops its filter.
    controller_->browserColumnView(0)->setCurrentIndex(controller_->browserColumnView(0)->model()->index(3, 0));
    EXPECT_EQ(shown(), QStringList{"Eps \"\\*?"});
    // Clears the selection in the view; the chain has to follow, which is why both its row and its
    // filter are checked next.
    controller_->browserColumnView(0)->selectionModel()->clearSelection();
    EXPECT_EQ(chain().browserSelectedRow(0), -1);
    EXPECT_FALSE(chain().comicsFilterPredicate());
    EXPECT_EQ(shown().size(), 5);

    // Hiding deactivates: nothing narrows the comics unseen; showing again
    // activates once, at row 0.
    controller_->doToggleBrowser();
    EXPECT_TRUE(controller_->isBrowserPaneCollapsed());
    EXPECT_FALSE(chain().browserVisibleFlag());
    EXPECT_EQ(shown().size(), 5);
    controller_->doToggleBrowser();
    EXPECT_EQ(viewSelectedRow(0), ComicFilterChain::UndefinedRow);
    // Moves off row 0 first. The second activation must do nothing; if it ran again it would put
    // the selection back to row 0.
    chain().browserSelectRow(0, ComicFilterChain::AllRow);
    chain().activateBrowserPane();
    EXPECT_EQ(chain().browserSelectedRow(0), ComicFilterChain::AllRow);
}

TEST_F(LibraryWindowTest, AltFlagEndsWhenTheWindowIsLeft) {
    open();
    QSignalSpy smart(controller_.get(), &LibraryWindowController::addSmartListRequested);
    QSignalSpy plain(controller_.get(), &LibraryWindowController::addListRequested);
    controller_->observedFlagsChanged(Qt::AltModifier);
    EXPECT_TRUE(controller_->listButtonAlternateKeyFlag());
    // Stands in for the user switching to another window. The release of Alt then goes elsewhere,
    // so a flag cleared by key events alone would stay set.
    emit controller_->window()->activeChanged(false);
    EXPECT_FALSE(controller_->listButtonAlternateKeyFlag());
    controller_->oListButton()->click();
    EXPECT_EQ(plain.count(), 1);
    controller_->observedFlagsChanged(Qt::AltModifier);
    controller_->oListButton()->click();
    EXPECT_EQ(smart.count(), 1);
    // The click uses the flag up: the next click is a plain one unless Alt is reported again.
    EXPECT_FALSE(controller_->listButtonAlternateKeyFlag());
}

TEST_F(LibraryWindowTest, AZoomWithoutAResizeGivesTheRedrawsBack) {
    open();
    // No resize follows, so only the timeout can allow redraws again. The wait below gives it a
    // second to spare.
    emit controller_->window()->zoomStarting();
    EXPECT_FALSE(controller_->canRedrawThumbnails());
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller_->canRedrawThumbnails(); },
                                LibraryWindowController::kZoomTimeoutMs + 1000));
}

TEST_F(LibraryWindowTest, SingleCoverOfTheFirstSelectedComic) {
    open();
    ManagedObject* blob = lib_.context().insertNewObject("BinaryBlob");
    blob->setValueForKey("data", jpegBytes(QSize(20, 30)));
    lib_.comics().front()->setValueForKey("coverThumbnail", blob->selfValue());
    chain().oComicsController().setSelectedObjects({lib_.comics().front()->selfValue()});
    // Called directly, so the test need not wait for the delayed handling of the selection.
    controller_->updateSingleComicCover();
    EXPECT_EQ(controller_->singleCoverView()->image().size(), QSize(20, 30));
    chain().oComicsController().setSelectionIndexes(IndexSet());
    controller_->updateSingleComicCover();
    EXPECT_TRUE(controller_->singleCoverView()->image().isNull());
}

// The first case scales 10 x 20 by 5 to 50 x 100, which leaves 25 on each side. In the second, 20
// x 10 becomes 100 x 50 and y is 40 + 25 = 65. The last scales 3 x 1 to 10 x 3.33, from y 3.33 to
// 6.67; rounded outward that is 3 to 7, a height of 4.
TEST(TSRThumbView, CoverPlacementAndDecoding) {
    // Wider than the cover: full height, centred across.
    EXPECT_EQ(TSRThumbView::boundsRectToFitImageInRect({10, 20}, QRectF(0, 0, 100, 100), 0), QRect(25, 0, 50, 100));
    // Taller than the cover, the rectangle not at 0: centred, or at its top.
    EXPECT_EQ(TSRThumbView::boundsRectToFitImageInRect({20, 10}, QRectF(10, 40, 100, 100), 0), QRect(10, 65, 100, 50));
    // With 1 as the last argument the cover keeps the top of the rectangle, y 40 instead of 65.
    EXPECT_EQ(TSRThumbView::boundsRectToFitImageInRect({20, 10}, QRectF(10, 40, 100, 100), 1), QRect(10, 40, 100, 50));
    // Edges move outward to whole points.
    EXPECT_EQ(TSRThumbView::boundsRectToFitImageInRect({3, 1}, QRectF(0, 0, 10, 10), 0), QRect(0, 3, 10, 4));

    TSRThumbView view;
    view.setJPEGImageData(jpegBytes(QSize(8, 6)));
    EXPECT_EQ(view.image().size(), QSize(8, 6));
    // The PNG comes first, while the view still holds the 8 x 6 cover. It is a valid image, so
    // this shows that only JPEG data is taken and that refused data clears the old picture. Then
    // come plain text, a JPEG cut off after 40 bytes, and no data.
    for (const QByteArray& bad : {encoded("PNG", QSize(4, 4)), QByteArray("not an image"), jpegBytes(QSize(8, 6)).left(40), QByteArray()}) {
        view.setJPEGImageData(bad);
        EXPECT_TRUE(view.image().isNull());
    }
    view.resize(100, 150);
    EXPECT_FALSE(view.grab().isNull());  // the placeholder paints
    {
        // The window's placeholder: a dashed border 5 wide whose middle runs
        // 7.5 inside the edge, 15 on and 7.5 off, on the dark background.
        TSRThumbView placeholder;
        placeholder.setBackgroundColor(Qt::black);
        placeholder.setMissingBorderThickness(5);
        placeholder.setMissingBorderMargin(5);
        placeholder.setDrawFrameBorder(false);
        placeholder.resize(200, 239);
        const QImage image = placeholder.grab().toImage();
        int gaps = 0;
        // Row 7 runs along the middle of the top border. Over 140 pixels, 7.5 in every 22.5 gives
        // about 47 dark ones; the bounds of 30 and 70 leave room for blended edges and for where
        // the pattern starts.
        for (int x = 30; x < 170; ++x) gaps += image.pixelColor(x, 7).lightness() < 40;
        EXPECT_GT(gaps, 30) << "gaps of 7.5 in every 22.5";
        EXPECT_LT(gaps, 70);
        EXPECT_EQ(image.pixelColor(2, 120), QColor(Qt::black)) << "nothing outside the margin";
    }
}

TEST_F(LibraryWindowTest, PaneLimitsAndCollapsing) {
    open();
    show();
    QSplitter* big = controller_->bigSplitView();
    EXPECT_EQ(big->sizes().value(0), 200);  // first run
    EXPECT_TRUE(controller_->isComicCoverCollapsed());
    EXPECT_TRUE(controller_->isBrowserPaneCollapsed());
    EXPECT_TRUE(controller_->isArtworkPaneCollapsed());

    // Both drags go past a limit: 600 stops at 400 and 50 stops at 200. This column does not
    // collapse when dragged too far.
    drag(big, 600);
    EXPECT_EQ(big->sizes().value(0), 400);
    drag(big, 50);
    EXPECT_EQ(big->sizes().value(0), 200);
    // Every resize keeps the left column, a maximised window too.
    controller_->window()->resize(1400, 800);
    QTest::qWait(20);
    EXPECT_EQ(big->sizes().value(0), 200);

    controller_->doToggleBrowser();
    QSplitter* main = controller_->mainSplitView();
    drag(main, 500);
    EXPECT_LE(main->sizes().value(0), 300);
    // Dragged shut: deactivated after the pause; dragged open again: active.
    drag(main, 0);
    EXPECT_TRUE(controller_->isBrowserPaneCollapsed());
    EXPECT_FALSE(controller_->oBrowserButton()->isChecked());
    // The button changes at once, but the chain is deactivated only after a delay. Opening again,
    // below, is checked without a wait.
    QTest::qWait(200);
    EXPECT_FALSE(chain().browserVisibleFlag());
    drag(main, 150);
    EXPECT_FALSE(controller_->isBrowserPaneCollapsed());
    EXPECT_TRUE(chain().browserVisibleFlag());
    EXPECT_TRUE(controller_->oBrowserButton()->isChecked());
    // The Undefined row, the All row and three genres.
    EXPECT_EQ(controller_->browserColumnView(0)->model()->rowCount(), 5);

    controller_->toggleArtworkThumbnails();
    QSplitter* tableArtwork = controller_->tableArtworkSplitView();
    EXPECT_TRUE(controller_->isArtworkPaneActive());
    // Far beyond the splitter's end, which shuts the second pane, the artwork. A drag to 0 shuts
    // the first one, the table.
    drag(tableArtwork, 10'000);
    EXPECT_TRUE(controller_->isArtworkPaneCollapsed());
    QTest::qWait(200);
    EXPECT_FALSE(controller_->isArtworkPaneActive());
    drag(tableArtwork, 100);
    EXPECT_FALSE(controller_->isArtworkPaneCollapsed());
    EXPECT_TRUE(controller_->isArtworkPaneActive());
    EXPECT_TRUE(controller_->oArtworkButton()->isChecked());
    drag(tableArtwork, 0);
    EXPECT_TRUE(controller_->isTablePaneCollapsed());
}

TEST_F(LibraryWindowTest, TheGridLiesOnBlackAndShowsAgainAfterItWasHidden) {
    open();
    show();
    TSRMatrix* matrix = controller_->coverGrid().oCoverArtworkMatrix();
    // The second round starts with the grid hidden by the first and uses the same matrix, so it
    // checks that showing it again works as well as the first time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        controller_->toggleArtworkThumbnails();
        QWidget* pane = controller_->coverGrid().pane();
        ASSERT_TRUE(QTest::qWaitFor([&] { return matrix->isVisible() && matrix->shape().count == 5; }, 2000));
        // The pane is not a direct child of the splitter; a widget between them fills the area,
        // and it is this widget whose background is sampled.
        QWidget* clip = pane->parentWidget();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->parentWidget(), controller_->tableArtworkSplitView());
        // Right of the five cells, and beside the size slider: all black.
        const QImage image = clip->grab().toImage();
        const QPoint besideCells = matrix->viewport()->mapTo(clip, QPoint(matrix->viewport()->width() - 4, 4));
        EXPECT_EQ(image.pixelColor(besideCells), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(QPoint(4, clip->height() - 4)), QColor(Qt::black));
        controller_->toggleArtworkThumbnails();
        EXPECT_FALSE(matrix->isVisible());
    }
}

TEST_F(LibraryWindowTest, CoversClickedSelectWholeRowsOfTheTable) {
    TSRMatrix* matrix = showWithGrid();
    ASSERT_EQ(matrix->shape().count, 5);
    // No covers here: a placeholder takes clicks anywhere in its cell.
    QTest::mouseClick(matrix->viewport(), Qt::LeftButton, {}, matrix->visualRect(matrix->model()->index(1, 0)).center());
    // selectedRows() lists a row only if all its columns are selected, so one entry proves that
    // the click on a cover took the whole table row.
    const QModelIndexList rows = controller_->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), 1);
    EXPECT_EQ(chain().oComicsController().selectionIndexes(), IndexSet{1});
}

TEST_F(LibraryWindowTest, OpeningTheGridShowsTheFirstSelectedComic) {
    values_.setValue(settings::coverArtworkThumbnailHeight, 384.0);  // one row in sight
    open();
    show();
    chain().oComicsController().setSelectionIndexes(IndexSet{4});
    controller_->toggleArtworkThumbnails();
    TSRMatrix* matrix = controller_->coverGrid().oCoverArtworkMatrix();
    ASSERT_TRUE(QTest::qWaitFor([&] { return matrix->shape().count == 5; }, 2000));
    // Guards the test itself: if all five covers fitted in one row, the last would be in sight
    // without any scrolling.
    ASSERT_LT(matrix->shape().columns, 5);
    EXPECT_TRUE(matrix->viewport()->rect().intersects(matrix->visualRect(matrix->model()->index(4, 0))));
}

TEST_F(LibraryWindowTest, TheGridLaysOutNeitherDuringAnImportNorWhileShut) {
    TSRMatrix* matrix = showWithGrid();
    ASSERT_EQ(matrix->shape().count, 5);
    const auto search = [&](const QString& text) {
        controller_->oSearchField()->setText(text);
        chain().updateLibraryPredicateFromSearchField();
        // Lets queued events run, so that a layout merely posted for later would show up in the
        // counts that follow.
        QCoreApplication::processEvents();
    };

    // An optional, so the import can be ended in the middle of the test.
    auto importing = std::make_optional<Importing>();
    search("Alpha");
    // The chain goes on filtering during an import; only the grid stays behind, with its five old
    // cells.
    EXPECT_EQ(chain().oComicsController().count(), 1);
    EXPECT_EQ(matrix->shape().count, 5) << "no layout while the import runs";
    controller_->window()->resize(900, 700);
    QTest::qWait(20);
    EXPECT_EQ(matrix->shape().count, 5);
    importing.reset();
    // Called after the busy flag is cleared, so the work held back is no longer stopped by it.
    controller_->importDidFinish();
    EXPECT_EQ(matrix->shape().count, 1) << "one layout at its end";

    // Dragged shut, the grid stays active for a moment but lays nothing out;
    // dragged open again, it catches up.
    drag(controller_->tableArtworkSplitView(), 10'000);
    ASSERT_TRUE(controller_->isArtworkPaneCollapsed());
    search("");
    EXPECT_EQ(matrix->shape().count, 1);
    drag(controller_->tableArtworkSplitView(), 100);
    ASSERT_TRUE(controller_->isArtworkPaneActive());
    // Checked without waiting: the layout is caught up by the drag itself.
    EXPECT_EQ(matrix->shape().count, 5);
}

TEST_F(LibraryWindowTest, TheLabelAndTheGenreColumnCatchUpAtTheEndOfAnImport) {
    open();
    controller_->doToggleBrowser();
    // Row 0 chosen: the comics without a named genre.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller_->comicsStatusLabel()->text() == "2 comics"; }, 1000));
    ASSERT_FALSE(rows(0).contains("Manga"));

    auto importing = std::make_optional<Importing>();
    // What an import saves: a comic without a genre and one in a new genre.
    lib_.add("Zeta", "", {});
    // Eta gets a genre, so it does not join the comics shown under row 0. Zeta does, which makes
    // them three: "Delta %", Gamma and Zeta.
    lib_.add("Eta", "", "Manga");
    ASSERT_TRUE(lib_.context().save());
    // Long enough for the delayed updates to come due, so that the old label and rows below mean
    // "held back" and not "not yet".
    QTest::qWait(250);
    ASSERT_EQ(chain().oComicsController().count(), 3);
    EXPECT_EQ(controller_->comicsStatusLabel()->text(), "2 comics") << "left as it was during the import";
    EXPECT_FALSE(rows(0).contains("Manga")) << "the column's reload held back";

    importing.reset();
    controller_->importDidFinish();
    EXPECT_EQ(controller_->comicsStatusLabel()->text(), "3 comics");
    EXPECT_TRUE(rows(0).contains("Manga"));
    // The reload adds a row to the column but must keep the user's choice.
    EXPECT_EQ(viewSelectedRow(0), ComicFilterChain::UndefinedRow);
}

TEST_F(LibraryWindowTest, TheScopeBarFitsTheNarrowestWindowWithoutWideningIt) {
    open();
    show();
    controller_->window()->resize(300, 400);  // as narrow as it goes
    QTest::qWait(20);
    // The width is read back, since the window's own minimum may be more than the 300 asked for.
    const int narrowest = controller_->window()->width();
    controller_->oSearchField()->setText("a");
    QTest::qWait(20);
    ASSERT_TRUE(controller_->isScopeBarVisible());
    EXPECT_EQ(controller_->window()->width(), narrowest) << "typing does not widen the window";
    for (int i = 0; i < 7; ++i) {
        QAbstractButton* button = controller_->scopeButton(i);
        // A button narrower than its size hint would cut off its label.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

TEST_F(LibraryWindowTest, TheLayoutIsSavedAndSetAgain) {
    open();
    show();
    controller_->doToggleSingleComicCover();
    controller_->doToggleBrowser();
    controller_->toggleArtworkThumbnails();
    // 320 lies between the column's limits of 200 and 400, so it is kept as dragged and differs
    // from the first-run width of 200.
    drag(controller_->bigSplitView(), 320);
    drag(controller_->tableArtworkSplitView(), 0);  // the table collapsed
    ASSERT_TRUE(controller_->isTablePaneCollapsed());
    controller_->saveUserInterfacePositions();
    // Destroys the first window before the second is built, so the new one has only what was
    // written to layout_ to go by.
    controller_.reset();

    open();
    EXPECT_FALSE(controller_->isComicCoverCollapsed());
    EXPECT_FALSE(controller_->isBrowserPaneCollapsed());
    // The restored browser shows its rows, at row 0.
    EXPECT_EQ(rows(0).size(), 5);
    EXPECT_EQ(viewSelectedRow(0), ComicFilterChain::UndefinedRow);
    EXPECT_FALSE(controller_->isArtworkPaneCollapsed());
    EXPECT_TRUE(controller_->isTablePaneCollapsed());
    // A toggle right after start-up is the user's and stays.
    controller_->doToggleBrowser();
    // Shown only after the toggle: showing the window and the delayed work after it must not lay
    // the saved state over what the user just did.
    show();
    QTest::qWait(300);
    EXPECT_TRUE(controller_->isBrowserPaneCollapsed());
    // Splitter sizes are compared only now, once the window is on screen and has been laid out.
    EXPECT_EQ(controller_->bigSplitView()->sizes().value(0), 320);
    EXPECT_EQ(controller_->tableArtworkSplitView()->sizes().value(0), 0);
    EXPECT_GT(controller_->tableArtworkSplitView()->sizes().value(1), 0);
}

}  // namespace
}  // namespace vlm
