/*
 * Runs one reading window: it builds the page list, canvas, toolbar and drawer, restores the
 * reading position and frame, and turns pages. A page turn only moves the selection in the page
 * list; the list's signal brings control to selectionDidChange and redrawDisplay, which work out
 * the spread, hand its images to the canvas and write the position back to the viewing record. The
 * title and fields then follow by observing that record. Handlers stay quiet until awakeFromNib
 * sets wokenFromNib_, and again once windowShouldClose has set closed_. Work that can wait is
 * queued until the first page has been painted.
 */
#include "reader/window/ComicWindowController.h"

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <cmath>

#include "archives/ZEPHArchivePDF.h"
#include "archives/ZEPHPageDataCache.h"
#include "library/SettingsKeys.h"
#include "platform/Archiver.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationNames.h"
#include "platform/UserDefaults.h"
#include "reader/views/CentreClipView.h"
#include "reader/logic/ComicLibraryServices.h"
#include "reader/logic/ComicReadingNavigator.h"
#include "reader/window/ComicReadingWindow.h"

namespace vlm {

namespace {

const QString kLastPagePosition = QStringLiteral("lastPagePosition");
const QString kDisplayOrder = QStringLiteral("displayOrder");
const QString kIsOversized = QStringLiteral("isOversized");

// The drawer's content is this wide (and as tall as the window lets it be).
constexpr int kDrawerContentWidth = 140;
// How much narrower a screen-sized window is made for an open drawer.
constexpr int kDrawerAllowance = 151;
// A reading window that is not screen-sized has the proportions of a comic page.
constexpr double kPageAspect = 0.6463414634146342;  // 53 / 82
// A stored frame must show at least this much of itself on some screen.
constexpr int kMinimumVisibleFrame = 50;
// How long background work waits for a first page that does not come.
constexpr int kFirstPageGraceMs = 2000;
// How long the window manager is given to frame a new window.
constexpr int kFrameSettleMs = 150;

// One navigator serves all reading windows of the process, and it is empty until
// setReadingNavigator is called, so callers test it. They take a copy of the shared pointer, which
// keeps the navigator alive through a call even if it is replaced meanwhile.
std::shared_ptr<ComicReadingNavigator>& sharedNavigator() {
    static std::shared_ptr<ComicReadingNavigator> navigator;
    return navigator;
}

QVariant setting(const char* key) { return UserDefaultsController::shared().value(QLatin1String(key)); }

// A null sender counts as no button, since qobject_cast of null is null. The manga swap of the
// page commands relies on this to stop after one redirection.
bool isButton(QObject* sender) { return qobject_cast<QAbstractButton*>(sender) != nullptr; }

}  // namespace

// --- making ---------------------------------------------------------------

ComicWindowController::ComicWindowController(ComicDocument& document)
    : document_(document), documentHold_(document.weak_from_this()) {
    // The comic and its reading state are held through shared pointers for as long as the
    // controller lives. An object that no shared pointer owns gives an empty lock; for the reading
    // state the dictionary made below then takes its place, so docInfoHold_ is set in every case.
    ManagedObject* comic = document.comicBook();
    if (comic) comicHold_ = comic->weak_from_this().lock();
    if (ManagedObject* info = comic ? comic->objectForKey(QStringLiteral("docInfo")) : nullptr)
        docInfoHold_ = info->weak_from_this().lock();
    // A record without a reading state still reads, with values of its own.
    if (!docInfoHold_) docInfoHold_ = std::make_shared<KeyValueDictionary>();

    pageList_ = new ComicPageList(this);
    window_ = std::make_unique<ComicReadingWindow>(this);
    window_->setObjectName(QStringLiteral("ComicReadingWindow"));
    scrollView_ = new ZEPHScrollView(window_.get());
    scrollView_->setObjectName(QStringLiteral("CanvasScrollView"));
    window_->setCentralWidget(scrollView_);

    toolbar_ = new QToolBar(L("Toolbar"), window_.get());
    toolbar_->setObjectName(QStringLiteral("ComicToolbar"));

    drawer_ = new QDockWidget(L("Pages"), window_.get());
    drawer_->setObjectName(QStringLiteral("PagesDrawer"));
    drawer_->setFeatures(QDockWidget::DockWidgetClosable);
    auto* placeholder = new QWidget(drawer_);
    placeholder->setFixedWidth(kDrawerContentWidth);
    placeholder->setMinimumHeight(kDrawerContentWidth);
    drawer_->setWidget(placeholder);
    window_->addDockWidget(Qt::LeftDockWidgetArea, drawer_);

    // The connections are made before awakeFromNib fills the list, so the handlers already run
    // while the window is half built. They test wokenFromNib_ before anything that draws.
    connect(pageList_, &ComicPageList::selectionChanged, this, &ComicWindowController::selectionDidChange);
    connect(pageList_, &ComicPageList::arrangedObjectsChanged, this,
            &ComicWindowController::arrangedObjectsDidChange);
    // Page sizes learnt after opening may pair the pages differently.
    connect(pageList_, &ComicPageList::pageSizesChanged, this, [this] {
        // The sizes of pages outside the current spread do not matter here: the display is redrawn
        // only when the pairing now gives other pages than those last drawn.
        if (wokenFromNib_ && !closed_ && currentSpreadPages() != drawnPages_) redrawDisplay();
    });

    // This must precede windowDidLoad: it may copy the default for the drawer into the record, and
    // windowDidLoad reads that value to decide how wide the window may be.
    awakeFromNib();
    windowDidLoad();
}

ComicWindowController::~ComicWindowController() {
    // The callbacks registered with the record, the notifications and the canvas capture this
    // object, so they are withdrawn before anything they use is destroyed. After a normal close
    // this is a second call, which finds little left to undo.
    stopObserving();
    if (window_) window_->detachController();
    // A scroll view lent to another window (full screen) is not that window's.
    if (scrollView_ && scrollView_->window() != window_.get()) delete scrollView_.data();
    window_.reset();
}

ComicDocumentController::WindowMaker ComicWindowController::windowMaker() {
    return [](ComicDocument& document) -> std::unique_ptr<ComicDocumentWindow> {
        return std::make_unique<ComicWindowController>(document);
    };
}

void ComicWindowController::setReadingNavigator(std::shared_ptr<ComicReadingNavigator> navigator) {
    sharedNavigator() = std::move(navigator);
}

std::shared_ptr<ComicReadingNavigator> ComicWindowController::readingNavigator() { return sharedNavigator(); }

void ComicWindowController::showWindow() {
    if (!window_) return;
    const bool firstShow = !shownOnce_;
    shownOnce_ = true;
    window_->show();
    window_->raise();
    window_->activateWindow();
    // The window manager's frame is known only once the window is up: a
    // window sized to the screen then loses what the frame adds.
    if (firstShow && !placedFromStoredFrame_) QTimer::singleShot(kFrameSettleMs, this, [this] { fitFrameToScreen(); });
    // A page that cannot be drawn must not hold the rest back for ever.
    QTimer::singleShot(kFirstPageGraceMs, this, [this] { runFirstPageWork(); });
}

// Work given after the first page has appeared runs at once, inside this call; before that it is
// queued in order. Work given after closing is dropped, as is whatever is still queued when the
// window closes.
void ComicWindowController::afterFirstPage(std::function<void()> work) {
    if (!work || closed_) return;
    if (firstPageShown_) return work();
    firstPageWork_.push_back(std::move(work));
}

bool ComicWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Only paints are looked at: other events reach here while the canvas is being destroyed.
    if (event->type() != QEvent::Paint || firstPageShown_) return QObject::eventFilter(watched, event);
    auto* canvas = qobject_cast<ComicCanvasView*>(watched);
    // A paint without an image, such as one before the page is composed, does not count as the
    // first page. Several paints may each post the timer; runFirstPageWork acts on the first of
    // them and ignores the others.
    if (canvas && canvas == canvas_.data() && !canvas->displayedImage().isNull()) {
        // Once this paint has been handed to the screen.
        QTimer::singleShot(0, this, [this] { runFirstPageWork(); });
    }
    return QObject::eventFilter(watched, event);
}

