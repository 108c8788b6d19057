// Sub-commands over comic records: the page list of a comic, and the
// library record of one comic at the default library.
#include <QCoreApplication>
#include <QFileInfo>

#include "ArchiveOpen.h"
#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "library/ComicAppDelegate.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/LibraryModel.h"
#include "library/Prompter.h"
#include "library/SettingsKeys.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UserDefaults.h"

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

// Finds or makes the record of the comic at PATH, syncs its metadata with
// the file and saves: "record: found|created", "title: ...", "pages: N",
// "sync: <outcome>".
int add(const QStringList& args) {
    if (args.size() != 1) return usage("add");
    int rc = 0;
    const ZEPHArchivePtr archive = openArchive(QFileInfo(args[0]).absoluteFilePath(), &rc);
    if (!archive) return rc;

    // The probe asks no one, so `add` never upgrades an older library.
    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;

    Error error;
    ZEPHArchivedFiles files;
    const std::optional<ComicBook*> found = ComicBookUtils::findComicBookForArchive(*archive, *context, &files, &error);
    if (!found) return fail(error);
    ComicBook* comic = *found;
    if (!comic) {
        ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
        const bool icon = UserDefaultsController::shared().value(QLatin1String(settings::setCoverAsCustomIcon)).toBool();
        comic = ComicBookUtils::createComicBookFromArchive(*archive, files, ComicBookUtils::docInfoValuesFromSettings(),
                                                           icon, *context);
        if (!comic) return fail(Error{QStringLiteral("vlm"), 1, QStringLiteral("no record could be made"), args[0], {}, {}});
    }
    ComicMetadataSync outcome = ComicMetadataSync::NotWritable;
    Error syncError;
    ComicBookUtils::syncMetadataWithModel(comic, &outcome, &syncError);
    if (!context->save(&error)) return fail(error);

    out() << "record: " << (*found ? "found" : "created") << '\n';
    out() << "title: " << comic->valueForKey(QStringLiteral("title")).toString() << '\n';
    out() << "pages: " << comic->numPages() << '\n';
    out() << "sync: " << ComicBookUtils::describe(outcome);
    if (!syncError.isNull()) out() << " (" << syncError.describe() << ')';
    out() << '\n';
    out().flush();
    return 0;
}

VLM_COMMAND("pages", "PATH", "a comic's pages in reading order, the cover first", pages);
VLM_COMMAND("add", "PATH",
            "find or make the library record of a comic at the default library, sync its metadata; "
            "print its title, page count and sync outcome",
            add);

}  // namespace
}  // namespace vlm::tool
