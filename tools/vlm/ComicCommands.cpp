// vlm remove, vlm locate, vlm reveal: the library window's comic commands,
// headless, against the default library. The comics are named by title and
// taken as the window's selection; the questions the commands ask are
// answered as the options say, and every alert is printed on stderr.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "library/ScriptedFilePanels.h"
#include "library/ScriptedPrompter.h"
#include "librarywindow/logic/DesktopServices.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "platform/FetchRequest.h"
#include "platform/FileSystem.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/LibraryComicServices.h"

namespace vlm::tool {
namespace {

// Answers from its script and prints every alert it is shown.
class PrintingPrompter : public ScriptedPrompter {
public:
    // Prints first, then lets the script of the base class choose the button, so the message is on
    // stderr before the command goes on.
    int runAlert(const Alert& alert) override {
        err() << alert.message << Qt::endl;
        if (!alert.informativeText.isEmpty()) err() << "  " << alert.informativeText << Qt::endl;
        return ScriptedPrompter::runAlert(alert);
    }
};

// The comics with these titles, in the order named; null after saying which
// title names no comic.
std::optional<QList<ManagedObject*>> comicsTitled(ManagedObjectContext& context, const QStringList& titles) {
    Error error;
    // One fetch covers all the titles and asks for no sort; the loop below puts the comics into
    // the order named.
    const auto found = context.executeFetchRequest(
        FetchRequest(QStringLiteral("ComicBook"), Predicate::parse(QStringLiteral("title IN %@"), {titles})), &error);
    if (!found) {
        fail(error);
        return std::nullopt;
    }
    QList<ManagedObject*> comics;
    for (const QString& title : titles) {
        bool any = false;
        // A title shared by several comics adds all of them.
        for (ManagedObject* comic : *found)
            if (comic->valueForKey(QStringLiteral("title")).toString() == title && !comics.contains(comic)) {
                comics << comic;
                any = true;
            }
        if (!any) {
            err() << "vlm: no comic titled \"" << title << '"' << Qt::endl;
            return std::nullopt;
        }
    }
    return comics;
}

// The commands over the default library with a headless document
// controller; the selection is whatever the command sets.
class ProbeCommands {
public:
    // The scope takes the prompter's address, which works because prompter is declared earlier and
    // so is constructed first and destroyed last. The services keep a reference to the context,
    // which must outlive this object.
    explicit ProbeCommands(ManagedObjectContext& context) : scope_(&prompter) {
        documents_.setLibraryServices(std::make_shared<LibraryComicServices>([&context] { return &context; }));
        LibraryComicCommands::Hooks hooks;
        // The hooks read the selection when they are called, so a command may set it after
        // construction. They capture this, so the object must stay where it was made.
        hooks.arrangedComics = [this] { return selection; };
        hooks.selectedComics = [this] { return selection; };
        commands_ = std::make_unique<LibraryComicCommands>(context, prompter, panels, fileManager_, trash_, documents_,
                                                           hooks);
    }
    // The order matters: documents are closed and their closing is waited for, then pending events
    // are delivered while the commands still exist, and only then do the commands and the library
    // services go.
    ~ProbeCommands() {
        documents_.closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        QCoreApplication::processEvents();
        commands_.reset();
        documents_.setLibraryServices(nullptr);
    }
    LibraryComicCommands& commands() { return *commands_; }

