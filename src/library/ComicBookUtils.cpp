// The patterns live in process-wide slots guarded by a mutex each: a slot is
// filled once, or tried again while compiling fails. Sorting encodes each
// name once into its numeric sort key rather than comparing at every step.
//
// Matching asks the store for comics of the archive's size first (the store
// narrows by the numeric equality), so a stored location is resolved only
// for comics of the same size.
#include "library/ComicBookUtils.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "archives/TSRThumbnailMaker.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZEPHPageDataCache.h"
#include "archives/ZipWriter.h"
#include "library/BinaryBlob.h"
#include "library/ComicBook.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicDocInfo.h"
#include "library/ComicInfoXMLConverter.h"
#include "library/DefaultReferenceRecords.h"
#include "library/SettingsKeys.h"
#include "library/TSRUtilities.h"
#include "platform/FetchRequest.h"
#include "platform/FileSystem.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "platform/StringCompare.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

// One pattern and its compiled form. get() compiles under the lock, so threads that ask at the
// same moment wait for a single compilation, and it returns a shared pointer of its own to each
// caller, who then matches outside the lock. A null result is what makes the next call try again.
class PatternSlot {
public:
    explicit PatternSlot(const char* pattern) : pattern_(QString::fromUtf8(pattern)) {}
    ComicBookRegexpPtr get() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!regexp_) regexp_ = ComicBookRegexp::compile(pattern_);
        return regexp_;
    }

private:
    const QString pattern_;
    std::mutex mutex_;
    ComicBookRegexpPtr regexp_;
};

// The values index the table in slot(), so a new pattern needs its name and its table line at the
// same position, before PatternCount.
enum Pattern { MacOSX, IPVolume, Image, Cover, Comic, PatternCount };

PatternSlot& slot(Pattern p) {
    // A function-local static is built on first use and only once, even when several threads
    // arrive together. Building it only stores the pattern texts; each is compiled when its own
    // slot is first asked.
    static PatternSlot table[PatternCount] = {
        PatternSlot("__MACOSX"),
        PatternSlot(R"(^/Volumes/\b(?:\d{1,3}\.){3}\d{1,3}\b/.*)"),
        PatternSlot(R"(.*\.(?:gif|jpeg|jpg|png|tif|tiff|bmp)$)"),
        PatternSlot(R"(.*(?:cover|cvr)\.(?:gif|jpeg|jpg|png|tif|tiff|bmp)$)"),
        PatternSlot(R"(.*\.(?:zip|rar|cbz|cbr|pdf)$)"),
    };
    return table[p];
}

// Whether a text is kept by a filter: a failed match is on neither side.
bool keeps(const ComicBookRegexp& regexp, const QString& text, bool inverse) {
    // Failed must be a case of its own: if it were folded into NotMatched, an inverse filter would
    // keep every text whose match ran into an error.
    switch (regexp.match(text)) {
    case ComicBookRegexp::Match::Matched: return !inverse;
    case ComicBookRegexp::Match::NotMatched: return inverse;
    case ComicBookRegexp::Match::Failed: return false;
    }
    return false;
}

// Sorts pairs of key and index instead of the entries, which are copied once, at the end, in the
// final order. The keys are compared as plain bytes, and the stable sort leaves entries with equal
// keys in the order the archive listed them.
ZEPHArchivedFiles sortedByName(const ZEPHArchivedFiles& entries) {
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QByteArray key;
        appendNumericSortKey(entries[i].name(), key);
        keys.emplace_back(std::move(key), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ZEPHArchivedFiles sorted;
    sorted.reserve(entries.size());
    for (const auto& k : keys) sorted.append(entries[k.second]);
    return sorted;
}

}  // namespace

