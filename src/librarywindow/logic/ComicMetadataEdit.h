// How the library window's edits are undone: the one rule, kept here beside
// the controllers that follow it.
//
// - Applying a list, rearranging, searching, browsing, selecting and storing
//   a list's layout are no edits: they register no undo step (the chain and
//   the layout code run under UndoRegistrationPause, UndoSteps.h).
// - Edits that stay in the library (a rating set in the table, making,
//   renaming and deleting lists, membership, display orders) are undone by
//   the main context's undo manager, one step per user action: the manager
//   groups what one turn of the event loop registers.
// - An edit that is also written into the comic's file (the table's rename,
//   the rating command) goes through perform() below: it is one step too,
//   and its undo and its redo write the file again, with the comic's
//   metadata stamp moved on past the file's. Otherwise the file would keep
//   the undone values under a stamp newer than the comic's, and the next
//   sync would bring them back. A file that cannot be written then keeps
//   its record, and the stamp moved on makes the next sync that can write
//   it bring it in step with the library.
// - The info editors' edits span many turns: a Session is the same step
//   opened when an editor starts on its comics and closed when it has
//   written them (the single editor: one step per comic shown and left;
//   the multi-comic editor: one step per apply). The entry syncs run
//   outside it, unregistered: bringing a comic in step with its file is no
//   edit of the user's.
// - Removing comics from the library cannot be undone: the removal runs
//   with the undo manager detached (UndoManagerDetachment, UndoSteps.h).
#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vlm {

class ManagedObject;
class ManagedObjectContext;
class UndoManager;

class ComicMetadataEdit {
public:
    ComicMetadataEdit() = delete;

    // Runs `edit` (which changes `comics`' metadata keys), then stamps each
    // comic and writes its record into its file, as one undo step whose undo
    // and redo write the files again. Comics whose files cannot hold a
    // record are stamped only.
    static void perform(ManagedObjectContext& context, const std::vector<ManagedObject*>& comics,
                        const std::function<void()>& edit);
    // Moves each comic's stamp on (now, and past its file's stamp) and writes
    // its record into its file.
    static void writeFiles(const QVariantList& comics);

    // One undo step for an edit made over many turns. Whatever the context
    // registers while the session is open is part of it; the comics named
    // with addComic() (written into their files during the session) are
    // written again by its undo and redo. A session with no comic named is
    // a plain step of the library's changes, and none when nothing changed.
    // Without an undo manager, or with registration off when it opens, the
    // session does nothing. Main thread only.
    class Session {
    public:
        Session(ManagedObjectContext& context, const QString& actionName);
        ~Session();  // end()
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        void addComic(ManagedObject* comic);
        // Closes the step (once).
        void end();
        bool isOpen() const { return undo_ != nullptr; }

    private:
        ManagedObjectContext& context_;
        std::shared_ptr<UndoManager> undo_;
        QVariantList comics_;
        std::unordered_set<const ManagedObject*> named_;
    };
};

}  // namespace vlm
