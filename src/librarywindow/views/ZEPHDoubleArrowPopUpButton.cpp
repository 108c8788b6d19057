/*
 * Ties a text field to a menu of names and reports a name as chosen or entered. The field's
 * modified flag is the shared state: it marks text the user typed that has not been reported yet.
 */
#include "librarywindow/views/ZEPHDoubleArrowPopUpButton.h"

#include <QLineEdit>
#include <QMenu>

#include "platform/Localized.h"

namespace vlm {

ZEPHDoubleArrowPopUpButton::ZEPHDoubleArrowPopUpButton(QLineEdit* textField, QWidget* parent)
    : QToolButton(parent), field_(textField), menu_(new QMenu(this)) {
    setArrowType(Qt::DownArrow);
    setToolTip(L("Choose from the list"));
    // A press on the button leaves the focus, and so the edit, in the field.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &ZEPHDoubleArrowPopUpButton::showMenu);
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
        const QString name = action->text();
        if (field_) {
            field_->setText(name);
            // Keeps a later editingFinished from reporting the chosen name again as entered.
            field_->setModified(false);
        }
        emit valueChosen(name);
    });
    if (field_)
        connect(field_, &QLineEdit::editingFinished, this, [this] {
            if (!field_->isModified()) return;
            // Cleared before the report, because editingFinished can come twice, on Return and
            // then on losing the focus.
            field_->setModified(false);
            emit valueEntered(field_->text());
        });
}

void ZEPHDoubleArrowPopUpButton::synchronizeTitle(const QString& name) {
    if (!field_) return;
    field_->setText(name);
    field_->setModified(false);
}

QMenu* ZEPHDoubleArrowPopUpButton::menu() {
    menu_->clear();
    const QStringList names = source_ ? source_() : QStringList();
    for (const QString& name : names) menu_->addAction(name)->setIconVisibleInMenu(false);
    return menu_;
}

void ZEPHDoubleArrowPopUpButton::showMenu() { menu()->popup(mapToGlobal(QPoint(0, height()))); }

}  // namespace vlm
