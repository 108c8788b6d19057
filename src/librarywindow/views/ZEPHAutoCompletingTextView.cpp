#include "librarywindow/views/ZEPHAutoCompletingTextView.h"

#include <QKeyEvent>

#include "librarywindow/logic/ZEPHAutoCompletion.h"

namespace vlm {

namespace {

// A key that types text into the field (not a shortcut, not a control character).
bool typesText(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace

ZEPHAutoCompletingTextView::ZEPHAutoCompletingTextView(QWidget* parent) : QLineEdit(parent) {}

void ZEPHAutoCompletingTextView::setCompletionArray(const QVariantList& elements) {
    elements_ = elements;
    refreshCandidates();
}

void ZEPHAutoCompletingTextView::setCompletionKeyPath(const QString& keyPath) {
    keyPath_ = keyPath;
    refreshCandidates();
}

void ZEPHAutoCompletingTextView::refreshCandidates() { candidates_ = completionTexts(elements_, keyPath_); }

void ZEPHAutoCompletingTextView::focusInEvent(QFocusEvent* event) {
    if (source_) candidates_ = source_();
    QLineEdit::focusInEvent(event);
}

void ZEPHAutoCompletingTextView::keyPressEvent(QKeyEvent* event) {
    // Only while the completed rest is still what is selected (a click may have moved it).
    const bool onShow = completing_ && hasSelectedText() && selectionStart() == typed_.size() &&
                        selectionEnd() == text().size();
    if (onShow && event->key() == Qt::Key_Right && event->modifiers() == Qt::NoModifier) {
        // The completion is not taken: the text goes back to what was typed.
        completing_ = false;
        setText(typed_);
        setModified(true);
        event->accept();
        return;
    }
    const bool typing = typesText(event);
    completing_ = false;
    QLineEdit::keyPressEvent(event);
    if (typing && !hasSelectedText() && cursorPosition() == text().size()) complete();
}

void ZEPHAutoCompletingTextView::complete() {
    typed_ = text();
    const auto completion =
        completeInline(typed_, candidates_, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (!completion || completion->text == typed_) return;
    setText(completion->text);
    setModified(true);
    setSelection(completion->selectionStart, completion->selectionLength);
    completing_ = completion->selectionLength > 0;
}

}  // namespace vlm