void ComicWindowController::runFirstPageWork() {
    if (firstPageShown_ || closed_) return;
    // The flag is set before the signal and the queued work, so that work which itself calls
    // afterFirstPage runs directly instead of landing in a queue nobody empties again. The grace
    // timer of showWindow also ends here and then finds nothing to do.
    firstPageShown_ = true;
    if (canvas_) canvas_->removeEventFilter(this);
    emit firstPageShown();
    std::vector<std::function<void()>> work;
    // The queue is moved to a local vector because an item may close the window, and closing
    // clears firstPageWork_ while this loop would still be walking it.
    work.swap(firstPageWork_);
    for (auto& w : work) w();
}

// Null when the comic has no reading state and the plain dictionary made in the constructor stands
// in for it. Code that only reads or writes values uses docInfoHold_, which works in both cases.
ManagedObject* ComicWindowController::docInfo() const { return dynamic_cast<ManagedObject*>(docInfoHold_.get()); }

QMainWindow* ComicWindowController::window() const { return window_.get(); }

QVariant ComicWindowController::info(const char* key) const {
    return docInfoHold_->valueForKey(QLatin1String(key));
}

unsigned ComicWindowController::pageMode() const {
    // A missing or non-numeric value reads as 0, and a negative one is brought to 0 as well, so
    // the conversion to unsigned cannot turn it into a huge mode number.
    const int mode = info("pageMode").toInt();
    return mode < 0 ? 0u : unsigned(mode);
}

