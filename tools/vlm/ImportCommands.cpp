// vlm import: the library import, headless, against the default library.
// Nothing is asked: the progress session never stops, so every comic found is
// taken in hand; the counts are printed at the end.
#include <QFileInfo>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "library/ComicIndexer.h"
#include "library/Group.h"
#include "library/ManualGroup.h"
#include "library/ScriptedProgressSession.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"

namespace vlm::tool {
namespace {

// The switch has no default, so compilers can warn about an outcome added without a name; a value
// outside the enumerators gives an empty string.
QString outcomeName(ComicImportResult::Outcome outcome) {
    switch (outcome) {
    case ComicImportResult::Outcome::Finished: return QStringLiteral("finished");
    case ComicImportResult::Outcome::Kept: return QStringLiteral("stopped, kept");
    case ComicImportResult::Outcome::Discarded: return QStringLiteral("stopped, discarded");
    case ComicImportResult::Outcome::Stopped: return QStringLiteral("stopped by a failed save");
    case ComicImportResult::Outcome::NotRun: return QStringLiteral("not run");
    }
    return {};
}

// The reading list of that name, made (and saved) when there is none.
ManualGroup* readingList(ManagedObjectContext& context, const QString& name, bool* created, Error* error) {
    // Matches on priority as well as name, so a group of the same name with another priority is
    // not taken for the reading list.
    FetchRequest request(QStringLiteral("ManualGroup"),
                         Predicate::parse(QStringLiteral("(name == %@) AND (priority == %@)"),
                                          {name, Group::kReadingListPriority}));
    const auto found = context.executeFetchRequest(request, error);
    if (!found) return nullptr;
    // With several matches the first is used. The cast gives null if the object is not a
    // ManualGroup, and in that case `error` is left unset.
    if (!found->empty()) return dynamic_cast<ManualGroup*>(found->front());
    auto* list = context.insertNewObject<ManualGroup>(QStringLiteral("ManualGroup"));
    if (!list) return nullptr;
    list->setName(name);
    list->setPriority(Group::kReadingListPriority);
    // The new list is saved before the import begins, and *created is set only once that save has
    // succeeded.
    if (!context.save(error)) return nullptr;
    *created = true;
    return list;
}

int import(const QStringList& args) {
    QStringList paths;
    QString listName;
    bool hasList = false;
    // Has three states: unset passes no override to the indexer, while --no-subfolders sets it to
    // false.
    std::optional<bool> recursive;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--list")) {
            // Steps onto the option's value, so the name is not read as a path on the next pass. A
            // missing or empty name is a usage error.
            if (++i >= args.size() || args[i].isEmpty()) return usage("import");
            listName = args[i];
            hasList = true;
        } else if (args[i] == QLatin1String("--no-subfolders")) {
            recursive = false;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage("import");
        } else {
            paths << QFileInfo(args[i]).absoluteFilePath();
        }
    }
    // Checked before the library is opened, so a faulty command line ends without touching it.
    if (paths.isEmpty()) return usage("import");

    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;

    Error error;
    ManualGroup* list = nullptr;
    bool created = false;
    // The list is looked up only when --list was given; otherwise `list` stays null, which is
    // passed on to the indexer and later leaves out the "list:" line.
    if (hasList && !(list = readingList(*context, listName, &created, &error))) {
        // readingList() can return null without an error, for instance when the insert gives no
        // object, so a general one is supplied.
        if (error.isNull()) error = Error{QStringLiteral("vlm"), 1, QStringLiteral("the reading list could not be made"), {}, {}, {}};
        return fail(error);
    }

    // The indexer is a shared instance, so the context, the session factory and the subfolder
    // choice are all set before the run starts.
    ComicIndexer& indexer = ComicIndexer::sharedInstance();
    indexer.setManagedObjectContext(context);
    indexer.setProgressSessionFactory([] { return std::make_unique<ScriptedProgressSession>(); });
    indexer.setImportFromSubfoldersOverride(recursive);
    const ComicImportResult result = indexer.indexComicArchivesAtPaths(paths, list);

    out() << "comics: " << result.comics << '\n';
    out() << "imported: " << result.imported << '\n';
    out() << "duplicates: " << result.duplicates << '\n';
    out() << "skipped: " << result.skipped << '\n';
    out() << "without pages: " << result.withoutPages << '\n';
    if (list)
        out() << "list: " << listName << (created ? " (new)" : "") << ", " << result.addedToList << " added\n";
    out() << "outcome: " << outcomeName(result.outcome) << '\n';
    out().flush();
    // The counts are printed first, so they appear even when the import ends with an error.
    if (!result.error.isNull()) return fail(result.error);
    // Finished is the one outcome that exits with 0; a stopped import gives 1 even if its comics
    // were kept.
    return result.outcome == ComicImportResult::Outcome::Finished ? 0 : 1;
}

VLM_COMMAND("import", "PATH... [--list NAME] [--no-subfolders]",
            "import comic files and folders into the default library (into a reading list, made when "
            "missing); print the counts",
            import);

}  // namespace
}  // namespace vlm::tool
