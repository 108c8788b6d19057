/*
 * Tracks one cell edit from a click on a selected row to its committed value. A click schedules
 * the edit, the elapsed delay hands back its target and clears the schedule, and the caller then
 * reports the start and end of the editing itself. One state with one comic and column serves both
 * stages, so calls that do not fit the current state change nothing, except that beginning an edit
 * replaces whatever was there.
 */
#include "librarywindow/logic/DelayedCellEdit.h"

#include <QDateTime>

#include "library/ComicBookUtils.h"
#include "platform/ManagedObject.h"

namespace vlm {

bool DelayedCellEdit::isDelayedEditColumn(const QString& identifier) {
    return identifier == QLatin1String("title") || identifier == QLatin1String("volume") ||
           identifier == QLatin1String("issueLabel");
}

void DelayedCellEdit::reset() {
    state_ = State::None;
    comic_ = nullptr;
    column_.clear();
    shownValue_ = QVariant();
}

bool DelayedCellEdit::mouseDownOnSelectedRow(ManagedObject* comic, const QString& column, int clickCount,
                                             bool isOnlySelectedRow) {
    if (state_ == State::Editing) return false;
    // The second click of a double click withdraws the edit that the first one scheduled.
    if (clickCount > 1) {
        cancel();
        return false;
    }
    if (!comic || !isOnlySelectedRow || !isDelayedEditColumn(column)) return false;
    state_ = State::Scheduled;
    comic_ = comic;
    column_ = column;
    return true;
}

void DelayedCellEdit::cancel() {
    if (state_ == State::Scheduled) reset();
}

std::optional<DelayedCellEdit::Target> DelayedCellEdit::delayElapsed(
    const std::function<bool(ManagedObject*)>& isShown, const std::function<bool(ManagedObject*)>& canEditComic) {
    if (state_ != State::Scheduled) return std::nullopt;
    // Copied out because reset() clears both, and reset before the callbacks run so that they find
    // no edit scheduled.
    ManagedObject* comic = comic_;
    const QString column = column_;
    reset();
    // Asked first, so canEditComic only receives a comic that is still shown after the delay. A
    // missing callback counts as a no.
    if (!isShown || !isShown(comic)) return std::nullopt;
    if (!canEditComic || !canEditComic(comic)) return std::nullopt;
    return Target{comic, column};
}

void DelayedCellEdit::beginEditing(ManagedObject* comic, const QString& column, const QVariant& shownValue) {
    state_ = State::Editing;
    comic_ = comic;
    column_ = column;
    shownValue_ = shownValue;
}

std::optional<DelayedCellEdit::Outcome> DelayedCellEdit::endEditing(const QVariant& committed) {
    if (state_ != State::Editing) return std::nullopt;
    // Built before reset(), which clears the comic, the column and the shown value compared here.
    const Outcome outcome{comic_, column_, !sameValue(shownValue_, committed)};
    reset();
    return outcome;
}

void DelayedCellEdit::abandonEditing() {
    if (state_ == State::Editing) reset();
}

bool DelayedCellEdit::sameValue(const QVariant& a, const QVariant& b) {
    const auto blank = [](const QVariant& v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    // Null and empty text are equal, so leaving an empty cell empty is no change.
    if (blank(a) || blank(b)) return blank(a) && blank(b);
    const auto isText = [](const QVariant& v) { return v.typeId() == QMetaType::QString; };
    // If either side is not text, both are compared as numbers where possible: 5 equals "05". Two
    // texts are compared as written, so "5" and "05" differ.
    if (!isText(a) || !isText(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB) return x == y;
    }
    return a.toString() == b.toString();
}

bool DelayedCellEdit::stampAndSync(ManagedObject* comic, ComicMetadataSync* outcome) {
    if (!comic) return false;
    // The stamp is set before the sync, so the sync runs on a record that already carries the new
    // date.
    comic->setValueForKey(QStringLiteral("lastModifiedMetadata"), QDateTime::currentDateTimeUtc());
    return ComicBookUtils::syncMetadataWithModel(comic, outcome);
}

}  // namespace vlm
