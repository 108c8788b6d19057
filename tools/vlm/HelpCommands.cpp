// vlm help-doc [TITLE]: the help documents the program ships, and one of
// them as plain text (Keyboard Controls as this build writes it).
#include <QTextDocument>

#include "VlmCommand.h"
#include "librarywindow/logic/HelpDocuments.h"

namespace vlm::tool {
namespace {

int helpDoc(const QStringList& args) {
    if (args.size() > 1) return usage("help-doc");
    // One loop serves both uses: without an argument each pass prints a line and goes on, with one
    // it passes over titles until the first match, prints that and returns.
    for (HelpDocument document : helpDocuments()) {
        const QString title = helpDocumentTitle(document);
        if (args.isEmpty()) {
            const QString resource = helpDocumentResource(document);
            // The text is loaded here just to see whether it can be read; a document that cannot
            // is marked and the listing goes on.
            out() << title << (resource.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(resource))
                  << (helpDocumentText(document) ? "" : " [missing]") << '\n';
            continue;
        }
        // The whole title must match, though in any case: "keyboard controls" finds "Keyboard
        // Controls", "keyboard" does not.
        if (title.compare(args[0], Qt::CaseInsensitive) != 0) continue;
        const auto text = helpDocumentText(document);
        if (!text) {
            err() << "vlm: the document \"" << title << "\" cannot be read" << Qt::endl;
            return 1;
        }
        // HTML goes through a QTextDocument to drop its markup; other text is printed unchanged.
        if (text->isHtml) {
            QTextDocument html;
            html.setHtml(text->text);
            out() << html.toPlainText() << '\n';
        } else {
            out() << text->text << '\n';
        }
        return 0;
    }
    // The loop also ends here after a full listing, which is a success; with a title given it
    // means that none matched.
    if (args.isEmpty()) return 0;
    err() << "vlm: no help document is called \"" << args[0] << '"' << Qt::endl;
    return 1;
}

}  // namespace

VLM_COMMAND("help-doc", "[TITLE]", "list the help documents, or print one (\"Keyboard Controls\") as plain text",
            helpDoc);

}  // namespace vlm::tool
