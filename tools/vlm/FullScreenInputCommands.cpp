// Sub-commands over the full-screen inputs: what each remote button does
// with the user's settings, and what the accelerometer reads now and which
// pose it stands for.
#include "VlmCommand.h"
#include "library/DefaultSettings.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "reader/logic/IIOMotionSensor.h"
#include "reader/logic/MotionSensorInput.h"
#include "reader/logic/RemoteButtonHandler.h"

namespace vlm::tool {
namespace {

// Answers the page mode asked for and records nothing else.
class ProbeTarget : public ReaderCommandTarget {
public:
    // The page mode is the one value the document info holds, under the key "pageMode".
    explicit ProbeTarget(int pageMode) : info_(QVariantMap{{"pageMode", pageMode}}) {}
    void performReaderCommand(ReaderCommand, QObject*) override {}
    // The method is const but has to return a non-const pointer, hence the cast. The pointer leads
    // to a member, so it is valid no longer than the target itself.
    KeyValueCoding* readerDocInfo() const override { return const_cast<KeyValueDictionary*>(&info_); }

private:
    KeyValueDictionary info_;
};

int remoteMap(const QStringList& args) {
    int pageMode = 0;
    if (args.size() == 1 && args[0] == QLatin1String("--manga"))
        pageMode = 2;
    else if (!args.isEmpty())
        return usage("remote-map");
    // Done before the handler is asked about any button, so that a setting the user never changed
    // can be answered with its default.
    registerDefaultSettings(UserDefaultsController::shared());
    ProbeTarget target(pageMode);
    // The target is declared before the handler that is given it, and so is destroyed after it.
    RemoteButtonHandler handler(target, nullptr);
    // Button codes are single bits: each shift doubles the code, from RemoteButtonPlus up to and
    // including RemoteButtonLeftHold. A button added beyond that end needs a new upper bound here.
    for (int code = RemoteButtonPlus; code <= RemoteButtonLeftHold; code <<= 1) {
        const auto command = handler.commandForButton(code);
        // A button without a setting prints an empty middle column, and one without a command
        // prints "-", so each line keeps its three tab-separated columns.
        out() << code << '\t' << handler.settingForButton(code).value_or(QString()) << '\t'
              << (command ? readerCommandName(*command) : "-") << '\n';
    }
    return 0;
}

int motionRead(const QStringList& args) {
    if (args.size() > 1) return usage("motion-read");
    const QString root = args.isEmpty() ? IIOMotionSensor::defaultRoot() : args[0];
    IIOMotionSensor sensor(root);
    // With no sensor there is no device to name yet, so this error carries the folder that was
    // searched; the one below carries the device.
    if (!sensor.start())
        return fail(Error{QStringLiteral("vlm"), 1, QStringLiteral("No accelerometer found"), root, {}, {}});
    // A sensor that started can still fail to deliver a reading, so the result is tested before it
    // is used.
    const auto reading = sensor.read();
    if (!reading)
        return fail(Error{QStringLiteral("vlm"), 1, QStringLiteral("The accelerometer cannot be read"),
                          sensor.device(), {}, {}});
    // The pose is worked out from this one reading alone, with no earlier pose taken into account.
    const MotionPose pose = MotionSensorInput::poseForReading(*reading);
    out() << "device: " << sensor.device() << '\n'
          << "x: " << reading->x << "\ny: " << reading->y << "\nz: " << reading->z << '\n'
          << "rotation: " << pose.rotationAngle << '\n'
          << "holding: " << (pose.portrait ? "portrait" : "landscape") << '\n';
    return 0;
}

}  // namespace

VLM_COMMAND("remote-map", "[--manga]", "what each remote button does with the current settings", remoteMap);
VLM_COMMAND("motion-read", "[IIO-DEVICES-FOLDER]", "read the accelerometer and the pose it stands for", motionRead);

}  // namespace vlm::tool
