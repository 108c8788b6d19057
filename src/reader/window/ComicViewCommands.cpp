/*
 * Carries out the reading window's view commands and keeps menus, toolbar and viewing record in
 * step. Actions and named identifiers lead to perform(), which checks the command against a fresh
 * state(), then changes the record or canvas here or forwards to a handler or the host. Page mode,
 * scale and rotation live in the record; state() combines the first two with the host's answers
 * and the user's settings each time it is called. Changes to the observed keys come back through
 * observeRecord(), which refreshes the toolbar and revalidates the actions.
 */
#include "reader/window/ComicViewCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QAbstractButton>

#include <cmath>

#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/UserDefaults.h"
#include "reader/window/ComicCanvasContextMenu.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/window/ComicDocumentToolbar.h"

namespace vlm {

namespace {

using C = ComicViewCommand;

// The record keys whose changes reach the toolbar and the actions. rotationAngle is written in
// this class too but not watched, because state() does not carry it.
const char* const kObservedKeys[] = {"pageMode", "scaleMode", "scaleFactor"};

float settingFactor(const char* key, float fallback) {
    bool ok = false;
    const float f = UserDefaultsController::shared().value(QString::fromLatin1(key)).toFloat(&ok);
    // A limit that is missing, not a number or not positive would let the
    // factor reach zero or below.
    return ok && std::isfinite(f) && f > 0.0f ? f : fallback;
}

}  // namespace

// Delegates with a reference to the host, then takes the pointer. Moving a unique_ptr does not
// move the object it points to, so host_ still refers to the same host, which now lives as long as
// this object.
ComicViewCommands::ComicViewCommands(std::unique_ptr<ComicViewCommandHost> host, QObject* parent)
    : ComicViewCommands(*host, parent) {
    ownedHost_ = std::move(host);
}

ComicViewCommands::ComicViewCommands(ComicViewCommandHost& host, QObject* parent) : QObject(parent), host_(host) {
    const auto& table = comicViewCommandTable();
    // A command's numeric value is its index in actions_, so the table must hold each value from 0
    // to its size minus 1 exactly once. A gap would leave a null action, and a larger value would
    // fall outside the list.
    actions_.resize(table.size());
    for (const ComicViewCommandInfo& info : table) {
        QAction* a = makeComicViewCommandAction(info.command, this);
        connect(a, &QAction::triggered, this, [this, a] { performAction(a); });
        actions_[qsizetype(info.command)] = a;
    }
    // The menus need the actions, and a record change runs validateAll() over them, so observation
    // starts last.
    buildMenus();
    observeRecord();
}

// Observation ends first, so that no record change calls into a half-destroyed object; the
// toolbar, built with a reference to this object, goes next. The menus are created without a
// parent and a menu bar does not own the menus added to it, so they are deleted here.
ComicViewCommands::~ComicViewCommands() {
    stopObservingRecord();
    toolbar_.reset();
    delete goMenu_;
    delete viewMenu_;
    delete toolsMenu_;
}

QAction* ComicViewCommands::action(ComicViewCommand command) const {
    const qsizetype i = qsizetype(command);
    return i >= 0 && i < actions_.size() ? actions_[i] : nullptr;
}

QList<QAction*> ComicViewCommands::actions() const { return actions_; }

void ComicViewCommands::buildMenus() {
    goMenu_ = new QMenu(L("Go"));
    for (C c : {C::GoToNextPage, C::GoToPreviousPage}) goMenu_->addAction(action(c));
    goMenu_->addSeparator();
    for (C c : {C::GoToFirstPage, C::GoToLastPage, C::GoToPage}) goMenu_->addAction(action(c));
    goMenu_->addSeparator();
    for (C c : {C::GoToNextComic, C::GoToPreviousComic}) goMenu_->addAction(action(c));

    viewMenu_ = new QMenu(L("View"));
    // A QActionGroup is exclusive by default, so checking one page mode unchecks the others. The
    // group is a child of the view menu and is deleted with it.
    auto* pageModes = new QActionGroup(viewMenu_);
    for (C c : {C::ShowSinglePage, C::ShowWesternStyle, C::ShowMangaStyle}) {
        pageModes->addAction(action(c));
        viewMenu_->addAction(action(c));
    }
    viewMenu_->addSeparator();
    auto* scaleModes = new QActionGroup(viewMenu_);
    for (C c : {C::DisplayActualSize, C::DisplayZoomToFit, C::DisplayPageWidth}) {
        scaleModes->addAction(action(c));
        viewMenu_->addAction(action(c));
    }
    viewMenu_->addSeparator();
    for (C c : {C::ZoomIn, C::ZoomOut}) viewMenu_->addAction(action(c));
    viewMenu_->addSeparator();
    for (C c : {C::RotateLeft, C::RotateRight}) viewMenu_->addAction(action(c));
    viewMenu_->addSeparator();
    for (C c : {C::ToggleMagnifyingLens, C::ToggleThumbnailDrawer, C::ToggleFullScreen, C::ToggleShowFullScreenOSD})
        viewMenu_->addAction(action(c));
    viewMenu_->addSeparator();
    viewMenu_->addAction(action(C::CustomizeToolbar));

    // The inspector panels live in "Tools"; the drawer puts its "Bookmarks"
    // menu just before it.
    toolsMenu_ = new QMenu(L("Tools"));
    for (C c : {C::ShowComicInfoPanel, C::ShowImageInfoPanel, C::ShowImageCorrectionInfoPanel})
        toolsMenu_->addAction(action(c));

    validateMenuOnShow(goMenu_);
    validateMenuOnShow(viewMenu_);
    validateMenuOnShow(toolsMenu_);
}

void ComicViewCommands::installMenus(QMenuBar* menuBar) {
    if (!menuBar) return;
    menuBar->addMenu(goMenu_);
    menuBar->addMenu(viewMenu_);
    menuBar->addMenu(toolsMenu_);
    // Shortcuts of commands that are in no menu still reach the window.
    if (QWidget* w = host_.window())
        for (C c : {C::HideComicPages, C::SortComicPagesByName, C::AddBookmark, C::EditBookmark, C::RemoveBookmark})
            if (!action(c)->shortcuts().isEmpty()) w->addAction(action(c));
}

// aboutToShow is emitted just before the menu appears, so titles, check marks and enabled states
// come from the state at that moment, even if a host-side change was never reported here.
void ComicViewCommands::validateMenuOnShow(QMenu* menu) {
    if (menu) connect(menu, &QMenu::aboutToShow, this, &ComicViewCommands::validateAll);
}

// A handler takes precedence over the host for its command and also makes the command available.
// Passing an empty function removes it, and the command falls back to the host.
void ComicViewCommands::setCommandHandler(ComicViewCommand command, std::function<void(QObject*)> handler) {
    if (handler)
        handlers_.insert(int(command), std::move(handler));
    else
        handlers_.remove(int(command));
}

QMenu* ComicViewCommands::bookmarksMenu() {
    return extensions_.bookmarksMenu ? extensions_.bookmarksMenu() : host_.bookmarksMenu();
}

QMenu* ComicViewCommands::canvasContextualMenu(QWidget* parent) {
    // The Go and View menus handed to the builder are the shared ones, so their actions are
    // brought up to date first.
    validateAll();
    return ComicCanvasContextMenu::build(bookmarksMenu(), goMenu_, viewMenu_, parent);
}

void ComicViewCommands::installCanvasContextMenu(QWidget* canvas) {
    if (!canvas) return;
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this, [this, canvas](const QPoint& pos) {
        QMenu* menu = canvasContextualMenu(canvas);
        // A new menu is built for each request and popup() returns at once, so the menu has to
        // delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(canvas->mapToGlobal(pos));
    });
}

