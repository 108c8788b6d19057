/*
 * Finds an accelerometer directory under a root folder and reads its three axes as multiples of
 * standard gravity. start() has to succeed before read() can answer, because it stores the chosen
 * directory in device_. Each read() opens the attribute files afresh, and one unusable axis voids
 * the whole reading.
 */
#include "reader/IIOMotionSensor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace vlm {
namespace {

// The number in a small attribute file; none when missing, unreadable or not a number.
std::optional<double> readNumber(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The conversion also accepts "inf" and "nan", so ok alone does not promise a usable number.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool hasAxes(const QString& device) {
    for (const char* axis : {"x", "y", "z"})
        if (!QFileInfo(device + QStringLiteral("/in_accel_%1_raw").arg(QLatin1String(axis))).isFile()) return false;
    return true;
}

std::optional<double> readAxis(const QString& device, const char* axis) {
    const QString prefix = device + QStringLiteral("/in_accel_");
    const QString a = QLatin1String(axis);
    const auto raw = readNumber(prefix + a + QStringLiteral("_raw"));
    if (!raw) return std::nullopt;
    // An axis's own offset or scale file wins over the one shared by the axes; with neither, the
    // offset counts as 0 and the scale as 1.
    auto offset = readNumber(prefix + a + QStringLiteral("_offset"));
    if (!offset) offset = readNumber(prefix + QStringLiteral("offset"));
    auto scale = readNumber(prefix + a + QStringLiteral("_scale"));
    if (!scale) scale = readNumber(prefix + QStringLiteral("scale"));
    // The offset is in raw units, so it is added before scaling: raw 1000, offset 24 and scale
    // 0.01 give 10.24 / standardGravity.
    const double value = (*raw + offset.value_or(0.0)) * scale.value_or(1.0) / IIOMotionSensor::standardGravity;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

IIOMotionSensor::IIOMotionSensor(QString root) : root_(std::move(root)) {}

bool IIOMotionSensor::start() {
    // Cleared first, so that a failed rescan leaves read() empty instead of using the earlier
    // device.
    device_.clear();
    const QDir dir(root_);
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString device = dir.filePath(entry);
        if (hasAxes(device)) {
            device_ = device;
            return true;
        }
    }
    return false;
}

std::optional<MotionReading> IIOMotionSensor::read() {
    if (device_.isEmpty()) return std::nullopt;
    const auto x = readAxis(device_, "x");
    const auto y = readAxis(device_, "y");
    const auto z = readAxis(device_, "z");
    if (!x || !y || !z) return std::nullopt;
    return MotionReading{float(*x), float(*y), float(*z)};
}

}  // namespace vlm
