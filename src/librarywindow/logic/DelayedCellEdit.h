// The comics table's in-place editing of a comic's title, volume or issue:
// a single click on such a cell of the only selected row starts the editor
// 0.75 s later, unless a second click, a drag or keypad Enter comes first;
// keypad Enter starts the title's editor at once.
//
// States and what moves between them:
//   None --click--> Scheduled --delayElapsed (still shown, editable)--> Editing
//   Scheduled --cancel (double click, drag, keypad Enter) or delayElapsed refused--> None
//   None/Scheduled --beginEditing (keypad Enter)--> Editing
//   Editing --endEditing / abandonEditing--> None
//
// The edit remembers the comic, never its row: the table may be re-sorted or
// filtered while the delay runs, and the edit then goes to that comic at its
// new row, or is dropped when the comic is no longer shown. The editor's
// value counts as a change only when it differs from what the cell showed
// when the editor opened; only then is the comic stamped and its metadata
// written into its file, however the edit began.
//
// The comic is held by pointer; the caller checks it against the comics it
// shows (isShown) before use.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace vlm {

class ManagedObject;
enum class ComicMetadataSync;

class DelayedCellEdit {
public:
    static constexpr double kDelaySeconds = 0.75;
    // "title", "volume" and "issueLabel".
    static bool isDelayedEditColumn(const QString& identifier);

    enum class State { None, Scheduled, Editing };
    State state() const { return state_; }
    ManagedObject* comic() const { return comic_; }
    const QString& column() const { return column_; }

    // A press on a selected row. A single click on a delayed-edit column of
    // the only selected row schedules the edit; a click count above 1
    // cancels a scheduled one. True when the caller should start the delay.
    bool mouseDownOnSelectedRow(ManagedObject* comic, const QString& column, int clickCount, bool isOnlySelectedRow);
    // A drag, keypad Enter or a double click: a scheduled edit is dropped
    // (an editor already open stays).
    void cancel();

    struct Target {
        ManagedObject* comic = nullptr;
        QString column;
    };
    // The delay ran out: the remembered comic and column when the edit is
    // still scheduled, the comic is still shown and may be edited (asked in
    // that order); else the edit is dropped and none is answered.
    std::optional<Target> delayElapsed(const std::function<bool(ManagedObject*)>& isShown,
                                       const std::function<bool(ManagedObject*)>& canEditComic);

    // An editor opened on the comic's cell showing `shownValue`.
    void beginEditing(ManagedObject* comic, const QString& column, const QVariant& shownValue);
    struct Outcome {
        ManagedObject* comic = nullptr;
        QString column;
        bool changed = false;
    };
    // The editor closed with `committed`, the value to store; none when no
    // editor was open.
    std::optional<Outcome> endEditing(const QVariant& committed);
    // The editor closed without a value (Escape).
    void abandonEditing();

    // Whether two cell values are the same: numbers by value, texts as
    // texts, nothing and an empty text alike.
    static bool sameValue(const QVariant& a, const QVariant& b);

    // After a changed edit: the comic's lastModifiedMetadata becomes now and
    // its metadata is written into its file (the newer side). False when the
    // file could not take it; `outcome` says what happened.
    static bool stampAndSync(ManagedObject* comic, ComicMetadataSync* outcome = nullptr);

private:
    void reset();

    State state_ = State::None;
    ManagedObject* comic_ = nullptr;
    QString column_;
    QVariant shownValue_;
};

}  // namespace vlm