void ComicWindowController::awakeFromNib() {
    // The page list and the start page.
    pageList_->setComic(comicBook());
    // The selection is set while wokenFromNib_ is still false, so selectionDidChange returns at
    // once: there is no canvas to draw on yet, and the stored position is not overwritten during
    // setup.
    selectStartPage();
    // The cover thumbnail is made once the first page is on screen.
    afterFirstPage([this] { updateCoverThumbnail(); });

    // The toolbar.
    window_->addToolBar(Qt::TopToolBarArea, toolbar_);

    // The canvas, inside the centring clip view of the scroll view.
    const QRect bounds(QPoint(0, 0), scrollView_->viewport()->size());
    canvas_ = new ComicCanvasView(bounds, docInfoHold_);
    canvas_->setObjectName(QStringLiteral("ComicCanvasView"));
    canvas_->installEventFilter(this);
    // Once a spread is composed, the next one is read and decoded ahead.
    connect(canvas_, &ComicCanvasView::canvasComposed, this,
            [this] { QTimer::singleShot(0, this, [this] { prefetchNextSpread(); }); });
    scrollView_->setDocumentView(canvas_);
    applyBackgroundColor();

    // The order matters. The notifications are filtered by the address of the canvas, which must
    // exist by now, and the record is observed before the defaults are copied, so that a copied
    // background colour or page mode reaches its observer.
    observeNotifications();
    observeRecords();
    copyViewingDefaults();

    // The drawer follows the reading state.
    drawer_->setVisible(info("openThumbnailsDrawer").toBool());

    // PDF pages are drawn from the document unless the comic is its images.
    if (const auto* pdf = dynamic_cast<const ZEPHArchivePDF*>(document_.archive().get()))
        if (!pdf->watermarkFlag()) canvas_->setIsPDF(true);

    // From here on the handlers may draw. The selection made earlier was not drawn, so the first
    // spread is drawn explicitly.
    wokenFromNib_ = true;
    redrawDisplay();
    if (setting(settings::windowSizeMode).toInt() == 2)
        QTimer::singleShot(0, this, [this] { enableFullScreen(); });
    updateBookmarksMainMenu();
    updateToolbarItemsForPageMode();
    synchronizeWindowTitleWithDocumentName();
}

void ComicWindowController::selectStartPage() {
    const int n = pageList_->count();
    if (n == 0) {
        pageList_->setSelectionIndex(std::nullopt);
        return;
    }
    long long start = 0;
    // The stored position counts from 1 and the list from 0. With 20 pages, a stored 7 gives index
    // 6; a missing value gives -1 and a stored 25 gives 24, and both of these fall back to index 0
    // below.
    if (setting(settings::rememberViewingOptions).toBool()) start = info("lastPagePosition").toLongLong() - 1;
    if (start < 0 || start >= n) start = 0;
    const PageRange spread = pagesRangeForIndex(unsigned(start));
    // A comic left on its last spread starts over when the setting asks for it. The test uses the
    // end of the spread, not the page itself, so in a two-page mode either page of the last pair
    // counts. Otherwise the first page of the spread is selected.
    if (spread.end() == unsigned(n) && setting(settings::gotoFirstIfLastPage).toBool())
        pageList_->setSelectionIndex(0);
    else
        pageList_->setSelectionIndex(int(spread.location));
}

void ComicWindowController::copyViewingDefaults() {
    ManagedObject* comic = comicBook();
    // The comic's own values are kept only if options are remembered and readingCount is above 1.
    // With a count of 0 or 1, or with remembering switched off, the settings overwrite the record
    // on opening.
    if (setting(settings::rememberViewingOptions).toBool() && comic &&
        comic->valueForKey(QStringLiteral("readingCount")).toInt() > 1)
        return;
    const auto& services = document_.libraryServices();
    if (!services) return;
    // The settings, brought to the kinds the record keeps them in.
    const QVariantMap values = services->docInfoValuesFromSettings();
    for (const char* key : {settings::pageMode, settings::scaleMode, settings::backgroundColor, settings::scaleFactor,
                            settings::rotationAngle, settings::openThumbnailsDrawer}) {
        // The same names serve as keys in the settings and in the record. A key for which the
        // service returns no value leaves what the record holds.
        const QString name = QLatin1String(key);
        if (values.contains(name)) docInfoHold_->setValueForKey(name, values.value(name));
    }
}

void ComicWindowController::applyBackgroundColor() {
    // Gray remains whenever the record has no colour, the archive cannot be read, or what it
    // contains is not a valid colour.
    QColor colour(Qt::gray);
    const QVariant archived = info("backgroundColor");
    if (!archived.isNull() && !archived.toByteArray().isEmpty()) {
        const std::optional<QVariant> value = Archiver::unarchiveObject(archived.toByteArray());
        if (value && value->canConvert<QColor>() && value->value<QColor>().isValid()) colour = value->value<QColor>();
    }
    CentreClipView* clip = scrollView_->clipView();
    QPalette palette = clip->palette();
    palette.setColor(QPalette::Window, colour);
    clip->setPalette(palette);
    // Without this the widget would not fill itself with the palette's window colour, and the
    // change of palette would not show.
    clip->setAutoFillBackground(true);
    clip->update();
}

