// The motion sensor read from a Linux industrial-I/O accelerometer.
//
// Devices are the folders under the root (by default /sys/bus/iio/devices),
// taken in name order; the first one with readable in_accel_x_raw,
// in_accel_y_raw and in_accel_z_raw is used. Each axis reads
// (raw + offset) × scale metres per second squared, the offset and scale from
// in_accel_<axis>_offset / in_accel_<axis>_scale, else in_accel_offset /
// in_accel_scale, else 0 and 1; the reading is converted to units of
// standard gravity. A mount matrix (in_accel_mount_matrix or mount_matrix)
// turns the sensor's axes into the computer's. Only regular files are read, and at most a few bytes of
// each, so a strange tree can neither block nor flood a read; a value that
// is not a number fails the read.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "reader/logic/MotionSensorSource.h"

namespace vlm {

class IIOMotionSensor : public MotionSensorSource {
public:
    static QString defaultRoot() { return QStringLiteral("/sys/bus/iio/devices"); }

    explicit IIOMotionSensor(QString root = defaultRoot());

    bool start() override;
    std::optional<MotionReading> read() override;
    void stop() override {
        device_.clear();
        mountMatrix_.reset();
    }

    // The device folder in use after a successful start, else empty.
    const QString& device() const { return device_; }

    static constexpr double standardGravity = 9.80665;

private:
    QString root_;
    QString device_;
    std::optional<std::array<double, 9>> mountMatrix_;
};

}  // namespace vlm
