/*
 * Builds a message box from the alert, runs it in a nested event loop and answers the clicked
 * button's index in the alert's list. Boxes being run are kept in running_, innermost last. That
 * lets dismissAlert(), called from within the loop, close the last one while its runAlert() is
 * still waiting.
 */
#include "library/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Localized.h"

namespace vlm {

int QtPrompter::runAlert(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    switch (alert.style) {
    case Alert::Style::Warning: box.setIcon(QMessageBox::Warning); break;
    case Alert::Style::Informational: box.setIcon(QMessageBox::Information); break;
    case Alert::Style::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    QStringList titles = alert.buttons;
    // An alert without buttons still gets one, and pressing it answers 0.
    if (titles.isEmpty()) titles << L("OK");
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString& title = titles.at(i);
        const bool isCancel = title == L("Cancel");
        auto* button = box.addButton(title, i == 0 ? QMessageBox::AcceptRole
                                            : isCancel ? QMessageBox::RejectRole
                                                       : QMessageBox::ActionRole);
        buttons << button;
        if (isCancel) box.setEscapeButton(button);
    }
    box.setDefaultButton(buttons.first());
    if (buttons.size() == 1) box.setEscapeButton(buttons.first());
    running_ << &box;
    box.exec();
    running_.removeAll(&box);
    // After done(0) no button was clicked, so indexOf() finds nothing and gives -1. With "Delete"
    // and "Cancel", Escape answers 1.
    const auto index = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return index < 0 ? Prompter::Dismissed : static_cast<int>(index);
}

void QtPrompter::dismissAlert() {
    while (!running_.isEmpty()) {
        if (QMessageBox* box = running_.last()) {
            box->done(0);  // no button was clicked
            return;
        }
        // This box is already destroyed, so its entry is dropped and the next outer one tried.
        running_.removeLast();
    }
}

}  // namespace vlm
