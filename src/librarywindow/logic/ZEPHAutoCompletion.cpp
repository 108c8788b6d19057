/*
 * Turns typed text into a suggestion by prefix matching, in one pass over the candidates that
 * stops at the first match. The short overload of completeInline finds the word start with
 * partialWordStart and hands over to the long one; completionTexts builds a candidate list from
 * variants. Nothing is kept between calls.
 */
#include "librarywindow/logic/ZEPHAutoCompletion.h"

#include "platform/KeyValue.h"

namespace vlm {

int partialWordStart(const QString& text, int cursor) {
    int start = qBound(0, cursor, int(text.size()));
    while (start > 0 && text.at(start - 1).isLetterOrNumber()) --start;
    return start;
}

std::optional<ZEPHInlineCompletion> completeInline(const QString& typed, const QStringList& candidates,
                                                   Qt::CaseSensitivity sensitivity) {
    return completeInline(typed, partialWordStart(typed, int(typed.size())), candidates, sensitivity);
}

std::optional<ZEPHInlineCompletion> completeInline(const QString& typed, int wordStart,
                                                   const QStringList& candidates, Qt::CaseSensitivity sensitivity) {
    const int n = int(typed.size());
    if (n == 0) return std::nullopt;
    wordStart = qBound(0, wordStart, n);
    for (const QString& candidate : candidates) {
        if (candidate.size() < n || !candidate.startsWith(typed, sensitivity)) continue;
        // With "the wal" and "The Walking Dead" the word starts at 4, so the text becomes "the
        // Walking Dead" with 9 characters selected from 7.
        const QString text = typed.left(wordStart) + candidate.mid(wordStart);
        return ZEPHInlineCompletion{text, n, int(text.size()) - n};
    }
    return std::nullopt;
}

QStringList completionTexts(const QVariantList& elements, const QString& keyPath) {
    QStringList texts;
    texts.reserve(elements.size());
    for (const QVariant& element : elements) {
        const QVariant value = keyPath.isEmpty() ? element : valueForKeyPath(element, keyPath);
        // Numbers and other types are dropped rather than converted to text.
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) texts << value.toString();
    }
    return texts;
}

}  // namespace vlm
