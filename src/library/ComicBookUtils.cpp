// The patterns live in process-wide slots guarded by a mutex each: a slot is
// filled once, or tried again while compiling fails. Sorting encodes each
// name once into its numeric sort key rather than comparing at every step.
#include "library/ComicBookUtils.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "archives/ZEPHArchiveErrors.h"
#include "platform/KeyValue.h"
#include "platform/StringCompare.h"

namespace vlm {
namespace {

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

enum Pattern { MacOSX, IPVolume, Image, Cover, Comic, PatternCount };

PatternSlot& slot(Pattern p) {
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
    switch (regexp.match(text)) {
    case ComicBookRegexp::Match::Matched: return !inverse;
    case ComicBookRegexp::Match::NotMatched: return inverse;
    case ComicBookRegexp::Match::Failed: return false;
    }
    return false;
}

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
        const QVariant value = key.isEmpty() ? object : valueForKeyPath(object, key);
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

ZEPHArchivedFiles ComicBookUtils::sortAndFilterFilenames(const ZEPHArchivedFiles& entries) {
    const ZEPHArchivedFiles images = filterArray(sortedByName(entries), regexpForValidImageFilenames());
    return filterArray(images, regexpForMACOSXMetadata(), true);
}

ZEPHArchivedFiles ComicBookUtils::sortAndFilterFilenamesInArchive(ZEPHArchive& archive, Error* error) {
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

void ComicBookUtils::moveCoverToFrontOfArchivedFiles(ZEPHArchivedFiles& files) {
    const ComicBookRegexpPtr cover = regexpForCoverFilenames();
    if (!cover) return;
    qsizetype found = -1;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!cover->matches(files[i].name())) continue;
        if (found >= 0) return;  // several covers: the sorted order stands
        found = i;
    }
    if (found > 0) files.move(found, 0);
}

}  // namespace vlm