ComicBookRegexpPtr ComicBookUtils::regexpForMACOSXMetadata() { return slot(MacOSX).get(); }
ComicBookRegexpPtr ComicBookUtils::regexpForValidImageFilenames() { return slot(Image).get(); }
ComicBookRegexpPtr ComicBookUtils::regexpForCoverFilenames() { return slot(Cover).get(); }
ComicBookRegexpPtr ComicBookUtils::regexpForComicFilenames() { return slot(Comic).get(); }

bool ComicBookUtils::isPathIPAddressMountedVolume(const QString& path) {
    const ComicBookRegexpPtr regexp = slot(IPVolume).get();
    return regexp && regexp->matches(path);
}

QStringList ComicBookUtils::filterArray(const QStringList& texts, const ComicBookRegexpPtr& regexp, bool inverse) {
    QStringList kept;
    // Without a pattern nothing is kept, with `inverse` as well: a pattern that failed to compile
    // gives an empty list, not the unfiltered one.
    if (!regexp) return kept;
    for (const QString& text : texts)
        if (keeps(*regexp, text, inverse)) kept.append(text);
    return kept;
}

QVariantList ComicBookUtils::filterArray(const QVariantList& objects, const QString& key,
                                         const ComicBookRegexpPtr& regexp, bool inverse) {
    QVariantList kept;
    if (!regexp) return kept;
    for (const QVariant& object : objects) {
        // An empty key tests the object itself; otherwise the text is found by following the key
        // path from the object, and it is the whole object that is kept.
        const QVariant value = key.isEmpty() ? object : valueForKeyPath(object, key);
        // An object whose value is not text is on neither side, so it is dropped with `inverse`
        // set too.
        if (value.typeId() != QMetaType::QString) continue;
        if (keeps(*regexp, value.toString(), inverse)) kept.append(object);
    }
    return kept;
}

ZEPHArchivedFiles ComicBookUtils::filterArray(const ZEPHArchivedFiles& files, const ComicBookRegexpPtr& regexp,
                                              bool inverse) {
    ZEPHArchivedFiles kept;
    if (!regexp) return kept;
    for (const ZEPHArchivedFile& file : files)
        if (keeps(*regexp, file.name(), inverse)) kept.append(file);
    return kept;
}

// The one definition of which entries are pages and in what order. Sorting comes first and both
// filters preserve order. The second, inverse filter is needed because an entry such as
// "__MACOSX/._01.jpg" ends like an image and passes the first one. Comparing a comic with its file
// relies on this list being made the same way each time.
ZEPHArchivedFiles ComicBookUtils::sortAndFilterFilenames(const ZEPHArchivedFiles& entries) {
    const ZEPHArchivedFiles images = filterArray(sortedByName(entries), regexpForValidImageFilenames());
    return filterArray(images, regexpForMACOSXMetadata(), true);
}

ZEPHArchivedFiles ComicBookUtils::sortAndFilterFilenamesInArchive(ZEPHArchive& archive, Error* error) {
    // A local error is used so that the listing can be checked and completed even when the caller
    // passed no `error`. On success the caller's `error` is not touched, so an empty list with no
    // error means an archive that was read and holds no pages.
    Error listingError;
    const std::optional<ZEPHArchivedFiles> entries = archive.archivedFiles(&listingError);
    if (!entries) {
        // A kind that refuses without saying why still must not read as a
        // comic without pages.
        if (listingError.isNull()) setZEPHArchiveError(&listingError, ZEPHArchiveErrorCannotRead, archive.path());
        if (error) *error = listingError;
        return {};
    }
    return sortAndFilterFilenames(*entries);
}

// Moves a cover that sorts behind other pages to the front: "01.jpg", "02.jpg", "cover.jpg" become
// "cover.jpg", "01.jpg", "02.jpg". The pattern wants "cover" or "cvr" directly before the
// extension, so "cover01.jpg" does not count. The list must be sorted already, as the other
// entries just keep their order.
void ComicBookUtils::moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles& files) {
    const ComicBookRegexpPtr cover = regexpForCoverFilenames();
    if (!cover) return;
    qsizetype found = -1;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!cover->matches(files[i].name())) continue;
        if (found >= 0) return;  // several covers: the sorted order stands
        found = i;
    }
    // 0 means the cover is in front already and -1 that there is none; neither needs a move.
    if (found > 0) files.move(found, 0);
}

