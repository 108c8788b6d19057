/*
 * Builds the source list's tree: a parent owns its children, while a child points back without
 * owning. The list record is not owned either.
 */
#include "librarywindow/logic/SourceListItem.h"

#include "library/Group.h"

namespace vlm {

std::unique_ptr<SourceListItem> SourceListItem::itemWithTitle(const QString& title, const QString& identifier,
                                                              const QImage& icon) {
    auto item = std::make_unique<SourceListItem>();
    item->title_ = title;
    item->identifier_ = identifier;
    item->icon_ = icon;
    return item;
}

void SourceListItem::setRepresentedObject(Group* group) {
    represented_ = group;
    // The weak pointer does not keep the group alive. A group that no shared pointer owns locks to
    // null, so representedObject returns null for it at once.
    hold_ = group ? std::weak_ptr<const void>(group->weak_from_this().lock()) : std::weak_ptr<const void>();
}

SourceListItem* SourceListItem::childAt(int index) const {
    return index >= 0 && index < childCount() ? children_[std::size_t(index)].get() : nullptr;
}

void SourceListItem::appendChild(std::unique_ptr<SourceListItem> child) {
    child->parent_ = this;
    // Taken before the push, the count is the child's own index: 0 for the first.
    child->row_ = childCount();
    children_.push_back(std::move(child));
}

}  // namespace vlm
