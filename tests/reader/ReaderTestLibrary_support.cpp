/*
 * Backs reader tests with a small comic library: a managed object model of books, pages and view
 * settings kept in an SQLite store, and helpers that write PNG, ZIP and folder comics to disk. The
 * constructor gets the model, builds a coordinator on it and a context on that, and records are
 * then fetched and inserted through the context. findComicBookForArchive returns a matching record
 * along with the sorted page list, which can be passed to createComicBookFromArchive when nothing
 * matched. Page order ties the two together: displayOrder is assigned in list order and later
 * decides whether a record still fits its archive.
 */
#include "ReaderTestLibrary.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>

#include "archives/ZEPHPageDataCache.h"
#include "archives/ZipWriter.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectModel.h"
#include "platform/StringCompare.h"

namespace vlm::test {

namespace {

// Adding and removing an observer both pass this one array, so the two calls agree whether a
// context is compared by address or by text.
const char kJSONContext[] = "JSON";

// The static initialiser runs once per process, however many libraries are made; later calls just
// look the model up by name.
std::shared_ptr<const ManagedObjectModel> readerTestModel() {
    static const bool registered = [] {
        ManagedObjectModel::registerModel("ReaderTest", [] {
            auto m = std::make_shared<ManagedObjectModel>("ReaderTest");
            // The two relationships pair with "book" and "owner" on the other entities. Cascade
            // sits on the book's side, so deleting a book takes its pages and docInfo with it.
            m->addEntity("ComicBook")
                .addAttribute("title", AttributeType::String)
                .addAttribute("path", AttributeType::String)
                .addAttribute("readingCount", AttributeType::Integer32, 0)
                .addAttribute("lastReadingDate", AttributeType::Date)
                .addAttribute("status", AttributeType::Integer32, 0)
                .addAttribute("archiveSize", AttributeType::Integer64)
                .addAttribute("archiveUncompressedSize", AttributeType::Integer64)
                .addAttribute("lastModifiedMetadata", AttributeType::Date)
                .addToMany("pages", "ComicPage", "book", DeleteRule::Cascade)
                .addToOne("docInfo", "ComicDocInfo", "owner", DeleteRule::Cascade);
            // These defaults are what a new book starts with, since createComicBookFromArchive
            // inserts this record without setting a value on it.
            m->addEntity("ComicDocInfo")
                .addAttribute("pageMode", AttributeType::Integer32, 0)
                .addAttribute("scaleMode", AttributeType::Integer32, 0)
                .addAttribute("scaleFactor", AttributeType::Float, 1.0)
                .addAttribute("rotationAngle", AttributeType::Integer32, 0)
                .addAttribute("openThumbnailsDrawer", AttributeType::Boolean, false)
                .addAttribute("backgroundColor", AttributeType::Binary)
                .addToOne("owner", "ComicBook", "docInfo");
            // Pages are made as ReaderTestPage, whose overrides answer two further keys that are
            // not attributes here.
            m->addEntity("ComicPage")
                .setClass<ReaderTestPage>()
                .addAttribute("name", AttributeType::String)
                .addAttribute("uncompressedSize", AttributeType::Integer64)
                .addAttribute("displayOrder", AttributeType::Integer32)
                .addAttribute("imageType", AttributeType::String)
                .addAttribute("isOversized", AttributeType::Boolean, false)
                .addToOne("book", "ComicBook", "pages");
            return m;
        });
        return true;
    }();
    (void)registered;
    return ManagedObjectModel::modelNamed("ReaderTest");
}

QStringList pageNames(const ZEPHArchivedFiles& files) {
    QStringList names;
    for (const auto& f : files) names << f.name();
    return names;
}

// Sorts by displayOrder first, because the comparison with an archive's names depends on position
// and a to-many relationship promises no order.
QStringList pageNames(ManagedObject* book) {
    auto pages = book->objectsForKey("pages");
    std::sort(pages.begin(), pages.end(), [](ManagedObject* a, ManagedObject* b) {
        return a->valueForKey("displayOrder").toInt() < b->valueForKey("displayOrder").toInt();
    });
    QStringList names;
    for (ManagedObject* p : pages) names << p->valueForKey("name").toString();
    return names;
}

}  // namespace

// These two values live in members of the page object, outside the model, so they are not written
// to the store with its attributes.
QVariant ReaderTestPage::valueForKey(const QString& key) const {
    if (key == "imageProperties") return imageProperties_;
    if (key == "thumbnailData") return thumbnailData_;
    return ManagedObject::valueForKey(key);
}

bool ReaderTestPage::setValueForKey(const QString& key, const QVariant& value) {
    // A null slot means the key belongs to the model and goes to the base class.
    QVariant* slot = key == "imageProperties" ? &imageProperties_ : key == "thumbnailData" ? &thumbnailData_ : nullptr;
    if (!slot) return ManagedObject::setValueForKey(key, value);
    // The will/did pair around the assignment lets observers hear of these keys as they would of a
    // modelled attribute.
    willChangeValueForKey(key);
    *slot = value;
    didChangeValueForKey(key);
    return true;
}

ReaderTestLibrary::ReaderTestLibrary(const QString& storePath) {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(readerTestModel());
    coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), storePath);
    context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

