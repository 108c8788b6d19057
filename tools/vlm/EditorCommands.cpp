// vlm edit-info: the multi-comic info editor without its window, against the
// default library. Every option given is one ticked field of the editor;
// the comics are those of the library at the paths given, in that order.
// Nothing is asked; what could not be changed is printed with the counts.
// With --then-undo the apply is then undone as Edit > Undo would undo it,
// the comics' files written back.
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <functional>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/ScriptedProgressSession.h"
#include "librarywindow/logic/MultiComicInfoEditing.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "platform/FetchRequest.h"
#include "platform/UndoManager.h"

namespace vlm::tool {
namespace {

namespace K = MultiComicKeys;

// The library record of the comic at `path`: the one that matches its
// archive, else the one stored at that location (a comic whose file is gone).
ManagedObject* comicAt(ManagedObjectContext& context, const QString& path) {
    // When an archive opens at the path, its match alone decides: without one the result is null,
    // and the stored location below is not tried.
    if (const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path)) {
        const auto found = ComicBookUtils::findComicBookForArchive(*archive, context);
        return found ? *found : nullptr;
    }
    // Reached when nothing opens as an archive at the path. The path is compared with the stored
    // docInfo.url as given, so the caller passes an absolute one.
    const auto stored = context.executeFetchRequest(
        FetchRequest(QStringLiteral("ComicBook"), Predicate::parse(QStringLiteral("docInfo.url == %@"), {path})));
    // A failed fetch and an empty one both give null here; of several records the first is taken.
    return stored && !stored->empty() ? stored->front() : nullptr;
}

int editInfo(const QStringList& args) {
    // Each option: the template edit it makes.
    struct Edit {
        QString option;
        // Runs after the editor has been given its comics, with the option's text unparsed; each
        // entry below converts it as its field needs.
        std::function<void(MultiComicInfoEditing&, const QString&)> apply;
    };
    // This list must outlive `chosen`, which keeps pointers to its entries. The order of the
    // entries does not matter: edits run in command-line order.
    const QList<Edit> edits{
        {"--title", [](MultiComicInfoEditing& e, const QString& v) { e.setTitle(v); }},
        {"--comments", [](MultiComicInfoEditing& e, const QString& v) { e.setValue(K::comments, v); }},
        {"--rating", [](MultiComicInfoEditing& e, const QString& v) { e.setValue(K::rating, v.toInt()); }},
        {"--series", [](MultiComicInfoEditing& e, const QString& v) { e.setReferenceName(K::series, v); }},
        {"--publisher", [](MultiComicInfoEditing& e, const QString& v) { e.setReferenceName(K::publisher, v); }},
        {"--genre", [](MultiComicInfoEditing& e, const QString& v) { e.setReferenceName(K::genre, v); }},
        {"--language", [](MultiComicInfoEditing& e, const QString& v) { e.setReferenceName(K::language, v); }},
        {"--country", [](MultiComicInfoEditing& e, const QString& v) { e.setReferenceName(K::country, v); }},
        {"--volume", [](MultiComicInfoEditing& e, const QString& v) { e.autoFill().setValueForKey(K::autoFillVolumeStartNumber, v); }},
        {"--volumes-from", [](MultiComicInfoEditing& e, const QString& v) {
             // Ticks the fill flag as well as setting the start number; plain --volume sets the
             // number and leaves the flag alone. --issues-from and --issue differ in the same way.
             e.autoFill().setValueForKey(K::autoFillVolumeFlag, true);
             e.autoFill().setValueForKey(K::autoFillVolumeStartNumber, v);
         }},
        {"--issue", [](MultiComicInfoEditing& e, const QString& v) { e.autoFill().setValueForKey(K::autoFillIssueStartNumber, v); }},
        {"--issues-from", [](MultiComicInfoEditing& e, const QString& v) {
             e.autoFill().setValueForKey(K::autoFillIssueFlag, true);
             e.autoFill().setValueForKey(K::autoFillIssueStartNumber, v);
         }},
        {"--date", [](MultiComicInfoEditing& e, const QString& v) {
             // The day is added to make a full date: 2009-05 is read as 2009-05-01 and stored as
             // midnight UTC, so the local time zone cannot shift it into the month before.
             e.autoFill().setValueForKey(K::autoFillPublishDate,
                                         QDateTime(QDate::fromString(v + "-01", "yyyy-MM-dd"), QTime(0, 0), QTimeZone::utc()));
         }},
        {"--step", [](MultiComicInfoEditing& e, const QString& v) {
             // The frequency goes in as an integer tag together with its flag. --step sets no date
             // itself; that comes from --date.
             e.autoFill().setValueForKey(K::autoFillPublishDateFlag, true);
             e.autoFill().setValueForKey(K::autoFillPublishDateFrequencyTag, v.toInt());
         }},
        {"--tag", [](MultiComicInfoEditing& e, const QString& v) { e.renameTag(e.addTag(), v); }},
        {"--credit", [](MultiComicInfoEditing& e, const QString& v) {
             // Each --credit adds a row of its own, so the option can be repeated. The value is
             // split at its first colon: "Ann:Writer:Cover" gives the person "Ann" and the role
             // "Writer:Cover", and without a colon the role is empty.
             KeyValueCoding* credit = e.addCredit();
             e.setCreditPerson(credit, v.section(':', 0, 0));
             e.setCreditRole(credit, v.section(':', 1));
         }},
    };
    // Keeps repeated options and their order, which a map keyed by option would lose.
    QList<std::pair<const Edit*, QString>> chosen;
    QStringList flags;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // These three take no value, so they are picked out before the table lookup, which always
        // uses up the next argument.
        if (args[i] == "--replace-tags" || args[i] == "--replace-credits" || args[i] == "--then-undo") {
            flags << args[i];
            continue;
        }
        const auto edit = std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.option == args[i]; });
        if (edit != edits.end()) {
            // Steps onto the option's value, which is taken as it stands: "--title --x" sets the
            // title "--x". An option at the very end has no value and ends in the usage text.
            if (++i >= args.size()) return usage("edit-info");
            chosen.append({&*edit, args[i]});
        } else if (args[i].startsWith("--")) {
            return usage("edit-info");
        } else {
            // Made absolute against the current folder, since both lookups in comicAt work on this
            // text.
            paths << QFileInfo(args[i]).absoluteFilePath();
        }
    }
    const bool replaces = flags.contains("--replace-tags") || flags.contains("--replace-credits");
    // A replace flag counts as an edit by itself, because it clears what the comics have.
    // --then-undo does not: alone with a path it gives the usage text.
    if (paths.isEmpty() || (chosen.isEmpty() && !replaces)) return usage("edit-info");

    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;
    QList<ManagedObject*> comics;
    for (const QString& path : paths) {
        // All paths are resolved before the editor is set up, so one unknown comic ends the
        // command with nothing changed, even if the comics before it were found.
        ManagedObject* comic = comicAt(*context, path);
        if (!comic) {
            err() << "vlm: no comic of the library at " << path << Qt::endl;
            return 1;
        }
        comics << comic;
    }

    // The undo manager the application gives its library.
    if (!context->undoManager()) context->setUndoManager(std::make_shared<UndoManager>());
    // The second member is a factory that makes a new ScriptedProgressSession on each call, so
    // progress needs no window.
    MultiComicInfoEditing editor({{}, [] { return std::make_unique<ScriptedProgressSession>(); }});
    editor.setComicsBeingEdited(comics);
    // Runs in command-line order: when an option that sets a single value is given twice, the
    // later one is applied last, while --tag and --credit add a row each time.
    for (const auto& [edit, value] : chosen) edit->apply(editor, value);
    // With the replace flags the comics' own tags or credits go.
    editor.autoFill().setValueForKey(K::deleteExistingTagsFlag, flags.contains("--replace-tags"));
    // Both delete flags are written whether or not the option was given, so the editor's own
    // starting values for them play no part.
    editor.autoFill().setValueForKey(K::deleteExistingCreditsFlag, flags.contains("--replace-credits"));
    // With --replace-tags and no --tag no edit above touches the tags, so the field is ticked
    // here. Without the flag the toggle stays as the edits left it. Credits work alike.
    if (flags.contains("--replace-tags")) editor.toggles().setValueForKey(K::tags, true);
    if (flags.contains("--replace-credits")) editor.toggles().setValueForKey(K::credits, true);
    const MultiComicApplyResult result = editor.okay();
    // Asked after okay(), when the edit has had its chance to register an undo. If there is
    // nothing to undo, the command goes on and prints "undone: no".
    const bool undo = flags.contains("--then-undo") && context->undoManager()->canUndo();
    if (undo) context->undoManager()->undo();

    Error error;
    // Saved after the undo, so with --then-undo the store receives the state that the undo left.
    // If saving fails, the counts are not printed.
    if (!context->save(&error)) return fail(error);
    out() << "applied: " << result.applied << '\n';
    out() << "missing: " << result.missing << '\n';
    out() << "read-only: " << result.readOnly << '\n';
    out() << "write failed: " << result.writeFailed << '\n';
    if (flags.contains("--then-undo")) out() << "undone: " << (undo ? "yes" : "no") << '\n';
    out().flush();
    // One comic missing, read-only or not written is enough for exit code 1, even if others were
    // applied: 3 applied and 1 read-only gives 1. An undo that did not happen leaves the code as
    // it is.
    return result.missing + result.readOnly + result.writeFailed == 0 ? 0 : 1;
}

VLM_COMMAND("edit-info",
            "PATH... [--title T] [--series S] [--publisher P] [--genre G] [--language L] [--country C] "
            "[--rating N] [--comments TEXT] [--volume N | --volumes-from N] [--issue X | --issues-from N] "
            "[--date YYYY-MM [--step 0-6]] [--tag NAME]... [--credit PERSON:ROLE]... [--replace-tags] "
            "[--replace-credits] [--then-undo]",
            "edit the metadata of the comics at the default library as the multi-comic editor does, writing "
            "each comic's file; print the counts; with --then-undo undo that edit again",
            editInfo);

}  // namespace
}  // namespace vlm::tool