namespace {

constexpr quint32 kCoverDimension = 512;
// The freedesktop "large" thumbnail size, at which file managers show icons.
constexpr quint32 kIconDimension = 256;

// Stores the result for a caller that wants the detail and reduces it to success or failure.
// Having nothing to do and leaving a newer library alone count as success; only NotWritable and
// WriteFailed give false. A new outcome must be added here if it is a success.
bool reportedSync(ComicMetadataSync* outcome, ComicMetadataSync result) {
    if (outcome) *outcome = result;
    return result == ComicMetadataSync::Unchanged || result == ComicMetadataSync::ReadFromFile ||
           result == ComicMetadataSync::WrittenToFile || result == ComicMetadataSync::LibraryNewer;
}

// An absent or invalid date counts as 0. A record without a date therefore ties with a comic that
// was never stamped, and loses to any stamp after 1970.
qint64 msecsOf(const std::optional<QDateTime>& date) {
    return date && date->isValid() ? date->toMSecsSinceEpoch() : 0;
}

// The record that a new comic takes from its file: the file's own, or its
// ComicInfo.xml converted (and then stored in the file). Only files that can
// be written were read, so that a record never enters the library that the
// file could not be brought in step with.
std::optional<QString> embeddedRecord(ZEPHArchive& archive, const ComicFileFacts& facts) {
    // The file's own record wins. The XML is looked at only when there is none, since converting
    // it would replace what the file already says.
    if (facts.metadata) return facts.metadata;
    if (!facts.comicInfoXML) return std::nullopt;
    const ComicInfoConversion converted = ComicInfoXMLConverter::convert(*facts.comicInfoXML);
    // A document that did not parse gives an empty record: nothing to take.
    if (!converted.parsed || !converted.record) return std::nullopt;
    archive.writeMetadata(*converted.record);
    return converted.record;
}

}  // namespace

// Whether the comic's pages are the given files, by name and without regard to order: pages "b",
// "a" match files "a", "b". The counts are compared first, which settles most differing comics
// before a page's name is read. The files must already be filtered as in sortAndFilterFilenames(),
// or entries that are no pages would spoil the count.
bool ComicBookUtils::comicBook(const ManagedObject* comic, const ZEPHArchivedFiles& files) {
    if (!comic) return false;
    const std::vector<ManagedObject*> pages = comic->objectsForKey(QStringLiteral("pages"));
    if (qsizetype(pages.size()) != files.size()) return false;
    QSet<QString> names;
    names.reserve(files.size());
    for (const ZEPHArchivedFile& f : files) names.insert(f.name());
    for (const ManagedObject* page : pages)
        if (!names.contains(page->valueForKey(QStringLiteral("name")).toString())) return false;
    return true;
}

ComicFileFacts ComicBookUtils::comicFileFacts(ZEPHArchive& archive, bool withMetadata) {
    ComicFileFacts facts;
    facts.path = archive.path();
    facts.type = archive.type();
    // An archive that cannot tell a size gives 0, and that is also what ends up stored and
    // searched for.
    facts.size = qint64(archive.size().value_or(0));
    facts.uncompressedSize = qint64(archive.uncompressedSize().value_or(0));
    // The assignment inside the condition is meant: it records whether the file can be written and
    // at the same time decides whether its metadata is read. With `withMetadata` false neither
    // question is asked of the archive, which keeps a plain search cheap. The XML is read only if
    // the file has no record of its own.
    if (withMetadata && (facts.canWriteMetadata = archive.canWriteMetadata())) {
        facts.metadata = archive.metadata();
        if (!facts.metadata) facts.comicInfoXML = archive.comicRackXMLMetadata();
    }
    return facts;
}