    PrintingPrompter prompter;
    ScriptedFilePanels panels;
    QList<ManagedObject*> selection;

private:
    // Does nothing, so a headless run opens no file manager.
    class NoFileManager : public FileManagerReveal {
        void revealItem(const QString&) override {}
    };
    ScopedPrompter scope_;
    ComicDocumentController documents_;
    NoFileManager fileManager_;
    FreedesktopTrash trash_;
    // Made from references to the members above, so it is declared last and would be destroyed
    // first even without the reset.
    std::unique_ptr<LibraryComicCommands> commands_;
};

int remove(const QStringList& args) {
    QStringList titles = args;
    // removeAll takes the option out wherever it stands and tells by its count whether it was
    // there; what is left are titles.
    const bool toTrash = titles.removeAll(QStringLiteral("--trash")) > 0;
    if (titles.isEmpty()) return usage("remove");
    // Declared before the probe, so the context is still there while the probe's destructor closes
    // the documents.
    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;
    const auto comics = comicsTitled(*context, titles);
    if (!comics) return 1;
    ProbeCommands probe(*context);
    probe.selection = *comics;
    // Queued before doClearComics runs, because the command takes its answer at the moment it
    // asks.
    probe.prompter.answer(toTrash ? QStringLiteral("Move to Trash") : QStringLiteral("Remove"));
    const LibraryComicCommands::Removal removal = probe.commands().doClearComics();
    out() << "removed: " << removal.removed << '\n';
    for (const QString& path : removal.notTrashed) out() << "kept: " << path << '\n';
    out().flush();
    // Success needs both a saved library and no file left behind: with one path in notTrashed the
    // exit code is 1 even though the records are gone.
    return removal.saved && removal.notTrashed.isEmpty() ? 0 : 1;
}

int locate(const QStringList& args) {
    QStringList rest = args;
    const bool relocate = rest.removeAll(QStringLiteral("--relocate")) > 0;
    if (rest.size() != 2) return usage("locate");
    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;
    const auto comics = comicsTitled(*context, {rest[0]});
    if (!comics) return 1;

    // Where every comic was, to tell which ones the locating moved.
    QHash<ManagedObject*, QString> before;
    const auto all = context->executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")));
    for (ManagedObject* comic : all.value_or(std::vector<ManagedObject*>{}))
        before.insert(comic, comic->valueForKeyPath(QStringLiteral("docInfo.fastUrl")).toString());
    {
        ProbeCommands probe(*context);
        // The script is queued in the order of the questions: the alert, the file panel, whether
        // to move the other comics, and a last confirmation.
        probe.prompter.answer(QStringLiteral("Locate"));
        // Made absolute, so a PATH relative to the working directory names the same file in the
        // library.
        probe.panels.answer({QFileInfo(rest[1]).absoluteFilePath()});
        probe.prompter.answer(relocate ? QStringLiteral("Yes") : QStringLiteral("No"));
        probe.prompter.answer(QStringLiteral("Yes"));
        probe.commands().openComics(*comics);
    }
    // The probe is gone by now, so its documents are closed and pending events delivered before
    // the record is read. The list cannot be empty, as comicsTitled fails for a title without a
    // comic. When several comics share the title, the first one is reported.
    ManagedObject* comic = comics->front();
    out() << "location: " << comic->valueForKeyPath(QStringLiteral("docInfo.fastUrl")).toString() << '\n';
    out() << "status: " << comic->valueForKey(QStringLiteral("status")).toInt() << '\n';
    // A QHash has no fixed order, so neither have the "moved" lines.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString now = it.key()->valueForKeyPath(QStringLiteral("docInfo.fastUrl")).toString();
        if (it.key() != comic && now != it.value())
            out() << "moved: " << it.key()->valueForKey(QStringLiteral("title")).toString() << " -> " << now << '\n';
    }
    // Flushed before the save, so the new location is printed even when saving fails.
    out().flush();
    Error error;
    if (!context->save(&error)) return fail(error);
    // A comic whose status is still 2 gives exit code 1, although the library was saved.
    return comic->valueForKey(QStringLiteral("status")).toInt() == 2 ? 1 : 0;
}

int reveal(const QStringList& args) {
    QStringList rest = args;
    const bool dryRun = rest.removeAll(QStringLiteral("--dry-run")) > 0;
    if (rest.size() != 1) return usage("reveal");
    // The path goes to another process over D-Bus, which has its own working directory, so it must
    // be absolute.
    const QString path = QFileInfo(rest[0]).absoluteFilePath();
    if (!FileSystem::exists(path)) {
        err() << "The original file could not be found: " << path << Qt::endl;
        return 1;
    }
    // Only builds the message; nothing is sent yet, which lets --dry-run print the call without
    // making it.
    const QDBusMessage call = FreedesktopFileManager::showItemsMessage(path);
    if (dryRun) {
        out() << "call: " << call.service() << ' ' << call.path() << ' ' << call.interface() << '.' << call.member()
              << ' ' << call.arguments().at(0).toStringList().join(QLatin1Char(' ')) << '\n';
        out() << "otherwise: " << FreedesktopFileManager::fallbackFolder(path).toString() << '\n';
        return 0;
    }
    FreedesktopFileManager manager;
    QEventLoop loop;
    bool shown = false;
    // Connected before the reveal starts, so the signal cannot be missed. The lambda captures
    // locals by reference, which holds because they outlive loop.exec.
    QObject::connect(&manager, &FreedesktopFileManager::revealFinished, &loop, [&](const QString&, bool byManager) {
        shown = byManager;
        loop.quit();
    });
    // Delayed until the loop runs. If revealFinished came before exec, its quit would have no
    // effect and the command would wait for the timeout.
    QTimer::singleShot(0, &manager, [&] { manager.revealItem(path); });
    // Bounds the wait to 30 seconds in case no signal comes.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    out() << (shown ? "shown by the file manager" : "opened the folder") << '\n';
    return 0;
}

VLM_COMMAND("remove", "[--trash] TITLE...",
            "remove the comics with these titles from the default library (--trash: with their files moved "
            "to the Trash); print what was removed and which files stayed",
            remove);
VLM_COMMAND("locate", "TITLE PATH [--relocate]",
            "open a library comic as the library window does; when its file is missing, locate it at PATH "
            "(and with --relocate move the other comics of its old folder too); print where it is now",
            locate);
VLM_COMMAND("reveal", "[--dry-run] PATH",
            "show a file in the file manager (over D-Bus, else by opening its folder); --dry-run prints "
            "the call and the folder instead",
            reveal);

}  // namespace
}  // namespace vlm::tool
