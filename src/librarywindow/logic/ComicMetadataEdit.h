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
//   the info editors, the rating command) goes through perform() below: it
//   is one step too, and its undo and its redo write the file again, with
//   the comic's metadata stamp moved on past the file's. Otherwise the file
//   would keep the undone values under a stamp newer than the comic's, and
//   the next sync would bring them back.
// - Removing comics from the library cannot be undone: the removal runs
//   with the undo manager detached (UndoManagerDetachment, UndoSteps.h).
#pragma once

#include <QVariantList>
#include <functional>
#include <vector>

namespace vlm {

class ManagedObject;
class ManagedObjectContext;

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
};

}  // namespace vlm
