/*
 * Observers on the comic and its pages drive one rebuild, rearrange(), which replaces the list,
 * renews the page observers, settles the selection and only then emits signals. The list holds
 * plain pointers, while weak references beside it tell whether the comic is still alive and let
 * observers be removed from records that remain.
 */
#include "reader/logic/ComicPageList.h"

#include <algorithm>

#include "platform/ManagedObject.h"

namespace vlm {

namespace {
const QString kPages = QStringLiteral("pages");
const QString kIsHidden = QStringLiteral("isHidden");
const QString kDisplayOrder = QStringLiteral("displayOrder");
const QString kIsOversized = QStringLiteral("isOversized");
}  // namespace

ComicPageList::ComicPageList(QObject* parent) : QObject(parent) {}

// The registered callbacks capture this object, so they must be gone before it is.
ComicPageList::~ComicPageList() { stopObserving(); }

// Null is let through even when no comic is set, so the list is always emptied. A selected index
// carries over to the new comic: index 5 becomes 2 when the new comic has three visible pages.
void ComicPageList::setComic(ManagedObject* comic) {
    if (comic == comic_ && comic) return;
    // Must run before comicHold_ is replaced, since the old comic is reached through it.
    stopObserving();
    comic_ = comic;
    comicHold_ = comic ? comic->weak_from_this() : std::weak_ptr<KeyValueCoding>();
    if (comic_) comic_->addObserver(this, kPages, [this](const KeyValueChange&) { rearrange(); });
    rearrange();
}

ManagedObject* ComicPageList::at(int index) const {
    return index >= 0 && index < arranged_.size() ? arranged_[index] : nullptr;
}

std::optional<int> ComicPageList::indexOf(const ManagedObject* page) const {
    const qsizetype i = page ? arranged_.indexOf(const_cast<ManagedObject*>(page)) : -1;
    if (i < 0) return std::nullopt;
    return int(i);
}

void ComicPageList::rearrange() {
    // A change announced while the list is being rebuilt (an observer that
    // edits a page) is applied once the rebuild is done.
    if (rearranging_) {
        pendingRearrange_ = true;
        return;
    }
    rearranging_ = true;
    do {
        pendingRearrange_ = false;
        // Read before arranged_ is replaced, because the selection is looked up in that list. From
        // here on the old page is only compared by address, so it may already be gone.
        ManagedObject* const previouslySelected = selectedObject();
        const std::optional<int> previousIndex = selection_;

        QList<ManagedObject*> pages;
        if (comic_ && !comicHold_.expired()) {
            for (ManagedObject* page : comic_->objectsForKey(kPages))
                if (page && !page->isDeleted() && !page->valueForKey(kIsHidden).toBool()) pages.push_back(page);
            std::stable_sort(pages.begin(), pages.end(), [](ManagedObject* a, ManagedObject* b) {
                return a->valueForKey(kDisplayOrder).toLongLong() < b->valueForKey(kDisplayOrder).toLongLong();
            });
        }
        const bool listChanged = pages != arranged_;
        arranged_ = pages;
        observePages();

        if (arranged_.isEmpty()) {
            // An emptied list forgets its index; when pages come back, nothing is selected until
            // setSelectionIndex is called.
            selection_.reset();
        } else if (previousIndex) {
            if (auto same = indexOf(previouslySelected))
                selection_ = same;
            else
                selection_ = std::clamp(*previousIndex, 0, int(arranged_.size()) - 1);
        }
        if (listChanged) emit arrangedObjectsChanged();
        // Both tests are needed: hiding the current page can keep the index but change the page,
        // and moving a page can do the reverse.
        if (selection_ != previousIndex || selectedObject() != previouslySelected) emit selectionChanged();
    } while (pendingRearrange_);
    rearranging_ = false;
}

void ComicPageList::setSelectionIndex(std::optional<int> index) {
    if (index && (*index < 0 || *index >= arranged_.size())) index.reset();
    if (index == selection_) return;
    selection_ = index;
    emit selectionChanged();
}

void ComicPageList::observePages() {
    // Every page of the comic is watched, hidden ones too: showing a hidden
    // page must bring it back into the list.
    for (const auto& weak : observedPages_)
        if (auto page = weak.lock()) page->removeObserver(this);
    observedPages_.clear();
    if (!comic_ || comicHold_.expired()) return;
    const auto changed = [this](const KeyValueChange&) { rearrange(); };
    for (ManagedObject* page : comic_->objectsForKey(kPages)) {
        if (!page) continue;
        page->addObserver(this, kIsHidden, changed);
        page->addObserver(this, kDisplayOrder, changed);
        // Size does not affect order or visibility, so no rebuild is needed; the signal is sent
        // for hidden pages as well.
        page->addObserver(this, kIsOversized, [this](const KeyValueChange&) { emit pageSizesChanged(); });
        observedPages_.push_back(page->weak_from_this());
    }
}

void ComicPageList::stopObserving() {
    for (const auto& weak : observedPages_)
        if (auto page = weak.lock()) page->removeObserver(this);
    observedPages_.clear();
    if (auto comic = comicHold_.lock()) comic->removeObserver(this);
    comicHold_.reset();
}

}  // namespace vlm
