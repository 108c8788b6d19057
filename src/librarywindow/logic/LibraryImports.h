// The library window's side of the import: it gives the shared ComicIndexer
// its library, progress session and end-of-import callback, and runs every
// import the window asks for (the import panel, files dropped on the window
// or on a list, a converted comic) one after another.
//
// An import the window asks for "later" starts on a later turn of the event
// loop (a drop: 0.3 s later, once the drag has ended). When another import
// is running at that time, as happens when the running import's dialog
// handles the delayed call, the paths wait in a queue and are imported as
// soon as the running import has ended, in the order they were asked for;
// nothing asked for is dropped. A list that was deleted meanwhile makes its
// paths go to the library alone.
//
// At the end of every import, whoever started it, `indexingFinished` runs
// (the comics controller rearranges, so new comics take their places), then
// the queue moves on. While this object lives it owns the indexer's
// callbacks; it takes them back when it goes. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "library/ComicIndexer.h"
#include "library/ProgressSession.h"

namespace vlm {

class KeyValueCoding;
class ManagedObjectContext;
class ManualGroup;

class LibraryImports : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> indexingFinished;
        // Renumbers a reading list that comics joined, if the window shows it.
        std::function<void(ManualGroup*)> updateDisplayOrderOfComicsForGroup;
        // The session each import shows; none: the modal progress dialog.
        ProgressSessionFactory progressSessions;
    };

    LibraryImports(ManagedObjectContext& context, Hooks hooks, QObject* parent = nullptr);
    ~LibraryImports() override;

    // Imports now, unless an import runs: then the paths are queued and the
    // answer is NotRun.
    ComicImportResult importPaths(const QStringList& paths, ManualGroup* group = nullptr);
    // Imports `delayMs` later, behind any import that runs then.
    void importPathsLater(const QStringList& paths, ManualGroup* group = nullptr, int delayMs = 0);

    bool isImportRunning() const;
    // Imports asked for that have not started yet (delayed or queued).
    int pendingImports() const { return waiting_ + int(queue_.size()); }

private:
    struct Pending {
        QStringList paths;
        std::weak_ptr<KeyValueCoding> group;
        bool hadGroup = false;
    };
    static Pending pending(const QStringList& paths, ManualGroup* group);
    ComicImportResult run(const Pending& pending);
    void installInIndexer();
    void didFinishIndexing();
    void runQueueLater();
    void runQueue();

    ManagedObjectContext& context_;
    Hooks hooks_;
    QList<Pending> queue_;
    int waiting_ = 0;  // delayed calls not yet due
    bool running_ = false;
};

}  // namespace vlm