void ComicWindowController::observeNotifications() {
    // The notifications are matched by the address of the posting object, so that scrolling or
    // clicking in another reading window does not turn pages in this one.
    const void* scroll = static_cast<const void*>(scrollView_.data());
    const void* canvas = static_cast<const void*>(canvas_.data());
    // The sender passed on is the controller, which is not a button, so scrolling past the end
    // goes forward in the page list in manga mode too.
    observers_.add(ZEPHScrollViewEndOfPageNotification, scroll, [this](const Notification&) { doGoToNextPage(this); });
    observers_.add(ZEPHScrollViewStartOfPageNotification, scroll, [this](const Notification&) {
        // Going back shows the end of the previous spread; at the first
        // spread there is none, and the next spread must still open at its top.
        if (!canSelectPrevious()) return;
        // The request for the bottom has to come before the turn: the turn redraws the display
        // within the same call, and redrawDisplay asks for the top only where the bottom has not
        // been asked for.
        canvas_->applyScrollToBottomLeft();
        doGoToPreviousPage(this);
    });
    observers_.add(ComicCanvasPreviousPageCursorRectNotification, canvas,
                   [this](const Notification&) { doGoToPreviousPage(canvas_); });
    observers_.add(ComicCanvasNextPageCursorRectNotification, canvas,
                   [this](const Notification&) { doGoToNextPage(canvas_); });
    observers_.add(ComicCanvasDoubleClickNotification, canvas,
                   [this](const Notification&) { myToggleFullScreen(canvas_); });
    // The page-turn strips offer a turn only where there is a spread to turn to.
    canvas_->setCanSelectNext([this] { return canSelectNext(); });
    canvas_->setCanSelectPrevious([this] { return canSelectPrevious(); });
    if (ManagedObject* comic = comicBook())
        observers_.add(ZEPHBackgroundThumbnailLoaderUpdateNotification, static_cast<const void*>(comic),
                       [this](const Notification&) { thumbnailsUpdated(); });
}

void ComicWindowController::observeRecords() {
    // All four observers are registered under this object, so a single removeObserver call in
    // stopObserving withdraws them together.
    KeyValueCoding* record = docInfoHold_.get();
    record->addObserver(this, QStringLiteral("backgroundColor"), [this](const KeyValueChange&) { applyBackgroundColor(); });
    record->addObserver(this, QStringLiteral("scaleFactor"), [this](const KeyValueChange&) {
        synchronizeWindowTitleWithDocumentName();
        updateTBScaleFactorTextField();
    });
    record->addObserver(this, kLastPagePosition, [this](const KeyValueChange&) {
        synchronizeWindowTitleWithDocumentName();
        updateTBGotoPageField();
    });
    record->addObserver(this, QStringLiteral("pageMode"), [this](const KeyValueChange&) { redrawDisplay(); });
    observingRecords_ = true;
}

void ComicWindowController::stopObserving() {
    observers_.clear();
    if (canvas_) {
        // Both functions capture this object and the canvas may outlive the close for a while, so
        // they are replaced by empty ones.
        canvas_->setCanSelectNext({});
        canvas_->setCanSelectPrevious({});
    }
    if (observingRecords_ && docInfoHold_) docInfoHold_->removeObserver(this);
    observingRecords_ = false;
    if (pageList_) {
        // The list is disconnected before it is emptied; otherwise losing its pages would reach
        // the handlers and update the title and menus of a window that is going away.
        disconnect(pageList_, nullptr, this, nullptr);
        pageList_->setComic(nullptr);
    }
}

// --- sizing ---------------------------------------------------------------

QString ComicWindowController::stringFromRect(const QRect& rect) {
    // The form that rectFromString reads back: a rectangle at 10, 20 of size 530 by 820 becomes
    // "{{10, 20}, {530, 820}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> ComicWindowController::rectFromString(const QString& text) {
    // Decimals and extra spaces are accepted, and the origin may be negative, as it is on a screen
    // left of or above the main one. The size has no sign in the pattern, so a negative size does
    // not match at all.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const double values[4] = {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                              m.captured(4).toDouble()};
    // The bound keeps the conversion to int, and later sums of position and size, far from
    // overflow. A rectangle of zero width or height is refused further down.
    for (double v : values)
        if (!std::isfinite(v) || std::abs(v) > 1e6) return std::nullopt;
    const QRect rect(int(std::lround(values[0])), int(std::lround(values[1])), int(std::lround(values[2])),
                     int(std::lround(values[3])));
    if (rect.isEmpty()) return std::nullopt;
    return rect;
}

ComicWindowController::Placement ComicWindowController::windowPlacement(int windowSizeMode,
                                                                        bool rememberViewingOptions,
                                                                        bool drawerOpen, const QString& storedFrame,
                                                                        const QRect& available,
                                                                        const QList<QRect>& screens) {
    // Three outcomes: a remembered frame in mode 0, the whole available area in mode 1, and
    // otherwise a window of full height with page proportions. Text that cannot be parsed or a
    // frame out of sight falls through to the computed sizes.
    if (windowSizeMode == 0 && rememberViewingOptions && !storedFrame.isEmpty()) {
        // A frame left on a screen that is no longer there would open the
        // window out of sight: it is used only where a screen shows it.
        if (const std::optional<QRect> frame = rectFromString(storedFrame)) {
            for (const QRect& screen : screens) {
                const QRect seen = screen.intersected(*frame);
                // On a screen 1920 wide, a frame 600 wide at x 1860 shows 60 and passes; at x 1900
                // it shows 20 and fails. A frame smaller than the minimum must be visible in full
                // along that side. Both sides must pass on the same screen.
                if (seen.width() >= std::min(kMinimumVisibleFrame, frame->width()) &&
                    seen.height() >= std::min(kMinimumVisibleFrame, frame->height()))
                    return {*frame, false, true};
            }
        }
    }
    QRectF rect = available;
    bool centre = true;
    if (windowSizeMode == 1) {
        if (drawerOpen) {
            // The drawer takes its room from the window: 1920 becomes 1769. The window then keeps
            // the left edge of the available area instead of being centred.
            if (rect.width() > kDrawerAllowance) rect.setWidth(rect.width() - kDrawerAllowance);
            centre = false;
        }
    } else {
        const float height = float(rect.height());
        // With 1040 available in height the width is about 672.2, which the rounding below turns
        // into 673. The origin is 0, 0 because this case is centred by the caller.
        rect = QRectF(0, 0, float(kPageAspect * height), height);
    }
    // Rounding goes outwards, so no fraction of the area is lost. A QRect made from two points
    // includes its bottom right corner, hence the 1 taken off on each axis.
    const QRect integral(QPoint(int(std::floor(rect.left())), int(std::floor(rect.top()))),
                         QPoint(int(std::ceil(rect.right())) - 1, int(std::ceil(rect.bottom())) - 1));
    return {integral, centre, false};
}

