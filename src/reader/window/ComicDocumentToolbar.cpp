/*
 * Fills a reading window's toolbar from a list of item identifiers and keeps that list in the user
 * defaults, shared by the windows. A catalogue describes the items; a list read or set is first
 * reduced to what the catalogue knows, then rebuild turns it into actions through addItem. Plain
 * buttons carry a view command, while items such as the zoom slider are widgets wrapped in widget
 * actions. A change by the user is saved and rebuilt here, and an observer brings it to the other
 * toolbars. Page mode and enabled state are applied to the finished actions by separate calls.
 */
#include "reader/window/ComicDocumentToolbar.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

#include "platform/Localized.h"
#include "platform/UserDefaults.h"
#include "reader/window/ComicToolbarCustomizeDialog.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/logic/ComicViewRules.h"

namespace vlm {

namespace {

using C = ComicViewCommand;
using T = ComicDocumentToolbar;

constexpr int kViewItemHeight = 32;

// Theme icon names and the style's stand-in for each image of the toolbar.
struct ImageSource {
    const char* theme;
    QStyle::StandardPixmap fallback;
};

// Keyed by the image names that makeCatalogue and the segmented views use; a name that is not here
// and has no bundled picture gets an empty icon.
const QHash<QString, ImageSource>& imageSources() {
    static const QHash<QString, ImageSource> sources = {
        {QStringLiteral("TBPrevComic"), {"go-first", QStyle::SP_MediaSkipBackward}},
        {QStringLiteral("TBNextComic"), {"go-last", QStyle::SP_MediaSkipForward}},
        {QStringLiteral("thumbnailDrawer"), {"view-sidetree", QStyle::SP_FileDialogListView}},
        {QStringLiteral("PrevPage"), {"go-previous", QStyle::SP_ArrowLeft}},
        {QStringLiteral("NextPage"), {"go-next", QStyle::SP_ArrowRight}},
        {QStringLiteral("RotateLeftToolbarImage"), {"object-rotate-left", QStyle::SP_BrowserReload}},
        {QStringLiteral("RotateRightToolbarImage"), {"object-rotate-right", QStyle::SP_BrowserReload}},
        {QStringLiteral("MagnifyingLens"), {"zoom-in", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("FullScreen"), {"view-fullscreen", QStyle::SP_TitleBarMaxButton}},
        {QStringLiteral("info"), {"dialog-information", QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("colors"), {"color-management", QStyle::SP_DesktopIcon}},
        {QStringLiteral("customize"), {"configure-toolbars", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("bookmark_small"), {"bookmarks", QStyle::SP_DialogApplyButton}},
        {QStringLiteral("pageSingle"), {"view-pages-single", QStyle::SP_FileIcon}},
        {QStringLiteral("pageWestern"), {"view-pages-facing", QStyle::SP_ArrowForward}},
        {QStringLiteral("pageManga"), {"view-right-to-left", QStyle::SP_ArrowBack}},
        {QStringLiteral("scaleActual"), {"zoom-original", QStyle::SP_TitleBarNormalButton}},
        {QStringLiteral("scaleFit"), {"zoom-fit-best", QStyle::SP_TitleBarMaxButton}},
        {QStringLiteral("scaleWidth"), {"zoom-fit-width", QStyle::SP_ToolBarHorizontalExtensionButton}},
    };
    return sources;
}

// The catalogue's rows give identifier, label, tool tip, image, command and whether the item may
// repeat. A row without a command needs its own branch in addItem, because the general branch
// makes a button from the image and command.
QList<T::ItemInfo> makeCatalogue() {
    return {
        {T::kPrevComic, "Previous Comic", "Previous Comic", "TBPrevComic", C::GoToPreviousComic},
        {T::kNextComic, "Next Comic", "Next Comic", "TBNextComic", C::GoToNextComic},
        {T::kThumbnailDrawer, "Drawer", "Drawer", "thumbnailDrawer", C::ToggleThumbnailDrawer},
        {T::kPrevPage, "Previous Page", "Previous Page", "PrevPage", C::GoToPreviousPage},
        {T::kNextPage, "Next Page", "Next Page", "NextPage", C::GoToNextPage},
        {T::kPageModeView, "Page Mode", nullptr, nullptr, std::nullopt},
        {T::kGotoPageView, "Goto Page", "Goto Page", nullptr, std::nullopt},
        {T::kRotateLeft, "Rotate Left", "Rotate Left", "RotateLeftToolbarImage", C::RotateLeft},
        {T::kRotateRight, "Rotate Right", "Rotate Right", "RotateRightToolbarImage", C::RotateRight},
        {T::kScaleModeView, "Scale Mode", nullptr, nullptr, std::nullopt},
        {T::kZoomSliderView, "Zoom", "Zoom", nullptr, std::nullopt},
        {T::kMagnifyingLens, "Magnifying Lens", "Magnifying Lens", "MagnifyingLens", C::ToggleMagnifyingLens},
        {T::kFullScreen, "Full Screen", "Full Screen", "FullScreen", C::ToggleFullScreen},
        {T::kBookmarks, "Bookmarks", "Bookmarks", nullptr, std::nullopt},
        {T::kComicInfo, "Inspector", "Inspector", "info", C::ShowImageInfoPanel},
        // The colours item opens the image correction panel in place of a colour picker.
        {T::kShowColors, "Colors", "Show Colors", "colors", C::OrderFrontColorPanel},
        {T::kCustomize, "Customize", "Customize Toolbar", "customize", C::CustomizeToolbar},
        {T::kFlexibleSpace, "Flexible Space", nullptr, nullptr, std::nullopt, true},
        {T::kSeparator, "Separator", nullptr, nullptr, std::nullopt, true},
    };
}

// A view item's size is fixed at its view's natural width and the item height.
void fixViewSize(QWidget* view) {
    // Call this once the view has its parts, since the width is read from the size hint at that
    // moment and then stays fixed.
    view->setFixedHeight(kViewItemHeight);
    view->setFixedWidth(view->sizeHint().width());
}

// A view item's widget: its parts side by side.
std::pair<QWidget*, QHBoxLayout*> makeRowView(int sideMargin) {
    // The view has no parent yet; addItem hands it to a widget action, which then owns it.
    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    return {view, layout};
}

// A right-aligned field wide enough for `digits` digits.
QLineEdit* makeNumberField(QWidget* parent, const char* name, int digits, const char* accessibleName) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    // The width is measured in the field's own font: for 5 digits it is the width of "00000" plus
    // 12 pixels.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QString(digits, u'0')) + 12);
    field->setAccessibleName(L(accessibleName));
    return field;
}

struct Segment {
    const char* image;
    const char* toolTip;  // English; segments carry no text of their own
};

// A row of exclusive icon buttons standing in for a segmented control; the
// segments' ids are their positions.
QWidget* makeSegmentedView(std::initializer_list<Segment> segments, QButtonGroup** outGroup) {
    auto [view, layout] = makeRowView(0);
    layout->setSpacing(0);
    auto* group = new QButtonGroup(view);
    group->setExclusive(true);
    int id = 0;
    for (const Segment& segment : segments) {
        auto* button = new QToolButton(view);
        button->setCheckable(true);
        button->setIcon(T::toolbarImage(segment.image));
        button->setToolTip(L(segment.toolTip));
        button->setAccessibleName(L(segment.toolTip));
        // Ids count from 0 in the order of the list, and the click handlers pass them on as the
        // mode, so reordering the segments changes what each one selects.
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    *outGroup = group;
    return view;
}

}  // namespace

// Built on first use and unchanged afterwards, so the pointers that itemInfo returns into it stay
// valid.
const QList<ComicDocumentToolbar::ItemInfo>& ComicDocumentToolbar::itemCatalogue() {
    static const QList<ItemInfo> catalogue = makeCatalogue();
    return catalogue;
}

const ComicDocumentToolbar::ItemInfo* ComicDocumentToolbar::itemInfo(const QString& identifier) {
    for (const ItemInfo& info : itemCatalogue())
        if (info.identifier == identifier) return &info;
    return nullptr;
}

QStringList ComicDocumentToolbar::defaultItemIdentifiers() {
    // The separator may appear several times because its catalogue row is marked repeatable.
    return {kThumbnailDrawer, kSeparator,      kPrevPage,       kNextPage,  kSeparator,
            kPageModeView,    kSeparator,      kScaleModeView,  kZoomSliderView, kMagnifyingLens,
            kSeparator,       kFullScreen,     kSeparator,      kComicInfo, kShowColors};
}

QStringList ComicDocumentToolbar::allowedItemIdentifiers() {
    // Holds the same identifiers as the catalogue. One listed here without a catalogue row would
    // be dropped by sanitizedItemIdentifiers.
    return {kPrevComic,     kNextComic,      kThumbnailDrawer, kPrevPage,  kNextPage,
            kPageModeView,  kGotoPageView,   kRotateLeft,      kRotateRight, kScaleModeView,
            kZoomSliderView, kMagnifyingLens, kFullScreen,     kBookmarks, kComicInfo,
            kShowColors,    kCustomize,      kFlexibleSpace,   kSeparator};
}

// Drops unknown identifiers and later copies of items that may not repeat, and keeps the order.
// Previous page, an unknown name, previous page, separator, separator becomes previous page,
// separator, separator.
QStringList ComicDocumentToolbar::sanitizedItemIdentifiers(const QStringList& identifiers) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : identifiers) {
        const ItemInfo* info = itemInfo(id);
        if (!info) continue;
        if (!info->repeatable && seen.contains(id)) continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

QStringList ComicDocumentToolbar::savedItemIdentifiers() {
    const QVariant stored = UserDefaultsController::shared().value(kSettingsKey);
    // With nothing stored, or something other than a map, the toolbar starts with the default
    // items.
    if (stored.typeId() != QMetaType::QVariantMap) return defaultItemIdentifiers();
    const QVariant list = stored.toMap().value(kItemIdentifiersKey);
    // A list the user emptied on purpose stays empty; anything unreadable is the default.
    if (list.typeId() != QMetaType::QStringList && list.typeId() != QMetaType::QVariantList)
        return defaultItemIdentifiers();
    // The stored list is filtered on reading too, since the settings may name items this catalogue
    // does not have.
    return sanitizedItemIdentifiers(list.toStringList());
}

void ComicDocumentToolbar::saveItemIdentifiers(const QStringList& identifiers) {
    QVariantMap configuration;
    const QVariant stored = UserDefaultsController::shared().value(kSettingsKey);
    // The stored map is read first and only the identifier list in it replaced, so other entries
    // of the configuration survive the save.
    if (stored.typeId() == QMetaType::QVariantMap) configuration = stored.toMap();
    configuration.insert(kItemIdentifiersKey, sanitizedItemIdentifiers(identifiers));
    UserDefaultsController::shared().setValue(kSettingsKey, configuration);
}

// Looks for a picture in three places: the bundled resource, the desktop's icon theme, then the
// style's standard icon. A null or unknown name gives an empty icon, not an error.
QIcon ComicDocumentToolbar::toolbarImage(const char* imageName) {
    if (!imageName) return {};
    const QString name = QString::fromLatin1(imageName);
    const QIcon bundled(QStringLiteral(":/images/%1.png").arg(name));
    // A QIcon made from a path does not report a missing file, so its list of sizes tells whether
    // there is a picture.
    if (!bundled.availableSizes().isEmpty()) return bundled;
    const auto found = imageSources().constFind(name);
    if (found == imageSources().cend()) return {};
    const QIcon fallback = QApplication::style()->standardIcon(found->fallback);
    return QIcon::fromTheme(QString::fromLatin1(found->theme), fallback);
}

ComicDocumentToolbar::ComicDocumentToolbar(QToolBar* toolbar, ComicViewCommands& commands)
    : toolbar_(toolbar), commands_(commands) {
    toolbar_->setObjectName(kToolbarIdentifier);
    toolbar_->setWindowTitle(L("Toolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setIconSize(QSize(24, 24));
    // The custom policy sends the right click to the handler below instead of opening the default
    // menu.
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        QAction* customize = menu.addAction(L("Customize Toolbar..."));
        // exec returns null when the menu is dismissed, which differs from the customize action,
        // so nothing is opened then.
        if (menu.exec(toolbar_->mapToGlobal(pos)) == customize) runCustomizationPalette();
    });
    // The saved list is loaded before the first build, and the observer is added last, when there
    // is a finished toolbar to update.
    identifiers_ = savedItemIdentifiers();
    rebuild();
    // Every reading window shares the configuration.
    settingsObserver_ = UserDefaultsController::shared().addObserver(kSettingsKey, [this](const QString&, const QVariant&) {
        // The work is run in this object's thread, whichever thread reports the change.
        QMetaObject::invokeMethod(this, [this] {
            // Skips the notice of this toolbar's own save, which setItemIdentifiers follows with a
            // rebuild of its own.
            if (saving_) return;
            const QStringList saved = savedItemIdentifiers();
            // An equal list needs no rebuild. This also covers a notice of our own save that is
            // handled after saving_ was cleared, as identifiers_ already holds the new list by
            // then.
            if (saved == identifiers_) return;
            identifiers_ = saved;
            rebuild();
        });
    });
}

ComicDocumentToolbar::~ComicDocumentToolbar() {
    // The observer's callback holds a pointer to this object, so it must be gone before the object
    // is.
    UserDefaultsController::shared().removeObserver(settingsObserver_);
}

void ComicDocumentToolbar::setItemIdentifiers(const QStringList& identifiers) {
    // The new list is stored in the member before it is saved, so that an observer comparing the
    // two finds them equal.
    identifiers_ = sanitizedItemIdentifiers(identifiers);
    saving_ = true;
    saveItemIdentifiers(identifiers_);
    saving_ = false;
    rebuild();
}

// Returns the first match, so for a repeated item such as the separator the later ones are reached
// through itemActions.
QAction* ComicDocumentToolbar::itemAction(const QString& identifier) const {
    for (const auto& [id, action] : items_)
        if (id == identifier) return action;
    return nullptr;
}

QList<QAction*> ComicDocumentToolbar::itemActions() const {
    QList<QAction*> out;
    for (const auto& item : items_) out.append(item.second);
    return out;
}

void ComicDocumentToolbar::runCustomizationPalette() {
    ComicToolbarCustomizeDialog dialog(identifiers_, toolbar_ ? toolbar_->window() : nullptr);
    // A cancelled dialog changes neither the toolbar nor the settings.
    if (dialog.exec() == QDialog::Accepted) setItemIdentifiers(dialog.itemIdentifiers());
}

// Replaces the actions even when only one item differs, so action pointers taken earlier are dead
// afterwards. The signal at the end tells users of the toolbar to fetch them again and bring the
// new items up to date.
void ComicDocumentToolbar::rebuild() {
    if (!toolbar_) return;
    for (const auto& item : items_) {
        // Actions are deleted here one by one because QToolBar::clear takes actions off the bar
        // without deleting them.
        toolbar_->removeAction(item.second);
        delete item.second;  // a view item's widget action deletes its view
    }
    items_.clear();
    toolbar_->clear();
    for (const QString& id : identifiers_) addItem(id);
    emit itemsRebuilt();
}

// Makes one item in one of two ways: a branch either sets an action that is already on the
// toolbar, or sets a view that the block below wraps and adds.
void ComicDocumentToolbar::addItem(const QString& identifier) {
    const ItemInfo* info = itemInfo(identifier);
    if (!info) return;
    QAction* action = nullptr;
    QWidget* view = nullptr;
    if (identifier == kSeparator) {
        action = toolbar_->addSeparator();
    } else if (identifier == kFlexibleSpace) {
        view = new QWidget;
        // The expanding width takes up the spare room and pushes the items after it to the far
        // end.
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else if (identifier == kPageModeView) {
        view = makePageModeView();
    } else if (identifier == kScaleModeView) {
        view = makeScaleModeView();
    } else if (identifier == kGotoPageView) {
        view = makeGotoPageView();
    } else if (identifier == kZoomSliderView) {
        view = makeZoomSliderView();
    } else if (identifier == kBookmarks) {
        view = makeBookmarksView();
    } else {
        action = addButtonItem(*info);
    }
    if (view) {
        // A flexible space is left out, because a fixed width would stop it from stretching.
        if (identifier != kFlexibleSpace) fixViewSize(view);
        auto* widgetAction = new QWidgetAction(toolbar_);
        // The widget action takes ownership of the view, which is why rebuild need only delete the
        // action.
        widgetAction->setDefaultWidget(view);
        widgetAction->setText(L(info->label));
        if (info->toolTip) {
            widgetAction->setToolTip(L(info->toolTip));
            view->setToolTip(L(info->toolTip));
        }
        toolbar_->addAction(widgetAction);
        action = widgetAction;
    }
    // By now one of the branches has set the action, either itself or through its view, so it is
    // not null here.
    action->setProperty("toolbarItemIdentifier", identifier);
    items_.append({identifier, action});
}

QAction* ComicDocumentToolbar::addButtonItem(const ItemInfo& info) {
    auto* action = new QAction(toolbarImage(info.image), L(info.label), toolbar_);
    action->setProperty("imageName", QString::fromLatin1(info.image));
    if (info.toolTip) action->setToolTip(L(info.toolTip));
    if (info.command) setComicViewCommand(action, *info.command);
    // The handler passes the action instead of the command from the catalogue, because
    // updateItemsForPageMode may later put another command on the same action.
    connect(action, &QAction::triggered, this, [this, action] { commands_.performAction(action); });
    toolbar_->addAction(action);
    return action;
}

QWidget* ComicDocumentToolbar::makePageModeView() {
    QButtonGroup* group = nullptr;
    QWidget* view = makeSegmentedView({{"pageSingle", "Single"}, {"pageWestern", "Western"}, {"pageManga", "Manga"}},
                                      &group);
    // Ids are 0 for single, 1 for western and 2 for manga, the value updateItemsForPageMode tests
    // for. The signal comes from clicks and not from setChecked, so showing the current mode in
    // the buttons does not set it again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { commands_.setPageMode(unsigned(id)); });
    pageModeSegments_ = group;
    return view;
}

QWidget* ComicDocumentToolbar::makeScaleModeView() {
    QButtonGroup* group = nullptr;
    QWidget* view = makeSegmentedView(
        {{"scaleActual", "Actual Size"}, {"scaleFit", "Fit Window"}, {"scaleWidth", "Fit To Page Width"}}, &group);
    // Here 0 is actual size, 1 fits the window and 2 fits the page width.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { commands_.setScaleMode(unsigned(id)); });
    scaleModeSegments_ = group;
    return view;
}

QWidget* ComicDocumentToolbar::makeGotoPageView() {
    auto [view, layout] = makeRowView(2);
    QLineEdit* field = makeNumberField(view, "oTBGotoPageTextField", 5, "Goto Page");
    layout->addWidget(field);
    // The page is asked for when Return is pressed, not at each digit, so typing 125 does not pass
    // through pages 1 and 12.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { commands_.doTBGotoPage(field); });
    gotoPageField_ = field;
    return view;
}

QWidget* ComicDocumentToolbar::makeZoomSliderView() {
    auto [view, layout] = makeRowView(2);
    auto* slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName(QStringLiteral("zoomSlider"));
    slider->setFixedWidth(100);
    slider->setAccessibleName(L("Zoom"));
    QLineEdit* field = makeNumberField(view, "oTBScaleFactorTextField", 4, "Zoom");
    layout->addWidget(slider);
    layout->addWidget(field);
    // The slider sets the factor directly (in percent steps); dragging it
    // scales live and redraws properly when let go.
    connect(slider, &QSlider::sliderPressed, this, [this] { commands_.host().zoomLiveStarted(); });
    // The live phase is ended before the final adjustment, so that the closing redraw is not
    // treated as part of the drag.
    connect(slider, &QSlider::sliderReleased, this, [this] {
        commands_.host().zoomLiveStopped();
        commands_.doAdjustZoomFactor(nullptr);
    });
    // This signal follows user actions such as drags, page steps and keys, not setValue, so moving
    // the slider to match the current scale does not set the scale again. A position of 150 gives
    // a factor of 1.5.
    connect(slider, &QSlider::actionTriggered, this, [this, slider](int) {
        // sliderPosition is where the user put it; value() follows only afterwards.
        commands_.setScaleFactor(float(slider->sliderPosition()) / 100.0f);
    });
    connect(field, &QLineEdit::returnPressed, this, [this, field] { commands_.doTBSetScaleFactor(field); });
    zoomSlider_ = slider;
    scaleFactorField_ = field;
    return view;
}

QWidget* ComicDocumentToolbar::makeBookmarksView() {
    auto [view, layout] = makeRowView(0);
    auto* button = new QToolButton(view);
    button->setObjectName(QStringLiteral("oTBBookmarksPullDownImageButton"));
    button->setIcon(toolbarImage("bookmark_small"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAccessibleName(L("Bookmarks"));
    // The menu belongs to the button and stays the same object; its contents are replaced at each
    // opening.
    auto* menu = new QMenu(button);
    // The bookmarks are read when the menu opens, so it never goes stale.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Clearing also deletes the actions taken over at the previous opening, since the menu is
        // their parent.
        menu->clear();
        QMenu* bookmarks = commands_.bookmarksMenu();
        if (!bookmarks) {
            // The disabled line keeps the menu from opening empty when there is no bookmarks menu
            // to read.
            menu->addAction(L("No bookmarks"))->setEnabled(false);
            return;
        }
        for (QAction* a : bookmarks->actions()) {
            // The action gets this menu as its parent before the source menu is deleted below;
            // otherwise it would be deleted along with that menu and vanish from this one.
            a->setParent(menu);
            menu->addAction(a);
        }
        delete bookmarks;
    });
    button->setMenu(menu);
    layout->addWidget(button);
    bookmarksButton_ = button;
    return view;
}

// In manga mode the two buttons swap label, tool tip and command but keep their places and icons,
// so the button with the left arrow goes to the next page. A rebuild creates them with the
// ordinary meaning, so this must be called again after it.
void ComicDocumentToolbar::updateItemsForPageMode(unsigned pageMode) {
    const bool manga = pageMode == 2;
    for (const auto& [id, action] : items_) {
        if (id == kNextPage) {
            const char* label = manga ? "Previous Page" : "Next Page";
            action->setText(L(label));
            action->setToolTip(L(label));
            // The command changes together with the label, so that a click and
            // validateVisibleItems both follow what the button now says.
            setComicViewCommand(action, manga ? C::GoToPreviousPage : C::GoToNextPage);
        } else if (id == kPrevPage) {
            const char* label = manga ? "Next Page" : "Previous Page";
            action->setText(L(label));
            action->setToolTip(L(label));
            setComicViewCommand(action, manga ? C::GoToNextPage : C::GoToPreviousPage);
        }
    }
}

void ComicDocumentToolbar::validateVisibleItems(const ComicViewState& state) {
    for (const auto& item : items_) {
        // Reads the command from the action, so swapped page buttons are judged by their present
        // command. Items without one, such as separators and the zoom slider, keep their state. A
        // button is enabled when the rules allow the command in this state and the commands object
        // also reports it available.
        if (const auto command = comicViewCommandForAction(item.second))
            item.second->setEnabled(ComicViewRules::validateToolbarItem(*command, state) &&
                                    commands_.isAvailable(*command));
    }
}

}  // namespace vlm
