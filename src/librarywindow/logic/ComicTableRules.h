// Decisions of the comics table that need no window: which removal command
// the Delete keys send, and whether the first selected comic's metadata can
// be edited in place.
//
// Like every `can...` answer these change nothing, except that
// canEditComic marks a comic whose file no longer opens as missing, which
// is the one thing it learns on the way.
#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace vlm {

class ManagedObject;

// The command behind Delete and Forward Delete (and the context menu's
// removal item), from c = canClearComics and r = canRemoveComicsFromList:
//   c and not r: ClearComics                  (remove from the library)
//   c and r:     ClearComicsFromManualList    (remove from the library, renumber the list)
//   r and not c: RemoveComicsFromManualList   (remove from the reading list only)
//   neither:     None
enum class ComicRemoval { None, ClearComics, ClearComicsFromManualList, RemoveComicsFromManualList };

ComicRemoval removalRule(bool canClearComics, bool canRemoveComicsFromList);
// Asks c and then r, each once (c consumes the one-shot Option-click permission).
ComicRemoval removalCommand(const std::function<bool()>& canClearComics,
                            const std::function<bool()>& canRemoveComicsFromList);
// The command's action name ("doClearComics:" ...); empty for None.
QString removalActionName(ComicRemoval removal);

// Whether the first of the selected comics can be edited in place: its file
// ("docInfo.url") opens as an archive that can hold a metadata record. A file
// that does not open marks the comic missing (status 2). False with no selection.
bool canEditComic(const QList<ManagedObject*>& selectedComics);

}  // namespace vlm
