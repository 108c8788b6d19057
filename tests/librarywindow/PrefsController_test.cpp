// labels: settings
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "librarywindow/window/PrefsController.h"
#include "platform/Archiver.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/URLCache.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

// A settings file, a cache and a controller of their own for each test.
struct Fixture {
    // One switch answers both device probes. The cache starts with capacities of 1, so the sizes
    // the tests see must have been set by the controller.
    explicit Fixture(bool devices = false)
        : store(dir.filePath("Vellumine.conf")),
          values(store),
          cache(dir.filePath("cache"), 1, 1),
          prefs(values, cache, {[devices] { return devices; }, [devices] { return devices; }}) {}

    // The order matters: the settings file lies in the directory, the values read the store, and
    // the controller takes the values and the cache. It is destroyed first, while the things it
    // refers to still exist.
    QTemporaryDir dir;
    UserDefaults store;
    UserDefaultsController values;
    URLCache cache;
    PrefsController prefs;

    template <class T>
    T* control(const char* name) {
        // The controls that edit a setting carry its key as their object name, so the same
        // constant finds the control and its value.
        auto* w = prefs.window()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST(Prefs, InitialValuesAreReadThroughTheControllerAndNeverStored) {
    Fixture f;
    const QVariantMap initial = defaultSettings();
    for (auto it = initial.begin(); it != initial.end(); ++it)
        EXPECT_EQ(f.values.value(it.key()), it.value()) << it.key().toStdString();

    // A sample of the table, as other parts rely on it.
    EXPECT_EQ(f.values.value(settings::scaleMode).toInt(), 1);
    EXPECT_EQ(f.values.value(settings::remoteButtonLeft_Hold).toInt(), 6);
    EXPECT_EQ(f.values.value(settings::defaultComicInfoCountry).toString(), "United States");
    EXPECT_DOUBLE_EQ(f.values.value(settings::scaleFactorMin).toDouble(), 0.2);
    // A colour is kept as archived bytes and has to be unarchived before it can be compared.
    const auto background = Archiver::unarchiveObject(f.values.value(settings::backgroundColor).toByteArray());
    ASSERT_TRUE(background.has_value());
    EXPECT_EQ(background->value<QColor>(), QColor(Qt::black));

    // Written out first, so that the keys are checked after anything pending has reached the file.
    // Other keys may be there; only those with an initial value must not be.
    ASSERT_TRUE(f.store.synchronize());
    for (const QString& key : f.store.keys())
        EXPECT_FALSE(initial.contains(key)) << key.toStdString() << " was written to the file";
}

TEST(Prefs, CacheIsSizedAtOnceAndResizedOnceAfterTheLastChange) {
    Fixture f;
    // Sizes are set in megabytes and handed to the cache in bytes, 1048576 to the megabyte.
    EXPECT_EQ(f.cache.diskCapacity(), 100 * 1048576LL);
    EXPECT_EQ(f.cache.memoryCapacity(), 16 * 1048576LL);

    auto* disk = f.control<QSpinBox>(settings::diskCacheSize);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->maximum(), 4095) << "sizes stay below 4096 MB";
    // Two changes in a row, as when the arrow of the spin box is held. The setting follows each at
    // once, while the cache waits for the last.
    disk->setValue(200);
    disk->setValue(250);
    EXPECT_EQ(f.values.value(settings::diskCacheSize).toInt(), 250);
    EXPECT_TRUE(f.prefs.isCacheResizePending());
    EXPECT_EQ(f.cache.diskCapacity(), 100 * 1048576LL) << "the resize waits for the burst to end";
    // Waiting runs the event loop, which the delayed resize needs. The target is 250 × 1048576 =
    // 262144000 bytes, the last value and not the 200 before it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.cache.diskCapacity() == 262144000; }, 5000));
    EXPECT_FALSE(f.prefs.isCacheResizePending());
}

TEST(Prefs, UnreadableCacheSizesGiveNoCacheRatherThanAHugeOne) {
    // Negative numbers and text that is no number give 0, a number above the limit is cut to 4095
    // MB, and text that holds a number counts as that number.
    struct Case {
        QVariant stored;
        qint64 bytes;
    } cases[] = {{QVariant(-1), 0},
                 {QVariant("ten"), 0},
                 {QVariant(100000), 4095 * 1048576LL},
                 {QVariant("32"), 32 * 1048576LL}};
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        f.values.setValue(settings::memoryCacheSize, c.stored);
        // Called directly, so the rows need not wait for the delay. Despite its name it sets the
        // memory capacity as well.
        f.prefs.resizeDiskCache();
        EXPECT_EQ(f.cache.memoryCapacity(), c.bytes);
    }
}