void ComicWindowController::windowDidLoad() {
    QScreen* main = QGuiApplication::primaryScreen();
    const QRect available = main ? main->availableGeometry() : QRect();
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    const Placement placement = windowPlacement(
        setting(settings::windowSizeMode).toInt(), setting(settings::rememberViewingOptions).toBool(),
        info("openThumbnailsDrawer").toBool(), info("windowFrame").toString(), available, screens);
    QRect content = placement.content;
    if (placement.centre && available.isValid()) content.moveCenter(available.center());
    // Without a screen the available area is null and the computed rectangle is empty, so a fixed
    // size is used instead.
    if (content.isEmpty()) content.setSize(QSize(530, 820));
    // The geometry is the content without the window manager's frame, the same measure
    // windowShouldClose stores, so a remembered window does not grow or shrink from one opening to
    // the next.
    window_->setGeometry(content);
    placedFromStoredFrame_ = placement.fromStoredFrame;
    centredOnScreen_ = placement.centre;
}

void ComicWindowController::fitFrameToScreen() {
    if (!window_ || closed_ || isCanvasInFullScreenWindow() || window_->isMaximized() || window_->isFullScreen()) return;
    QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    const QRect content = window_->geometry();
    // What the window manager adds around the content. If it reports nothing, or the framed window
    // already fits, the size is left alone.
    const int extraWidth = frame.width() - content.width(), extraHeight = frame.height() - content.height();
    if ((extraWidth <= 0 && extraHeight <= 0) ||
        (frame.height() <= available.height() && frame.width() <= available.width()))
        return;
    QSize size = content.size();
    // With 1040 available and 30 added by the frame, the height becomes 1010, and outside mode 1
    // the width is derived again from it as 653, so the page proportions survive the shrinking.
    size.setHeight(std::min(size.height(), available.height() - std::max(0, extraHeight)));
    if (setting(settings::windowSizeMode).toInt() == 1)
        size.setWidth(std::min(size.width(), available.width() - std::max(0, extraWidth)));
    else
        size.setWidth(int(std::ceil(float(kPageAspect * size.height()))));
    if (size.isEmpty()) return;
    window_->resize(size);
    // The frame is measured again after the resize, and it is the frame, not the content, that is
    // placed, because move positions a top-level window including its frame.
    QRect placed = window_->frameGeometry();
    if (centredOnScreen_)
        placed.moveCenter(available.center());
    else
        placed.moveTopLeft(available.topLeft());
    window_->move(placed.topLeft());
}

// --- spreads and navigation -------------------------------------------------

PageRange ComicWindowController::pagesRangeForIndex(unsigned index) const {
    // An index for which the list has no page counts as not oversized.
    const auto oversized = [this](unsigned i) {
        ManagedObject* page = pageList_->at(int(i));
        return page && page->valueForKey(kIsOversized).toBool();
    };
    return spreadForIndex(index, visibleCount(), oversized, pageMode(),
                          setting(settings::showCoverAsSinglePage).toBool());
}

PageRange ComicWindowController::currentPageRange() const {
    const std::optional<int> selection = pageList_->selectionIndex();
    return pagesRangeForIndex(selection ? unsigned(*selection) : kNoPageIndex);
}

bool ComicWindowController::canSelectNext() const {
    if (!pageList_->selectionIndex()) return false;
    // The end of a spread is the index just after its last page. With 10 pages, the spread of
    // indexes 6 and 7 ends at 8, and 9 is within 10, so there is a next page; the spread of 8 and
    // 9 ends at 10 and there is none.
    return currentPageRange().end() + 1 <= visibleCount();
}

bool ComicWindowController::canSelectPrevious() const {
    if (!pageList_->selectionIndex()) return false;
    return currentPageRange().location >= 1;
}

bool ComicWindowController::isMangaFullScreenOSD(QObject* sender) const {
    // In page mode 2 the on-screen buttons swap direction, while menu actions, keys and scrolling
    // keep the order of the list. The swapped command is called with a null sender, which is no
    // button, so it does not swap back.
    return isButton(sender) && pageMode() == 2;
}

void ComicWindowController::doGoToNextPage(QObject* sender) {
    if (isMangaFullScreenOSD(sender)) return doGoToPreviousPage(nullptr);
    const unsigned end = currentPageRange().end();
    if (end + 1 <= visibleCount()) pageList_->setSelectionIndex(int(end));
}

