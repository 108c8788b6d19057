// A text field that completes what is typed inline from a list of candidate
// texts, by the rule of ZEPHAutoCompletion.h: after each typed character, the
// first candidate that the whole text prefixes (case ignored) completes the
// word being typed, in the candidate's case, with the completed rest selected
// so that typing on replaces it. Deleting completes nothing; the right-arrow
// key drops a completion on show rather than taking it.
//
// The candidates are asked for when an edit begins (focus in), from the
// source set, so a list of records is read once per edit, never per key.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace vlm {

class ZEPHAutoCompletingTextView : public QLineEdit {
    Q_OBJECT
public:
    explicit ZEPHAutoCompletingTextView(QWidget* parent = nullptr);

    // The candidates: the elements themselves, or each element's value at
    // the completion key path when one is set.
    void setCompletionArray(const QVariantList& elements);
    QVariantList completionArray() const { return elements_; }
    void setCompletionKeyPath(const QString& keyPath);
    QString completionKeyPath() const { return keyPath_; }
    bool isCaseSensitive() const { return caseSensitive_; }
    void setIsCaseSensitive(bool on) { caseSensitive_ = on; }
    // Asked for the candidate texts each time an edit begins.
    void setCompletionSource(std::function<QStringList()> source) { source_ = std::move(source); }
    const QStringList& candidates() const { return candidates_; }

    // Whether a completion is on show (its rest selected).
    bool isCompleting() const { return completing_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void complete();
    void refreshCandidates();

    QVariantList elements_;
    QString keyPath_;
    QStringList candidates_;
    std::function<QStringList()> source_;
    QString typed_;  // the text as typed, before the completion on show
    bool caseSensitive_ = false;
    bool completing_ = false;
};

}  // namespace vlm
