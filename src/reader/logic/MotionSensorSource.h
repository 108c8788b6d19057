// A source of motion readings: the stand-in for the notebook's motion
// sensor. A reading is three accelerations in units of standard gravity
// (1.0 = 9.80665 m/s²) along the device's x, y and z axes.
#pragma once

#include <deque>
#include <optional>

namespace vlm {

struct MotionReading {
    float x = 0;
    float y = 0;
    float z = 0;
};

class MotionSensorSource {
public:
    virtual ~MotionSensorSource() = default;
    // False when there is no sensor to read.
    virtual bool start() = 0;
    // The current reading; none when the sensor cannot be read now.
    virtual std::optional<MotionReading> read() = 0;
    virtual void stop() = 0;
};

// A sensor driven by the caller (tests, the command-line probe): each read
// takes the next queued reading (an empty entry is a failed read); with
// nothing queued the last reading repeats.
class ScriptedMotionSensor : public MotionSensorSource {
public:
    bool start() override;
    std::optional<MotionReading> read() override;
    void stop() override { started_ = false; }
    bool isStarted() const { return started_; }

    void queue(std::optional<MotionReading> reading) { queued_.push_back(reading); }

    bool startSucceeds = true;

private:
    std::deque<std::optional<MotionReading>> queued_;
    std::optional<MotionReading> last_;
    bool started_ = false;
};

}  // namespace vlm