TEST(Prefs, ControlsWriteTheirKeysAndFollowChanges) {
    Fixture f;
    auto* remember = f.control<QCheckBox>(settings::rememberViewingOptions);
    auto* pageMode = f.control<QComboBox>(settings::pageMode);
    auto* rotation = f.control<QComboBox>(settings::rotationAngle);
    auto* zoom = f.control<QSpinBox>(settings::scaleFactor);
    ASSERT_TRUE(remember && pageMode && rotation && zoom);

    EXPECT_TRUE(remember->isChecked());
    EXPECT_EQ(pageMode->currentData().toInt(), 0);
    EXPECT_EQ(zoom->value(), 100);

    remember->click();
    EXPECT_FALSE(f.values.value(settings::rememberViewingOptions).toBool());
    // The control shows percent and the setting holds a factor, so 150 is stored as 1.5.
    zoom->setValue(150);
    EXPECT_DOUBLE_EQ(f.values.value(settings::scaleFactor).toDouble(), 1.5);
    rotation->setCurrentIndex(rotation->findData(270));
    // Qt sends activated only when the user picks an item, not for setCurrentIndex(), so the
    // signal is sent by hand.
    emit rotation->activated(rotation->currentIndex());
    // The item's data is found with the integer 270, but the setting must hold a double, so the
    // type is checked as well as the value.
    EXPECT_EQ(f.values.value(settings::rotationAngle).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(f.values.value(settings::rotationAngle).toDouble(), 270.0);

    // A change made elsewhere shows in the window.
    f.values.setValue(settings::pageMode, 2);
    EXPECT_EQ(pageMode->currentData().toInt(), 2);
    // Reverting gives the initial value back, which is true, and the check box must follow this as
    // it follows any other change.
    f.values.revertToInitialValue(settings::rememberViewingOptions);
    EXPECT_TRUE(remember->isChecked());
}

TEST(Prefs, DefaultLanguagePopUpKeepsAnUnknownName) {
    Fixture f;
    QComboBox* popUp = f.prefs.oLanguagePopUp();
    EXPECT_EQ(popUp->currentText(), "English");
    EXPECT_GT(popUp->count(), 100) << "the default languages are offered";

    f.prefs.setLanguageNames({"French", "German"});
    // Two names are given, but the current setting, English, is not among them and is added as the
    // third. Without it the pop-up could not show the setting.
    EXPECT_EQ(popUp->count(), 3) << "the setting's own name stays offered";
    EXPECT_EQ(popUp->currentText(), "English");
    popUp->setCurrentIndex(popUp->findText("German"));
    emit popUp->activated(popUp->currentIndex());
    EXPECT_EQ(f.values.value(settings::defaultComicInfoLanguage).toString(), "German");
}

TEST(Prefs, DefaultRecordsComeFromTheLibrary) {
    // A small model with just the two entities and their names. It has to be registered before
    // modelNamed() can find it below.
    ManagedObjectModel::registerModel("PrefsTest", [] {
        auto m = std::make_shared<ManagedObjectModel>("PrefsTest");
        for (const char* entity : {"Language", "Country"}) m->addEntity(entity).addAttribute("name", AttributeType::String);
        m->finalize();
        return m;
    });
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(ManagedObjectModel::modelNamed("PrefsTest"));
    ASSERT_TRUE(coordinator->addPersistentStore(PersistentStoreCoordinator::InMemoryStoreType(), {}));
    // Declared before the fixture, so it outlives the controller that is given its address.
    ManagedObjectContext context(coordinator);
    for (const char* name : {"Japanese", "English", "Dutch"}) context.insertNewObject("Language")->setValueForKey("name", name);
    context.insertNewObject("Country")->setValueForKey("name", "Japan");

    Fixture f;
    EXPECT_EQ(f.prefs.defaultLanguage(), nullptr) << "no library yet";
    // The library's records now take the place of the built-in list. They were inserted as
    // Japanese, English, Dutch and are offered sorted by name.
    f.prefs.setManagedObjectContext(&context);
    QStringList offered;
    for (int i = 0; i < f.prefs.oLanguagePopUp()->count(); ++i) offered << f.prefs.oLanguagePopUp()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Dutch", "English", "Japanese"}));
    ASSERT_NE(f.prefs.defaultLanguage(), nullptr);
    EXPECT_EQ(f.prefs.defaultLanguage()->valueForKey("name").toString(), "English");
    // The library holds only Japan, so the setting matches no record and the result is null, while
    // the pop-up goes on showing the setting's name.
    EXPECT_EQ(f.prefs.defaultCountry(), nullptr) << "no record is named United States";
    EXPECT_EQ(f.prefs.oCountryPopUp()->currentText(), "United States") << "the setting is still shown";
}

TEST(Prefs, DevicePanesFollowTheProbes) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        Fixture f(present);
        // The probes' answers are put into the settings as well as deciding whether each pane is
        // enabled.
        EXPECT_EQ(f.values.value(settings::isMotionSensorValid).toBool(), present);
        EXPECT_EQ(f.values.value(settings::isAppleRemoteAvailable).toBool(), present);
        EXPECT_EQ(f.control<QGroupBox>("motionSensorPane")->isEnabled(), present);
        EXPECT_EQ(f.control<QGroupBox>("remoteControlPane")->isEnabled(), present);
        EXPECT_EQ(f.prefs.oPrefsTabView()->currentIndex(), 0);
        EXPECT_FALSE(f.prefs.window()->isVisible()) << "the window loads hidden";
    }
}

TEST(Prefs, ShowWindowShowsIt) {
    Fixture f;
    // Returns with the window still open, so the test can look at it straight away.
    f.prefs.showWindow();
    EXPECT_TRUE(f.prefs.window()->isVisible());
}

}  // namespace
}  // namespace vlm