ComicDocumentToolbar* ComicViewCommands::attachToolbar(QToolBar* toolbar) {
    // The old toolbar object is gone before the new one is made, so two never act on the same
    // commands. A null toolbar just detaches.
    toolbar_.reset();
    if (!toolbar) return nullptr;
    toolbar_ = std::make_unique<ComicDocumentToolbar>(toolbar, *this);
    auto refresh = [this] {
        updateToolbarItemsForPageMode();
        updateToolbarModeControls();
        updateTBScaleFactorTextField();
        updateTBGotoPageField();
        if (toolbar_) toolbar_->validateVisibleItems(state());
    };
    // Rebuilt items need their contents again: the mode segments, the scale and page fields and
    // the enabled states are all filled in from the current state, as on first attachment.
    connect(toolbar_.get(), &ComicDocumentToolbar::itemsRebuilt, this, refresh);
    refresh();
    return toolbar_.get();
}

// --- state and validation ---------------------------------------------------

float ComicViewCommands::scaleFactorMin() {
    return settingFactor(settings::scaleFactorMin, ComicViewRules::kDefaultScaleFactorMin);
}

float ComicViewCommands::scaleFactorMax() {
    return settingFactor(settings::scaleFactorMax, ComicViewRules::kDefaultScaleFactorMax);
}