void ComicWindowController::doGoToPreviousPage(QObject* sender) {
    if (isMangaFullScreenOSD(sender)) return doGoToNextPage(nullptr);
    if (!pageList_->selectionIndex()) return;
    const PageRange current = currentPageRange();
    // The step back goes to the spread that contains the page before the current one, not a fixed
    // number of pages back, since a spread may hold one page or two. The first page of that spread
    // is selected.
    if (current.location >= 1) pageList_->setSelectionIndex(int(pagesRangeForIndex(current.location - 1).location));
}

void ComicWindowController::doGoToFirstPage(QObject* sender) {
    if (isMangaFullScreenOSD(sender)) return doGoToLastPage(nullptr);
    if (visibleCount() > 0) pageList_->setSelectionIndex(0);
}

void ComicWindowController::doGoToLastPage(QObject* sender) {
    if (isMangaFullScreenOSD(sender)) return doGoToFirstPage(nullptr);
    // This may select the second page of a pair. Drawing and further navigation start from the
    // spread around the selection, so the whole pair is still shown.
    if (visibleCount() > 0) pageList_->setSelectionIndex(int(visibleCount()) - 1);
}

// --- other comics -----------------------------------------------------------

bool ComicWindowController::nextComicExists() const {
    const auto navigator = readingNavigator();
    return navigator && comicBook() && navigator->nextComicBookFor(comicBook());
}

bool ComicWindowController::prevComicExists() const {
    const auto navigator = readingNavigator();
    return navigator && comicBook() && navigator->previousComicBookFor(comicBook());
}

void ComicWindowController::doGoToNextComic(QObject*) {
    const auto navigator = readingNavigator();
    if (!navigator || !comicBook()) return;
    if (ManagedObject* next = navigator->nextComicBookFor(comicBook())) displayAnotherComic(next);
}

void ComicWindowController::doGoToPreviousComic(QObject*) {
    const auto navigator = readingNavigator();
    if (!navigator || !comicBook()) return;
    if (ManagedObject* previous = navigator->previousComicBookFor(comicBook())) displayAnotherComic(previous);
}

void ComicWindowController::displayAnotherComic(ManagedObject* comic) {
    const auto navigator = readingNavigator();
    if (!navigator || !comic || comic == comicBook() || closed_) return;
    const bool wasFullScreen = isCanvasInFullScreenWindow();
    // Held: the navigator may run the event loop (an error alert) meanwhile.
    QPointer<ComicWindowController> self(this);
    navigator->openComics({comic});
    if (!self || closed_) return;
    ComicDocument* opened = nullptr;
    // openComics gives no result here, so success is judged by looking for an open document of
    // that comic. If there is none, this window stays open on its own comic.
    for (ComicDocument* document : document_.documentController().documents())
        if (document->comicBook() == comic && !document->isClosed()) opened = document;
    if (!opened || opened == &document_) return;
    // The other window takes over full screen before this one closes, and closing comes last, when
    // the replacement is known to exist.
    if (wasFullScreen)
        if (auto* other = dynamic_cast<ComicWindowController*>(opened->windowController())) other->enableFullScreen();
    performClose();
}

// --- drawing ----------------------------------------------------------------

ManagedObject* ComicWindowController::selectedComicPage() const {
    if (ManagedObject* page = pageList_->selectedObject()) return page;
    return pageList_->at(0);
}

void ComicWindowController::selectionDidChange() {
    if (!wokenFromNib_ || closed_) return;
    ManagedObject* page = pageList_->selectedObject();
    if (!page) return;
    // Stored for the selected page first; redrawDisplay then stores the position of the first page
    // of the spread, which is what remains when the selection is the second page of a pair.
    docInfoHold_->setValueForKey(kLastPagePosition, page->valueForKey(kDisplayOrder).toInt());
    redrawDisplay();
    emit selectedPageChanged(page);
}

void ComicWindowController::arrangedObjectsDidChange() {
    if (closed_) return;
    updateBookmarksMainMenu();
    synchronizeWindowTitleWithDocumentName();
    updateTBGotoPageField();
    emit selectedPageChanged(selectedComicPage());
    if (!wokenFromNib_) return;
    // The pages of the current spread may have changed without the selection
    // moving (a page hidden, shown or moved next to it).
    if (currentSpreadPages() != drawnPages_) redrawDisplay();
}

// The pages are compared by identity with drawnPages_, which tells a changed spread even where the
// indexes are the same, as after hiding a page before it.
QList<ManagedObject*> ComicWindowController::currentSpreadPages() const {
    const PageRange spread = currentPageRange();
    QList<ManagedObject*> pages;
    for (unsigned i = spread.location; i < spread.end(); ++i) pages << pageList_->at(int(i));
    return pages;
}

