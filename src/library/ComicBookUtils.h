// Comic records from archives: the page list of an archive, the file-name
// patterns the program tells pages, covers, comic files, "__MACOSX" folders
// and address-mounted network volumes by, and the filters over them; the
// library record of an archive, found or made; and the metadata sync
// between a record and its comic file.
//
// The record operations run on the thread of the library context they are
// given and never save it; the caller saves. Their failures are answers,
// never exceptions: a search of the library that fails is told apart from
// finding nothing (so no duplicate record is made), and a metadata record
// that cannot be stored in the file is reported, never cut to fit.
//
// Patterns are compiled once per run on first use, each in a slot of its own;
// a pattern that fails to compile leaves its slot empty (logged), so the next
// request compiles again, and a filter given no pattern keeps nothing. Slots
// and patterns may be used from any thread.
//
// Filters answer an empty list when nothing is kept, never an absent one.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchivedFile.h"
#include "library/ComicBookRegexp.h"
#include "platform/Error.h"

namespace vlm {

class ComicBook;
class ManagedObject;
class ManagedObjectContext;

// The domain of the sync's errors (codes below); a failed search of the
// library carries the store's own error.
inline const QString ComicBookUtilsErrorDomain = QStringLiteral("ComicBookUtilsErrorDomain");
enum ComicBookUtilsErrorCode : int {
    ComicBookUtilsErrorRecordTooLong = 1,  // longer than a ZIP comment may be
    ComicBookUtilsErrorWriteFailed = 2,    // the file refused the record
    ComicBookUtilsErrorNoRecord = 3,       // the comic's record could not be written as text
};

// What a metadata sync did.
enum class ComicMetadataSync {
    NotWritable,   // no archive at the comic's location, or one that cannot hold a record
    Unchanged,     // the file's record and the comic carry the same time stamp
    ReadFromFile,  // the file's newer record was applied to the comic
    WrittenToFile, // the comic's record was stored in the file
    WriteFailed,   // the comic's record could not be made or stored
    LibraryNewer,  // (FromFileOnly) the comic's record is the newer one, left for the caller to write
};

// Which way a sync may go. FromFileOnly takes a newer record from the file
// and leaves a newer comic alone, for a caller that writes the comic's record
// right after (so the file is written once, not twice).
enum class ComicMetadataSyncDirection { Both, FromFileOnly };

// Makes a comic's record text stamped `stamp`, keeping the "x-" keys of
// `previous`; ComicBookJSONExtensions' unless a caller stands in its own.
using ComicRecordMaker = std::function<std::optional<QString>(ManagedObject* comic, const QDateTime& stamp,
                                                              const std::optional<QString>& previous)>;

// What matching and record creation take from a comic file, read once (on
// any thread, before the library is asked): where it is, its kind and sizes
// and, for a file that can hold a metadata record, that record or else its
// ComicInfo.xml.
struct ComicFileFacts {
    QString path;
    int type = 0;
    qint64 size = 0;
    qint64 uncompressedSize = 0;  // known after a listing
    bool canWriteMetadata = false;
    std::optional<QString> metadata;
    std::optional<QByteArray> comicInfoXML;  // read only when there is no record
};

// What the first page of a new comic gave: its cover thumbnail, already in a
// cover file of its own (named by blobUuid; empty when there is none).
struct ComicCover {
    QString blobUuid;
};

class ComicBookUtils {
public:
    ComicBookUtils() = delete;

    // Any name containing "__MACOSX".
    static ComicBookRegexpPtr regexpForMACOSXMetadata();
    // Page image names (gif, jpeg, jpg, png, tif, tiff, bmp).
    static ComicBookRegexpPtr regexpForValidImageFilenames();
    // Page image names ending in "cover" or "cvr".
    static ComicBookRegexpPtr regexpForCoverFilenames();
    // Comic file names (zip, rar, cbz, cbr, pdf).
    static ComicBookRegexpPtr regexpForComicFilenames();
    // Whether the path lies on a volume mounted under a dotted IPv4 address
    // ("/Volumes/192.168.0.5/...").
    static bool isPathIPAddressMountedVolume(const QString& path);

    // The texts that match (or, with `inverse`, do not match) the pattern, in
    // their order. A text whose match fails outright is kept on neither side.
    static QStringList filterArray(const QStringList& texts, const ComicBookRegexpPtr& regexp,
                                   bool inverse = false);
    static QStringList filterArrayMatchingRegexp(const QStringList& texts, const ComicBookRegexpPtr& regexp) {
        return filterArray(texts, regexp, false);
    }
    static QStringList filterArrayNotMatchingRegexp(const QStringList& texts, const ComicBookRegexpPtr& regexp) {
        return filterArray(texts, regexp, true);
    }
    // The same over objects by the text at `key` (an empty key: the objects
    // themselves); objects whose value is not text are dropped.
    static QVariantList filterArray(const QVariantList& objects, const QString& key,
                                    const ComicBookRegexpPtr& regexp, bool inverse = false);
    // Entries by their names.
    static ZEPHArchivedFiles filterArray(const ZEPHArchivedFiles& files, const ComicBookRegexpPtr& regexp,
                                         bool inverse = false);

