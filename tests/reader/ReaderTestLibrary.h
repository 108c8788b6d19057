// A small library for the reader's tests: a model with the keys a comic
// document reads and writes, a store on a file, and the services a document
// links its records through, with a metadata record reduced to a title, a
// time stamp and kept "x-" keys. Also writes small ZIP and folder comics.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "reader/logic/ComicLibraryServices.h"

namespace vlm::test {

// A page keeps its image properties and thumbnail in memory, as the
// library's page record does.
class ReaderTestPage : public ManagedObject {
public:
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;

private:
    QVariant imageProperties_;
    QVariant thumbnailData_;
};

class ReaderTestLibrary : public ComicLibraryServices {
public:
    // A store file at `storePath` (created when missing).
    explicit ReaderTestLibrary(const QString& storePath);
    ~ReaderTestLibrary() override;

    ManagedObjectContext* managedObjectContext() override { return context_.get(); }
    ZEPHArchivedFiles sortAndFilterFilenames(const ZEPHArchivedFiles& entries) override;
    void moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles&) override {}
    bool comicBookMatchesArchivedFiles(ManagedObject* book, const ZEPHArchivedFiles& files) override;
    bool findComicBookForArchive(ZEPHArchive& archive, ManagedObject** found, ZEPHArchivedFiles* outFiles,
                                 Error* error) override;
    ManagedObject* createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files) override;
    QVariantMap docInfoValuesFromSettings() override { return viewingOptions; }
    std::optional<QDateTime> lastModifiedTimeOfJSONString(const QString& json) override;
    bool updateInfoFromJSONString(ManagedObject* book, const QString& json) override;
    std::optional<QString> getJSONStringFromInfoWithModtime(ManagedObject* book, const QDateTime& modtime,
                                                            const std::optional<QString>& mergeWith) override;
    void addInfoObserver(ManagedObject* book, const void* observer, std::function<void()> changed) override;
    void removeInfoObserver(ManagedObject* book, const void* observer) override;
    QString cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book) override;
    QString cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book) override;
    std::optional<QByteArray> getDataForComicPage(const ManagedObject* page, const ZEPHArchive& archive) override;

    std::vector<ManagedObject*> allComics();
    // Makes the next search fail, as a broken store would.
    bool failFind = false;
    QVariantMap viewingOptions{{"pageMode", 2}, {"scaleFactor", 1.5}};

private:
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
};

// A PNG of that size.
QByteArray pngImage(int width, int height);
// A ZIP comic with `pages` PNG pages (named "p1.png", ...) and a comment.
bool writeZipComic(const QString& path, int pages, const QByteArray& comment = {});
// A ZIP comic with one PNG page of each size ("p1.png", ...).
bool writeZipComic(const QString& path, const QList<QSize>& pageSizes);
// A folder comic with `pages` PNG pages.
bool writeFolderComic(const QString& path, int pages);

}  // namespace vlm::test
