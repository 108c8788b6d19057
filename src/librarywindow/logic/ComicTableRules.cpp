/*
 * Chooses the removal command from two yes-or-no answers, gives its action name, and decides
 * whether the first selected comic can be edited by opening its archive.
 */
#include "librarywindow/logic/ComicTableRules.h"

#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBook.h"
#include "platform/ManagedObject.h"

namespace vlm {

ComicRemoval removalRule(bool canClearComics, bool canRemoveComicsFromList) {
    if (canClearComics)
        return canRemoveComicsFromList ? ComicRemoval::ClearComicsFromManualList : ComicRemoval::ClearComics;
    return canRemoveComicsFromList ? ComicRemoval::RemoveComicsFromManualList : ComicRemoval::None;
}

ComicRemoval removalCommand(const std::function<bool()>& canClearComics,
                            const std::function<bool()>& canRemoveComicsFromList) {
    // An empty function counts as "no". Both answers are fetched before the rule is applied, so
    // the second is asked even when the first is false.
    const bool c = canClearComics && canClearComics();
    const bool r = canRemoveComicsFromList && canRemoveComicsFromList();
    return removalRule(c, r);
}

QString removalActionName(ComicRemoval removal) {
    switch (removal) {
        case ComicRemoval::None: return {};
        case ComicRemoval::ClearComics: return QStringLiteral("doClearComics:");
        case ComicRemoval::ClearComicsFromManualList: return QStringLiteral("doClearComicsFromManualList:");
        case ComicRemoval::RemoveComicsFromManualList: return QStringLiteral("doRemoveComicsFromManualList:");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

bool canEditComic(const QList<ManagedObject*>& selectedComics) {
    ManagedObject* comic = selectedComics.isEmpty() ? nullptr : selectedComics.first();
    // Covers an empty selection as well as a null first entry; later entries are not looked at.
    if (!comic) return false;
    const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
    const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    if (!archive) {
        comic->setValueForKey(QStringLiteral("status"), qint64(ComicBook::Missing));
        return false;
    }
    // An archive that opens but cannot take metadata also gives false, yet leaves the comic's
    // status alone.
    return archive->canWriteMetadata();
}

}  // namespace vlm
