// A prompter without windows for tests and headless runs: it records every
// alert and answers from a queue, by button index or by button title. When the
// queue is empty it answers Dismissed, which every caller treats as a refusal.
#pragma once

#include <QList>
#include <QVariant>

#include "library/Prompter.h"

namespace vlm {

class ScriptedPrompter : public Prompter {
public:
    void answer(int buttonIndex) { answers_ << QVariant(buttonIndex); }
    // Presses the button with this title; Dismissed when the alert has none.
    void answer(const QString& buttonTitle) { answers_ << QVariant(buttonTitle); }

    int runAlert(const Alert& alert) override;
    const QList<Alert>& alerts() const { return alerts_; }
    // Counts the requests to end the alert being run (nothing runs here).
    void dismissAlert() override { ++dismissals_; }
    int dismissals() const { return dismissals_; }

private:
    int dismissals_ = 0;
    QList<QVariant> answers_;
    QList<Alert> alerts_;
};

}  // namespace vlm