std::optional<ComicBook*> ComicBookUtils::findComicBookForArchive(ZEPHArchive& archive, ManagedObjectContext& context,
                                                                  ZEPHArchivedFiles* outFiles, Error* error) {
    const ZEPHArchivedFiles files = sortAndFilterFilenamesInArchive(archive);
    // Handed out before the search, so the caller has the page list for creating a comic when none
    // is found, and need not list the archive a second time.
    if (outFiles) *outFiles = files;
    return findComicBookForFiles(comicFileFacts(archive, false), files, context, error);
}

std::optional<ComicBook*> ComicBookUtils::findComicBookForFiles(const ComicFileFacts& facts,
                                                                const ZEPHArchivedFiles& files,
                                                                ManagedObjectContext& context, Error* error) {
    // Each search is an equality of sizes the store can narrow by, so that
    // only comics of that size are read; a ZIP's two sizes are searched one
    // after the other (an OR would read the whole library every time).
    const QString bySize = QStringLiteral("(archiveSize == %@) AND (docInfo.url == %@)");
    // A ZIP's record is kept in the archive comment, so storing one changes the file's size but
    // not the total of its unpacked entries. That is why the unpacked size is put in front for a
    // ZIP, with the file size as the second try. The path must be equal in both searches.
    QList<std::pair<QString, qint64>> searches{{bySize, facts.size}};
    if (facts.type == ZEPHArchiveTypeZIP)
        searches.prepend({QStringLiteral("(archiveUncompressedSize == %@) AND (docInfo.url == %@)"),
                          facts.uncompressedSize});
    // A comic that agrees in both sizes is found by both searches; remembering it avoids comparing
    // its pages twice.
    QSet<const ManagedObject*> seen;
    for (const auto& [format, value] : searches) {
        const PredicatePtr predicate = Predicate::parse(format, {value, facts.path}, error);
        // An absent result means that the search itself failed, with the reason in `error`.
        // Callers must tell it from a null comic, because taking a failure for "not found" would
        // add the comic a second time.
        if (!predicate) return std::nullopt;
        const std::optional<std::vector<ManagedObject*>> found =
            context.executeFetchRequest(FetchRequest(QStringLiteral("ComicBook"), predicate), error);
        if (!found) return std::nullopt;
        for (ManagedObject* comic : *found) {
            if (seen.contains(comic)) continue;
            seen.insert(comic);
            if (comicBook(comic, files)) return dynamic_cast<ComicBook*>(comic);
        }
    }
    // The cast makes an optional that holds a null pointer: the search worked and no comic
    // matches.
    return static_cast<ComicBook*>(nullptr);
}

QVariantMap ComicBookUtils::docInfoValuesFromSettings() {
    // A settings file may hand back text for a number; each value is brought
    // to its attribute's kind, which the store insists on.
    const UserDefaultsController& values = UserDefaultsController::shared();
    QVariantMap info;
    // The same name serves as the settings key and as the attribute of the ComicDocInfo record, so
    // renaming one without the other breaks the transfer. A setting that is absent or null is left
    // out of the map, and the new record then keeps what it was inserted with. A scale factor that
    // comes back as the text "1.5" is stored as the number 1.5.
    const auto take = [&](const char* key, auto convert) {
        const QVariant v = values.value(QLatin1String(key));
        if (v.isValid() && !v.isNull()) info.insert(QLatin1String(key), convert(v));
    };
    const auto integer = [](const QVariant& v) { return QVariant(v.toLongLong()); };
    const auto real = [](const QVariant& v) { return QVariant(v.toDouble()); };
    take(settings::pageMode, integer);
    take(settings::scaleMode, integer);
    take(settings::scaleFactor, real);
    take(settings::rotationAngle, real);
    take(settings::backgroundColor, [](const QVariant& v) { return QVariant(v.toByteArray()); });
    take(settings::openThumbnailsDrawer, [](const QVariant& v) { return QVariant(v.toBool()); });
    return info;
}