QVariant ComicViewCommands::recordValue(const char* key) const {
    // Without a record the result is an invalid QVariant, which state() turns into defaults;
    // writing without a record does nothing.
    KeyValueCoding* record = host_.viewingRecord();
    return record ? record->valueForKey(QString::fromLatin1(key)) : QVariant();
}

void ComicViewCommands::setRecordValue(const char* key, const QVariant& value) {
    if (KeyValueCoding* record = host_.viewingRecord()) record->setValueForKey(QString::fromLatin1(key), value);
}

// Takes a snapshot in which missing or unusable record values are replaced. With no record at all,
// the page mode is 0, the scale mode 1 and the factor 1.0. The scale mode needs the ok flag
// because toUInt() alone would give 0, which is a different, valid mode.
ComicViewState ComicViewCommands::state() const {
    ComicViewState s;
    s.pageMode = recordValue("pageMode").toUInt();
    bool ok = false;
    const unsigned scaleMode = recordValue("scaleMode").toUInt(&ok);
    s.scaleMode = ok ? scaleMode : 1;
    const float factor = recordValue("scaleFactor").toFloat(&ok);
    s.scaleFactor = ok && std::isfinite(factor) ? factor : 1.0f;
    s.scaleFactorMin = scaleFactorMin();
    s.scaleFactorMax = scaleFactorMax();
    s.canSelectNext = host_.canSelectNext();
    s.canSelectPrevious = host_.canSelectPrevious();
    s.nextComicExists = host_.nextComicExists();
    s.prevComicExists = host_.prevComicExists();
    // An extension hook, once set, replaces the host's answer instead of adding to it;
    // bookmarkExists below works the same way.
    s.drawerOpen = extensions_.drawerOpen ? extensions_.drawerOpen() : host_.isThumbnailDrawerOpen();
    s.inFullScreen = host_.isInFullScreen();
    s.bookmarkExists = extensions_.bookmarkExists ? extensions_.bookmarkExists() : host_.bookmarkExists();
    if (ComicCanvasView* canvas = host_.canvas()) s.showingLens = canvas->isShowingLens();
    s.showFullScreenOSD = UserDefaultsController::shared().value(QString::fromLatin1(settings::showFullScreenOSD)).toBool();
    return s;
}

// Tells whether anyone can carry out the command, apart from whether the current state permits it.
// The listed commands are done outside this class and need a handler or a host that performs them,
// the same two places forward() uses.
bool ComicViewCommands::isAvailable(ComicViewCommand command) const {
    switch (command) {
    case C::GoToNextPage:
    case C::GoToPreviousPage:
    case C::GoToFirstPage:
    case C::GoToLastPage:
    case C::GoToPage:
    case C::GoToNextComic:
    case C::GoToPreviousComic:
    case C::ToggleThumbnailDrawer:
    case C::ToggleFullScreen:
    case C::ShowComicInfoPanel:
    case C::ShowImageInfoPanel:
    case C::ShowImageCorrectionInfoPanel:
    case C::HideComicPages:
    case C::SortComicPagesByName:
    case C::AddBookmark:
    case C::EditBookmark:
    case C::RemoveBookmark:
        return handlers_.contains(int(command)) || host_.performsCommand(command);
    case C::OrderFrontColorPanel:
        // perform() forwards this command as ShowImageCorrectionInfoPanel, so it is available
        // exactly when that one is.
        return isAvailable(C::ShowImageCorrectionInfoPanel);
    default:
        return true;  // performed here
    }
}