void ComicWindowController::redrawDisplay() {
    if (!wokenFromNib_ || closed_ || !pageList_->selectionIndex() || !canvas_) return;
    const PageRange spread = currentPageRange();
    ManagedObject* first = pageList_->at(int(spread.location));
    // For a single page this stays null, and canvasPageFor turns null into an empty image. Setting
    // that on the canvas removes the facing page left from the previous spread.
    ManagedObject* second = spread.length == 2 ? pageList_->at(int(spread.location) + 1) : nullptr;
    if (!first) return;

    const ComicCanvasPage single = canvasPageFor(first);
    const ComicCanvasPage facing = canvasPageFor(second);

    // Remembered before the record is written, because the observers of the position run within
    // that write. Later changes to the list are compared with these pages to decide whether a
    // redraw is needed.
    drawnPages_.clear();
    drawnPages_ << first;
    if (second) drawnPages_ << second;
    docInfoHold_->setValueForKey(kLastPagePosition, first->valueForKey(kDisplayOrder).toInt());

    canvas_->setSingleImage(single);
    canvas_->setFacingImage(facing);
    canvas_->setIsSingleImageOversized(first->valueForKey(kIsOversized).toBool());
    canvas_->setIsFacingImageOversized(false);
    canvas_->applyScrollToTopLeftIfNotBottomLeft();
    canvas_->setIsDirty(true);
    canvas_->setNeedsDisplay();
    if (scrollView_) scrollView_->viewport()->update();
    emit displayRedrawn();
}

ComicCanvasPage ComicWindowController::canvasPageFor(ManagedObject* page) {
    if (!page) return {};
    // Three sources are tried in turn: the PDF document itself, the images prepared by
    // prefetchNextSpread, and the page's bytes. A page that cannot be obtained gives an empty
    // image, so a damaged page does not stop the turn.
    if (canvas_->isPDF()) {
        const auto pdf = std::dynamic_pointer_cast<ZEPHArchivePDF>(document_.archive());
        const auto pdfPage =
            pdf ? pdf->pdfPageForArchivedFilename(page->valueForKey(QStringLiteral("name")).toString()) : std::nullopt;
        return pdfPage ? ComicCanvasPage(*pdfPage) : ComicCanvasPage();
    }
    for (const Prefetched& ahead : prefetched_)
        if (ahead.page == page) return ahead.image;
    // The canvas decodes the bytes at the size it shows them.
    const std::optional<QByteArray> bytes = pageData(page);
    return bytes ? ComicCanvasPage::fromData(*bytes) : ComicCanvasPage();
}

std::optional<QByteArray> ComicWindowController::pageData(ManagedObject* page) {
    // As the document reads them (the page-data cache, else the archive),
    // except that a page read from the archive is written to the cache off
    // the main thread: a page turn never waits for the disk.
    const auto& services = document_.libraryServices();
    const ZEPHArchivePtr archive = document_.archive();
    if (!services || !archive) return document_.getDataForComicPage(page);
    // An empty key means the page has no place in the cache: it is then neither looked up nor
    // stored, and is read from the archive whenever it is needed.
    const QString key = services->cacheURIForComicPage(page, comicBook());
    if (!key.isEmpty())
        if (auto cached = ZEPHPageDataCache::fetchDataWithUid(key)) return cached;
    auto bytes = archive->extractArchivedFilename(page->valueForKey(QStringLiteral("name")).toString());
    // The task owns copies of the bytes and the key and does not touch the controller, so it may
    // finish after the window is gone.
    if (bytes && !key.isEmpty())
        QThreadPool::globalInstance()->start([data = *bytes, key] { ZEPHPageDataCache::insertData(data, key); });
    return bytes;
}

void ComicWindowController::prefetchNextSpread() {
    if (closed_ || !canvas_ || canvas_->isPDF() || !canSelectNext()) return;
    // The next page is most likely drawn at the size of the current one.
    QSize target;
    // The largest width and height among the pages shown, so that either page of the next spread
    // is decoded large enough. Pages of 600 by 900 and 580 by 910 give 600 by 910. With nothing
    // laid out the size stays empty and nothing is prepared.
    for (const ComicCanvasPlacement& placed : canvas_->renderedLayout().pages)
        target = target.expandedTo(placed.rect.size().toSize());
    if (target.isEmpty()) return;
    // The placed rectangles are those of the rotated display. At a quarter turn a page shown 900
    // wide and 600 high comes from an image of 600 by 900, so the sides are exchanged before
    // decoding.
    if (canvas_->isRotationHorizontal()) target.transpose();

    const PageRange next = pagesRangeForIndex(currentPageRange().end());
    std::vector<Prefetched> ahead;
    for (unsigned i = next.location; i < next.end(); ++i) {
        ManagedObject* page = pageList_->at(int(i));
        if (!page) continue;
        ComicCanvasPage image;
        bool known = false;
        for (const Prefetched& p : prefetched_)
            if (p.page == page) {
                image = p.image;
                known = true;
            }
        // The bytes are read here on the main thread; the pool below does the decoding, with its
        // own copy of the image.
        if (!known) image = canvasPageFor(page);
        ahead.push_back({page, image});
        if (!image.isNull())
            QThreadPool::globalInstance()->start([image, target] { (void)image.imageAtLeast(target); });
    }
    // Replaced only now because the loop looks for pages in the old list. Pages outside the next
    // spread are dropped, so the memory held ahead stays at one spread.
    prefetched_ = std::move(ahead);
}

void ComicWindowController::refreshDisplay() {
    if (canvas_) canvas_->setNeedsDisplay();
    if (scrollView_) scrollView_->viewport()->update();
}

void ComicWindowController::scrollPageDown() {
    if (scrollView_) scrollView_->scrollPageDown();
}
void ComicWindowController::scrollPageUp() {
    if (scrollView_) scrollView_->scrollPageUp();
}
void ComicWindowController::scrollPageLeft() {
    if (scrollView_) scrollView_->scrollPageLeft();
}
void ComicWindowController::scrollPageRight() {
    if (scrollView_) scrollView_->scrollPageRight();
}