// Makes the records first and the cover afterwards. The first file becomes the cover, so the
// caller decides it by the order of `files`, for instance with moveCoverToFrontOfArchivedFiles().
// A cover that cannot be made does not undo the comic, which is returned without one. Saving the
// context is left to the caller.
ComicBook* ComicBookUtils::createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files,
                                                      const QVariantMap& info, bool setCoverIcon,
                                                      ManagedObjectContext& context) {
    ComicBook* comic = createComicBookFromFacts(archive, comicFileFacts(archive), files, info, context);
    if (!comic || files.isEmpty() || comic->objectsForKey(QStringLiteral("pages")).empty()) return comic;
    const bool keepDate =
        UserDefaultsController::shared().value(QLatin1String(settings::setCoverKeepLastModifiedDate)).toBool();
    adoptCover(comic, makeCover(archive, files.first(), setCoverIcon, keepDate));
    return comic;
}

// Inserts the comic and its dependent records in an order that matters, since later steps
// overwrite earlier ones: the viewing settings, then the embedded record, then what is known from
// the file itself, and last the defaults for fields still empty. The facts are taken by value
// because the size may have to be measured again on the way.
ComicBook* ComicBookUtils::createComicBookFromFacts(ZEPHArchive& archive, ComicFileFacts facts,
                                                    const ZEPHArchivedFiles& files, const QVariantMap& info,
                                                    ManagedObjectContext& context) {
    auto* comic = context.insertNewObject<ComicBook>(QStringLiteral("ComicBook"));
    ManagedObject* docInfo = context.insertNewObject(QStringLiteral("ComicDocInfo"));
    if (!comic || !docInfo) return nullptr;
    comic->setValueForKey(QStringLiteral("docInfo"), docInfo->selfValue());
    // The keys of `info` are attributes of the ComicDocInfo record. The path is set further down,
    // so a "url" in the map cannot displace the real one.
    for (auto it = info.begin(); it != info.end(); ++it) docInfo->setValueForKey(it.key(), it.value());

    if (const std::optional<QString> record = embeddedRecord(archive, facts)) {
        // Without a record in the facts, this one came from the converted XML, and the size in the
        // facts was measured before the write. Keeping the old number would make the search by
        // archiveSize miss this comic the next time.
        if (!facts.metadata) facts.size = qint64(archive.size().value_or(0));  // the record was just stored in the file
        ComicBookJSONExtensions::updateInfoFromJSONString(comic, *record);
        // Taking over the record's own stamp makes the next sync find equal times and report
        // Unchanged, rather than read the same record again.
        if (const auto stamp = ComicBookJSONExtensions::lastModifiedTimeOfJSONString(*record))
            comic->setValueForKey(QStringLiteral("lastModifiedMetadata"), *stamp);
    }

    comic->setValueForKey(QStringLiteral("dateAdded"), QDateTime::currentDateTimeUtc());
    comic->setValueForKey(QStringLiteral("archiveType"), qint64(facts.type));
    comic->setValueForKey(QStringLiteral("archiveSize"), facts.size);
    comic->setValueForKey(QStringLiteral("archiveUncompressedSize"), facts.uncompressedSize);
    const UserDefaultsController& values = UserDefaultsController::shared();
    // The defaults only fill a gap: a language or country that came with the record stays.
    if (!comic->objectForKey(QStringLiteral("language")))
        if (ManagedObject* language = defaultLanguage(context, values))
            comic->setValueForKey(QStringLiteral("language"), language->selfValue());
    if (!comic->objectForKey(QStringLiteral("country")))
        if (ManagedObject* country = defaultCountry(context, values))
            comic->setValueForKey(QStringLiteral("country"), country->selfValue());

    docInfo->setValueForKey(QStringLiteral("url"), facts.path);
    // A title from the record is kept. Otherwise the file name up to its last dot is used:
    // "Saga.v1.cbz" gives "Saga.v1".
    if (isNullValue(comic->valueForKey(QStringLiteral("title"))))
        comic->setValueForKey(QStringLiteral("title"), QFileInfo(facts.path).completeBaseName());

    // The blob is inserted still without data, because adoptCover() fills an existing one and
    // throws the cover file away when the comic has none.
    if (ManagedObject* cover = context.insertNewObject(QStringLiteral("BinaryBlob")))
        comic->setValueForKey(QStringLiteral("coverThumbnail"), cover->selfValue());
    for (qsizetype i = 0; i < files.size(); ++i) {
        ManagedObject* page = context.insertNewObject(QStringLiteral("ComicPage"));
        if (!page) break;
        page->setValueForKey(QStringLiteral("name"), files[i].name());
        page->setValueForKey(QStringLiteral("uncompressedSize"), qint64(files[i].uncompressedSize()));
        // Pages count from 1 in the order of `files`: the entry at index 0 gets displayOrder 1.
        page->setValueForKey(QStringLiteral("displayOrder"), qint64(i + 1));
        page->setValueForKey(QStringLiteral("book"), comic->selfValue());
    }
    return comic;
}

