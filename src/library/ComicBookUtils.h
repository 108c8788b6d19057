// Comic records from archives: the page list of an archive, the file-name
// patterns the program tells pages, covers, comic files, "__MACOSX" folders
// and address-mounted network volumes by, and the filters over them.
//
// Patterns are compiled once per run on first use, each in a slot of its own;
// a pattern that fails to compile leaves its slot empty (logged), so the next
// request compiles again, and a filter given no pattern keeps nothing. Slots
// and patterns may be used from any thread.
//
// Filters answer an empty list when nothing is kept, never an absent one.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchivedFile.h"
#include "library/ComicBookRegexp.h"
#include "platform/Error.h"

namespace vlm {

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
};

}  // namespace vlm
