// The sheet that names a bookmark: a name field and one default button,
// attached to the reading window (window-modal).
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vlm {

class ComicBookmarkSheet : public QDialog {
    Q_OBJECT
public:
    ComicBookmarkSheet(QWidget* window, const QString& name);

    QString name() const;
    QLineEdit* nameField() const { return field_; }
    QPushButton* okayButton() const { return okay_; }

private:
    QLineEdit* field_ = nullptr;
    QPushButton* okay_ = nullptr;
};

}  // namespace vlm
