// Alerts as application-modal QMessageBox dialogs. A button titled "Cancel"
// (or the only button) also answers Escape and the window's close box.
#pragma once

#include "library/Prompter.h"

namespace vlm {

class QtPrompter : public Prompter {
public:
    int runAlert(const Alert& alert) override;
};

}  // namespace vlm
