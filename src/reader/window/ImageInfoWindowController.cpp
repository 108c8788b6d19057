/*
 * Turns the "imageProperties" dictionary of one page into a tree of nodes and shows it in a
 * two-column outline under a page label. setComicPage() is the centre: main window changes, the
 * followed controller's page changes and refresh() all end there, and it rebuilds tree_ and then
 * the outline through showTree(). The page is observed as well, so that properties set later bring
 * a refresh.
 */
#include "reader/window/ImageInfoWindowController.h"

#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "archives/TSRThumbnailMaker.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "reader/window/ComicReadingWindow.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/FullScreenWindow.h"

namespace vlm {

namespace {

ImageInfoWindowController::PageLookup& pageLookup() {
    static ImageInfoWindowController::PageLookup lookup;
    return lookup;
}

// Lists are joined at every depth, so the list (72, true) reads "72, Yes" in English. Bool is
// tested before the general case because QVariant would turn it into "true" or "false".
QString displayText(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& element : value.toList()) parts << displayText(element);
        return parts.join(QStringLiteral(", "));
    }
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? L("Yes") : L("No");
    return value.toString();
}

// A null parent makes top-level items; deeper calls pass the item just made, which then owns its
// children.
void addNodes(const QVariantList& nodes, QTreeWidgetItem* parent, QTreeWidget* outline) {
    for (const QVariant& entry : nodes) {
        const QVariantMap node = entry.toMap();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline);
        item->setText(0, node.value(QStringLiteral("key")).toString());
        item->setText(1, displayText(node.value(QStringLiteral("val"))));
        if (node.contains(QStringLiteral("children")))
            addNodes(node.value(QStringLiteral("children")).toList(), item, outline);
    }
}

}  // namespace

void ImageInfoWindowController::setPageLookup(PageLookup lookup) { pageLookup() = std::move(lookup); }

ImageInfoWindowController& ImageInfoWindowController::sharedInstance() {
    // Made on first use and kept for the rest of the run.
    static ImageInfoWindowController* instance = new ImageInfoWindowController;
    return *instance;
}

ImageInfoWindowController::ImageInfoWindowController()
    : InspectorPanel(QString::fromLatin1(kAutosaveName), L("Image Info")) {
    pageLabel_ = new QLabel(this);
    outline_ = new QTreeWidget(this);
    outline_->setColumnCount(2);
    outline_->setHeaderLabels({L("Property"), L("Value")});
    outline_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageLabel_);
    layout->addWidget(outline_);
    resize(360, 420);
    showTree();
}

// Calls itself for nested dictionaries: {"A": 1, "B": {"C": 2}} gives two nodes, the second with
// an empty "val" and one child holding 2. Values keep their type here and become text only in
// addNodes().
QVariantList ImageInfoWindowController::propTree(const QVariantMap& properties) {
    QVariantList nodes;
    nodes.reserve(properties.size());
    // A QVariantMap iterates in ascending order of its keys.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        QVariantMap node{{QStringLiteral("key"), ImageIOLocalizedString(it.key())}};
        if (it.value().typeId() == QMetaType::QVariantMap) {
            node.insert(QStringLiteral("val"), QString());
            node.insert(QStringLiteral("children"), propTree(it.value().toMap()));
        } else {
            node.insert(QStringLiteral("val"), it.value());
        }
        nodes.append(node);
    }
    return nodes;
}

KeyValueCoding* ImageInfoWindowController::comicPage() const { return page_.lock().get(); }

void ImageInfoWindowController::setComicPage(KeyValueCoding* page) {
    tree_.clear();
    // The same page again keeps its observer and only has its tree rebuilt, which is what
    // refresh() relies on. The expiry test covers a new page made at the address of one that died:
    // the pointers are equal, yet the new page has no observer. The old observer is removed before
    // page_ changes, since page_ tells whether the old page still lives.
    if (page != observed_ || page_.expired()) {
        // A page that went away took its observations with it.
        if (observed_ && !page_.expired()) observed_->removeObserver(this);
        observed_ = nullptr;
        page_ = page ? page->weak_from_this() : std::weak_ptr<KeyValueCoding>();
        if (page && !page_.expired()) {
            observed_ = page;
            // Properties read by the page loader after the page was shown;
            // shown on the next turn, outside the record's announcement.
            page->addObserver(this, QStringLiteral("imageProperties"), [this](const KeyValueChange&) {
                // With the panel as context the call is dropped if the panel goes first. refresh()
                // takes the page shown on that later turn, so a switch in between does no harm.
                QTimer::singleShot(0, this, [this] { refresh(); });
            });
        }
    }
    if (page) {
        const QVariant properties = page->valueForKey(QStringLiteral("imageProperties"));
        if (properties.typeId() == QMetaType::QVariantMap) tree_ = propTree(properties.toMap());
    }
    showTree();
}

void ImageInfoWindowController::refresh() {
    if (KeyValueCoding* page = comicPage()) setComicPage(page);
}

// Builds all items anew, so branches the user had opened are closed again.
void ImageInfoWindowController::showTree() {
    outline_->clear();
    addNodes(tree_, nullptr, outline_);
    const std::shared_ptr<KeyValueCoding> page = page_.lock();
    if (!page) {
        pageLabel_->setText(L("No page"));
        return;
    }
    const QString name = page->valueForKey(QStringLiteral("name")).toString();
    const int order = page->valueForKey(QStringLiteral("displayOrder")).toInt();
    // A missing order reads as 0 and leaves the name alone; order 3 with "a.jpg" gives "Page 3:
    // a.jpg" in English. The name is filled in last, so a "%1" inside it is not replaced.
    pageLabel_->setText(order > 0 ? L("Page %1: %2").arg(order).arg(name) : name);
}

void ImageInfoWindowController::windowBecameMain(QWidget* window) {
    // Done before any return, or the former window's controller would go on changing the page
    // shown here.
    disconnect(followed_);
    if (qobject_cast<FullScreenWindow*>(window)) {
        setComicPage(nullptr);
        return;
    }
    if (pageLookup()) {
        // An absent result keeps the page, while a null page inside the result empties the panel.
        if (const std::optional<KeyValueCoding*> page = pageLookup()(window)) setComicPage(*page);
        return;
    }
    auto* reading = qobject_cast<ComicReadingWindow*>(window);
    ComicWindowController* controller = reading ? reading->windowController() : nullptr;
    if (!controller) return;
    setComicPage(controller->selectedComicPage());
    // The main reading window's page changes are shown as they happen.
    followed_ = connect(controller, &ComicWindowController::selectedPageChanged, this,
                        [this](ManagedObject* page) { setComicPage(page); });
}

void ImageInfoWindowController::windowResignedMain(QWidget*) {
    disconnect(followed_);
    setComicPage(nullptr);
}

}  // namespace vlm
