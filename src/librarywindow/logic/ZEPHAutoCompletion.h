// The inline completion rule of the completing fields: the whole typed text
// is compared with the candidates, and the first candidate, in list order,
// that the text prefixes (case ignored unless asked for) completes it, in the
// candidate's own case, from the start of the word being typed. At most one
// completion is offered. Pure functions, so the fields and the tests decide
// the same way.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace vlm {

struct ZEPHInlineCompletion {
    QString text;        // the field's whole text with the completion in place
    int selectionStart;  // the completed rest, selected so that typing on replaces it
    int selectionLength;
};

// Where the word that ends at `cursor` begins: after the last character
// before the cursor that is neither a letter nor a digit.
int partialWordStart(const QString& text, int cursor);

// The completion of `typed` (the whole text, with the cursor at its end) by
// `candidates`, replacing the word that begins at `wordStart` with the
// matching candidate from that place on; none when no candidate matches.
// A candidate exactly as long as the text still completes it (to the
// candidate's case), with nothing selected.
std::optional<ZEPHInlineCompletion> completeInline(const QString& typed, const QStringList& candidates,
                                                   Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);
std::optional<ZEPHInlineCompletion> completeInline(const QString& typed, int wordStart,
                                                   const QStringList& candidates,
                                                   Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

// The candidate texts of a list: the elements themselves when `keyPath` is
// empty, else each element's value at the key path; elements that give no
// text are left out.
QStringList completionTexts(const QVariantList& elements, const QString& keyPath);

}  // namespace vlm
