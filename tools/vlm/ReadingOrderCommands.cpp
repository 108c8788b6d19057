// vlm reading-order: the order a reading window opened before the library
// window (at launch, `vellumine COMIC`) steps through with its next and
// previous comic, on the default library and its saved window layout:
// prints "count: N" and the titles in that order; with --around TITLE only
// the comics before and after the first comic of that title ("previous:"
// and "next:", empty at either end). Nothing is stored.
#include <algorithm>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "librarywindow/window/LibraryReadingNavigator.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocumentController.h"

namespace vlm::tool {
namespace {

QString titleOf(const ManagedObject* comic) { return comic ? comic->valueForKey("title").toString() : QString(); }

int readingOrder(const QStringList& args) {
    std::optional<QString> around;
    std::optional<qint64> limit;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage("reading-order");
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--around")) {
            around = value;
        } else if (args[i] == QLatin1String("--limit")) {
            bool ok = false;
            limit = value.toLongLong(&ok);
            if (!ok || *limit < 0) return usage("reading-order");
        } else {
            return usage("reading-order");
        }
    }

    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;
    ComicDocumentController documents;
    LibraryReadingNavigator navigator(*context, documents, UserDefaults::standard());
    const QList<ManagedObject*>& order = navigator.arrangedComics();

    if (around) {
        const auto found = std::find_if(order.cbegin(), order.cend(),
                                        [&](const ManagedObject* comic) { return titleOf(comic) == *around; });
        if (found == order.cend()) {
            err() << "vlm: no comic titled " << *around << " in the order" << Qt::endl;
            return 1;
        }
        out() << "previous: " << titleOf(previousComicBookFor(*found, order)) << '\n'
              << "next: " << titleOf(nextComicBookFor(*found, order)) << '\n';
    } else {
        out() << "count: " << order.size() << '\n';
        const qsizetype shown = limit ? std::min<qsizetype>(*limit, order.size()) : order.size();
        for (qsizetype i = 0; i < shown; ++i) out() << titleOf(order[i]) << '\n';
    }
    out().flush();
    return 0;
}

}  // namespace

VLM_COMMAND("reading-order", "[--around TITLE] [--limit N]",
            "the order a reading window opened before the library window steps through (the library list in "
            "its stored sort, as the window would open); print the count and titles, or the comics before and "
            "after TITLE",
            readingOrder);

}  // namespace vlm::tool
