// The reading window's toolbar "VLMDocumentWindowToolbar": its item
// catalogue (identifiers, labels, tool tips, images), the default and allowed
// sets, the items built into a QToolBar, and the user's customisation.
//
// The item list is kept in the settings under
// "NSToolbar Configuration VLMDocumentWindowToolbar" (a dictionary whose
// "TB Item Identifiers" is the list) and shared by every reading window: a
// change made in one window rebuilds the toolbars of all. A stored list is
// read defensively: unknown identifiers are dropped, items other than
// separators and flexible spaces appear once, and an unreadable value gives
// the default set.
//
// Button items are QActions carrying their command as data; the manga swap
// exchanges the commands (and labels) of the two page buttons, and toolbar
// validation follows the command an item carries now. View items (mode
// segments, go-to-page field, zoom slider with its percentage field, the
// bookmarks button) are made anew whenever the toolbar is rebuilt; their
// accessors answer null while the item is not on the toolbar.
#pragma once

#include <QButtonGroup>
#include <QIcon>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <optional>

#include "reader/logic/ComicViewCommand.h"

class QAction;

namespace vlm {

class ComicViewCommands;
struct ComicViewState;

class ComicDocumentToolbar : public QObject {
    Q_OBJECT
public:
    static inline const QString kToolbarIdentifier = QStringLiteral("VLMDocumentWindowToolbar");

    static inline const QString kPrevComic = QStringLiteral("VLMToolbarPrevComicIdentifier");
    static inline const QString kNextComic = QStringLiteral("VLMToolbarNextComicIdentifier");
    static inline const QString kThumbnailDrawer = QStringLiteral("VLMToolbarThumbnailDrawerItemIdentifier");
    static inline const QString kPrevPage = QStringLiteral("VLMToolbarPrevPageIdentifier");
    static inline const QString kNextPage = QStringLiteral("VLMToolbarNextPageIdentifier");
    static inline const QString kPageModeView = QStringLiteral("VLMToolbarPageModeViewItemIdentifier");
    static inline const QString kGotoPageView = QStringLiteral("VLMToolbarGotoPageViewIdentifier");
    static inline const QString kRotateLeft = QStringLiteral("VLMToolbarRotateLeftIdentifier");
    static inline const QString kRotateRight = QStringLiteral("VLMToolbarRotateRightIdentifier");
    static inline const QString kScaleModeView = QStringLiteral("VLMToolbarScaleModeViewItemIdentifier");
    static inline const QString kZoomSliderView = QStringLiteral("VLMToolbarZoomSliderViewItemIdentifier");
    static inline const QString kMagnifyingLens = QStringLiteral("VLMToolbarMagnifyingLensIdentifier");
    static inline const QString kFullScreen = QStringLiteral("VLMToolbarFullScreenItemIdentifier");
    static inline const QString kBookmarks = QStringLiteral("VLMToolbarBookmarksIdentifier");
    static inline const QString kComicInfo = QStringLiteral("VLMToolbarComicInfoItemIdentifier");
    // Standard items.
    static inline const QString kShowColors = QStringLiteral("NSToolbarShowColorsItem");
    static inline const QString kCustomize = QStringLiteral("NSToolbarCustomizeToolbarItem");
    static inline const QString kFlexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");
    static inline const QString kSeparator = QStringLiteral("NSToolbarSeparatorItem");

    static inline const QString kSettingsKey =
        QStringLiteral("NSToolbar Configuration VLMDocumentWindowToolbar");
    static inline const QString kItemIdentifiersKey = QStringLiteral("TB Item Identifiers");

    struct ItemInfo {
        QString identifier;
        const char* label;    // English; also the palette label
        const char* toolTip;  // English; null for none
        const char* image;    // image name; null for view items
        std::optional<ComicViewCommand> command;  // button items
        bool repeatable = false;                  // separators and spaces
    };

    static const QList<ItemInfo>& itemCatalogue();
    static const ItemInfo* itemInfo(const QString& identifier);
    static QStringList defaultItemIdentifiers();
    static QStringList allowedItemIdentifiers();
    // Unknown identifiers dropped, one of each item but separators and spaces.
    static QStringList sanitizedItemIdentifiers(const QStringList& identifiers);
    // The stored item list (sanitised), else the default set.
    static QStringList savedItemIdentifiers();
    static void saveItemIdentifiers(const QStringList& identifiers);
    // The icon for an image name: the theme's, else the style's.
    static QIcon toolbarImage(const char* imageName);

    ComicDocumentToolbar(QToolBar* toolbar, ComicViewCommands& commands);
    ~ComicDocumentToolbar() override;

    QToolBar* toolbar() const { return toolbar_; }
    QStringList itemIdentifiers() const { return identifiers_; }
    // Saves the list (every reading window's toolbar follows).
    void setItemIdentifiers(const QStringList& identifiers);
    // The action of the first item with that identifier (a button's action,
    // or the QWidgetAction of a view item); null when it is not on the toolbar.
    QAction* itemAction(const QString& identifier) const;
    QList<QAction*> itemActions() const;

    // Opens the customisation dialog; its result is saved.
    void runCustomizationPalette();

    // The manga swap of the page buttons.
    void updateItemsForPageMode(unsigned pageMode);
    void validateVisibleItems(const ComicViewState& state);

    // View items (null while not on the toolbar).
    QButtonGroup* pageModeSegments() const { return pageModeSegments_; }
    QButtonGroup* scaleModeSegments() const { return scaleModeSegments_; }
    QLineEdit* gotoPageField() const { return gotoPageField_; }
    QLineEdit* scaleFactorField() const { return scaleFactorField_; }
    QSlider* zoomSlider() const { return zoomSlider_; }
    QToolButton* bookmarksButton() const { return bookmarksButton_; }

signals:
    // The items were made anew; views and fields should be refreshed.
    void itemsRebuilt();

private:
    void rebuild();
    void addItem(const QString& identifier);
    QAction* addButtonItem(const ItemInfo& info);
    QWidget* makePageModeView();
    QWidget* makeScaleModeView();
    QWidget* makeGotoPageView();
    QWidget* makeZoomSliderView();
    QWidget* makeBookmarksView();

    QPointer<QToolBar> toolbar_;
    ComicViewCommands& commands_;
    QStringList identifiers_;
    QList<QPair<QString, QAction*>> items_;
    QPointer<QButtonGroup> pageModeSegments_;
    QPointer<QButtonGroup> scaleModeSegments_;
    QPointer<QLineEdit> gotoPageField_;
    QPointer<QLineEdit> scaleFactorField_;
    QPointer<QSlider> zoomSlider_;
    QPointer<QToolButton> bookmarksButton_;
    quint64 settingsObserver_ = 0;
    bool saving_ = false;
};

}  // namespace vlm
