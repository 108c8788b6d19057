// Sub-commands over comic records: the page list of a comic.
#include "ArchiveOpen.h"
#include "VlmCommand.h"
#include "library/ComicBookUtils.h"

namespace vlm::tool {
namespace {

// "pages: N", "cover: NAME" (or "cover: none"), then one line per page in
// reading order: display order, uncompressed size, name.
int pages(const QStringList& args) {
    if (args.size() != 1) return usage("pages");
    int rc = 0;
    const ZEPHArchivePtr archive = openArchive(args[0], &rc);
    if (!archive) return rc;
    Error error;
    ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenamesInArchive(*archive, &error);
    if (!error.isNull()) return fail(error);
    ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
    out() << "pages: " << files.size() << '\n';
    out() << "cover: " << (files.isEmpty() ? QStringLiteral("none") : files.first().name()) << '\n';
    for (qsizetype i = 0; i < files.size(); ++i)
        out() << (i + 1) << '\t' << files[i].uncompressedSize() << '\t' << files[i].name() << '\n';
    out().flush();
    return 0;
}

VLM_COMMAND("pages", "PATH", "a comic's pages in reading order, the cover first", pages);

}  // namespace
}  // namespace vlm::tool
