// What a drag of comics out of the library window carries.
//
// "VLMComicBookPBoardType": the dragged comics' object identifiers, as the
// archived array of their URI texts, so a drop reads the comics themselves
// whatever the order or contents of the list they came from are by then
// (row numbers would name other comics after a re-sort or a refill).
// "text/uri-list": the comic files that exist, so a file manager copies
// them where they are dropped. A drop of this type is read with
// draggedComicURIs and the URIs matched against the library's comics.
#pragma once

#include <QMimeData>
#include <QStringList>
#include <optional>
#include <vector>

namespace vlm {

class ManagedObject;

class ComicBookDragData {
public:
    ComicBookDragData() = delete;

    static constexpr char kComicBookDragType[] = "VLMComicBookPBoardType";

    // The drag contents for the comics (the caller owns it).
    static QMimeData* mimeDataForComics(const std::vector<const ManagedObject*>& comics);
    // The URIs a drag carries; absent without comic data or when it does not read.
    static std::optional<QStringList> draggedComicURIs(const QMimeData* data);
};

}  // namespace vlm