bool ComicViewCommands::validateMenuItem(QAction* item) const {
    const auto command = comicViewCommandForAction(item);
    // An action that carries no command is left as it is and reported as enabled.
    if (!command) return true;
    ComicMenuValidation v = ComicViewRules::validateMenuItem(*command, state());
    v.enabled = v.enabled && isAvailable(*command);
    item->setEnabled(v.enabled);
    if (!v.title.isEmpty()) item->setText(v.title);
    if (v.checked) {
        item->setCheckable(true);
        item->setChecked(*v.checked);
    }
    return v.enabled;
}

bool ComicViewCommands::validateToolbarItem(QAction* item) const {
    const auto command = comicViewCommandForAction(item);
    const bool enabled = !command || (ComicViewRules::validateToolbarItem(*command, state()) && isAvailable(*command));
    item->setEnabled(enabled);
    return enabled;
}

void ComicViewCommands::validateAll() {
    // One snapshot serves the whole pass, so all actions and the toolbar are judged by the same
    // state and the host is not questioned again for each action.
    const ComicViewState s = state();
    for (QAction* a : std::as_const(actions_)) {
        const auto command = comicViewCommandForAction(a);
        if (!command) continue;
        const ComicMenuValidation v = ComicViewRules::validateMenuItem(*command, s);
        a->setEnabled(v.enabled && isAvailable(*command));
        if (!v.title.isEmpty()) a->setText(v.title);
        // setChecked() emits toggled(), not triggered(), so showing a mode here does not run its
        // command again.
        if (v.checked) a->setChecked(*v.checked);
    }
    if (toolbar_) toolbar_->validateVisibleItems(s);
}

// --- dispatch -----------------------------------------------------------------

bool ComicViewCommands::performAction(QAction* action) {
    const auto command = comicViewCommandForAction(action);
    return command && perform(*command, action);
}

bool ComicViewCommands::performNamed(const QString& identifier, QObject* sender) {
    QString name = identifier;
    if (name.endsWith(u':')) name.chop(1);
    // The two mode actions take their mode from the sender's command.
    if (name == QLatin1String("doTogglePageMode") || name == QLatin1String("doToggleScaleMode")) {
        // With the name "doToggleScaleMode:" and a sender carrying DisplayPageWidth, the colon is
        // dropped and DisplayPageWidth is performed. A sender carrying ShowMangaStyle has no scale
        // mode, so the call goes on to doToggleScaleMode(), which reapplies the current one.
        const auto carried = comicViewCommandForSender(sender);
        const bool page = name == QLatin1String("doTogglePageMode");
        if (carried && (page ? pageModeForCommand(*carried) : scaleModeForCommand(*carried)))
            return perform(*carried, sender);
        page ? doTogglePageMode(sender) : doToggleScaleMode(sender);
        return true;
    }
    const auto command = comicViewCommandForIdentifier(name);
    return command && perform(*command, sender);
}

