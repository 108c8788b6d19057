// The rows of the pages drawer: one per visible page, in list order, each
// showing the page's drawer label (its thumbnail over its number, with the
// bookmark mark when it has one).
//
// A row whose page has no thumbnail yet asks for one when it is first shown;
// the thumbnail arrives later and its row is refreshed then. A page is asked
// for at most once per model, so a page whose thumbnail cannot be made never
// makes the drawer ask again on every repaint. The rendered labels are kept
// per page and made again only when what they show has changed.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <functional>

namespace vlm {

class ManagedObject;

class ComicPagesTableModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The drag type of page rows: an archived index set of rows.
    static constexpr char kPagesDragType[] = "VLMComicPagePBoardType";

    explicit ComicPagesTableModel(QObject* parent = nullptr);

    void setPages(const QList<ManagedObject*>& pages);
    const QList<ManagedObject*>& pages() const { return pages_; }
    ManagedObject* pageAt(int row) const;

    // Draws the row again (its label is remade when it changed).
    void refreshRow(int row);
    void refreshAll();

    // Called with a shown page that has no thumbnail.
    void setThumbnailRequest(std::function<void(ManagedObject* page)> request) { request_ = std::move(request); }

    // The label image of a page: its drawer label, or its number alone for a
    // page record that has none.
    static QImage labelImage(const ManagedObject* page);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    struct CachedLabel {
        QImage image;
        int displayOrder = 0;
        bool bookmarked = false;
        qint64 thumbnailKey = 0;
    };
    const QImage& cachedLabel(const ManagedObject* page) const;

    QList<ManagedObject*> pages_;
    mutable QHash<const ManagedObject*, CachedLabel> labels_;
    mutable QSet<const ManagedObject*> requested_;
    std::function<void(ManagedObject*)> request_;
};

}  // namespace vlm
