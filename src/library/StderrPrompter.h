// A prompter for runs with nobody to ask (the probe, the application on the
// offscreen platform): every alert is written to stderr as one line, its
// message and then its text, and answered Dismissed, which every caller
// takes as a refusal.
#pragma once

#include "library/Prompter.h"

namespace vlm {

class StderrPrompter : public Prompter {
public:
    int runAlert(const Alert& alert) override;
};

}  // namespace vlm