// Returns true once the command has passed the check and been dispatched, and false when it is
// disabled or nobody can perform it. The sender is handed on to handlers and the host.
bool ComicViewCommands::perform(ComicViewCommand command, QObject* sender) {
    // A stale item (a shortcut, a toolbar button drawn before the last
    // change) must not run a command that is disabled now.
    if (!ComicViewRules::validateMenuItem(command, state()).enabled || !isAvailable(command)) {
        // A refused command means that some item still looked enabled, so the displayed states are
        // refreshed before returning.
        validateAll();
        return false;
    }
    // Commands handed to the window may close it, and this object with it.
    QPointer<ComicViewCommands> alive(this);
    switch (command) {
    case C::ShowSinglePage:
    case C::ShowWesternStyle:
    case C::ShowMangaStyle:
        setPageMode(*pageModeForCommand(command));
        break;
    case C::DisplayActualSize:
    case C::DisplayZoomToFit:
    case C::DisplayPageWidth:
        setScaleMode(*scaleModeForCommand(command));
        break;
    case C::ZoomIn:
    case C::ZoomInIfPossible: {
        const ComicViewState s = state();
        setScaleFactor(ComicViewRules::zoomedIn(s.scaleFactor, s.scaleFactorMax));
        break;
    }
    case C::ZoomOut: {
        const ComicViewState s = state();
        setScaleFactor(ComicViewRules::zoomedOut(s.scaleFactor, s.scaleFactorMin));
        break;
    }
    case C::AdjustZoomFactor:
        host_.refreshDisplay();
        break;
    case C::RotateLeft:
        // A record without an angle reads as 0 here, so the first rotation starts from the upright
        // page.
        setRecordValue("rotationAngle", double(ComicViewRules::rotatedLeft(recordValue("rotationAngle").toFloat())));
        break;
    case C::RotateRight:
        setRecordValue("rotationAngle", double(ComicViewRules::rotatedRight(recordValue("rotationAngle").toFloat())));
        break;
    case C::ToggleMagnifyingLens:
        if (ComicCanvasView* canvas = host_.canvas()) {
            const bool on = !canvas->isShowingLens();
            // The lens follows the pointer; tracking is given back as it was.
            if (on) {
                // The old tracking state has to be saved before tracking is switched on, or true
                // would be saved each time. It is kept as a property on the canvas, so it belongs
                // to the canvas whose lens was switched.
                canvas->setProperty("vlmTrackingBeforeLens", canvas->hasMouseTracking());
                canvas->setMouseTracking(true);
            } else {
                canvas->setMouseTracking(canvas->property("vlmTrackingBeforeLens").toBool());
            }
            canvas->setIsShowingLens(on);
            canvas->setNeedsDisplay();
            host_.refreshDisplay();
        }
        break;
    case C::ToggleShowFullScreenOSD: {
        auto& defaults = UserDefaultsController::shared();
        const QString key = QString::fromLatin1(settings::showFullScreenOSD);
        const bool on = !defaults.value(key).toBool();
        defaults.setValue(key, on);
        // Qt has already flipped a checkable action that the user triggered. Setting it from the
        // stored value makes the mark follow the setting, also when the command came by another
        // way.
        if (auto* a = qobject_cast<QAction*>(sender); a && a->isCheckable()) a->setChecked(on);
        if (extensions_.setFullScreenShowOSD)
            extensions_.setFullScreenShowOSD(on);
        else
            host_.setFullScreenShowOSD(on);
        break;
    }
    case C::CustomizeToolbar:
        if (toolbar_) toolbar_->runCustomizationPalette();
        break;
    case C::OrderFrontColorPanel:
        forward(C::ShowImageCorrectionInfoPanel, sender);
        break;
    default:
        forward(command, sender);
        break;
    }
    // If the command destroyed this object, no member may be touched any more, so neither
    // validation nor the signal follows. The command did run, hence true.
    if (!alive) return true;
    validateAll();
    emit commandPerformed(command);
    return true;
}

void ComicViewCommands::forward(ComicViewCommand command, QObject* sender) {
    const auto handler = handlers_.constFind(int(command));
    if (handler != handlers_.cend()) {
        // A copy: the handler may replace itself, or close the window.
        const std::function<void(QObject*)> fn = *handler;
        fn(sender);
    } else {
        host_.performCommand(command, sender);
    }
}

// --- the view actions ---------------------------------------------------------

void ComicViewCommands::doTogglePageMode(QObject* sender) {
    // A sender carrying a page mode goes through perform() and its checks; otherwise only the
    // toolbar is brought in line with the record.
    const auto command = comicViewCommandForSender(sender);
    if (command && pageModeForCommand(*command)) {
        perform(*command, sender);
        return;
    }
    // A control bound to the record has already set the mode.
    updateToolbarItemsForPageMode();
}

