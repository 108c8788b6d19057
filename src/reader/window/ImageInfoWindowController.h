// The image-information panel: the selected page of the main reading window
// and the tree of its image properties, named as the image library names
// them (ImageIOLocalizedString).
//
// One panel serves the whole application (sharedInstance). The property tree
// has one node per key of the properties dictionary, in ascending order of
// the raw keys; a node is a dictionary {"key": display name, "val": value}
// and, for a nested dictionary, an empty "val" and the nested tree under
// "children". The page is held weakly: a page that goes away leaves the panel
// empty. In full screen the panel is empty; a main window that is no reading
// window leaves it as it was.
#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "reader/window/InspectorPanel.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlm {

class KeyValueCoding;

class ImageInfoWindowController : public InspectorPanel {
    Q_OBJECT

public:
    static ImageInfoWindowController& sharedInstance();

    // The selected page of a window's reading window controller; absent when
    // the window has none (the panel then keeps its page). By default the
    // reading window's current page, followed while that window is main.
    using PageLookup = std::function<std::optional<KeyValueCoding*>(QWidget* window)>;
    static void setPageLookup(PageLookup lookup);

    void setComicPage(KeyValueCoding* page);
    KeyValueCoding* comicPage() const;
    // Shows the page again, so that properties that arrived since are shown
    // (done by itself on the next turn when the page announces new ones).
    void refresh();

    // The tree shown for the current page (empty without page or properties).
    const QVariantList& tree() const { return tree_; }
    static QVariantList propTree(const QVariantMap& properties);

    QTreeWidget* outlineView() const { return outline_; }

    void windowBecameMain(QWidget* window) override;
    void windowResignedMain(QWidget* window) override;

    static constexpr char kAutosaveName[] = "com.zephwork.vellumine.window.imageinfoinspector";

private:
    ImageInfoWindowController();

    void showTree();

    std::weak_ptr<KeyValueCoding> page_;
    KeyValueCoding* observed_ = nullptr;  // valid while page_ has not expired
    QMetaObject::Connection followed_;
    QVariantList tree_;
    QLabel* pageLabel_ = nullptr;
    QTreeWidget* outline_ = nullptr;
};

}  // namespace vlm
