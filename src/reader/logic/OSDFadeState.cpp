/*
 * Moves an alpha in a straight line from where it stood when the fade began to 0 or 1, as step
 * adds up the time. The running fade and the last one started are kept apart, so stopping a fade
 * does not forget its direction.
 */
#include "reader/logic/OSDFadeState.h"

#include <algorithm>

namespace vlm {

void OSDFadeState::setAlpha(double alpha) { alpha_ = std::clamp(alpha, 0.0, 1.0); }

void OSDFadeState::begin(Operation op) {
    last_ = op;
    running_ = op;
    from_ = alpha_;
    elapsedMs_ = 0;
}

void OSDFadeState::fadeIn() {
    if (running_ == FadeIn) return;
    if (running_ == FadeOut) stopAnimations();
    if (last_ != FadeIn) begin(FadeIn);
}

void OSDFadeState::fadeOut(bool pointerOverDisplay) {
    if (pointerOverDisplay || running_ == FadeOut) return;
    if (running_ == FadeIn) stopAnimations();
    if (last_ != FadeOut) begin(FadeOut);
}

void OSDFadeState::stopAnimations() { running_ = None; }

bool OSDFadeState::step(int elapsedMs) {
    if (running_ == None) return false;
    elapsedMs_ += std::max(0, elapsedMs);
    const double target = running_ == FadeIn ? 1.0 : 0.0;
    const double t = std::min(1.0, double(elapsedMs_) / durationMs_);
    // Fading out from 0.5 over 250 ms, 100 ms gives t = 0.4 and alpha 0.3.
    alpha_ = from_ + (target - from_) * t;
    if (t >= 1.0) {
        alpha_ = target;
        running_ = None;
    }
    return running_ != None;
}

}  // namespace vlm