void ComicViewCommands::doToggleScaleMode(QObject* sender) {
    const auto command = comicViewCommandForSender(sender);
    if (command && scaleModeForCommand(*command)) {
        perform(*command, sender);
        return;
    }
    // Not a plain repeat: if the record has no scale mode, state() supplies 1 and setScaleMode()
    // writes it. If the mode is 0, the factor is put back to 1.0.
    setScaleMode(state().scaleMode);
}

// These slots go through perform() instead of changing the record directly, so a disabled command
// is refused here as it is in the menu.
void ComicViewCommands::doZoomIn(QObject* sender) { perform(C::ZoomIn, sender); }
void ComicViewCommands::doZoomOut(QObject* sender) { perform(C::ZoomOut, sender); }
void ComicViewCommands::doZoomInIfPossible(QObject* sender) { perform(C::ZoomInIfPossible, sender); }
void ComicViewCommands::doAdjustZoomFactor(QObject* sender) { perform(C::AdjustZoomFactor, sender); }
void ComicViewCommands::doRotateLeft(QObject* sender) { perform(C::RotateLeft, sender); }
void ComicViewCommands::doRotateRight(QObject* sender) { perform(C::RotateRight, sender); }
void ComicViewCommands::doToggleMagnifyingLens(QObject* sender) { perform(C::ToggleMagnifyingLens, sender); }
void ComicViewCommands::doToggleShowFullScreenOSD(QObject* sender) { perform(C::ToggleShowFullScreenOSD, sender); }
void ComicViewCommands::doCustomizeToolbar(QObject* sender) { perform(C::CustomizeToolbar, sender); }

void ComicViewCommands::setPageMode(unsigned mode) {
    if (mode > 2) return;
    // An absent value also reads as 0, so comparing numbers alone would skip storing mode 0 in a
    // record that has none; the isValid() test makes that first write happen. An equal, present
    // value is not written again.
    if (recordValue("pageMode").toUInt() != mode || !recordValue("pageMode").isValid())
        setRecordValue("pageMode", qint64(mode));
    updateToolbarItemsForPageMode();
    updateToolbarModeControls();
}

void ComicViewCommands::setScaleMode(unsigned mode) {
    if (mode > 2) return;
    if (recordValue("scaleMode").toUInt() != mode || !recordValue("scaleMode").isValid())
        setRecordValue("scaleMode", qint64(mode));
    // Actual size starts at 100 %.
    if (mode == 0 && recordValue("scaleFactor").toFloat() != 1.0f) setRecordValue("scaleFactor", double(1.0f));
    updateToolbarModeControls();
}

// Rejects NaN, infinity, zero and negative factors but does not apply the user's limits. The zoom
// commands and the scale field pass those limits to ComicViewRules before calling this.
void ComicViewCommands::setScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return;
    setRecordValue("scaleFactor", double(factor));
    updateTBScaleFactorTextField();
}

void ComicViewCommands::doTBGotoPage(QLineEdit* field) {
    if (!field) return;
    if (const auto index = ComicViewRules::pageIndexForFieldText(field->text(), host_.visiblePageCount()))
        host_.selectPageIndex(*index);
    // Anything unusable puts the current page number back.
    const auto selection = host_.selectionIndex();
    // Indexes count from 0 and the field from 1: selection 4 is shown as 5, and no selection
    // leaves the field empty. The text comes from the selection, not from the input.
    field->setText(selection ? QString::number(*selection + 1) : QString());
    updateTBGotoPageField();
}

void ComicViewCommands::doTBSetScaleFactor(QLineEdit* field) {
    if (!field) return;
    if (const auto d = ComicViewRules::scaleFactorForFieldText(field->text(), scaleFactorMin(), scaleFactorMax()))
        setScaleFactor(*d);
    // Runs whether or not the text was usable, so rejected input is replaced by the percentage in
    // force. The passed field is then set as well, since it need not be the toolbar's own.
    updateTBScaleFactorTextField();
    field->setText(QString::number(ComicViewRules::scaleFactorPercent(state().scaleFactor)));
}

