// vlm open PATH: opens a comic as a document against the default library,
// headless, as a reading window would, prints what its record then says
// (page count, reading count, what the metadata exchange did), closes it and
// saves the library as quitting would.
#include <QCoreApplication>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/LibraryComicServices.h"

namespace vlm::tool {
namespace {

const char* describe(ComicDocument::MetadataSync sync) {
    switch (sync) {
    case ComicDocument::MetadataSync::NotWritable: return "not writable";
    case ComicDocument::MetadataSync::Unchanged: return "unchanged";
    case ComicDocument::MetadataSync::Imported: return "read from file";
    case ComicDocument::MetadataSync::Exported: return "written to file";
    case ComicDocument::MetadataSync::ExportFailed: return "write failed";
    }
    return "unknown";
}

int openComic(const QStringList& args) {
    if (args.size() != 1) return usage("open");
    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;
    ComicDocumentController& controller = ComicDocumentController::sharedDocumentController();
    controller.setLibraryServices(
        std::make_shared<LibraryComicServices>([&library] { return library.delegate().managedObjectContext(); }));
    struct Detach {
        ComicDocumentController& c;
        ~Detach() {
            c.closeAllDocuments();
            ComicDocument::waitForClosedDocuments();
            QCoreApplication::processEvents();
            c.setLibraryServices(nullptr);
        }
    } detach{controller};

    Error error;
    ComicDocument* document = controller.openDocumentWithContentsOfPath(args[0], false, &error);
    if (!document) return fail(error);
    // The page jobs the opening queued get their turn, as under a window.
    QCoreApplication::processEvents();
    ManagedObject* book = document->comicBook();
    out() << "title: " << book->valueForKey(QStringLiteral("title")).toString() << '\n';
    out() << "pages: " << book->valueForKey(QStringLiteral("numPages")).toInt() << '\n';
    out() << "reading count: " << book->valueForKey(QStringLiteral("readingCount")).toInt() << '\n';
    out() << "metadata: " << describe(document->metadataSync()) << '\n';
    document->close();
    if (!context->save(&error)) return fail(error);
    return 0;
}

VLM_COMMAND("open", "PATH",
            "open a comic as a document against the default library; print its page count, reading count "
            "and metadata sync, then close it",
            openComic);

}  // namespace
}  // namespace vlm::tool
