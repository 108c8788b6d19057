// vlm spreads PATH [--mode 0|1|2] [--cover-single|--cover-paired]: the
// spreads a reading window shows for a comic, one a line, with the pages of
// each. A page is oversized (it stands alone) when it is wider than tall, as
// the page loader finds it; the page order is the reader's.
#include <QBuffer>
#include <QImageReader>

#include "ArchiveOpen.h"
#include "VlmCommand.h"
#include "library/ComicBookUtils.h"
#include "reader/logic/ComicPageRange.h"

namespace vlm::tool {
namespace {

// Parses the arguments, opens the archive, puts its pages in reading order with the cover moved to
// the front, measures each page, then prints a line for each range that spreadsOfList yields. The
// flags in `oversized` run parallel to `pages`, so the order must be settled before measuring
// starts. Bad arguments return 2 before the archive is opened, and a failed open returns the code
// left in `rc`.
int spreads(const QStringList& args) {
    QString path;
    unsigned mode = 1;
    bool coverSingle = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A trailing --mode with no value fails this test, matches no later branch because of its
        // leading dashes, and ends in the usage error.
        if (a == "--mode" && i + 1 < args.size()) {
            bool ok = false;
            const uint value = args[++i].toUInt(&ok);
            if (!ok || value > 2) return usage("spreads");
            mode = value;
        } else if (a == "--cover-single") {
            coverSingle = true;
        } else if (a == "--cover-paired") {
            coverSingle = false;
        } else if (path.isEmpty() && !a.startsWith("--")) {
            path = a;
        } else {
            return usage("spreads");
        }
    }
    if (path.isEmpty()) return usage("spreads");

    int rc = 0;
    const ZEPHArchivePtr archive = openArchive(path, &rc);
    if (!archive) return rc;
    Error error;
    const std::optional<ZEPHArchivedFiles> listing = archive->archivedFiles(&error);
    if (!listing) return fail(error);
    ZEPHArchivedFiles pages = ComicBookUtils::sortAndFilterFilenames(*listing);
    ComicBookUtils::moveCoverToFrontOfArchivedFiles(pages);

    std::vector<bool> oversized;
    for (const ZEPHArchivedFile& page : pages) {
        const std::optional<QByteArray> bytes = archive->extractArchivedFile(page);
        // A page that cannot be extracted keeps this invalid size and counts as not oversized; it
        // still gets a flag, since skipping it would shift the later indices.
        QSize size;
        if (bytes) {
            QBuffer buffer;
            buffer.setData(*bytes);
            buffer.open(QIODevice::ReadOnly);
            size = QImageReader(&buffer).size();
        }
        // Strictly wider: 2400x1800 gives true, 1800x1800 and 1200x1800 give false.
        oversized.push_back(size.isValid() && size.height() > 0 && size.width() > size.height());
    }
    const auto isOversized = [&](unsigned i) { return i < oversized.size() && oversized[i]; };
    for (const PageRange& range : spreadsOfList(unsigned(pages.size()), isOversized, mode, coverSingle)) {
        QStringList names;
        // end() is exclusive: location 3 with end 5 names pages[3] and pages[4].
        for (unsigned i = range.location; i < range.end(); ++i)
            names << pages[i].name() + (oversized[i] ? QStringLiteral(" (oversized)") : QString());
        out() << describePageRange(range) << '\t' << names.join(QStringLiteral(", ")) << '\n';
    }
    return 0;
}

VLM_COMMAND("spreads", "PATH [--mode 0|1|2] [--cover-single|--cover-paired]",
            "print the spreads a reading window shows for a comic (default: two-page mode, cover alone)",
            spreads);

}  // namespace
}  // namespace vlm::tool
