/*
 * Runs one editing session per comic. setComicBook() leaves the old comic, syncs the new one with
 * its file, starts tracking and opens an undo step; the field setters then change the comic
 * through key-value coding, and leave() writes the file when the tracker saw a change. The order
 * on entry matters: the sync comes first, so that neither the tracker nor the undo step counts it
 * as an edit. The comic is held weakly, and the setters do nothing once it is gone.
 */
#include "librarywindow/logic/ComicInfoEditing.h"

#include "archives/ZEPHArchiveManager.h"
#include "library/TSRUtilities.h"
#include "librarywindow/logic/ComicInfoRules.h"
#include "librarywindow/logic/ComicTableValues.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

bool isLive(const ManagedObject* record) { return record && record->managedObjectContext() && !record->isDeleted(); }

QString nameAt(const ManagedObject* record, const QString& key) {
    return record->valueForKeyPath(key + QStringLiteral(".name")).toString();
}

}  // namespace

ComicEditCheck canEditMetadataOfComicBook(ManagedObject* comic, std::optional<ComicMetadataSyncDirection> sync) {
    ComicEditCheck check;
    if (!isLive(comic)) return check;
    const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
    check.archive = path.isEmpty() ? nullptr : ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    if (!check.archive) return check;
    if (!check.archive->canWriteMetadata()) {
        check.access = ComicFileAccess::ReadOnly;
        return check;
    }
    check.access = ComicFileAccess::Writable;
    // Without a direction the call just reports the access and leaves the comic's fields alone.
    if (sync) ComicBookUtils::syncMetadataWithModel(comic, *check.archive, *sync, &check.sync);
    return check;
}

ComicInfoEditing::ComicInfoEditing(Hooks hooks) : hooks_(std::move(hooks)) {}

ComicInfoEditing::~ComicInfoEditing() { leave(); }

ManagedObject* ComicInfoEditing::comicBook() const { return comic_.lock().get(); }

void ComicInfoEditing::leave() {
    const std::shared_ptr<ManagedObject> comic = comic_.lock();
    // The dirty flag is not enough by itself: the tracker keeps it from the last comic it
    // observed, and a comic that is not editable is not observed, so editable() must hold as well.
    // A comic deleted or taken out of its context while shown is not written.
    const bool due = comic && entry_.editable() && tracker_.isDirty() && isLive(comic.get());
    tracker_.stop();
    lastLeave_ = due ? ComicBookUtils::updateMetadata(comic.get()) : ComicMetadataSync::NotWritable;
    // Written or not, the file is due again when the step is undone or redone.
    if (due && undoStep_) undoStep_->addComic(comic.get());
    // Ends the undo step after the write, so that what the write changes in the comic still
    // belongs to it.
    undoStep_.reset();
    entry_ = {};
    comic_.reset();
}

void ComicInfoEditing::setComicBook(ManagedObject* comic) {
    // Runs even when the current comic is passed again: it is saved, then entered afresh with a
    // new undo step. A null or deleted comic gets no further than the check below, which leaves
    // none current.
    leave();
    std::shared_ptr<KeyValueCoding> held = isLive(comic) ? comic->weak_from_this().lock() : nullptr;
    if (!held) return;
    comic_ = std::static_pointer_cast<ManagedObject>(held);
    ManagedObjectContext& context = *comic->managedObjectContext();
    {
        // Bringing the comic in step with its file is no edit: no undo step.
        const UndoRegistrationPause sync(context);
        entry_ = canEditMetadataOfComicBook(comic, ComicMetadataSyncDirection::Both);
    }
    entry_.archive.reset();  // the write on leaving opens the file again
    if (entry_.editable()) tracker_.observe(comic);
    // Made for a comic that is not editable too, so its edits in the library still form one step;
    // leave() then adds no comic whose file would need writing.
    undoStep_ = std::make_unique<ComicMetadataEdit::Session>(context, L("Edit Comic Info"));
}

bool ComicInfoEditing::step(const std::function<ManagedObject*(ManagedObject*)>& neighbourOf) {
    ManagedObject* comic = comicBook();
    // The neighbour is looked up while the old comic is still current and not yet saved. The hook
    // is tested first because calling an empty std::function throws.
    ManagedObject* neighbour = comic && neighbourOf ? neighbourOf(comic) : nullptr;
    if (!neighbour) return false;
    setComicBook(neighbour);
    return true;
}

bool ComicInfoEditing::selectPreviousComicBook() { return step(hooks_.previousComicBookFor); }

bool ComicInfoEditing::selectNextComicBook() { return step(hooks_.nextComicBookFor); }

