// The one way the library asks the user something or tells of a failure: a
// modal alert with a message, an informative text, its buttons and a style.
//
// Every alert path goes through Prompter::shared(), so a test (or the
// command-line probe) installs a scripted prompter and runs the path headless.
// runAlert() answers the index of the button pressed, the first button being
// the default one, or Dismissed when the alert went away without an answer.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/Error.h"

namespace vlm {

struct Alert {
    enum class Style { Warning, Informational, Critical };
    QString message;          // the bold first line
    QString informativeText;  // the text below it
    QStringList buttons;      // left to right as read; the first is the default
    Style style = Style::Warning;
};

class Prompter {
public:
    static constexpr int Dismissed = -1;

    virtual ~Prompter() = default;
    virtual int runAlert(const Alert& alert) = 0;
    // Ends the alert being run, if any, as if it went away without an
    // answer (its runAlert answers Dismissed). Nothing by default.
    virtual void dismissAlert() {}

    // The standard presentation of an error: its message and one "OK" button.
    void presentError(const Error& error);

    // The prompter every alert path uses; a QtPrompter unless one was installed.
    static Prompter& shared();
    // Installs `prompter` (not owned; nullptr restores the default).
    static void setShared(Prompter* prompter);
};

// Installs a prompter for the lifetime of the object and restores the previous one.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter* prompter);
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* previous_;
};

}  // namespace vlm
