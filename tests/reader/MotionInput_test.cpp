// labels: reader fullscreen
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FullScreenInputSupport.h"
#include "library/SettingsKeys.h"
#include "reader/logic/IIOMotionSensor.h"
#include "reader/logic/MotionSensorInput.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::RecordingTarget;
using test::TestDocInfo;
using test::TestSettings;

// A fake industrial-I/O tree: a light sensor first, then an accelerometer
// whose raw counts are milli-g (scale = g / 1000 m/s² per count).
class FakeIIOTree {
public:
    // The first device has no acceleration files, so a search that settles for device0 finds
    // nothing to read. The tree starts out flat: 1000 counts * 0.00980665 = 9.80665 m/s², which is
    // 1 g on z.
    FakeIIOTree() {
        write("iio:device0/name", "als\n");
        write("iio:device0/in_illuminance_raw", "120\n");
        write("iio:device1/name", "accel_3d\n");
        write("iio:device1/in_accel_scale", "0.009806650\n");
        set(0, 0, 1000);
    }
    QString root() const { return dir.path(); }
    QString device() const { return dir.filePath("iio:device1"); }
    // Takes thousandths of a g, so 800 stands for 0.8 g. Each call replaces all three axes, and a
    // sensor that is already started sees the new values at its next read.
    void set(int x, int y, int z) {
        write("iio:device1/in_accel_x_raw", QByteArray::number(x) + "\n");
        write("iio:device1/in_accel_y_raw", QByteArray::number(y) + "\n");
        write("iio:device1/in_accel_z_raw", QByteArray::number(z) + "\n");
    }
    // Creates the device directory on demand and replaces the old content. ASSERT_TRUE returns
    // from the enclosing function, which compiles only because this one returns void; the caller
    // carries on after a failure.
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

// Everything an input needs, with the setting already on. The input is given the target by
// reference and the settings by pointer, so the tests declare it after the Motion and it is
// destroyed first.
struct Motion {
    Motion() {
        target.docInfo = doc.info;
        settings.controller.setValue(settings::enableMotionSensor, true);
    }
    // Returns null when the input cannot start. With poll left false no timer is asked for, and a
    // test makes each tick itself through getSuddenMotionSensorData().
    std::unique_ptr<MotionSensorInput> start(bool poll = false) {
        return MotionSensorInput::start(std::make_unique<IIOMotionSensor>(tree.root()), target,
                                        &settings.controller, poll);
    }
    int pageMode() const { return doc.info->valueForKey("pageMode").toInt(); }
    int scaleMode() const { return doc.info->valueForKey("scaleMode").toInt(); }
    float angle() const { return doc.info->valueForKey("rotationAngle").toFloat(); }

    FakeIIOTree tree;
    TestSettings settings;
    TestDocInfo doc;
    RecordingTarget target;
};

TEST(MotionSensor, ReadsTheAccelerometerInG) {
    FakeIIOTree tree;
    tree.set(800, -250, 1000);
    // The offset is added to the raw count before scaling: (800 - 300) * 0.00980665 / 9.80665 =
    // 0.5 g. Adding it after scaling would give a wildly different x.
    tree.write("iio:device1/in_accel_x_offset", "-300\n");
    IIOMotionSensor sensor(tree.root());
    ASSERT_TRUE(sensor.start());
    EXPECT_EQ(sensor.device(), tree.device());
    const auto r = sensor.read();
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->x, 0.5, 1e-5);
    EXPECT_NEAR(r->y, -0.25, 1e-5);
    EXPECT_NEAR(r->z, 1.0, 1e-5);
}

// Each matrix row yields one output axis from the raw (0.5, 0.25, 1). In the first case row one
// picks y, so x = 0.25, and row two negates x, so y = -0.5. A matrix with a missing row or with
// text for numbers is ignored as a whole, and the sensor still starts.
TEST(MotionSensor, MountMatrixTurnsTheAxes) {
    const struct {
        const char* matrix;
        MotionReading expected;
    } cases[] = {
        {"0, 1, 0; -1, 0, 0; 0, 0, 1\n", {0.25f, -0.5f, 1}},
        {"1, 0, 0; 0, 1, 0; 0, 0, 1", {0.5f, 0.25f, 1}},
        {"1, 0, 0; 0, 1, 0", {0.5f, 0.25f, 1}},      // malformed: axes as they are
        {"a, b, c; 0, 1, 0; 0, 0, 1", {0.5f, 0.25f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix);
        FakeIIOTree tree;
        tree.set(500, 250, 1000);
        tree.write("iio:device1/in_accel_mount_matrix", c.matrix);
        IIOMotionSensor sensor(tree.root());
        ASSERT_TRUE(sensor.start());
        const auto r = sensor.read();
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->x, c.expected.x, 1e-5);
        EXPECT_NEAR(r->y, c.expected.y, 1e-5);
        EXPECT_NEAR(r->z, c.expected.z, 1e-5);
    }
}