namespace {

// The stamp a record is written with, to the second: what the file will say.
QDateTime recordStamp(const QDateTime& when) { return parseDateText(dateText(when)).value_or(QDateTime()); }

// Stores the comic's record stamped `stamp` in the archive; false with the
// reason in `error`.
bool writeRecord(ManagedObject* comic, ZEPHArchive& archive, const QDateTime& stamp,
                 const std::optional<QString>& fileRecord, const ComicRecordMaker& makeRecord, Error* error) {
    const QString path = archive.path();
    // A caller's own maker replaces the JSON writer. Both are given the file's present record,
    // which the JSON writer needs for carrying over the "x-" keys of other programs.
    const std::optional<QString> record =
        makeRecord ? makeRecord(comic, stamp, fileRecord)
                   : ComicBookJSONExtensions::getJSONStringFromInfoWithModtime(comic, stamp, fileRecord);
    if (!record) {
        setError(error, ComicBookUtilsErrorDomain, ComicBookUtilsErrorNoRecord,
                 L("The metadata of the comic could not be written as text."), path);
        return false;
    }
    // The limit is in bytes, as the length of a ZIP comment is a 16-bit field, so the UTF-8 form
    // is measured and not the characters: 40000 letters of two bytes each make 80000 bytes and do
    // not fit. Testing before the write leaves the file as it was and gives the user a more exact
    // reason than a failed write.
    if (archive.type() == ZEPHArchiveTypeZIP && record->toUtf8().size() > ZipMaxCommentBytes) {
        setError(error, ComicBookUtilsErrorDomain, ComicBookUtilsErrorRecordTooLong,
                 L("The metadata of the comic is too long to be stored in its ZIP file."), path);
        return false;
    }
    if (!archive.writeMetadata(*record)) {
        setError(error, ComicBookUtilsErrorDomain, ComicBookUtilsErrorWriteFailed,
                 L("The metadata could not be stored in the comic file."), path);
        return false;
    }
    return true;
}

ZEPHArchivePtr archiveOfComic(const ManagedObject* comic) {
    const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
    // The shared pointer keeps the archive alive for the caller, who must hold it as long as the
    // archive is used. A comic without a stored path gives null.
    return path.isEmpty() ? nullptr : ZEPHArchiveManager::defaultManager().archiveFromPath(path);
}

}  // namespace