void ComicInfoEditing::close() {
    setComicBook(nullptr);
    if (hooks_.sortComics) hooks_.sortComics();
}

void ComicInfoEditing::setTitle(const QString& text) {
    setValue(QStringLiteral("title"), MyTitleStringFormatter::objectValueForString(text));
}

void ComicInfoEditing::setValue(const QString& key, const QVariant& value) {
    if (ManagedObject* comic = comicBook()) comic->setValueForKey(key, value);
}

void ComicInfoEditing::setReferenceName(const QString& key, const QString& entity, const QString& name) {
    ManagedObject* comic = comicBook();
    if (!comic) return;
    TSRUtilities::updateObject(comic, key, entity, nameAt(comic, key), name, comic->managedObjectContext());
}

void ComicInfoEditing::setReference(const QString& key, ManagedObject* record) {
    setValue(key, objectValue(record));
}

void ComicInfoEditing::setDatePublished(const QDate& chosen) {
    // An invalid date is ignored and does not clear the field; clearing goes through
    // setHasDatePublished(false).
    if (chosen.isValid()) setValue(QStringLiteral("datePublished"), ComicInfoRules::publicationDateForPicker(chosen));
}

void ComicInfoEditing::setHasDatePublished(bool on) {
    // Switching on writes the default date even over one already set; switching off stores an
    // empty value.
    setValue(QStringLiteral("datePublished"), on ? QVariant(ComicInfoRules::defaultPublicationDate()) : QVariant());
}

ManagedObject* ComicInfoEditing::insertMember(const QString& key, const QString& entity) {
    ManagedObject* comic = comicBook();
    if (!comic) return nullptr;
    ManagedObject* member = comic->managedObjectContext()->insertNewObject(entity);
    if (member) comic->addObject(key, member);
    return member;
}

void ComicInfoEditing::deleteMembers(const QString& key, const QList<ManagedObject*>& members) {
    ManagedObject* comic = comicBook();
    if (!comic) return;
    for (ManagedObject* member : members) {
        if (!member) continue;
        // Unlinked from the comic before the deletion, so the relationship does not go on listing
        // a deleted record.
        comic->removeObject(key, member);
        comic->managedObjectContext()->deleteObject(member);
    }
}

ManagedObject* ComicInfoEditing::addCredit() { return insertMember(QStringLiteral("credits"), QStringLiteral("Credit")); }

void ComicInfoEditing::removeCredits(const QList<ManagedObject*>& credits) {
    ManagedObject* comic = comicBook();
    if (!comic) return;
    // A primary about to be removed is cleared first, so the comic does not point to a deleted
    // credit. With writers listed as A, B, C and B primary, removing B empties the key, deletes B,
    // and the repair then makes C primary, the last one left.
    for (const char* key : {"primaryWriter", "primaryArtist"})
        if (credits.contains(comic->objectForKey(QLatin1String(key)))) comic->setValueForKey(QLatin1String(key), {});
    deleteMembers(QStringLiteral("credits"), credits);
    ComicInfoRules::updatePrimaryWriterAndArtist(comic);
}

void ComicInfoEditing::setCreditPerson(ManagedObject* credit, const QString& person) {
    if (comicBook() && credit) credit->setValueForKey(QStringLiteral("person"), person);
}

void ComicInfoEditing::setCreditRole(ManagedObject* credit, const QString& role) {
    ManagedObject* comic = comicBook();
    if (!comic || !credit) return;
    TSRUtilities::updateObject(credit, QStringLiteral("role"), QStringLiteral("Role"), nameAt(credit, QStringLiteral("role")),
                               role, comic->managedObjectContext());
    // Must follow the change of role, because the repair filters the credits as they stand now.
    ComicInfoRules::updatePrimaryWriterAndArtist(comic);
}

void ComicInfoEditing::setPrimaryWriter(ManagedObject* credit) { setValue(QStringLiteral("primaryWriter"), objectValue(credit)); }

void ComicInfoEditing::setPrimaryArtist(ManagedObject* credit) { setValue(QStringLiteral("primaryArtist"), objectValue(credit)); }

ManagedObject* ComicInfoEditing::addTag() { return insertMember(QStringLiteral("tags"), QStringLiteral("Tag")); }

void ComicInfoEditing::removeTags(const QList<ManagedObject*>& tags) { deleteMembers(QStringLiteral("tags"), tags); }

void ComicInfoEditing::renameTag(ManagedObject* tag, const QString& name) {
    const QString trimmed = name.trimmed();
    // A name typed as "  noir " is stored as "noir".
    if (comicBook() && tag && !trimmed.isEmpty()) tag->setValueForKey(QStringLiteral("name"), trimmed);
}

}  // namespace vlm
