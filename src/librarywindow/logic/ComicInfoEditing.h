// The comic info editor without its window: which comic is current, the sync
// with its file on entry, the change tracking while it is shown, the write on
// leaving, the steps to the previous and next comic of the library window's
// order, and the edits of its fields that plain key-value bindings cannot
// make (reference records by name, the date of publication, credits with
// their primary writer and artist, tags).
//
// Entering a comic (setComicBook): the comic left is saved first. The new
// comic's file is opened; when it opens and can hold a metadata record the
// comic is editable, and its file and the library are brought in step, the
// newer side winning. Only an editable comic is tracked, and it is written on
// leaving only when a field its record carries changed. A comic that is not
// editable is edited in the library alone, silently.
//
// Undo: what is edited while a comic is current, from just after its entry
// sync to the write on leaving, is one undo step of its context's undo
// manager ("Edit Comic Info"); for an editable comic its undo and redo write
// the file again with the stamp moved on (ComicMetadataEdit::Session). The
// entry sync itself registers nothing.
//
// Main thread only; records are changed on their own context.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "archives/ZEPHArchive.h"
#include "library/ComicBookUtils.h"
#include "librarywindow/logic/ComicInfoChangeTracker.h"
#include "librarywindow/logic/ComicMetadataEdit.h"

namespace vlm {

class ManagedObject;

// What the file of a comic allows an editor.
enum class ComicFileAccess {
    Missing,   // no archive opens at the comic's location
    ReadOnly,  // it opens but cannot hold a metadata record
    Writable,
};

struct ComicEditCheck {
    ComicFileAccess access = ComicFileAccess::Missing;
    ZEPHArchivePtr archive;  // the opened archive; none when Missing
    ComicMetadataSync sync = ComicMetadataSync::NotWritable;  // what the sync did, when one ran
    bool editable() const { return access == ComicFileAccess::Writable; }
};

// Opens the comic's file and tells what an editor may do with it; with
// `sync`, an editable comic and its file are then brought in step in that
// direction.
ComicEditCheck canEditMetadataOfComicBook(ManagedObject* comic,
                                          std::optional<ComicMetadataSyncDirection> sync);

class ComicInfoEditing {
public:
    // What the library window supplies: the neighbours of a comic in its
    // order (none at either end or for a comic it does not show) and its
    // re-sort after an edit. Unset hooks give no neighbours and no re-sort.
    struct Hooks {
        std::function<ManagedObject*(ManagedObject*)> previousComicBookFor;
        std::function<ManagedObject*(ManagedObject*)> nextComicBookFor;
        std::function<void()> sortComics;
    };

    explicit ComicInfoEditing(Hooks hooks = {});
    ~ComicInfoEditing();  // leaves the current comic, saving it
    ComicInfoEditing(const ComicInfoEditing&) = delete;
    ComicInfoEditing& operator=(const ComicInfoEditing&) = delete;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Leaves the current comic (writing its metadata into its file when it
    // changed), then makes `comic` (or none) current, with the sync on entry.
    void setComicBook(ManagedObject* comic);
    ManagedObject* comicBook() const;
    bool isComicBookEditable() const { return entry_.editable(); }
    bool dirtyMetadataFlag() const { return tracker_.isDirty(); }
    // What entering the current comic found and did.
    const ComicEditCheck& entry() const { return entry_; }
    // What leaving the last comic did (NotWritable: nothing was due).
    ComicMetadataSync lastLeave() const { return lastLeave_; }

    // The previous (next) comic of the library window's order becomes
    // current; false, with nothing changed, at either end.
    bool selectPreviousComicBook();
    bool selectNextComicBook();
    // Closing: no comic current (the one left is saved), then the re-sort.
    void close();

    // The fields' edits of the current comic; without one they do nothing.
    void setTitle(const QString& text);  // "Unknown Title" for an empty text
    void setValue(const QString& key, const QVariant& value);
    // A reference record (series, publisher, genre) by name, found or made;
    // the old one goes when nothing uses it any more and it is no default.
    void setReferenceName(const QString& key, const QString& entity, const QString& name);
    // A reference record chosen from the records (language, country); none clears it.
    void setReference(const QString& key, ManagedObject* record);
    void setDatePublished(const QDate& chosen);  // year and month of the picker
    void setHasDatePublished(bool on);           // the date check box
    ManagedObject* addCredit();
    void removeCredits(const QList<ManagedObject*>& credits);
    void setCreditPerson(ManagedObject* credit, const QString& person);
    void setCreditRole(ManagedObject* credit, const QString& role);  // then the primaries are repaired
    void setPrimaryWriter(ManagedObject* credit);
    void setPrimaryArtist(ManagedObject* credit);
    ManagedObject* addTag();
    void removeTags(const QList<ManagedObject*>& tags);
    // A blank name leaves the tag as it was.
    void renameTag(ManagedObject* tag, const QString& name);

private:
    void leave();
    bool step(const std::function<ManagedObject*(ManagedObject*)>& neighbourOf);
    // A new member of the comic's to-many `key`; members removed and deleted.
    ManagedObject* insertMember(const QString& key, const QString& entity);
    void deleteMembers(const QString& key, const QList<ManagedObject*>& members);

    Hooks hooks_;
    std::weak_ptr<ManagedObject> comic_;
    ComicEditCheck entry_;
    ComicInfoChangeTracker tracker_;
    std::unique_ptr<ComicMetadataEdit::Session> undoStep_;
    ComicMetadataSync lastLeave_ = ComicMetadataSync::NotWritable;
};

}  // namespace vlm
