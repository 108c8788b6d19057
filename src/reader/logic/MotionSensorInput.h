// The motion sensor while full screen lasts: the page turns to the way the
// computer is held, with the page and scale modes chosen for portrait and
// landscape holding.
//
// A poll reads the sensor (a failed read skips the tick), reverses at most
// one axis (the first of "reverseXAxisMotionSensor", "...Y...", "...Z..."
// that is on), and picks the pose: x > 0.5 portrait at 270°, x < -0.5
// portrait at 90°, z < -0.5 landscape at 180°, else landscape at 0°. Only
// when the shown comic's rotation differs from the pose's angle is anything
// written: the rotation, then the group's scale mode, then its page mode
// (values outside 0 to 2 leave that mode alone). So a pose held still
// changes nothing after the first tick, and no state is kept between polls.
// The polls run every 2 s on the main loop, the first one at start.
#pragma once

#include <memory>
#include <optional>

#include "platform/DelayedCall.h"
#include "reader/logic/MotionSensorSource.h"
#include "reader/logic/ReaderCommandTarget.h"

namespace vlm {

class UserDefaultsController;

struct MotionPose {
    float rotationAngle = 0;
    bool portrait = false;
};

// What a poll writes into the reading state; modes of -1 are left alone.
struct MotionViewingChange {
    float rotationAngle = 0;
    int pageMode = -1;
    int scaleMode = -1;
};

class MotionSensorInput {
public:
    static constexpr double pollInterval = 2.0;

    // Null when "enableMotionSensor" is off or the sensor does not start;
    // with `poll` the timer is scheduled and fires once at once.
    static std::unique_ptr<MotionSensorInput> start(std::unique_ptr<MotionSensorSource> sensor,
                                                    ReaderCommandTarget& target,
                                                    UserDefaultsController* settings = nullptr, bool poll = true);
    ~MotionSensorInput();
    MotionSensorInput(const MotionSensorInput&) = delete;
    MotionSensorInput& operator=(const MotionSensorInput&) = delete;

    // One poll (the timer's call).
    void getSuddenMotionSensorData();
    // Ends the polls and stops the sensor; safe to repeat.
    void stop();
    bool isPolling() const { return timer_.isActive(); }

    // The decision, without a sensor or a record.
    static MotionReading reverseAxes(MotionReading reading, bool reverseX, bool reverseY, bool reverseZ);
    static MotionPose poseForReading(const MotionReading& reading);
    // The change a reading asks for from a comic at `currentAngle`; none when
    // the comic already shows the pose's angle.
    std::optional<MotionViewingChange> changeForReading(const MotionReading& reading, float currentAngle) const;

private:
    MotionSensorInput(std::unique_ptr<MotionSensorSource> sensor, ReaderCommandTarget& target,
                      UserDefaultsController& settings);

    std::unique_ptr<MotionSensorSource> sensor_;
    ReaderCommandTarget& target_;
    UserDefaultsController& settings_;
    RepeatingTimer timer_;
    bool started_ = false;
};

}  // namespace vlm