// --- the toolbar follows the record ------------------------------------------

void ComicViewCommands::updateToolbarItemsForPageMode() {
    if (toolbar_) {
        toolbar_->updateItemsForPageMode(state().pageMode);
        toolbar_->validateVisibleItems(state());
    }
}

void ComicViewCommands::updateTBScaleFactorTextField() {
    if (!toolbar_) return;
    const ComicViewState s = state();
    const int percent = ComicViewRules::scaleFactorPercent(s.scaleFactor);
    if (QLineEdit* field = toolbar_->scaleFactorField()) field->setText(QString::number(percent));
    // A slider the user is holding is left alone, or it would jump under the pointer during a
    // drag.
    if (QSlider* slider = toolbar_->zoomSlider(); slider && !slider->isSliderDown()) {
        // Both setRange() and setValue() can emit valueChanged(). Blocking it keeps listeners from
        // taking this update for a user's move and sending back a factor cut to whole percents.
        const QSignalBlocker block(slider);
        slider->setRange(ComicViewRules::scaleFactorPercent(s.scaleFactorMin),
                         ComicViewRules::scaleFactorPercent(s.scaleFactorMax));
        slider->setValue(percent);
    }
}

void ComicViewCommands::updateTBGotoPageField() {
    QLineEdit* field = toolbar_ ? toolbar_->gotoPageField() : nullptr;
    if (!field) return;
    const auto selection = host_.selectionIndex();
    field->setText(selection ? QString::number(*selection + 1) : QString());
}

void ComicViewCommands::updateToolbarModeControls() {
    if (!toolbar_) return;
    const ComicViewState s = state();
    auto check = [](QButtonGroup* group, unsigned mode) {
        if (!group) return;
        if (QAbstractButton* b = group->button(int(mode))) {
            b->setChecked(true);
            return;
        }
        // A mode out of range checks no segment.
        group->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, which is why
        // exclusivity is lifted for this loop and restored after it.
        for (QAbstractButton* b : group->buttons()) b->setChecked(false);
        group->setExclusive(true);
    };
    check(toolbar_->pageModeSegments(), s.pageMode);
    check(toolbar_->scaleModeSegments(), s.scaleMode);
}

// --- observation ------------------------------------------------------------------

void ComicViewCommands::observeRecord() {
    KeyValueCoding* record = host_.viewingRecord();
    // Call this again when the host has a different record: the old one is released before the new
    // one is observed. The same record is not observed twice, and a null record leaves the present
    // observation in place.
    if (!record || record == observedRecord_) return;
    stopObservingRecord();
    observedRecord_ = record;
    // weak_from_this() is empty for an object that no shared_ptr owns, so observedShared_ records
    // whether expiry can be relied on later.
    observedWeak_ = record->weak_from_this();
    observedShared_ = !observedWeak_.expired();
    for (const char* key : kObservedKeys) {
        // Capturing the bare pointer is enough, since the keys are string literals that last for
        // the whole run.
        record->addObserver(this, QString::fromLatin1(key), [this, key](const KeyValueChange&) {
            if (qstrcmp(key, "pageMode") == 0) updateToolbarItemsForPageMode();
            if (qstrcmp(key, "scaleFactor") == 0) updateTBScaleFactorTextField();
            updateToolbarModeControls();
            validateAll();
        });
    }
}

// A record without a shared owner gives no sign of its end, so it has to outlive the observation.
// Clearing the pointer makes a second call do nothing.
void ComicViewCommands::stopObservingRecord() {
    if (!observedRecord_) return;
    // A record owned elsewhere may already be gone; one owned by a shared
    // pointer is checked.
    if (!observedShared_ || !observedWeak_.expired()) observedRecord_->removeObserver(this);
    observedRecord_ = nullptr;
    observedWeak_.reset();
}

}  // namespace vlm