void ComicWindowController::zoomLiveStarted(QObject*) {
    if (canvas_) canvas_->startLiveScaling();
}

void ComicWindowController::zoomLiveStopped(QObject*) {
    if (canvas_) canvas_->stopLiveScaling();
}

// --- the title --------------------------------------------------------------

QString ComicWindowController::computeWindowTitlePagePosition() {
    const int position = info("lastPagePosition").toInt();
    const unsigned n = visibleCount();
    // For position 4 of 20 visible pages a pair reads "Pages 4, 5 of 20" and a single page "Page 4
    // of 20". The length is tested as well as the mode, since a two-page mode can still show one
    // page alone.
    if (pageMode() != 0 && currentPageRange().length == 2)
        windowTitlePagePosition_ =
            QStringLiteral("%1 %2, %3 %4 %5").arg(L("Pages")).arg(position).arg(position + 1).arg(L("of")).arg(n);
    else
        windowTitlePagePosition_ = QStringLiteral("%1 %2 %3 %4").arg(L("Page")).arg(position).arg(L("of")).arg(n);
    return windowTitlePagePosition_;
}

QString ComicWindowController::windowTitleForDocumentDisplayName(const QString& displayName) {
    QString title = QStringLiteral("%1 - %2").arg(displayName, computeWindowTitlePagePosition());
    ManagedObject* comic = comicBook();
    const QVariant counted = comic ? comic->valueForKey(QStringLiteral("numPages")) : QVariant();
    // The stored page count is preferred; without it the comic's page objects are counted. With 22
    // pages of which 20 are visible, the title gains "(2 Hidden)".
    const long long numPages = counted.isValid() ? counted.toLongLong()
                               : comic           ? (long long)comic->objectsForKey(QStringLiteral("pages")).size()
                                                 : 0;
    const long long hidden = numPages - (long long)visibleCount();
    if (hidden != 0) title += QStringLiteral(" (%1 %2)").arg(hidden).arg(L("Hidden"));
    // The percentage is shown in scale mode 0 alone, and its fraction is cut off, not rounded: a
    // factor of 1.256 reads as 125%.
    if (info("scaleMode").toInt() == 0) {
        const float percent = info("scaleFactor").toFloat() * 100.0f;
        title += QStringLiteral(" (%1%)").arg(int(percent));
    }
    return title;
}

QString ComicWindowController::displayName() const {
    const QFileInfo file(document_.fileURL());
    return file.fileName().isEmpty() ? document_.fileURL() : file.fileName();
}

void ComicWindowController::synchronizeWindowTitleWithDocumentName() {
    if (!window_ || closed_) return;
    window_->setWindowTitle(windowTitleForDocumentDisplayName(displayName()));
}

// --- window events ----------------------------------------------------------

bool ComicWindowController::isCanvasInFullScreenWindow() const {
    // The scroll view's top-level window differs from the reading window exactly while the canvas
    // is lent out. No separate flag is kept, so this cannot disagree with where the view really
    // is.
    return scrollView_ && window_ && scrollView_->window() != window_.get();
}

bool ComicWindowController::windowShouldClose() {
    if (closed_) return true;
    // While the canvas is in another window, the drawer and frame of this one do not reflect how
    // the comic was being read, so the values stored before are kept.
    if (!isCanvasInFullScreenWindow()) {
        docInfoHold_->setValueForKey(QStringLiteral("openThumbnailsDrawer"),
                                     drawer_ && !drawer_->isHidden() && drawer_->isVisibleTo(window_.get()));
        // A maximized or full-screen window stores the geometry it would return to, so that the
        // next opening does not take the size of the screen as its normal size.
        const QRect frame = window_->isMaximized() || window_->isFullScreen() ? window_->normalGeometry()
                                                                              : window_->geometry();
        docInfoHold_->setValueForKey(QStringLiteral("windowFrame"), stringFromRect(frame));
        if (ManagedObject* comic = comicBook()) comic->setValueForKey(QStringLiteral("status"), 0);
    }
    // The cover and the signal come while the page list still has its comic; stopObserving empties
    // it. A second request to close returns at the top and repeats none of this.
    updateCoverThumbnail();
    emit windowWillClose();
    stopObserving();
    firstPageWork_.clear();
    prefetched_.clear();
    closed_ = true;
    return true;
}

void ComicWindowController::performClose() {
    if (window_) window_->close();
}

void ComicWindowController::windowDidResize() {
    // A resize counts only after windowShouldZoom has raised the flag, and it lowers the flag
    // again, so one zoom marks the canvas dirty once and ordinary resizing passes through here
    // without effect.
    if (!isWindowPerformingZoom_) return;
    isWindowPerformingZoom_ = false;
    if (canvas_) canvas_->setIsDirty(true);
    refreshDisplay();
}

void ComicWindowController::windowShouldZoom() { isWindowPerformingZoom_ = true; }

void ComicWindowController::windowDidBecomeMain() {
    if (closed_) return;
    document_.documentController().windowOfDocumentDidBecomeMain(&document_);
    updateBookmarksMainMenu();
}

void ComicWindowController::windowDidResignMain() {}

}  // namespace vlm
