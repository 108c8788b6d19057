/*
 * Serves a flat list of page records to a Qt view, where showing a row is what sets work going:
 * data() asks for a missing thumbnail and renders the label through cachedLabel(). The label cache
 * and the set of asked pages are mutable because the const data() fills them, and setPages() trims
 * both to the new list. Records are held by bare pointer, so setPages() has to drop a record
 * before it is deleted.
 */
#include "reader/logic/ComicPagesTableModel.h"

#include <QPainter>

#include "library/ComicPage.h"
#include "platform/ManagedObject.h"

namespace vlm {

namespace {

// A page record without a drawer label (not the library's page class) still
// shows its number.
QImage numberOnly(int order) {
    QImage image(128, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(order));
    return image;
}

}  // namespace

ComicPagesTableModel::ComicPagesTableModel(QObject* parent) : QAbstractListModel(parent) {}

void ComicPagesTableModel::setPages(const QList<ManagedObject*>& pages) {
    beginResetModel();
    pages_ = pages;
    // Labels of pages no longer listed are dropped; records may go away.
    const QSet<const ManagedObject*> listed(pages_.begin(), pages_.end());
    // erase() returns the entry after the removed one, so both branches step forward and no dead
    // iterator is used.
    for (auto it = labels_.begin(); it != labels_.end();) it = listed.contains(it.key()) ? std::next(it) : labels_.erase(it);
    // A page that leaves the list loses its mark, so it can be asked for again if a later list
    // brings it back.
    requested_.intersect(listed);
    endResetModel();
}

ManagedObject* ComicPagesTableModel::pageAt(int row) const {
    return row >= 0 && row < pages_.size() ? pages_[row] : nullptr;
}

void ComicPagesTableModel::refreshRow(int row) {
    if (row < 0 || row >= pages_.size()) return;
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

void ComicPagesTableModel::refreshAll() {
    if (!pages_.isEmpty()) emit dataChanged(index(0), index(int(pages_.size()) - 1));
}

QImage ComicPagesTableModel::labelImage(const ManagedObject* page) {
    if (const auto* comicPage = dynamic_cast<const ComicPage*>(page)) return comicPage->imageWithDisplayOrder().render();
    return numberOnly(page ? page->valueForKey(QStringLiteral("displayOrder")).toInt() : 0);
}

// Renders again only when the number, the bookmark state or the thumbnail's cache key differs from
// what the stored label was made with. The returned reference points into the hash and may not
// outlive the next change to it; data() uses it at once.
const QImage& ComicPagesTableModel::cachedLabel(const ManagedObject* page) const {
    const auto* comicPage = dynamic_cast<const ComicPage*>(page);
    const int order = page->valueForKey(QStringLiteral("displayOrder")).toInt();
    const bool bookmarked = page->objectForKey(QStringLiteral("bookmark")) != nullptr;
    const qint64 thumbnailKey = comicPage ? comicPage->thumbnail().cacheKey() : 0;
    // operator[] adds an empty entry for a new page, and its null image forces the first render.
    CachedLabel& cached = labels_[page];
    if (cached.image.isNull() || cached.displayOrder != order || cached.bookmarked != bookmarked ||
        cached.thumbnailKey != thumbnailKey) {
        cached.image = labelImage(page);
        cached.displayOrder = order;
        cached.bookmarked = bookmarked;
        cached.thumbnailKey = thumbnailKey;
    }
    return cached.image;
}

int ComicPagesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(pages_.size());
}

QVariant ComicPagesTableModel::data(const QModelIndex& index, int role) const {
    ManagedObject* page = pageAt(index.row());
    if (!page || index.column() != 0) return {};
    switch (role) {
        case Qt::DecorationRole: {
            const auto* comicPage = dynamic_cast<const ComicPage*>(page);
            if (comicPage && comicPage->thumbnail().isNull() && request_ && !requested_.contains(page)) {
                // Marked before the call, so a request that makes the view read this row again at
                // once cannot ask twice.
                requested_.insert(page);
                request_(page);
            }
            return cachedLabel(page);
        }
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return page->valueForKey(QStringLiteral("name"));
        case Qt::SizeHintRole:
            // A number-only label of 128 by 40 gives a row of 136 by 48.
            return cachedLabel(page).size() + QSize(8, 8);
        default:
            return {};
    }
}

Qt::ItemFlags ComicPagesTableModel::flags(const QModelIndex& index) const {
    // Rows take no drops themselves: a drop always lands in a gap between rows.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList ComicPagesTableModel::mimeTypes() const {
    return {QString::fromLatin1(kPagesDragType)};
}

Qt::DropActions ComicPagesTableModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions ComicPagesTableModel::supportedDropActions() const {
    return Qt::MoveAction;
}

}  // namespace vlm