    // The page entries in reading order: sorted by name (compareNumerically,
    // stable), images only, "__MACOSX" entries dropped. Empty when there are
    // none or the listing fails (then `error` tells why).
    static ZEPHArchivedFiles sortAndFilterFilenamesInArchive(ZEPHArchive& archive, Error* error = nullptr);
    static ZEPHArchivedFiles sortAndFilterFilenames(const ZEPHArchivedFiles& entries);
    // Moves the one entry named like a cover to the front; with none or
    // several, the order stays.
    static void moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles& files);

    // Whether the comic's pages are exactly these entries: as many pages as
    // entries (hidden pages count), every page name among the entry names.
    static bool comicBook(const ManagedObject* comic, const ZEPHArchivedFiles& files);
    // The library record of an archive: a comic of the archive's size (for a
    // ZIP, of its file or uncompressed size) at its path whose pages match
    // the page entries; the first in fetch order. A null comic when none
    // matches; absent when the library could not be searched (`error` says
    // why). `outFiles` always receives the page entries.
    static std::optional<ComicBook*> findComicBookForArchive(ZEPHArchive& archive, ManagedObjectContext& context,
                                                             ZEPHArchivedFiles* outFiles = nullptr,
                                                             Error* error = nullptr);
    // The same for a file read already: its facts and its page entries.
    static std::optional<ComicBook*> findComicBookForFiles(const ComicFileFacts& facts, const ZEPHArchivedFiles& files,
                                                           ManagedObjectContext& context, Error* error = nullptr);
    // The facts of an archive (listed first, for a ZIP's uncompressed size);
    // without `withMetadata` the record and ComicInfo.xml are not read.
    static ComicFileFacts comicFileFacts(ZEPHArchive& archive, bool withMetadata = true);
    // A new comic for the archive with `files` as its pages in that order:
    // reading state (with `info` set on it by key), the file's metadata
    // record (or its ComicInfo.xml, converted and stored in the file) when
    // the file can be written, sizes and kind, the default language and
    // country of the settings where the record set none, the file name as
    // title where it set none, a cover thumbnail from the first page and,
    // with `setCoverIcon`, the file's icon. Null only when the records could
    // not be inserted.
    static ComicBook* createComicBookFromArchive(ZEPHArchive& archive, const ZEPHArchivedFiles& files,
                                                 const QVariantMap& info, bool setCoverIcon,
                                                 ManagedObjectContext& context);
    // createComicBookFromArchive in its parts, for an import that makes the
    // covers of many comics on other threads. The records from the facts,
    // with an empty cover: a ComicInfo.xml record is converted and stored in
    // the file here, so only the context's thread writes to a comic file.
    static ComicBook* createComicBookFromFacts(ZEPHArchive& archive, ComicFileFacts facts,
                                               const ZEPHArchivedFiles& files, const QVariantMap& info,
                                               ManagedObjectContext& context);
    // The cover of a new comic from its first page (through the page-data
    // cache, which keeps the page), decoded once: the thumbnail in a cover
    // file of its own and, with `setCoverIcon`, the file's icon, the file's
    // modification date kept when `keepModificationDate`. Touches no record:
    // safe on any thread. A cover that cannot be made is an empty one.
    static ComicCover makeCover(const ZEPHArchive& archive, const ZEPHArchivedFile& firstPage, bool setCoverIcon,
                                bool keepModificationDate);
    // Takes the cover as the comic's (on the context's thread); false, with
    // its file removed, when the comic has no cover record to take it.
    static bool adoptCover(ManagedObject* comic, const ComicCover& cover);
    // The viewing options the settings give new comics, as reading-state values.
    static QVariantMap docInfoValuesFromSettings();
    // Brings the comic and the metadata record in its file in step: the
    // newer time stamp wins, a file without a record receives the comic's.
    // True for Unchanged, ReadFromFile and WrittenToFile.
    static bool syncMetadataWithModel(ManagedObject* comic, ComicMetadataSync* outcome = nullptr,
                                      Error* error = nullptr);
    // The same on the comic's archive, already opened by the caller (at the
    // comic's location), in the given direction. True also for LibraryNewer.
    static bool syncMetadataWithModel(ManagedObject* comic, ZEPHArchive& archive,
                                      ComicMetadataSyncDirection direction = ComicMetadataSyncDirection::Both,
                                      ComicMetadataSync* outcome = nullptr, Error* error = nullptr);
    // Leaving a comic whose metadata was edited: its record, stamped now and
    // keeping the "x-" keys of the file's record, goes into the file of
    // `archive` (opened at "docInfo.url" when null). The comic's
    // lastModifiedMetadata becomes that stamp, to the second, whether or not
    // the file took the record: a file that refused it then holds the older
    // record, so the next sync writes the comic's again instead of taking
    // the file's (which would drop the edit). WrittenToFile, or WriteFailed
    // with `error` saying why (the file can no longer be written, the record
    // could not be made or stored). Call it only for a comic that was
    // editable (its file could hold a record) when its edit began.
    static ComicMetadataSync updateMetadata(ManagedObject* comic, ZEPHArchive* archive = nullptr,
                                            const ComicRecordMaker& makeRecord = {}, Error* error = nullptr);
    static QString describe(ComicMetadataSync outcome);
};

}  // namespace vlm