ReaderTestLibrary::~ReaderTestLibrary() = default;

// A failed fetch yields an empty list, so callers see it as a library without comics.
std::vector<ManagedObject*> ReaderTestLibrary::allComics() {
    return context_->executeFetchRequest(FetchRequest("ComicBook")).value_or(std::vector<ManagedObject*>{});
}

ZEPHArchivedFiles ReaderTestLibrary::sortAndFilterFilenames(const ZEPHArchivedFiles& entries) {
    ZEPHArchivedFiles pages;
    for (const auto& f : entries)
        if (f.name().endsWith(".png", Qt::CaseInsensitive) || f.name().endsWith(".jpg", Qt::CaseInsensitive))
            pages.push_back(f);
    std::stable_sort(pages.begin(), pages.end(),
                     [](const auto& a, const auto& b) { return compareNumerically(a.name(), b.name()) < 0; });
    return pages;
}

// Compares names and their order, not sizes. The files must already be filtered and sorted, or a
// readme entry would spoil the match.
bool ReaderTestLibrary::comicBookMatchesArchivedFiles(ManagedObject* book, const ZEPHArchivedFiles& files) {
    return pageNames(book) == pageNames(files);
}

// Finding no record is a success with *found null; false comes from failFind alone, and then
// neither output is written. An archive whose listing fails is treated as having no files.
bool ReaderTestLibrary::findComicBookForArchive(ZEPHArchive& archive, ManagedObject** found,
                                                ZEPHArchivedFiles* outFiles, Error* error) {
    if (failFind) {
        setError(error, "TestStore", 1571, "fetch failed");
        return false;
    }
    *outFiles = sortAndFilterFilenames(archive.archivedFiles().value_or(ZEPHArchivedFiles{}));
    *found = nullptr;
    // The loop goes on after a match, so of several matching records the last one fetched is
    // returned.
    for (ManagedObject* book : allComics())
        if (book->valueForKey("path").toString() == archive.path() && comicBookMatchesArchivedFiles(book, *outFiles))
            *found = book;
    return true;
}

// Inserts the book, its docInfo and its pages into the context without saving. The order of
// `files` becomes the page order, counted from 1.
ManagedObject* ReaderTestLibrary::createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files) {
    ManagedObject* book = context_->insertNewObject("ComicBook");
    book->setValueForKey("path", archive.path());
    // Drops just the last suffix: "a.b.zip" gives the title "a.b".
    book->setValueForKey("title", QFileInfo(archive.path()).completeBaseName());
    book->setValueForKey("docInfo", objectValue(context_->insertNewObject("ComicDocInfo")));
    int order = 1;
    for (const auto& f : files) {
        ManagedObject* page = context_->insertNewObject("ComicPage");
        page->setValueForKey("name", f.name());
        page->setValueForKey("uncompressedSize", qint64(f.uncompressedSize()));
        page->setValueForKey("displayOrder", order++);
        book->addObject("pages", page);
    }
    return book;
}

// Text that is not a JSON object parses to an empty one and so gives nullopt. The value counts
// seconds since 1970 in UTC; one that is not a number reads as 0.
std::optional<QDateTime> ReaderTestLibrary::lastModifiedTimeOfJSONString(const QString& json) {
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    if (!o.contains("lastModified")) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(o.value("lastModified").toDouble()), QTimeZone::utc());
}

