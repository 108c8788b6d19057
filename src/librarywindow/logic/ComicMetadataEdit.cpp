// The undo step of an edit written into files holds two actions of ours
// around the context's own: one registered first, which runs last when the
// step is undone or redone and writes the files once the values are back,
// and one registered last, which runs first and registers the first kind
// again for the opposite stack, so that every later undo and redo ends with
// the files written.
#include "librarywindow/logic/ComicMetadataEdit.h"

#include <QDateTime>
#include <QTimeZone>

#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicBookUtils.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UndoManager.h"

namespace vlm {

namespace {

const QString kStamp = QStringLiteral("lastModifiedMetadata");

void registerWriteLast(UndoManager* undo, const QVariantList& comics);

// Runs first when its step is undone or redone.
void registerWriteFirst(UndoManager* undo, const QVariantList& comics) {
    undo->registerUndo([undo, comics] { registerWriteLast(undo, comics); });
}

// What runs last when its step is undone or redone.
std::function<void()> writeLast(UndoManager* undo, const QVariantList& comics) {
    return [undo, comics] {
        ComicMetadataEdit::writeFiles(comics);
        registerWriteFirst(undo, comics);
    };
}

void registerWriteLast(UndoManager* undo, const QVariantList& comics) { undo->registerUndo(writeLast(undo, comics)); }

}  // namespace

void ComicMetadataEdit::writeFiles(const QVariantList& comics) {
    // Whole seconds, as the file's record keeps them.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    for (const QVariant& v : comics) {
        auto* comic = objectFromValue<ManagedObject>(v);
        if (!comic || !comic->managedObjectContext() || comic->isDeleted()) continue;
        QDateTime stamp = now;
        const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
        const ZEPHArchivePtr archive = path.isEmpty() ? nullptr : ZEPHArchiveManager::defaultManager().archiveFromPath(path);
        // Past the file's stamp even when the file cannot be written now, so
        // that the library's values win the next sync that can write it.
        if (archive)
            if (const std::optional<QString> record = archive->metadata())
                if (const auto fileStamp = ComicBookJSONExtensions::lastModifiedTimeOfJSONString(*record);
                    fileStamp && fileStamp->isValid() && stamp <= *fileStamp)
                    stamp = fileStamp->addSecs(1);
        comic->setValueForKey(kStamp, stamp);
        if (archive && archive->canWriteMetadata()) ComicBookUtils::syncMetadataWithModel(comic);
    }
}

void ComicMetadataEdit::perform(ManagedObjectContext& context, const std::vector<ManagedObject*>& comics,
                                const std::function<void()>& edit) {
    const QVariantList held = ManagedObjectContext::values(comics);
    UndoManager* undo = context.undoManager();
    if (undo && !undo->isUndoRegistrationEnabled()) undo = nullptr;
    if (undo) {
        undo->beginUndoGrouping();
        registerWriteLast(undo, held);
    }
    edit();
    writeFiles(held);
    if (undo) {
        registerWriteFirst(undo, held);
        undo->endUndoGrouping();
    }
}

ComicMetadataEdit::Session::Session(ManagedObjectContext& context, const QString& actionName)
    : context_(context), undo_(context.sharedUndoManager()) {
    if (undo_ && !undo_->isUndoRegistrationEnabled()) undo_.reset();
    if (!undo_) return;
    undo_->closeTurnGroup();  // what this turn changed before is a step of its own
    undo_->beginUndoGrouping();
    undo_->setActionName(actionName);
}

ComicMetadataEdit::Session::~Session() { end(); }

void ComicMetadataEdit::Session::addComic(ManagedObject* comic) {
    if (undo_ && comic && named_.insert(comic).second) comics_.append(comic->selfValue());
}

void ComicMetadataEdit::Session::end() {
    if (!undo_) return;
    const std::shared_ptr<UndoManager> undo = std::move(undo_);
    // The context's upkeep of this session's changes belongs to the step.
    context_.processPendingChanges();
    if (!comics_.isEmpty()) {
        undo->registerUndoAtGroupStart(writeLast(undo.get(), comics_));
        registerWriteFirst(undo.get(), comics_);
    }
    undo->endUndoGrouping();
}

}  // namespace vlm
