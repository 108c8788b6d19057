// What a drag of comics carries, within the program and out of it.
//
// "VLMComicBookPBoardType" holds the dragged comics' object identifiers (an
// archived list of their URI texts, in the drag's order), never row numbers:
// the table and the cover grid write it, and a drop resolves the comics when
// it lands, so a list re-sorted or filtered in between still gets the comics
// that were dragged. Outside the program a drag offers the comics' files as
// a URI list, made only when a destination asks (a drop inside the program
// never looks at the files), and allows copying only.
//
// Reading is strict: data that is no such archive, holds anything but
// identifier texts, or names another library's records or anything but a
// comic is refused as a whole. A comic deleted since the drag began is left
// out of an otherwise good drag.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>

#include "platform/Error.h"

class QMimeData;

namespace vlm {

class ManagedObject;
class ManagedObjectContext;

class ComicDragPayload {
public:
    ComicDragPayload() = delete;

    static constexpr char kComicBookDragType[] = "VLMComicBookPBoardType";
    static inline const QString kErrorDomain = QStringLiteral("ComicDragPayloadErrorDomain");
    enum ErrorCode : int { ErrorUnreadable = 1, ErrorNotAComic = 2 };

    static QByteArray encode(const QList<ManagedObject*>& comics);
    // The comics of `data`, in the drag's order; absent (with `error`) when it
    // is refused.
    static std::optional<QList<ManagedObject*>> decode(const QByteArray& data, ManagedObjectContext& context,
                                                       Error* error = nullptr);
    // The same from drag contents; absent without the drag type.
    static std::optional<QList<ManagedObject*>> comicsFromMimeData(const QMimeData* data,
                                                                   ManagedObjectContext& context);

    // The contents of a drag of the comics (the caller owns them). The file
    // list is made from the identifiers when it is asked for, from the
    // comics still in `context` then; `context` must outlive the drag.
    static QMimeData* mimeData(const QList<ManagedObject*>& comics, ManagedObjectContext* context);
    // The comics' files or folders that exist, as file URLs in order.
    static QList<QUrl> fileURLs(const QList<ManagedObject*>& comics);
    // What a drop outside the program may do with the comics.
    static Qt::DropActions dragActionsOutside() { return Qt::CopyAction; }
};

}  // namespace vlm
