/*
 * Reads an accelerometer through the small text files that Linux's IIO subsystem exposes, one
 * directory per device. start() picks the first directory under the root that has raw files for
 * all three axes and loads its mount matrix once; read() then opens the axis files afresh at every
 * call, scales them to multiples of standard gravity and turns them by the matrix. Until start()
 * has succeeded, read() gives nothing.
 */
#include "reader/logic/IIOMotionSensor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>

namespace vlm {
namespace {

// The number in a small attribute file; none when missing, unreadable or not a number.
std::optional<double> readNumber(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Attribute text usually ends in a newline, which trimming removes. The read is capped, so an
    // unexpectedly long file is not loaded whole.
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool hasAxes(const QString& device) {
    for (const char* axis : {"x", "y", "z"})
        if (!QFileInfo(device + QStringLiteral("/in_accel_%1_raw").arg(QLatin1String(axis))).isFile()) return false;
    return true;
}

// A file for the axis itself takes precedence over the one shared by all axes; with neither, the
// offset is 0 and the scale 1. The offset is added before scaling: raw 100, offset 20 and scale
// 0.05 give 6.0, which is then divided by standardGravity.
std::optional<double> readAxis(const QString& device, const char* axis) {
    const QString prefix = device + QStringLiteral("/in_accel_");
    const QString a = QLatin1String(axis);
    const auto raw = readNumber(prefix + a + QStringLiteral("_raw"));
    if (!raw) return std::nullopt;
    auto offset = readNumber(prefix + a + QStringLiteral("_offset"));
    if (!offset) offset = readNumber(prefix + QStringLiteral("offset"));
    auto scale = readNumber(prefix + a + QStringLiteral("_scale"));
    if (!scale) scale = readNumber(prefix + QStringLiteral("scale"));
    const double value = (*raw + offset.value_or(0.0)) * scale.value_or(1.0) / IIOMotionSensor::standardGravity;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The device's mount matrix (three rows of three numbers, rows split by ';',
// numbers by ','), which turns the sensor's axes into the computer's; none
// when absent or malformed, and the axes are then taken as they are.
std::optional<std::array<double, 9>> readMountMatrix(const QString& device) {
    // The accelerometer's own matrix is preferred to the general one. The first file that exists
    // settles the matter: if it is malformed, the second is not tried.
    for (const char* name : {"in_accel_mount_matrix", "mount_matrix"}) {
        const QString path = device + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo(path).isFile()) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QList<QByteArray> rows = file.read(256).trimmed().split(';');
        if (rows.size() != 3) return std::nullopt;
        std::array<double, 9> m{};
        for (int r = 0; r < 3; ++r) {
            const QList<QByteArray> cells = rows[r].split(',');
            if (cells.size() != 3) return std::nullopt;
            for (int c = 0; c < 3; ++c) {
                bool ok = false;
                // Stored row by row, so row 1, column 2 lands at index 5; read() relies on this
                // layout.
                m[r * 3 + c] = cells[c].trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(m[r * 3 + c])) return std::nullopt;
            }
        }
        return m;
    }
    return std::nullopt;
}

}  // namespace

IIOMotionSensor::IIOMotionSensor(QString root) : root_(std::move(root)) {}

bool IIOMotionSensor::start() {
    // Cleared first, so that a failed restart leaves read() giving nothing instead of using the
    // earlier device.
    device_.clear();
    const QDir dir(root_);
    // Sorting by name makes the choice the same at each start while the same devices are present.
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString device = dir.filePath(entry);
        if (hasAxes(device)) {
            device_ = device;
            mountMatrix_ = readMountMatrix(device);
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
    // One unreadable axis drops the whole reading, since a direction needs all three.
    if (!x || !y || !z) return std::nullopt;
    if (!mountMatrix_) return MotionReading{float(*x), float(*y), float(*z)};
    const std::array<double, 9>& m = *mountMatrix_;
    // Each result is one matrix row times (x, y, z). The matrix "0,1,0;1,0,0;0,0,1" swaps x and y
    // and keeps z.
    return MotionReading{float(m[0] * *x + m[1] * *y + m[2] * *z), float(m[3] * *x + m[4] * *y + m[5] * *z),
                         float(m[6] * *x + m[7] * *y + m[8] * *z)};
}

}  // namespace vlm
