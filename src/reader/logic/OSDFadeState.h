// The on-screen display's fades as a state machine, stepped by its owner's
// timer (or by a test) with the time that has passed.
//
// At most one fade runs at a time, from the current alpha towards 1 (in) or
// 0 (out). lastFadeOperation remembers the last fade started (0 none yet,
// 1 in, 2 out): a fade in the same direction as the last one started is not
// started again, so a second fade-in after a completed one does nothing, and
// a fade stopped half-way is not restarted in its own direction. A fade-out
// is refused outright while the pointer is over the display.
#pragma once

namespace vlm {

class OSDFadeState {
public:
    enum Operation : unsigned { None = 0, FadeIn = 1, FadeOut = 2 };

    static constexpr int defaultDurationMs = 250;

    explicit OSDFadeState(int durationMs = defaultDurationMs) : durationMs_(durationMs > 0 ? durationMs : 1) {}

    void fadeIn();
    void fadeOut(bool pointerOverDisplay);
    // Stops whichever fade runs, leaving the alpha where it is.
    void stopAnimations();
    // Advances the running fade; answers whether one still runs.
    bool step(int elapsedMs);

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    unsigned lastFadeOperation() const { return last_; }
    bool isFadingIn() const { return running_ == FadeIn; }
    bool isFadingOut() const { return running_ == FadeOut; }
    bool isAnimating() const { return running_ != None; }

private:
    void begin(Operation op);

    int durationMs_;
    double alpha_ = 0;
    unsigned last_ = None;
    Operation running_ = None;
    double from_ = 0;
    int elapsedMs_ = 0;
};

}  // namespace vlm
