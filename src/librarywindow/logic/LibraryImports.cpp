#include "librarywindow/logic/LibraryImports.h"

#include <QTimer>

#include "library/ManualGroup.h"

namespace vlm {

namespace {
// The imports whose hooks the shared indexer holds: another one going
// leaves them in place.
const LibraryImports* installedImports = nullptr;
}  // namespace

LibraryImports::LibraryImports(ManagedObjectContext& context, Hooks hooks, QObject* parent)
    : QObject(parent), context_(context), hooks_(std::move(hooks)) {
    installInIndexer();
}

LibraryImports::~LibraryImports() {
    if (installedImports != this) return;
    installedImports = nullptr;
    ComicIndexer& indexer = ComicIndexer::sharedInstance();
    indexer.setIndexingFinishedCallback({});
    indexer.setUpdateDisplayOrderOfComicsForGroup({});
    indexer.setProgressSessionFactory({});
    if (indexer.managedObjectContext() == &context_) indexer.setManagedObjectContext(nullptr);
}

void LibraryImports::installInIndexer() {
    installedImports = this;
    ComicIndexer& indexer = ComicIndexer::sharedInstance();
    indexer.setManagedObjectContext(&context_);
    indexer.setProgressSessionFactory(hooks_.progressSessions);
    indexer.setImportFromSubfoldersOverride(std::nullopt);
    indexer.setIndexingFinishedCallback([this] { didFinishIndexing(); });
    indexer.setUpdateDisplayOrderOfComicsForGroup([this](ManualGroup* group) {
        if (hooks_.updateDisplayOrderOfComicsForGroup) hooks_.updateDisplayOrderOfComicsForGroup(group);
    });
}

bool LibraryImports::isImportRunning() const { return running_ || ComicIndexer::sharedInstance().isBusyFlag(); }

LibraryImports::Pending LibraryImports::pending(const QStringList& paths, ManualGroup* group) {
    Pending p;
    p.paths = paths;
    if (group) p.group = group->weak_from_this();
    p.hadGroup = group != nullptr;
    return p;
}

ComicImportResult LibraryImports::importPaths(const QStringList& paths, ManualGroup* group) {
    if (isImportRunning()) {
        queue_.append(pending(paths, group));
        return {};
    }
    return run(pending(paths, group));
}

void LibraryImports::importPathsLater(const QStringList& paths, ManualGroup* group, int delayMs) {
    ++waiting_;
    QTimer::singleShot(delayMs, this, [this, p = pending(paths, group)] {
        --waiting_;
        queue_.append(p);
        runQueue();
    });
}

ComicImportResult LibraryImports::run(const Pending& p) {
    ManualGroup* group = nullptr;
    if (p.hadGroup) {
        const std::shared_ptr<KeyValueCoding> held = p.group.lock();
        group = dynamic_cast<ManualGroup*>(held.get());
        // A list deleted since the drop: its files still go to the library.
        if (group && (group->isDeleted() || group->managedObjectContext() != &context_)) group = nullptr;
    }
    installInIndexer();
    running_ = true;
    const ComicImportResult result = ComicIndexer::sharedInstance().indexComicArchivesAtPaths(p.paths, group);
    running_ = false;
    if (!queue_.isEmpty()) runQueueLater();
    return result;
}

void LibraryImports::didFinishIndexing() {
    if (hooks_.indexingFinished) hooks_.indexingFinished();
    runQueueLater();
}

void LibraryImports::runQueueLater() { QTimer::singleShot(0, this, &LibraryImports::runQueue); }

void LibraryImports::runQueue() {
    if (isImportRunning() || queue_.isEmpty()) return;
    run(queue_.takeFirst());
}

}  // namespace vlm
