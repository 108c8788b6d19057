// The go-to-page sheet: a page number between 1 and the number of visible
// pages, attached to the reading window (window-modal).
#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace vlm {

class ComicGoToSheet : public QDialog {
    Q_OBJECT
public:
    // `current`: the number shown first (the current page's row + 1).
    ComicGoToSheet(QWidget* window, int current, int count);

    int pageNumber() const;
    QSpinBox* pageField() const { return field_; }
    QPushButton* okayButton() const { return okay_; }

private:
    QSpinBox* field_ = nullptr;
    QPushButton* okay_ = nullptr;
};

}  // namespace vlm
