/*
 * Turns sensor readings into rotation, scale and page mode changes of the shown comic. The factory
 * checks the setting, starts the sensor and schedules a timer; each tick reads the sensor, lets
 * changeForReading decide and writes the result through the comic's key-value interface. The
 * settings are read again for each decision, so changed modes or axes apply without a restart. The
 * comic's own rotation serves as the memory between ticks.
 */
#include "reader/logic/MotionSensorInput.h"

#include <QStringList>

#include "library/ComicDocInfo.h"
#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

// A missing or non-numeric setting gives -1, which lies outside the accepted modes 0 to 2 and so
// leaves that mode alone.
int intSetting(const UserDefaultsController& settings, const char* key) {
    bool ok = false;
    const int v = settings.value(QString::fromLatin1(key)).toInt(&ok);
    return ok ? v : -1;
}

bool boolSetting(const UserDefaultsController& settings, const char* key) {
    return settings.value(QString::fromLatin1(key)).toBool();
}

}  // namespace

MotionSensorInput::MotionSensorInput(std::unique_ptr<MotionSensorSource> sensor, ReaderCommandTarget& target,
                                     UserDefaultsController& settings)
    : sensor_(std::move(sensor)), target_(target), settings_(settings) {}

std::unique_ptr<MotionSensorInput> MotionSensorInput::start(std::unique_ptr<MotionSensorSource> sensor,
                                                            ReaderCommandTarget& target,
                                                            UserDefaultsController* settings, bool poll) {
    UserDefaultsController& values = settings ? *settings : UserDefaultsController::shared();
    // The order matters: the sensor is started only after the setting is found to be on. On a null
    // answer the sensor is destroyed with the parameter that owns it.
    if (!sensor || !boolSetting(values, settings::enableMotionSensor) || !sensor->start()) return nullptr;
    std::unique_ptr<MotionSensorInput> input(new MotionSensorInput(std::move(sensor), target, values));
    // Must be set before the timer starts, because the first poll comes at once and a poll returns
    // early while this is false.
    input->started_ = true;
    if (poll) {
        // A plain pointer is enough: the object stays at one heap address, and its destructor
        // stops the timer it owns.
        MotionSensorInput* self = input.get();
        input->timer_.start(pollInterval, [self] { self->getSuddenMotionSensorData(); }, true);
    }
    return input;
}

MotionSensorInput::~MotionSensorInput() { stop(); }

void MotionSensorInput::stop() {
    // The timer goes first, so no tick can reach a sensor that is already stopped.
    timer_.stop();
    if (started_) sensor_->stop();
    started_ = false;
}

MotionReading MotionSensorInput::reverseAxes(MotionReading r, bool reverseX, bool reverseY, bool reverseZ) {
    if (reverseX)
        r.x = -r.x;
    else if (reverseY)
        r.y = -r.y;
    else if (reverseZ)
        r.z = -r.z;
    return r;
}

MotionPose MotionSensorInput::poseForReading(const MotionReading& r) {
    // The x axis is tested before z, so a reading of x = 0.6 and z = -0.7 is portrait at 270°.
    // Exactly 0.5 is not enough to turn.
    if (r.x > 0.5f) return {270, true};
    if (r.x < -0.5f) return {90, true};
    if (r.z < -0.5f) return {180, false};
    return {0, false};
}

std::optional<MotionViewingChange> MotionSensorInput::changeForReading(const MotionReading& reading,
                                                                       float currentAngle) const {
    using namespace settings;
    const MotionReading r =
        reverseAxes(reading, boolSetting(settings_, reverseXAxisMotionSensor),
                    boolSetting(settings_, reverseYAxisMotionSensor), boolSetting(settings_, reverseZAxisMotionSensor));
    const MotionPose pose = poseForReading(r);
    // Exact comparison works because the pose angles 0, 90, 180 and 270 are exact as floats and
    // come back unchanged from an earlier write.
    if (currentAngle == pose.rotationAngle) return std::nullopt;
    MotionViewingChange change;
    change.rotationAngle = pose.rotationAngle;
    const int page = intSetting(settings_, pose.portrait ? portraitMotionSensorPageMode : landscapeMotionSensorPageMode);
    const int scale =
        intSetting(settings_, pose.portrait ? portraitMotionSensorScaleMode : landscapeMotionSensorScaleMode);
    // With x = 0.8, a comic at 0° and a portrait page mode of 1 but scale mode of 7, the change is
    // 270°, page mode 1 and scale mode -1.
    if (page >= 0 && page <= 2) change.pageMode = page;
    if (scale >= 0 && scale <= 2) change.scaleMode = scale;
    return change;
}

void MotionSensorInput::getSuddenMotionSensorData() {
    if (!started_) return;
    const auto reading = sensor_->read();
    if (!reading) return;
    KeyValueCoding* info = target_.readerDocInfo();
    if (!info) return;
    const float current = info->valueForKey(QStringLiteral("rotationAngle")).toFloat();
    const auto change = changeForReading(*reading, current);
    if (!change) return;
    info->setValueForKey(QStringLiteral("rotationAngle"), QVariant::fromValue(change->rotationAngle));
    // The boolean views select their mode whatever value they are given.
    if (change->scaleMode >= 0) info->setValueForKey(ComicDocInfo::scaleModeViews().at(change->scaleMode), true);
    if (change->pageMode >= 0) info->setValueForKey(ComicDocInfo::pageModeViews().at(change->pageMode), true);
}

}  // namespace vlm
