// Probe commands of the comics table's logic: copying comics into a folder
// under names made from their titles, and the rating a pointer sets.
#include <QFileInfo>

#include "VlmCommand.h"
#include "library/ScriptedProgressSession.h"
#include "librarywindow/logic/ComicCopyToFolder.h"
#include "librarywindow/logic/FiveStarRating.h"

namespace vlm::tool {
namespace {

// copy-to-folder DEST PATH[=TITLE]...: a comic without "=TITLE" is named
// after its file.
int copyToFolder(const QStringList& args) {
    if (args.size() < 2) return usage("copy-to-folder");
    const QString destination = args.first();
    if (!QFileInfo(destination).isDir()) {
        err() << "vlm: not a folder: " << destination << Qt::endl;
        return 1;
    }
    QList<ComicCopyToFolder::Item> items;
    for (const QString& arg : args.mid(1)) {
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        items.push_back(equals < 0 ? ComicCopyToFolder::Item{QString(), arg}
                                   : ComicCopyToFolder::Item{arg.mid(equals + 1), arg.left(equals)});
    }
    ScriptedProgressSession session;
    const ComicCopyToFolder::Result result = ComicCopyToFolder::copyItems(items, destination, session);
    for (const QString& copy : result.copies) out() << copy << '\n';
    const Alert summary = ComicCopyToFolder::summaryAlert(destination, result);
    out() << summary.message << '\n' << summary.informativeText << '\n';
    return result.failed == 0 ? 0 : 1;
}

// rating-at WIDTH X...: the rating a pointer at X (from the cell's left edge)
// sets in a rating cell WIDTH points wide.
int ratingAt(const QStringList& args) {
    if (args.size() < 2) return usage("rating-at");
    bool ok = false;
    const float width = args.first().toFloat(&ok);
    if (!ok) return usage("rating-at");
    for (const QString& arg : args.mid(1)) {
        const float x = arg.toFloat(&ok);
        if (!ok) return usage("rating-at");
        out() << arg << ' ' << FiveStarRating::ratingAtX(x, 0, width) << '\n';
    }
    out() << "slots " << FiveStarRating::starSlots(QRectF(0, 0, width, width)).size() << '\n';
    return 0;
}

VLM_COMMAND("copy-to-folder", "DEST PATH[=TITLE]...",
            "copy comics into a folder under names made from their titles; prints the copies and the summary",
            copyToFolder);
VLM_COMMAND("rating-at", "WIDTH X...", "the rating a pointer at each X sets in a rating cell WIDTH points wide",
            ratingAt);

}  // namespace
}  // namespace vlm::tool