// Makes the cover's files without touching a record or a context; adoptCover() attaches the result
// later. Each step that fails returns what was reached so far, so a page that cannot be read or
// decoded gives an empty blobUuid, and a failing icon still leaves the thumbnail usable.
ComicCover ComicBookUtils::makeCover(const ZEPHArchive& archive, const ZEPHArchivedFile& firstPage, bool setCoverIcon,
                                     bool keepModificationDate) {
    ComicCover cover;
    const QString path = archive.path();
    // An archive without a path gets an empty cache key, as there is nothing to tell its pages
    // from those of another such archive.
    const std::optional<QByteArray> bytes = TSRUtilities::getDataForPage(
        path.isEmpty() ? QString() : ZEPHPageDataCache::pageKey(path, firstPage.name(), firstPage.uncompressedSize()),
        firstPage.name(), archive);
    if (!bytes) return cover;
    // An icon size of 0 asks for no square image, which saves making one that nobody would use.
    const std::optional<TSRThumbnailMaker::CoverImages> images =
        TSRThumbnailMaker::coverImagesForImageData(*bytes, kCoverDimension, setCoverIcon ? kIconDimension : 0);
    if (!images) return cover;
    // The data file exists on disk from here on, though no record refers to it yet. Whoever
    // receives the cover must pass it to adoptCover(), which either attaches the file or removes
    // it.
    if (const std::optional<QString> uuid = BinaryBlob::writeDataFile(images->thumbnail)) cover.blobUuid = *uuid;
    if (!setCoverIcon || images->square.isNull()) return cover;
    // Read before the icon is set, since afterwards the earlier date could no longer be learned.
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!TSRUtilities::setCustomIcon(images->square, path)) return cover;
    // Storing the icon leaves the file alone here; should that ever change,
    // the date goes back to what it was.
    if (keepModificationDate && modified.isValid() && QFileInfo(path).lastModified() != modified) {
        // Setting a file time needs an open file. ExistingOnly keeps a comic that was moved away
        // in the meantime from being created anew as an empty file.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return cover;
}

// Ends the ownership of the file that makeCover() wrote: the comic's blob takes it over, or it is
// deleted. The delete also covers a null comic, for instance one that went away while its cover
// was being made, so that no unreferenced file stays behind.
bool ComicBookUtils::adoptCover(ManagedObject* comic, const ComicCover& cover) {
    if (cover.blobUuid.isEmpty()) return false;
    auto* blob = comic ? dynamic_cast<BinaryBlob*>(comic->objectForKey(QStringLiteral("coverThumbnail"))) : nullptr;
    if (!blob) {
        QFile::remove(BinaryBlob::filePathForUuid(cover.blobUuid));
        return false;
    }
    blob->adoptDataFile(cover.blobUuid);
    return true;
}

bool ComicBookUtils::syncMetadataWithModel(ManagedObject* comic, ComicMetadataSync* outcome, Error* error) {
    // The local pointer holds the archive for the whole sync, which gets only a reference. A null
    // comic, one without a path and one whose archive cannot be opened all end as NotWritable.
    const ZEPHArchivePtr archive = comic ? archiveOfComic(comic) : nullptr;
    if (!archive) {
        if (outcome) *outcome = ComicMetadataSync::NotWritable;
        return false;
    }
    return syncMetadataWithModel(comic, *archive, ComicMetadataSyncDirection::Both, outcome, error);
}

