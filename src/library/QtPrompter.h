// Alerts as application-modal QMessageBox dialogs. A button titled "Cancel"
// (or the only button) also answers Escape and the window's close box.
#pragma once

#include <QList>
#include <QPointer>

#include "library/Prompter.h"

class QMessageBox;

namespace vlm {

class QtPrompter : public Prompter {
public:
    int runAlert(const Alert& alert) override;
    // The innermost alert being run closes without an answer.
    void dismissAlert() override;

private:
    QList<QPointer<QMessageBox>> running_;
};

}  // namespace vlm
