// The library's side of a comic document: the record operations of the
// library store over the application's main context.
#pragma once

#include <functional>

#include "reader/logic/ComicLibraryServices.h"

namespace vlm {

// Gives a comic document its library operations by passing them on to the library's helpers, with
// a context supplier as the only state. The context is asked for on demand and never stored, so a
// library that opens later is picked up by the next call.
class LibraryComicServices : public ComicLibraryServices {
public:
    // `context` answers the library's main context (null while it cannot be opened).
    explicit LibraryComicServices(std::function<ManagedObjectContext*()> context) : context_(std::move(context)) {}

    // Null both when no supplier was given and when the supplier answers null; callers handle the
    // two alike.
    ManagedObjectContext* managedObjectContext() override { return context_ ? context_() : nullptr; }
    ZEPHArchivedFiles sortAndFilterFilenames(const ZEPHArchivedFiles& entries) override;
    void moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles& files) override;
    bool comicBookMatchesArchivedFiles(ManagedObject* book, const ZEPHArchivedFiles& files) override;
    // Writes found only when it answers true, and the pointer may then still be null for "no
    // match".
    bool findComicBookForArchive(ZEPHArchive& archive, ManagedObject** found, ZEPHArchivedFiles* outFiles,
                                 Error* error) override;
    ManagedObject* createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files) override;
    QVariantMap docInfoValuesFromSettings() override;
    std::optional<QDateTime> lastModifiedTimeOfJSONString(const QString& json) override;
    bool updateInfoFromJSONString(ManagedObject* book, const QString& json) override;
    // An invalid modtime counts as no time given.
    std::optional<QString> getJSONStringFromInfoWithModtime(ManagedObject* book, const QDateTime& modtime,
                                                            const std::optional<QString>& mergeWith) override;
    void addInfoObserver(ManagedObject* book, const void* observer, std::function<void()> changed) override;
    void removeInfoObserver(ManagedObject* book, const void* observer) override;
    QString cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book) override;
    QString cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book) override;
    std::optional<QByteArray> getDataForComicPage(const ManagedObject* page, const ZEPHArchive& archive) override;

private:
    // May be empty, which managedObjectContext checks, since calling an empty std::function
    // throws.
    std::function<ManagedObjectContext*()> context_;
};

}  // namespace vlm
