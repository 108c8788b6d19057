/*
 * Turns comics into a drag's contents and back. encode writes the object identifiers as an
 * archived list of texts; decode reads that list, checks each text with parseIdentifier and
 * resolves it to a record in the given context. mimeData stores the encoded bytes together with a
 * promise that runs decode and fileURLs when the files are asked for, so both ways of reading a
 * drag see the comics as they are at that time.
 */
#include "librarywindow/logic/ComicDragPayload.h"

#include <QFileInfo>
#include <QSet>

#include "platform/Archiver.h"
#include "platform/EntityDescription.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PromisedFilesMimeData.h"

namespace vlm {

namespace {

const QString kComicEntity = QStringLiteral("ComicBook");
const QString kScheme = QStringLiteral("x-vlm-store://");

QString dragType() { return QString::fromLatin1(ComicDragPayload::kComicBookDragType); }

// One identifier: "x-vlm-store://<store>/<Entity>/p<key>" for a saved
// record, "x-vlm-store:///<Entity>/t<n>" for one not saved yet.
struct ParsedIdentifier {
    QString store;
    QString entity;
    bool temporary = false;
    qint64 number = 0;
};

std::optional<ParsedIdentifier> parseIdentifier(const QString& text) {
    if (!text.startsWith(kScheme)) return std::nullopt;
    const QStringList parts = text.mid(kScheme.size()).split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[1].isEmpty() || parts[2].size() < 2) return std::nullopt;
    ParsedIdentifier id{parts[0], parts[1], parts[2].startsWith(QLatin1Char('t')), 0};
    if (!id.temporary && !parts[2].startsWith(QLatin1Char('p'))) return std::nullopt;
    // A temporary identifier must have no store and a permanent one must name its store; mixed
    // forms are refused.
    if (id.temporary != id.store.isEmpty()) return std::nullopt;
    bool ok = false;
    id.number = parts[2].mid(1).toLongLong(&ok);
    // Writing the number back and comparing lets one spelling through: p7 passes, p07 and p+7
    // don't.
    if (!ok || id.number <= 0 || parts[2].mid(1) != QString::number(id.number)) return std::nullopt;
    return id;
}

std::nullopt_t refuse(Error* error, int code, const QString& message) {
    setError(error, ComicDragPayload::kErrorDomain, code, message);
    return std::nullopt;
}

}  // namespace

QByteArray ComicDragPayload::encode(const QList<ManagedObject*>& comics) {
    QVariantList identifiers;
    identifiers.reserve(comics.size());
    for (const ManagedObject* comic : comics)
        if (comic && !comic->objectID().isNull()) identifiers << comic->objectID().uriRepresentation();
    return Archiver::archivedData(identifiers).value_or(QByteArray());
}

std::optional<QList<ManagedObject*>> ComicDragPayload::decode(const QByteArray& data, ManagedObjectContext& context,
                                                              Error* error) {
    // Plain values only: no registered class may be decoded from a drag.
    const std::optional<QVariant> value = Archiver::unarchiveObject(data, nullptr, {QStringLiteral("-")});
    // A list of texts may come back as either list type; the items are checked one by one below.
    if (!value || (value->typeId() != QMetaType::QVariantList && value->typeId() != QMetaType::QStringList))
        return refuse(error, ErrorUnreadable, L("The dragged comics could not be read."));
    const EntityDescription* comicEntity = context.model().entity(kComicEntity);
    const QString store = context.persistentStoreCoordinator()->storeIdentifier();
    QHash<quint64, ManagedObject*> inserted;
    bool insertedLoaded = false;

    QList<ManagedObject*> comics;
    QSet<const ManagedObject*> seen;
    for (const QVariant& item : value->toList()) {
        if (item.typeId() != QMetaType::QString)
            return refuse(error, ErrorUnreadable, L("The dragged comics could not be read."));
        const std::optional<ParsedIdentifier> id = parseIdentifier(item.toString());
        if (!id) return refuse(error, ErrorUnreadable, L("The dragged comics could not be read."));
        const EntityDescription* entity = context.model().entity(id->entity);
        // One foreign identifier refuses the whole drag. The store is compared for saved records
        // alone, as temporary identifiers carry none.
        if (!entity || !comicEntity || !entity->isKindOfEntity(comicEntity) || (!id->temporary && id->store != store))
            return refuse(error, ErrorNotAComic, L("The dragged items are not comics of this library."));
        ManagedObject* comic = nullptr;
        if (id->temporary) {
            // The unsaved records are indexed by temporary number once, at the first temporary
            // identifier, so a drag of saved comics doesn't walk them.
            if (!insertedLoaded) {
                for (ManagedObject* object : context.insertedObjects())
                    if (object->objectID().isTemporaryID()) inserted.insert(object->objectID().temporaryNumber(), object);
                insertedLoaded = true;
            }
            comic = inserted.value(quint64(id->number));
            // The index goes by number alone and may hold records of other entities, so the record
            // found is checked again.
            if (comic && !comic->entity()->isKindOfEntity(comicEntity)) comic = nullptr;
        } else {
            const ManagedObjectID objectID = ManagedObjectID::permanent(entity, store, id->number);
            comic = context.objectRegisteredForID(objectID);
            if (!comic) comic = context.existingObjectWithID(objectID);
        }
        // Gone since the drag began.
        if (!comic || comic->isDeleted() || seen.contains(comic)) continue;
        seen.insert(comic);
        comics << comic;
    }
    return comics;
}

std::optional<QList<ManagedObject*>> ComicDragPayload::comicsFromMimeData(const QMimeData* data,
                                                                          ManagedObjectContext& context) {
    if (!data || !data->hasFormat(dragType())) return std::nullopt;
    return decode(data->data(dragType()), context);
}

QMimeData* ComicDragPayload::mimeData(const QList<ManagedObject*>& comics, ManagedObjectContext* context) {
    const QByteArray payload = encode(comics);
    // The lambda keeps the encoded bytes rather than record pointers, so a comic deleted during
    // the drag is left out by decode instead of being reached through a dangling pointer.
    auto* data = new PromisedFilesMimeData([payload, context]() -> QList<QUrl> {
        if (!context) return {};
        const auto comics = decode(payload, *context);
        return comics ? fileURLs(*comics) : QList<QUrl>();
    });
    data->setData(dragType(), payload);
    return data;
}

QList<QUrl> ComicDragPayload::fileURLs(const QList<ManagedObject*>& comics) {
    QList<QUrl> urls;
    for (const ManagedObject* comic : comics) {
        if (!comic) continue;
        const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
        // A comic without a file, or whose file is gone, gives no URL, so the result can be
        // shorter than comics.
        if (!path.isEmpty() && QFileInfo::exists(path)) urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

}  // namespace vlm
