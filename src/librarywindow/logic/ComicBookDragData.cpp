/*
 * Packs comics into drag data and reads their URIs back. Both directions must agree on one format,
 * an archived QVariantList of strings under kComicBookDragType.
 */
#include "librarywindow/logic/ComicBookDragData.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/Archiver.h"
#include "platform/ManagedObject.h"

namespace vlm {

QMimeData* ComicBookDragData::mimeDataForComics(const std::vector<const ManagedObject*>& comics) {
    auto* data = new QMimeData;
    QVariantList uris;
    QList<QUrl> files;
    for (const ManagedObject* comic : comics) {
        if (!comic) continue;
        uris << comic->objectID().uriRepresentation();
        const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
        // A comic whose file is missing adds no file URL, but its URI above is still carried, so a
        // drop inside the library can work.
        if (!path.isEmpty() && QFileInfo::exists(path)) files << QUrl::fromLocalFile(path);
    }
    if (const auto archived = Archiver::archivedData(uris)) data->setData(QString::fromLatin1(kComicBookDragType), *archived);
    if (!files.isEmpty()) data->setUrls(files);
    return data;
}

std::optional<QStringList> ComicBookDragData::draggedComicURIs(const QMimeData* data) {
    const QString type = QString::fromLatin1(kComicBookDragType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    const auto value = Archiver::unarchiveObject(data->data(type));
    if (!value || value->typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList uris;
    for (const QVariant& uri : value->toList()) {
        // One entry that is not a string rejects the whole drag, so a caller never gets a
        // shortened list.
        if (uri.typeId() != QMetaType::QString) return std::nullopt;
        uris << uri.toString();
    }
    return uris;
}

}  // namespace vlm
