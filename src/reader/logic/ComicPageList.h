// The page list of a reading window: the comic's visible pages (not hidden)
// in display order, with one selection, the current page, which the
// reading window and the pages drawer share.
//
// The list follows its comic by itself: a page added or removed, hidden or
// shown, or moved to another display order rearranges it at once. A
// rearrangement keeps the selection on the same page while that page is
// still listed; otherwise the selection stays at its index, clamped to the
// list, so hiding the current page selects the page that took its place.
// selectionChanged() is emitted whenever the selected index or the selected
// page changes, never for a set that changes nothing. Main thread only.
#pragma once

#include <QList>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace vlm {

class KeyValueCoding;
class ManagedObject;

class ComicPageList : public QObject {
    Q_OBJECT
public:
    explicit ComicPageList(QObject* parent = nullptr);
    ~ComicPageList() override;

    // The comic whose pages are listed (null: none); rearranges.
    void setComic(ManagedObject* comic);
    ManagedObject* comic() const { return comic_; }

    // Re-reads the comic's pages, keeps those not hidden, sorts them by
    // display order (a stable sort, so equal orders keep their last places).
    void rearrange();

    const QList<ManagedObject*>& arrangedObjects() const { return arranged_; }
    int count() const { return int(arranged_.size()); }
    // Null outside the list.
    ManagedObject* at(int index) const;
    // The index of the page in the list, or none.
    std::optional<int> indexOf(const ManagedObject* page) const;

    std::optional<int> selectionIndex() const { return selection_; }
    // An index outside the list selects nothing.
    void setSelectionIndex(std::optional<int> index);
    ManagedObject* selectedObject() const { return selection_ ? at(*selection_) : nullptr; }

signals:
    void arrangedObjectsChanged();
    void selectionChanged();
    // A listed page's "isOversized" changed (the pages that pair up may differ).
    void pageSizesChanged();

private:
    void observePages();
    void stopObserving();

    ManagedObject* comic_ = nullptr;
    std::weak_ptr<KeyValueCoding> comicHold_;
    std::vector<std::weak_ptr<KeyValueCoding>> observedPages_;
    QList<ManagedObject*> arranged_;
    std::optional<int> selection_;
    bool rearranging_ = false;
    bool pendingRearrange_ = false;
};

}  // namespace vlm
