/*
 * Builds a working library in the private home and connects LibraryComicCommands to the fixture's
 * lists and counters through hooks. Comics are made from real ZIP files, by way of the archive
 * manager and into the delegate's context, which the documents and the commands share. Tests fill
 * the lists, run a command and read what the hooks recorded. The lists are read at each call, but
 * the trash, the progress sessions and the accessory view are taken when the commands are first
 * made, so they must be set before that.
 */
#include "CommandsLibrary.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "TableFixtures.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "library/ScriptedProgressSession.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/LibraryComicServices.h"

namespace vlm::test {

std::optional<QString> FakeTrash::moveToTrash(const QString& path, Error* error) {
    asked << path;
    // Success returns a made-up path and leaves the error untouched; a refusal fills in the error
    // and returns no path.
    if (!fail) return path + QStringLiteral(" (in the Trash)");
    setError(error, QStringLiteral("FileSystemErrorDomain"), 28, QStringLiteral("The Trash is full"), path);
    return std::nullopt;
}

CommandsLibrary::CommandsLibrary() {
    LibraryModel::registerModel();
    ComicAppDelegate::initialize();
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] {};
    delegate = std::make_unique<ComicAppDelegate>(hooks);
    // The context is looked up through the delegate at each call. The lambda holds this object, so
    // the destructor takes the services away again.
    documents.setLibraryServices(
        std::make_shared<LibraryComicServices>([this] { return delegate->managedObjectContext(); }));
    sessions = [] { return std::make_unique<ScriptedProgressSession>(); };
}

// Documents close first, while the services and the delegate's context still exist. The commands,
// which were given references to members of this object, go next.
CommandsLibrary::~CommandsLibrary() {
    closeDocuments();
    commands_.reset();
    documents.setLibraryServices(nullptr);
}

ManagedObjectContext& CommandsLibrary::context() { return *delegate->managedObjectContext(); }

ManagedObject* CommandsLibrary::addComic(const QString& relative, int pages, const QString& title) {
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(writeZipComic(path, pages)) << path.toStdString();
    const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    EXPECT_TRUE(archive) << path.toStdString();
    // The EXPECT above records the failure but does not stop, so this return keeps a null archive
    // from being dereferenced. The caller then gets a null comic.
    if (!archive) return nullptr;
    ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenamesInArchive(*archive);
    ManagedObject* comic = ComicBookUtils::createComicBookFromArchive(
        *archive, files, ComicBookUtils::docInfoValuesFromSettings(), false, context());
    // Set before the save, so that the title is stored along with the new comic.
    if (comic && !title.isEmpty()) comic->setValueForKey("title", title);
    EXPECT_TRUE(context().save());
    return comic;
}

LibraryComicCommands& CommandsLibrary::commands() {
    if (commands_) return *commands_;
    LibraryComicCommands::Hooks hooks;
    hooks.arrangedComics = [this] { return arranged; };
    hooks.selectedComics = [this] { return selection; };
    hooks.selectedGroup = [this] { return group; };
    hooks.refreshChain = [this] { ++refreshes; };
    hooks.importFinished = [this] { ++importsFinished; };
    hooks.redrawComicsTable = [this] { ++redraws; };
    hooks.showComicInfo = [this](ManagedObject* comic) { shownInfo << comic; };
    hooks.showMultiComicInfo = [this](const QList<ManagedObject*>& comics) { shownMultiInfo << comics; };
    hooks.progressSessions = sessions;
    hooks.importAccessoryView = importAccessory;
    commands_ = std::make_unique<LibraryComicCommands>(context(), prompter, panels, fileManager, *trash, documents,
                                                       hooks);
    return *commands_;
}

QStringList CommandsLibrary::titles() {
    QStringList titles;
    // A failed fetch counts as no comics, so it looks the same as an empty library.
    for (ManagedObject* comic : context().executeFetchRequest(FetchRequest("ComicBook")).value_or(std::vector<ManagedObject*>{}))
        titles << comic->valueForKey("title").toString();
    titles.sort();
    return titles;
}

void CommandsLibrary::closeDocuments() {
    documents.closeAllDocuments();
    ComicDocument::waitForClosedDocuments();
    // Handling one event may post another, so several rounds are run; five is a fixed number, not
    // a wait for some condition.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

ManualGroup* readingList(CommandsLibrary& library, const QList<ManagedObject*>& comics) {
    auto* list = library.context().insertNewObject<ManualGroup>("ManualGroup");
    list->setName("Five");
    list->setPriority(Group::kReadingListPriority);
    list->setIsEditable(true);
    list->addComicBooks(std::vector<ManagedObject*>(comics.begin(), comics.end()));
    return list;
}

QStringList memberOrders(ManualGroup* list) {
    QList<std::pair<qint64, QString>> members;
    for (ManagedObject* m : list->members())
        members << std::pair{m->valueForKey("displayOrder").toLongLong(), m->valueForKeyPath("comicBook.title").toString()};
    // Orders are compared as numbers, so 10 comes after 2; equal orders fall back to the title.
    std::sort(members.begin(), members.end());
    QStringList out;
    for (const auto& [order, title] : members) out << QString("%1 %2").arg(order).arg(title);
    return out;
}

QStringList alertTitles(const ScriptedPrompter& prompter) {
    QStringList titles;
    for (const Alert& alert : prompter.alerts()) titles << alert.message;
    return titles;
}

}  // namespace vlm::test
