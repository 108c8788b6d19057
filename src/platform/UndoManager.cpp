// Undo stacks. While undoing, registrations collect into a group for the redo
// stack; while redoing, into a group for the undo stack; otherwise they go to
// the innermost open group and a new change clears the redo stack.
#include "platform/UndoManager.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

namespace vlm {

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(std::function<void()> action) {
    if (!action || disabled_ > 0) return;
    if (open_.empty()) {
        if (!groupsByEvent_ && !undoing_ && !redoing_) {
            // Without any group an action is a group of its own.
            Group g;
            g.actions.push_back(std::move(action));
            push(std::move(g));
            return;
        }
        beginUndoGrouping();
        eventGroupOpen_ = true;
    }
    open_.back().actions.push_back(std::move(action));
    if (eventGroupOpen_ && !closePending_ && QAbstractEventDispatcher::instance()) {
        closePending_ = true;
        QTimer::singleShot(0, &timerGuard_, [this] {
            closePending_ = false;
            closeEventGroup();
        });
    }
}

void UndoManager::registerUndoAtGroupStart(std::function<void()> action) {
    if (!action || disabled_ > 0) return;
    if (open_.empty()) {
        registerUndo(std::move(action));
        return;
    }
    auto& actions = open_.back().actions;
    actions.insert(actions.begin(), std::move(action));
}

void UndoManager::beginUndoGrouping() {
    open_.push_back(Group{});
}

void UndoManager::endUndoGrouping() {
    if (open_.empty()) return;
    Group g = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) eventGroupOpen_ = false;
    if (g.actions.empty()) {
        if (!open_.empty() && !g.name.isEmpty() && open_.back().name.isEmpty()) open_.back().name = g.name;
        return;
    }
    if (!open_.empty()) {
        // A nested group becomes part of its parent.
        Group& parent = open_.back();
        if (parent.name.isEmpty()) parent.name = g.name;
        for (auto& a : g.actions) parent.actions.push_back(std::move(a));
        return;
    }
    push(std::move(g));
}

void UndoManager::closeEventGroup() {
    // Explicit groups opened inside the event group stay open; the event
    // group closes at a later turn, once they are closed.
    if (eventGroupOpen_ && open_.size() == 1) endUndoGrouping();
}

void UndoManager::push(Group group) {
    if (undoing_) {
        redoStack_.push_back(std::move(group));
        return;
    }
    undoStack_.push_back(std::move(group));
    if (!redoing_) redoStack_.clear();
    if (levels_ > 0 && int(undoStack_.size()) > levels_) undoStack_.erase(undoStack_.begin());
}

bool UndoManager::canUndo() const {
    if (!undoStack_.empty()) return true;
    return eventGroupOpen_ && open_.size() == 1 && !open_.front().actions.empty();
}

bool UndoManager::canRedo() const { return !redoStack_.empty(); }

void UndoManager::undo() {
    closeEventGroup();
    if (!open_.empty() || undoStack_.empty() || undoing_ || redoing_) return;
    Group g = std::move(undoStack_.back());
    undoStack_.pop_back();
    undoing_ = true;
    beginUndoGrouping();
    open_.back().name = g.name;
    for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it) (*it)();
    endUndoGrouping();
    undoing_ = false;
}

void UndoManager::redo() {
    closeEventGroup();
    if (!open_.empty() || redoStack_.empty() || undoing_ || redoing_) return;
    Group g = std::move(redoStack_.back());
    redoStack_.pop_back();
    redoing_ = true;
    beginUndoGrouping();
    open_.back().name = g.name;
    for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it) (*it)();
    endUndoGrouping();
    redoing_ = false;
}

void UndoManager::setActionName(const QString& name) {
    if (!open_.empty())
        open_.back().name = name;
    else if (!undoStack_.empty())
        undoStack_.back().name = name;
}

QString UndoManager::undoActionName() const { return undoStack_.empty() ? QString() : undoStack_.back().name; }
QString UndoManager::redoActionName() const { return redoStack_.empty() ? QString() : redoStack_.back().name; }

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    open_.clear();
    eventGroupOpen_ = false;
}

}  // namespace vlm