// All three axes must be present as regular files before start() succeeds. Each case damages the
// tree before the input is made, so the refusal comes from starting and not from a later tick.
TEST(MotionSensor, TreesWithoutAnAccelerometerDoNotStart) {
    const struct {
        const char* name;
        std::function<void(FakeIIOTree&)> damage;
    } cases[] = {
        {"no z axis", [](FakeIIOTree& t) { QFile::remove(t.device() + "/in_accel_z_raw"); }},
        {"no devices", [](FakeIIOTree& t) { QDir(t.root()).removeRecursively(); }},
        {"axis is a pipe",
         [](FakeIIOTree& t) {
             QFile::remove(t.device() + "/in_accel_x_raw");
             // A plain blocking open of a pipe for reading waits for a writer, and none ever comes
             // here. A sensor that opened it that way would hang the test instead of failing it.
             ASSERT_EQ(::mkfifo(QFile::encodeName(t.device() + "/in_accel_x_raw").constData(), 0600), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motion m;
        c.damage(m.tree);
        EXPECT_EQ(m.start(), nullptr);
    }
}

TEST(MotionSensor, OffSettingOrNoSensorGivesNoInput) {
    Motion m;
    m.settings.controller.setValue(settings::enableMotionSensor, false);
    EXPECT_EQ(m.start(), nullptr);
    EXPECT_EQ(MotionSensorInput::start(nullptr, m.target, &m.settings.controller), nullptr);
}

TEST(MotionSensor, PoseDecidesRotationAndModes) {
    // Initial settings: portrait = single page + fit, landscape = western pair + fit width.
    const struct {
        int x, z;
        float angle;
        int pageMode, scaleMode;
    } cases[] = {
        {800, 0, 270, 0, 1},  {-800, 0, 90, 0, 1}, {0, -800, 180, 1, 2}, {0, 0, 0, 1, 2},
        {0, 1000, 0, 1, 2},   {400, -800, 180, 1, 2},  // a small tilt does not count as portrait
        {-800, -800, 90, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        Motion m;
        // The starting values differ from every expected result, so a tick that writes nothing
        // cannot pass by accident.
        m.doc.info->setValueForKey("rotationAngle", 45);  // none of the poses
        m.doc.info->setValueForKey("pageMode", 2);
        m.doc.info->setValueForKey("scaleMode", 0);
        m.tree.set(c.x, 0, c.z);
        auto input = m.start();
        ASSERT_NE(input, nullptr);
        input->getSuddenMotionSensorData();
        EXPECT_EQ(m.angle(), c.angle);
        EXPECT_EQ(m.pageMode(), c.pageMode);
        EXPECT_EQ(m.scaleMode(), c.scaleMode);
    }
}

// Modes are written when the pose changes, not on every tick. That lets a mode chosen by hand last
// for as long as the device is held the same way.
TEST(MotionSensor, APoseHeldStillChangesNothingAfterTheFirstTick) {
    Motion m;
    m.tree.set(800, 0, 0);
    auto input = m.start(true);  // the first poll runs at once
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->isPolling());
    EXPECT_EQ(m.angle(), 270);
    EXPECT_EQ(m.pageMode(), 0);
    EXPECT_EQ(m.scaleMode(), 1);

    m.doc.info->setValueForKey("showMangaStyle", true);  // the user picks another mode
    // The pose is still portrait, whose page mode is 0. Finding 2 here shows that the tick left
    // the user's choice alone.
    input->getSuddenMotionSensorData();
    EXPECT_EQ(m.pageMode(), 2);

    // The change from portrait to flat is a new pose, so the landscape modes are written now and
    // replace the mode picked by hand.
    m.tree.set(0, 0, 0);  // flat again
    input->getSuddenMotionSensorData();
    EXPECT_EQ(m.angle(), 0);
    EXPECT_EQ(m.pageMode(), 1);
    EXPECT_EQ(m.scaleMode(), 2);

    input->stop();
    EXPECT_FALSE(input->isPolling());
}

// A reversal flips the sign of an axis before the pose is worked out. With z reversed, 0.8 g
// becomes -0.8 g and the angle goes from 0 to 180. With x and z both on, only x flips, to -0.2 g,
// which is under the limit; z stays at 0.8 g and the angle is 0. Had both applied, it would be
// 180.
TEST(MotionSensor, AxisReversal) {
    using S = std::vector<const char*>;
    const struct {
        S reversed;
        int x, y, z;
        float angle;
    } cases[] = {
        {{}, 200, 0, 800, 0},
        {{settings::reverseXAxisMotionSensor}, 800, 0, 0, 90},
        {{settings::reverseZAxisMotionSensor}, 200, 0, 800, 180},
        // Only the first reversal that is on applies: X wins over Z, Y over Z.
        {{settings::reverseXAxisMotionSensor, settings::reverseZAxisMotionSensor}, 200, 0, 800, 0},
        {{settings::reverseYAxisMotionSensor, settings::reverseZAxisMotionSensor}, 200, 800, 800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        Motion m;
        m.doc.info->setValueForKey("rotationAngle", 45);
        for (const char* key : c.reversed) m.settings.controller.setValue(key, true);
        m.tree.set(c.x, c.y, c.z);
        auto input = m.start();
        ASSERT_NE(input, nullptr);
        input->getSuddenMotionSensorData();
        EXPECT_EQ(m.angle(), c.angle);
    }
}

// Exactly 0.5 g on either axis is not enough, 0.5001 g is. Only the x axis makes a pose portrait:
// upside down on z turns the page by 180 but keeps the landscape modes. 0.5 is exact in a float,
// so the boundary cases do not depend on rounding.
TEST(MotionSensor, ThresholdIsStrict) {
    const struct {
        MotionReading r;
        float angle;
        bool portrait;
    } cases[] = {
        {{0.5f, 0, 0}, 0, false},   {{0.5001f, 0, 0}, 270, true}, {{-0.5f, 0, 0}, 0, false},
        {{0, 0, -0.5f}, 0, false},  {{0, 0, -0.5001f}, 180, false},
    };
    for (const auto& c : cases) {
        const MotionPose pose = MotionSensorInput::poseForReading(c.r);
        EXPECT_EQ(pose.rotationAngle, c.angle) << c.r.x << " " << c.r.z;
        EXPECT_EQ(pose.portrait, c.portrait);
    }
}

// The damage is done after a good start, so it is the tick that meets the failure. A pose of 0.8 g
// on x would otherwise give angle 270 and scale mode 1; the zeros below are the untouched starting
// values.
TEST(MotionSensor, FailuresSkipTheTick) {
    const struct {
        const char* name;
        std::function<void(Motion&)> damage;
    } cases[] = {
        {"unreadable value", [](Motion& m) { m.tree.write("iio:device1/in_accel_x_raw", "junk\n"); }},
        {"axis gone", [](Motion& m) { QFile::remove(m.tree.device() + "/in_accel_z_raw"); }},
        {"no document", [](Motion& m) { m.target.docInfo = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motion m;
        m.tree.set(800, 0, 0);
        auto input = m.start();
        ASSERT_NE(input, nullptr);
        c.damage(m);
        input->getSuddenMotionSensorData();
        EXPECT_EQ(m.angle(), 0);
        EXPECT_EQ(m.pageMode(), 0);
        EXPECT_EQ(m.scaleMode(), 0);
    }
}

// Each setting is checked by itself. Page mode 7 and scale mode -1 are skipped, leaving 2 and 0 in
// the document, while the rotation is still applied. The values are neither clamped nor replaced
// by the portrait defaults, 0 and 1.
TEST(MotionSensor, ModeSettingsOutOfRangeLeaveThatMode) {
    Motion m;
    m.settings.controller.setValue(settings::portraitMotionSensorPageMode, 7);
    m.settings.controller.setValue(settings::portraitMotionSensorScaleMode, -1);
    m.doc.info->setValueForKey("pageMode", 2);
    m.tree.set(800, 0, 0);
    auto input = m.start();
    ASSERT_NE(input, nullptr);
    input->getSuddenMotionSensorData();
    EXPECT_EQ(m.angle(), 270);
    EXPECT_EQ(m.pageMode(), 2);
    EXPECT_EQ(m.scaleMode(), 0);
}

TEST(MotionSensor, ScriptedSensorStopsWithTheInput) {
    Motion m;
    auto sensor = std::make_unique<ScriptedMotionSensor>();
    // Taken before the move below, which hands the sensor to the input. The pointer stays good as
    // long as the input lives, and stop() halts the sensor without destroying it, so it can still
    // be asked afterwards.
    ScriptedMotionSensor* scripted = sensor.get();
    scripted->queue(MotionReading{0, 0, -1});
    auto input = MotionSensorInput::start(std::move(sensor), m.target, &m.settings.controller, false);
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(scripted->isStarted());
    input->getSuddenMotionSensorData();
    EXPECT_EQ(m.angle(), 180);
    input->stop();
    EXPECT_FALSE(scripted->isStarted());
}

TEST(MotionSensor, ProbeCommands) {
    test::TempHome home;
    FakeIIOTree tree;
    tree.set(-800, 0, 0);
    const auto read = test::runTool({"motion-read", tree.root()});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    // -800 counts on x are -0.8 g, past the limit on the negative side, hence 90 and portrait.
    EXPECT_TRUE(read.out.contains("rotation: 90\nholding: portrait\n")) << read.out.toStdString();
    const auto missing = test::runTool({"motion-read", home.file("none")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("No accelerometer found")) << missing.err.toStdString();

    const auto western = test::runTool({"remote-map"});
    EXPECT_EQ(western.exitCode, 0);
    EXPECT_TRUE(western.out.contains("2048\tremoteButtonRight_Hold\tdoGoToNextPage:\n")) << western.out.toStdString();
    // A button without a command is still listed, with a dash in the command column.
    EXPECT_TRUE(western.out.contains("8\tremoteButtonMenu\t-\n"));
    // Manga order reads right to left, so the same button code 2048 now turns to the previous
    // page.
    const auto manga = test::runTool({"remote-map", "--manga"});
    EXPECT_TRUE(manga.out.contains("2048\tremoteButtonRight_Hold\tdoGoToPreviousPage:\n")) << manga.out.toStdString();
}

}  // namespace
}  // namespace vlm
