// Undo around list changes, for whatever undo manager the context has at the
// time (none is fine: nothing is registered then).
//
// UndoStep makes everything changed during its lifetime one named step: it
// opens a group, and on leaving lets the context process its pending changes
// inside the group before closing it. UndoRegistrationPause keeps changes
// out of undo altogether (start-up data, a list's layout, the refreshed
// rules of the built-in smart lists). UndoManagerDetachment takes the
// manager away for a while (removing comics from the library), so what is
// done meanwhile cannot be undone while the steps before it stay. All are
// scoped to one statement block on the context's thread.
#pragma once

#include <QString>
#include <memory>

#include "platform/ManagedObjectContext.h"
#include "platform/UndoManager.h"

namespace vlm {

class UndoStep {
public:
    UndoStep(ManagedObjectContext& context, const QString& actionName)
        : context_(context), undo_(context.sharedUndoManager()) {
        if (!undo_) return;
        undo_->beginUndoGrouping();
        undo_->setActionName(actionName);
    }
    ~UndoStep() {
        context_.processPendingChanges();
        if (undo_) undo_->endUndoGrouping();
    }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    ManagedObjectContext& context_;
    std::shared_ptr<UndoManager> undo_;
};

class UndoRegistrationPause {
public:
    explicit UndoRegistrationPause(ManagedObjectContext& context) : undo_(context.sharedUndoManager()) {
        if (undo_) undo_->disableUndoRegistration();
    }
    ~UndoRegistrationPause() {
        if (undo_) undo_->enableUndoRegistration();
    }
    UndoRegistrationPause(const UndoRegistrationPause&) = delete;
    UndoRegistrationPause& operator=(const UndoRegistrationPause&) = delete;

private:
    std::shared_ptr<UndoManager> undo_;
};

class UndoManagerDetachment {
public:
    explicit UndoManagerDetachment(ManagedObjectContext& context)
        : context_(context), undo_(context.sharedUndoManager()) {
        context_.setUndoManager(nullptr);
    }
    ~UndoManagerDetachment() { context_.setUndoManager(undo_); }
    UndoManagerDetachment(const UndoManagerDetachment&) = delete;
    UndoManagerDetachment& operator=(const UndoManagerDetachment&) = delete;

private:
    ManagedObjectContext& context_;
    std::shared_ptr<UndoManager> undo_;
};

}  // namespace vlm
