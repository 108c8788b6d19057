// The chooser of a related reference record (a comic's genre, publisher): a
// small button beside the text field that shows the record's name; it opens
// a menu of the names of every record of the entity, asked for when the menu
// opens. Choosing a name from the menu, or ending an edit of the field that
// changed its text, reports the name; the owner sets the record by it (found
// or made by name).
#pragma once

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

class QLineEdit;
class QMenu;

namespace vlm {

class ZEPHDoubleArrowPopUpButton : public QToolButton {
    Q_OBJECT
public:
    // `textField` is the field the button belongs to (not owned).
    explicit ZEPHDoubleArrowPopUpButton(QLineEdit* textField, QWidget* parent = nullptr);

    // The names the menu lists, in order.
    void setNamesSource(std::function<QStringList()> source) { source_ = std::move(source); }
    QLineEdit* textField() const { return field_; }
    // The field shows the current record's name (no report).
    void synchronizeTitle(const QString& name);
    // The menu, filled afresh (also what a click shows).
    QMenu* menu();

signals:
    void valueChosen(const QString& name);     // from the menu
    void valueEntered(const QString& name);    // typed into the field

private:
    void showMenu();

    QPointer<QLineEdit> field_;
    QMenu* menu_ = nullptr;
    std::function<QStringList()> source_;
};

}  // namespace vlm
