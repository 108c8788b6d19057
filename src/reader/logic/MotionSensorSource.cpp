/*
 * Replays queued readings once started; a failed entry is handed out once but not remembered, so
 * the last good reading is what repeats.
 */
#include "reader/logic/MotionSensorSource.h"

namespace vlm {

bool ScriptedMotionSensor::start() {
    started_ = startSucceeds;
    return started_;
}

std::optional<MotionReading> ScriptedMotionSensor::read() {
    if (!started_) return std::nullopt;
    if (queued_.empty()) return last_;
    std::optional<MotionReading> next = queued_.front();
    queued_.pop_front();
    if (next) last_ = next;
    return next;
}

}  // namespace vlm