// Without a "lastModified" key the book keeps its old date, whereas the title is set in either
// case.
bool ReaderTestLibrary::updateInfoFromJSONString(ManagedObject* book, const QString& json) {
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    book->setValueForKey("title", o.value("title").toString());
    if (auto stamp = lastModifiedTimeOfJSONString(json)) book->setValueForKey("lastModifiedMetadata", *stamp);
    return true;
}

// Carries over just the "x-" keys of the old text. Merging {"title":"a","x-n":1} into a book
// titled "B" at second 100 gives {"lastModified":100,"title":"B","x-n":1}.
std::optional<QString> ReaderTestLibrary::getJSONStringFromInfoWithModtime(ManagedObject* book,
                                                                           const QDateTime& modtime,
                                                                           const std::optional<QString>& mergeWith) {
    QJsonObject o;
    if (mergeWith) {
        const QJsonObject old = QJsonDocument::fromJson(mergeWith->toUtf8()).object();
        for (auto it = old.begin(); it != old.end(); ++it)
            if (it.key().startsWith("x-")) o.insert(it.key(), it.value());
    }
    // An invalid time is written as 0, which reads back as the start of 1970.
    o.insert("lastModified", double(modtime.isValid() ? modtime.toSecsSinceEpoch() : 0));
    o.insert("title", book->valueForKey("title").toString());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Watches the title alone; a change to another attribute does not call `changed`. Undo it with
// removeInfoObserver and the same observer pointer.
void ReaderTestLibrary::addInfoObserver(ManagedObject* book, const void* observer, std::function<void()> changed) {
    book->addObserver(observer, "title", [changed](const KeyValueChange&) { changed(); }, kJSONContext);
}

void ReaderTestLibrary::removeInfoObserver(ManagedObject* book, const void* observer) {
    book->removeObserver(observer, "title", kJSONContext);
}

// Path, name and uncompressed size all go into the key. A null page or book gives an empty string.
QString ReaderTestLibrary::cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book) {
    if (!page || !book) return {};
    return ZEPHPageDataCache::pageKey(book->valueForKey("path").toString(), page->valueForKey("name").toString(),
                                      quint64(page->valueForKey("uncompressedSize").toLongLong()));
}

// Passes an empty key on as it is, so a missing page or book does not turn into a thumbnail key.
QString ReaderTestLibrary::cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book) {
    const QString key = cacheURIForComicPage(page, book);
    return key.isEmpty() ? key : ZEPHPageDataCache::thumbnailKey(key);
}

std::optional<QByteArray> ReaderTestLibrary::getDataForComicPage(const ManagedObject* page,
                                                                 const ZEPHArchive& archive) {
    return archive.extractArchivedFilename(page->valueForKey("name").toString());
}

// The buffer writes straight into `bytes`, so the encoded file is complete there once save
// returns.
QByteArray pngImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Page i is 20 + i wide, so page 1 is 21 by 30 and the pages can be told apart by width.
bool writeZipComic(const QString& path, int pages, const QByteArray& comment) {
    ZipWriter writer(path);
    if (!writer.open()) return false;
    for (int i = 1; i <= pages; ++i)
        if (!writer.addStoredEntry(QString("p%1.png").arg(i), pngImage(20 + i, 30))) return false;
    // With no pages the archive still gets one entry, which sortAndFilterFilenames drops.
    if (pages == 0 && !writer.addStoredEntry("readme.txt", "no pages")) return false;
    return writer.close(comment);
}

bool writeZipComic(const QString& path, const QList<QSize>& pageSizes) {
    ZipWriter writer(path);
    if (!writer.open()) return false;
    for (int i = 0; i < pageSizes.size(); ++i)
        if (!writer.addStoredEntry(QString("p%1.png").arg(i + 1), pngImage(pageSizes[i].width(), pageSizes[i].height())))
            return false;
    return writer.close({});
}

// Pages are 20 by 30 alike. An existing folder is accepted, and files in it under other names
// stay.
bool writeFolderComic(const QString& path, int pages) {
    if (!QDir().mkpath(path)) return false;
    for (int i = 1; i <= pages; ++i) {
        QFile f(QDir(path).filePath(QString("p%1.png").arg(i)));
        if (!f.open(QIODevice::WriteOnly) || f.write(pngImage(20, 30)) < 0) return false;
    }
    return true;
}

}  // namespace vlm::test
