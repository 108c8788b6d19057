/*
 * Keeps one process-wide pointer to the installed prompter and falls back to a QtPrompter, built
 * at first use, while that pointer is null.
 */
#include "library/Prompter.h"

#include "library/QtPrompter.h"
#include "platform/Localized.h"

namespace vlm {

namespace {
Prompter* installed = nullptr;
}

void Prompter::presentError(const Error& error) {
    Alert alert;
    alert.message = error.message.isEmpty() ? error.describe() : error.message;
    alert.buttons = {L("OK")};
    alert.style = Alert::Style::Warning;
    runAlert(alert);
}

Prompter& Prompter::shared() {
    static QtPrompter standard;
    return installed ? *installed : standard;
}

void Prompter::setShared(Prompter* prompter) { installed = prompter; }

ScopedPrompter::ScopedPrompter(Prompter* prompter) : previous_(installed) { installed = prompter; }

// Nested scopes must end in reverse order, or a pointer already replaced is put back.
ScopedPrompter::~ScopedPrompter() { installed = previous_; }

}  // namespace vlm