// Compares the stamp of the file's record with the comic's and lets the newer side win. A file
// stamped 12:00:05 against a comic at 12:00:00 is read into the comic; the other way round the
// comic is written to the file, unless the direction is FromFileOnly. A file without a record goes
// straight to the writing half. Changes to the comic stay unsaved in its context.
bool ComicBookUtils::syncMetadataWithModel(ManagedObject* comic, ZEPHArchive& archive,
                                           ComicMetadataSyncDirection direction, ComicMetadataSync* outcome,
                                           Error* error) {
    const auto answer = [outcome](ComicMetadataSync result) { return reportedSync(outcome, result); };
    if (!comic || !archive.canWriteMetadata()) return answer(ComicMetadataSync::NotWritable);

    const std::optional<QString> fileRecord = archive.metadata();
    const QDateTime merged = comic->valueForKey(QStringLiteral("lastModifiedMetadata")).toDateTime();
    if (fileRecord) {
        const qint64 fileTime = msecsOf(ComicBookJSONExtensions::lastModifiedTimeOfJSONString(*fileRecord));
        const qint64 comicTime = msecsOf(merged);
        // Plain equality works because a written stamp is cut to whole seconds on both sides. If
        // the comic kept milliseconds, it would look newer than its own file at every sync.
        if (fileTime == comicTime) return answer(ComicMetadataSync::Unchanged);
        if (fileTime > comicTime) {
            ComicBookJSONExtensions::updateInfoFromJSONString(comic, *fileRecord);
            return answer(ComicMetadataSync::ReadFromFile);
        }
    }
    // Also the answer for a file that has no record at all: with this direction the file is never
    // written.
    if (direction == ComicMetadataSyncDirection::FromFileOnly) return answer(ComicMetadataSync::LibraryNewer);

    // The stamp goes through the date text, so the comic keeps what the file
    // will say to the second.
    const QDateTime stamp = recordStamp(merged.isValid() ? merged : QDateTime::currentDateTimeUtc());
    if (!writeRecord(comic, archive, stamp, fileRecord, {}, error)) return answer(ComicMetadataSync::WriteFailed);
    // Stamped only after the write succeeded. A comic that had no stamp and could not be written
    // stays unstamped, so the next sync tries again.
    if (!merged.isValid()) comic->setValueForKey(QStringLiteral("lastModifiedMetadata"), stamp);
    return answer(ComicMetadataSync::WrittenToFile);
}

// Writes the comic's present state to its file with a new stamp, without comparing times first:
// this is for a comic that was just edited, where the library's side is meant to win.
ComicMetadataSync ComicBookUtils::updateMetadata(ManagedObject* comic, ZEPHArchive* archive,
                                                 const ComicRecordMaker& makeRecord, Error* error) {
    if (!comic) return ComicMetadataSync::NotWritable;
    const QDateTime stamp = recordStamp(QDateTime::currentDateTimeUtc());
    // Owns the archive that is opened here when the caller passed none. It is declared outside the
    // block because `archive` points into it until the write is done.
    ZEPHArchivePtr opened;
    if (!archive) {
        opened = archiveOfComic(comic);
        archive = opened.get();
    }
    bool written = false;
    if (!archive || !archive->canWriteMetadata()) {
        setError(error, ComicBookUtilsErrorDomain, ComicBookUtilsErrorWriteFailed,
                 L("The metadata could not be stored in the comic file."),
                 comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString());
    } else {
        // The file's current record is read just before it is replaced, so that what other
        // programs added to it can be carried over.
        written = writeRecord(comic, *archive, stamp, archive->metadata(), makeRecord, error);
    }
    // The stamp is set even when the write failed. The comic is then newer than its file, and a
    // later sync in both directions stores the record that could not be written now.
    comic->setValueForKey(QStringLiteral("lastModifiedMetadata"), stamp);
    return written ? ComicMetadataSync::WrittenToFile : ComicMetadataSync::WriteFailed;
}

QString ComicBookUtils::describe(ComicMetadataSync outcome) {
    // No default case, so compilers can warn when a new outcome lacks its text; the return below
    // serves a value outside the enumeration.
    switch (outcome) {
    case ComicMetadataSync::NotWritable: return QStringLiteral("not writable");
    case ComicMetadataSync::Unchanged: return QStringLiteral("unchanged");
    case ComicMetadataSync::ReadFromFile: return QStringLiteral("read from file");
    case ComicMetadataSync::WrittenToFile: return QStringLiteral("written to file");
    case ComicMetadataSync::WriteFailed: return QStringLiteral("write failed");
    case ComicMetadataSync::LibraryNewer: return QStringLiteral("library newer");
    }
    return {};
}

}  // namespace vlm
