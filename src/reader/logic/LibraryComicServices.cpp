/*
 * Forwards each record operation to the library helper that does the work: ComicBookUtils for
 * matching, finding and creating comics, ComicBookJSONExtensions for the reading information, and
 * TSRUtilities for page data and cache addresses. Finding and creating need the main context,
 * which they ask for again on each call; the other calls work from their arguments alone. The
 * object keeps no result between calls.
 */
#include "reader/logic/LibraryComicServices.h"

#include "library/ComicBook.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicBookUtils.h"
#include "library/TSRUtilities.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

ZEPHArchivedFiles LibraryComicServices::sortAndFilterFilenames(const ZEPHArchivedFiles& entries) {
    return ComicBookUtils::sortAndFilterFilenames(entries);
}

void LibraryComicServices::moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles& files) {
    ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
}

bool LibraryComicServices::comicBookMatchesArchivedFiles(ManagedObject* book, const ZEPHArchivedFiles& files) {
    return ComicBookUtils::comicBook(book, files);
}

// Tells a failed search from an empty one: an optional without a value answers false, while an
// optional holding a null pointer answers true and stores null in found. So the caller must check
// both the answer and the pointer.
bool LibraryComicServices::findComicBookForArchive(ZEPHArchive& archive, ManagedObject** found,
                                                   ZEPHArchivedFiles* outFiles, Error* error) {
    ManagedObjectContext* context = managedObjectContext();
    // This exit comes before anything is written, so found, outFiles and error keep whatever the
    // caller put in them.
    if (!context) return false;
    const std::optional<ComicBook*> comic = ComicBookUtils::findComicBookForArchive(archive, *context, outFiles, error);
    if (!comic) return false;
    *found = *comic;
    return true;
}

ManagedObject* LibraryComicServices::createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files) {
    ManagedObjectContext* context = managedObjectContext();
    return context ? ComicBookUtils::createComicBookFromArchive(archive, files, {}, false, *context) : nullptr;
}

QVariantMap LibraryComicServices::docInfoValuesFromSettings() {
    return ComicBookUtils::docInfoValuesFromSettings();
}

std::optional<QDateTime> LibraryComicServices::lastModifiedTimeOfJSONString(const QString& json) {
    return ComicBookJSONExtensions::lastModifiedTimeOfJSONString(json);
}

bool LibraryComicServices::updateInfoFromJSONString(ManagedObject* book, const QString& json) {
    ComicBookJSONExtensions::updateInfoFromJSONString(book, json);
    // True says only that the call was made; it tells nothing about what the text changed.
    return true;
}

std::optional<QString> LibraryComicServices::getJSONStringFromInfoWithModtime(ManagedObject* book,
                                                                              const QDateTime& modtime,
                                                                              const std::optional<QString>& mergeWith) {
    // An invalid time is this interface's way of saying "no time", so it becomes an empty optional
    // here.
    return ComicBookJSONExtensions::getJSONStringFromInfoWithModtime(
        book, modtime.isValid() ? std::optional<QDateTime>(modtime) : std::nullopt, mergeWith);
}

void LibraryComicServices::addInfoObserver(ManagedObject* book, const void* observer, std::function<void()> changed) {
    ComicBookJSONExtensions::addInfoObserver(book, observer, [changed = std::move(changed)](const KeyValueChange& c) {
        // Notifications registered under another context are dropped, so the callback runs just
        // for changes to the reading information. It takes no arguments and must read the new
        // state itself.
        if (c.context == ComicBookJSONExtensions::infoObserverContext()) changed();
    });
}

// Needs the same book and observer pointer that were given to addInfoObserver.
void LibraryComicServices::removeInfoObserver(ManagedObject* book, const void* observer) {
    ComicBookJSONExtensions::removeInfoObserver(book, observer);
}

QString LibraryComicServices::cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book) {
    return TSRUtilities::cacheURIForComicPage(page, book);
}

QString LibraryComicServices::cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book) {
    return TSRUtilities::cacheURIForThumbnailOfComicPage(page, book);
}

std::optional<QByteArray> LibraryComicServices::getDataForComicPage(const ManagedObject* page,
                                                                    const ZEPHArchive& archive) {
    return TSRUtilities::getDataForComicPage(page, archive);
}

}  // namespace vlm
