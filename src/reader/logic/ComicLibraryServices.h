// What a comic document needs of the library: the main context, the page
// list of an archive, finding, matching and creating comic records, the
// metadata record exchange and the page-data cache keys.
//
// The reader reaches the library only through this interface, so a document
// runs headless and its tests can stand in a small library of their own. All
// calls are made on the main thread, on records of managedObjectContext().
// The page loader holds the services weakly: a result that arrives after the
// services are gone is dropped.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchivedFile.h"
#include "platform/Error.h"

namespace vlm {

class ManagedObject;
class ManagedObjectContext;

class ComicLibraryServices {
public:
    virtual ~ComicLibraryServices() = default;

    // The library context; null when the library cannot be opened.
    virtual ManagedObjectContext* managedObjectContext() = 0;

    // The page entries of a listing in reading order; empty when there are none.
    virtual ZEPHArchivedFiles sortAndFilterFilenames(const ZEPHArchivedFiles& entries) = 0;
    virtual void moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles& files) = 0;

    // Whether the record's pages are the entries (a hand-over still fits).
    virtual bool comicBookMatchesArchivedFiles(ManagedObject* book, const ZEPHArchivedFiles& files) = 0;
    // The record that matches the archive, or null; `outFiles` receives the
    // page entries. False with `error` when the search itself failed, so a
    // failed search is never taken for "no record".
    virtual bool findComicBookForArchive(ZEPHArchive& archive, ManagedObject** found,
                                         ZEPHArchivedFiles* outFiles, Error* error) = 0;
    // A new record with its pages and cover; null when it cannot be made.
    virtual ManagedObject* createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files) = 0;
    // The viewing options the settings give a new comic, by reading-state
    // key, as values of the record's kinds.
    virtual QVariantMap docInfoValuesFromSettings() = 0;

    // The metadata record.
    virtual std::optional<QDateTime> lastModifiedTimeOfJSONString(const QString& json) = 0;
    virtual bool updateInfoFromJSONString(ManagedObject* book, const QString& json) = 0;
    virtual std::optional<QString> getJSONStringFromInfoWithModtime(ManagedObject* book, const QDateTime& modtime,
                                                                    const std::optional<QString>& mergeWith) = 0;
    // `changed` runs whenever a field the record carries changes; removing
    // an observer that never registered does nothing.
    virtual void addInfoObserver(ManagedObject* book, const void* observer, std::function<void()> changed) = 0;
    virtual void removeInfoObserver(ManagedObject* book, const void* observer) = 0;

    // The page-data cache keys of a page; empty when the comic's path is unknown.
    virtual QString cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book) = 0;
    virtual QString cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book) = 0;
    // The page's bytes from the page-data cache, else from the archive.
    virtual std::optional<QByteArray> getDataForComicPage(const ManagedObject* page, const ZEPHArchive& archive) = 0;
};

}  // namespace vlm
