// Undo and redo of grouped actions.
//
// Actions are registered while a change is made; each one, when run, makes
// the opposite change, whose own registration goes onto the redo stack (and
// back onto the undo stack when redone). Groups nest; only top-level groups
// are undone. With grouping by event, a registration outside any group opens
// one that closes at the next turn of the thread's event loop, or at the next
// undo, whichever comes first. Used on one thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace vlm {

class UndoManager {
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void registerUndo(std::function<void()> action);
    // Puts the action first in the innermost open group, so that it runs
    // last when the group is undone, as if registered when the group was
    // opened; outside any group, the same as registerUndo.
    void registerUndoAtGroupStart(std::function<void()> action);

    void beginUndoGrouping();
    void endUndoGrouping();
    // Closes the group opened by registrations of this turn now, if it is
    // the only one open, instead of at the next turn.
    void closeTurnGroup() { closeEventGroup(); }
    int groupingLevel() const { return int(open_.size()); }
    void setGroupsByEvent(bool on) { groupsByEvent_ = on; }
    bool groupsByEvent() const { return groupsByEvent_; }

    bool canUndo() const;
    bool canRedo() const;
    // Closes an open event group, then undoes the last top-level group.
    void undo();
    void redo();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() { if (disabled_ > 0) --disabled_; }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // Keeps at most this many top-level groups (0: no limit).
    void setLevelsOfUndo(int levels) { levels_ = levels; }

    void removeAllActions();

private:
    struct Group {
        QString name;
        std::vector<std::function<void()>> actions;
    };
    void closeEventGroup();
    void push(Group group);

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> open_;
    bool groupsByEvent_ = true;
    bool eventGroupOpen_ = false;
    bool closePending_ = false;
    bool undoing_ = false;
    bool redoing_ = false;
    int disabled_ = 0;
    int levels_ = 0;
    QObject timerGuard_;  // cancels a pending event-group close when destroyed
};

}  // namespace vlm
