/*
 * Builds the preferences window in code and keeps its controls and the user settings in step both
 * ways. A control writes the user's edit to its setting, and an observer on that setting shows
 * later changes in the control with its signals blocked, so a shown value is not written back.
 * Cache sizes go on to the URL cache after a short delay, and device probes publish their results
 * as settings that enable or disable two panes. The constructor depends on its order: defaults are
 * registered first, then the widgets are built, the name lists filled, the devices probed and the
 * cache sized.
 */
#include "librarywindow/window/PrefsController.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "library/DefaultReferenceRecords.h"
#include "library/DefaultSettings.h"
#include "library/MigrationUtilities.h"
#include "library/Resources.h"
#include "library/SettingsKeys.h"
#include "platform/Archiver.h"
#include "platform/DelayedCall.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StringCompare.h"
#include "platform/URLCache.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

constexpr double kCacheResizeDelay = 1.0;  // seconds
const QString kResizeOperation = QStringLiteral("resizeDiskCache:");
// Cache sizes are whole megabytes below 4096.
constexpr int kMaxCacheMegabytes = 4095;
// The 64-bit type matters: 4095 MB is 4,293,918,720 bytes, which does not fit in a signed 32-bit
// integer.
constexpr qint64 kMegabyte = 1048576;

// A motion sensor on Linux is an accelerometer of the industrial-I/O
// subsystem; it "starts" when one of its axes can be read.
bool linuxMotionSensorStarts() {
    // Without this directory the list is empty and the answer is false. A file that opens but
    // yields no bytes does not count as a sensor, so the search goes on to the next device.
    const QDir devices(QStringLiteral("/sys/bus/iio/devices"));
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile axis(devices.filePath(name + QStringLiteral("/in_accel_x_raw")));
        if (axis.open(QIODevice::ReadOnly) && !axis.read(16).isEmpty()) return true;
    }
    return false;
}

// A remote-control receiver is a LIRC device or a running LIRC daemon.
bool linuxRemoteControlAvailable() {
    // Existence is the whole test: neither the device nor the socket is opened, so a path that is
    // present but unreadable still counts.
    for (const char* path : {"/dev/lirc0", "/run/lirc/lircd", "/var/run/lirc/lircd"})
        if (QFileInfo::exists(QString::fromLatin1(path))) return true;
    return false;
}

// A cache size setting as whole megabytes: unreadable or negative values give
// no cache rather than an unsigned wrap-around to an unbounded one.
qint64 megabytesOf(const QVariant& value) {
    // For example, "abc" and -5 both give 0, 512 stays 512, and 5000 is cut to 4095. The result
    // therefore lies between 0 and 4095, which resizeDiskCache relies on when it multiplies.
    bool ok = false;
    const qlonglong mb = value.toLongLong(&ok);
    if (!ok || mb < 0) return 0;
    return std::min<qlonglong>(mb, kMaxCacheMegabytes);
}

// One entry of a pop-up: the title is looked up through L when the pop-up is filled, and the value
// is what the setting stores. Titles can be reworded freely, but changing a value changes the
// meaning of settings already saved.
struct Choice {
    const char* title;
    int value;
};

const Choice kPageModes[] = {{"Single page", 0},
                             {"Two pages, left to right", 1},
                             {"Two pages, right to left (manga)", 2}};
const Choice kScaleModes[] = {{"Actual size", 0}, {"Fit to window", 1}, {"Fit to page width", 2}};
const Choice kRotations[] = {{"None", 0}, {"90° clockwise", 90}, {"180°", 180}, {"90° counter-clockwise", 270}};
const Choice kWindowSizeModes[] = {{"The comic's saved window size", 0},
                                   {"The whole screen", 1},
                                   {"Full screen", 2}};
const Choice kRemoteActions[] = {{"None", -1},          {"Scroll up", 1},
                                 {"Scroll down", 2},    {"Scroll left", 3},
                                 {"Scroll right", 4},   {"Next page", 5},
                                 {"Previous page", 6},  {"First page", 7},
                                 {"Last page", 8},      {"Next comic", 9},
                                 {"Previous comic", 10}};

}  // namespace

// Holds the widget tree and the observers that feed it. Each builder method makes one control,
// names it after its setting, fills it through follow and then connects the user's edits to
// setValue. The key is captured as a bare pointer, so callers must pass a string that outlives the
// control.
struct PrefsController::Window {
    Window(PrefsController& owner, UserDefaultsController& values) : owner(owner), values(values) {}
    // Observers go first, so that no new notification arrives while the widgets are being deleted.
    // Deleting root then takes the tabs and the controls inside them along.
    ~Window() {
        for (quint64 token : tokens) values.removeObserver(token);
        delete root;
    }

    // Shows the key's value now and after every change, on the window's thread.
    void follow(const QString& key, std::function<void(const QVariant&)> show) {
        // The first show runs at once, before the caller connects its edit signal. The guard is
        // taken from root here, so root must exist before the first call: with a null guard, later
        // changes would be dropped. A change made on the window's thread is shown directly, one
        // from another thread is queued, and the guard is tested again when it runs.
        show(values.value(key));
        QPointer<QWidget> guard(root);
        tokens << values.addObserver(key, [guard, show](const QString&, const QVariant& v) {
            if (!guard) return;
            QMetaObject::invokeMethod(guard, [guard, show, v] {
                if (guard) show(v);
            });
        });
    }

    QCheckBox* checkBox(const char* key, const char* title) {
        auto* box = new QCheckBox(L(title));
        box->setObjectName(QString::fromLatin1(key));
        follow(key, [box](const QVariant& v) {
            // Without the blocker, showing a changed setting would emit toggled and write the same
            // setting again.
            const QSignalBlocker block(box);
            box->setChecked(v.toBool());
        });
        QObject::connect(box, &QCheckBox::toggled, box,
                         [this, key](bool on) { values.setValue(key, on); });
        return box;
    }

    // With floatSetting the chosen number is stored as a double, so a rotation of 90 is saved as
    // 90.0; reading goes through toInt and finds the entry either way.
    template <size_t N>
    QComboBox* choices(const char* key, const Choice (&list)[N], bool floatSetting = false) {
        auto* combo = new QComboBox;
        combo->setObjectName(QString::fromLatin1(key));
        for (const Choice& c : list) combo->addItem(L(c.title), c.value);
        follow(key, [combo](const QVariant& v) {
            const QSignalBlocker block(combo);
            // A stored value that is not in the list gives index -1: the pop-up shows no choice
            // and the setting stays as it is until the user picks one.
            combo->setCurrentIndex(combo->findData(v.toInt()));
        });
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // showing a value cannot end up here.
        QObject::connect(combo, &QComboBox::activated, combo, [this, key, combo, floatSetting](int index) {
            const int value = combo->itemData(index).toInt();
            values.setValue(key, floatSetting ? QVariant(double(value)) : QVariant(value));
        });
        return combo;
    }

    QSpinBox* integer(const char* key, int min, int max, const char* suffix = nullptr) {
        auto* spin = new QSpinBox;
        spin->setObjectName(QString::fromLatin1(key));
        // The range has to be set before follow shows the first value: a new spin box stops at 99
        // and would show a 512 MB cache as 99. A setting outside the range is shown clamped, but
        // it is not rewritten, because signals are blocked at that moment.
        spin->setRange(min, max);
        if (suffix) spin->setSuffix(L(suffix));
        follow(key, [spin](const QVariant& v) {
            const QSignalBlocker block(spin);
            spin->setValue(v.toInt());
        });
        QObject::connect(spin, &QSpinBox::valueChanged, spin,
                         [this, key](int value) { values.setValue(key, value); });
        return spin;
    }

    // A factor shown as a whole percentage (1.0 is 100 %).
    QSpinBox* percent(const char* key, int min, int max) {
        auto* spin = new QSpinBox;
        spin->setObjectName(QString::fromLatin1(key));
        spin->setRange(min, max);
        spin->setSuffix(QStringLiteral(" %"));
        follow(key, [spin](const QVariant& v) {
            const QSignalBlocker block(spin);
            // Rounding is needed because the stored factor is binary: 29 % is saved as 0.29, and
            // 0.29 * 100 comes out just under 29, which a plain cast would turn into 28.
            spin->setValue(static_cast<int>(std::lround(v.toDouble() * 100)));
        });
        QObject::connect(spin, &QSpinBox::valueChanged, spin,
                         [this, key](int value) { values.setValue(key, value / 100.0); });
        return spin;
    }

    QDoubleSpinBox* real(const char* key, double min, double max, const char* suffix) {
        auto* spin = new QDoubleSpinBox;
        spin->setObjectName(QString::fromLatin1(key));
        spin->setRange(min, max);
        // The box steps in whole numbers, yet the setting is written as a double. As in the
        // integer boxes, the range comes before the first value, since the default maximum is
        // below 100.
        spin->setDecimals(0);
        spin->setSuffix(L(suffix));
        follow(key, [spin](const QVariant& v) {
            const QSignalBlocker block(spin);
            spin->setValue(v.toDouble());
        });
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                         [this, key](double value) { values.setValue(key, value); });
        return spin;
    }

    // A swatch of an archived colour; clicking it offers the colour chooser.
    QPushButton* colour(const char* key) {
        auto* button = new QPushButton;
        button->setObjectName(QString::fromLatin1(key));
        button->setFixedWidth(64);
        follow(key, [button](const QVariant& v) {
            const QColor c = colourOf(v);
            // The property keeps the full colour for the chooser to start from; the style sheet
            // gets just the #rrggbb name, so transparency does not show in the swatch.
            button->setProperty("colour", c);
            button->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
        });
        QObject::connect(button, &QPushButton::clicked, button, [this, key, button] {
            const QColor chosen = QColorDialog::getColor(button->property("colour").value<QColor>(), root);
            // An invalid colour means the chooser was cancelled. The handler does not repaint the
            // swatch itself: the new colour comes back through the observer once the setting is
            // written.
            if (!chosen.isValid()) return;
            if (const auto data = Archiver::archivedData(QVariant(chosen))) values.setValue(key, *data);
        });
        return button;
    }

    // Data that cannot be unarchived, or that holds something other than a colour, is shown as
    // black. This affects the display alone; the setting is not replaced.
    static QColor colourOf(const QVariant& archived) {
        const auto value = Archiver::unarchiveObject(archived.toByteArray());
        const QColor c = value ? value->value<QColor>() : QColor();
        return c.isValid() ? c : QColor(Qt::black);
    }

    // A pop-up of record names; the setting's text is kept even when no record has it.
    QComboBox* names(const char* key) {
        auto* combo = new QComboBox;
        combo->setObjectName(QString::fromLatin1(key));
        // The empty argument means "keep the list and reselect", so a changed setting moves the
        // selection without reloading names. At this first call the list is still empty, and a
        // name already stored becomes its one entry.
        follow(key, [this, combo, key](const QVariant&) { fillNames(combo, key, {}); });
        QObject::connect(combo, &QComboBox::activated, combo, [this, key, combo](int index) {
            values.setValue(key, combo->itemText(index));
        });
        return combo;
    }

    // Given a list, it replaces the entries; given none, it keeps them. Either way it then selects
    // the setting's text. With the entries French and German and the setting Welsh, findText gives
    // -1, Welsh is inserted at the top and index 0 is selected. Nothing is written to the
    // settings.
    void fillNames(QComboBox* combo, const char* key, const std::optional<QStringList>& names) {
        const QSignalBlocker block(combo);
        if (names) {
            combo->clear();
            combo->addItems(*names);
        }
        const QString current = values.value(key).toString();
        int index = combo->findText(current, Qt::MatchExactly);
        if (index < 0 && !current.isEmpty()) {
            combo->insertItem(0, current);
            index = 0;
        }
        // With an empty setting the index is still -1, which clears the selection that addItems
        // makes by itself on the first entry. Otherwise the pop-up would suggest a default that is
        // not stored.
        combo->setCurrentIndex(index);
    }

    void build();

    PrefsController& owner;
    UserDefaultsController& values;
    // One token for each follow call, kept so that the destructor can remove the observers.
    QList<quint64> tokens;
    // A top-level window without a Qt parent, so this struct has to delete it. It stays null until
    // build, as do the pointers below.
    QWidget* root = nullptr;
    QTabWidget* tabs = nullptr;
    QComboBox* language = nullptr;
    QComboBox* country = nullptr;
};

// Creates root before any control, as follow needs it for its guard. The form layouts start
// without a parent, and their controls become children of the page when addLayout attaches the
// form. A control left out of a layout would have no owner.
void PrefsController::Window::build() {
    using namespace settings;
    root = new QWidget(nullptr, Qt::Window);
    root->setObjectName(QStringLiteral("Preferences"));
    root->setWindowTitle(L("Preferences"));
    tabs = new QTabWidget(root);
    tabs->setObjectName(QStringLiteral("oPrefsTabView"));
    auto* outer = new QVBoxLayout(root);
    outer->addWidget(tabs);

    auto page = [this](const char* title) {
        auto* w = new QWidget;
        // The untranslated title serves as the object name, so a page can be found by the same
        // name in each language.
        w->setObjectName(QString::fromLatin1(title));
        tabs->addTab(w, L(title));
        return new QVBoxLayout(w);
    };
    auto group = [](const char* title, QVBoxLayout* into) {
        auto* box = new QGroupBox(L(title));
        into->addWidget(box);
        return box;
    };

    // Reading.
    QVBoxLayout* reading = page("Reading");
    auto* open = new QFormLayout;
    open->addRow(checkBox(rememberViewingOptions, "Remember each comic's viewing options"));
    open->addRow(checkBox(rememberPagePosition, "Remember the last page read"));
    open->addRow(checkBox(gotoFirstIfLastPage, "Open finished comics at the first page"));
    open->addRow(L("Open comics in:"), choices(windowSizeMode, kWindowSizeModes));
    open->addRow(checkBox(showCoverAsSinglePage, "Show the cover alone in two-page modes"));
    open->addRow(checkBox(autoResizeFacingImages, "Match the size of facing pages"));
    open->addRow(checkBox(searchSubfolders, "Include images in subfolders of folder comics"));
    open->addRow(checkBox(enableTrackpadGestures, "Swipe and pinch gestures"));
    open->addRow(L("Panning speed:"), integer(acceleratedPanningFactor, 1, 10, "×"));
    open->addRow(L("Smallest zoom:"), percent(scaleFactorMin, 5, 100));
    open->addRow(L("Largest zoom:"), percent(scaleFactorMax, 100, 1600));
    reading->addLayout(open);
    reading->addStretch(1);

    // Viewing options given to comics new to the library.
    QVBoxLayout* newComics = page("New Comics");
    auto* viewing = new QFormLayout;
    viewing->addRow(L("Page mode:"), choices(pageMode, kPageModes));
    viewing->addRow(L("Scaling:"), choices(scaleMode, kScaleModes));
    viewing->addRow(L("Zoom:"), percent(scaleFactor, 5, 1600));
    // The last argument makes the rotation a floating-point setting; the other pop-ups store
    // integers.
    viewing->addRow(L("Rotation:"), choices(rotationAngle, kRotations, true));
    viewing->addRow(L("Background:"), colour(backgroundColor));
    viewing->addRow(checkBox(openThumbnailsDrawer, "Show the page drawer"));
    newComics->addLayout(viewing);
    newComics->addStretch(1);

    // Library.
    QVBoxLayout* library = page("Library");
    auto* lib = new QFormLayout;
    lib->addRow(checkBox(importFromSubfolders, "Import comics from subfolders"));
    lib->addRow(checkBox(setCoverAsCustomIcon, "Use the cover as the file's icon"));
    lib->addRow(checkBox(setCoverKeepLastModifiedDate, "Keep the file's modification date when setting its icon"));
    language = names(defaultComicInfoLanguage);
    // Replaces the object name that names() took from the setting's key. The country pop-up gets
    // the same treatment.
    language->setObjectName(QStringLiteral("oLanguagePopUp"));
    country = names(defaultComicInfoCountry);
    country->setObjectName(QStringLiteral("oCountryPopUp"));
    lib->addRow(L("Language of new comics:"), language);
    lib->addRow(L("Country of new comics:"), country);
    lib->addRow(L("Cover size:"), real(coverArtworkThumbnailHeight, 64, 384, " pt"));
    library->addLayout(lib);
    library->addStretch(1);

    // The page-data cache.
    QVBoxLayout* cache = page("Cache");
    auto* sizes = new QFormLayout;
    QSpinBox* disk = integer(diskCacheSize, 0, kMaxCacheMegabytes, " MB");
    QSpinBox* memory = integer(memoryCacheSize, 0, kMaxCacheMegabytes, " MB");
    // Connected after integer's own handler, so the setting is already written when the resize is
    // requested. A size changed elsewhere is shown with signals blocked and thus schedules no
    // resize from here.
    for (QSpinBox* spin : {disk, memory})
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [this] { owner.updateCacheSize(); });
    sizes->addRow(L("Disk cache:"), disk);
    sizes->addRow(L("Memory cache:"), memory);
    cache->addLayout(sizes);
    cache->addStretch(1);

    // Full screen, with the panes of the devices that answered.
    QVBoxLayout* full = page("Full Screen");
    full->addWidget(checkBox(showFullScreenOSD, "Show the on-screen controls"));
    QGroupBox* motion = group("Motion sensor", full);
    motion->setObjectName(QStringLiteral("motionSensorPane"));
    auto* m = new QFormLayout(motion);
    m->addRow(checkBox(enableMotionSensor, "Turn pages by tilting the computer"));
    m->addRow(L("Portrait page mode:"), choices(portraitMotionSensorPageMode, kPageModes));
    m->addRow(L("Portrait scaling:"), choices(portraitMotionSensorScaleMode, kScaleModes));
    m->addRow(L("Landscape page mode:"), choices(landscapeMotionSensorPageMode, kPageModes));
    m->addRow(L("Landscape scaling:"), choices(landscapeMotionSensorScaleMode, kScaleModes));
    m->addRow(checkBox(reverseXAxisMotionSensor, "Reverse the x axis"));
    m->addRow(checkBox(reverseYAxisMotionSensor, "Reverse the y axis"));
    m->addRow(checkBox(reverseZAxisMotionSensor, "Reverse the z axis"));
    // Disabling the group greys out its controls as well, including the box that switches the
    // feature on, but leaves their settings untouched. The value comes from probeDevices; the
    // remote control pane works the same way.
    follow(isMotionSensorValid, [motion](const QVariant& v) { motion->setEnabled(v.toBool()); });

    QGroupBox* remote = group("Remote control", full);
    remote->setObjectName(QStringLiteral("remoteControlPane"));
    auto* r = new QFormLayout(remote);
    r->addRow(checkBox(enableAppleRemote, "Use the remote control"));
    const std::pair<const char*, const char*> buttons[] = {
        {remoteButtonPlus, "Up:"},           {remoteButtonPlus_Hold, "Up, held:"},
        {remoteButtonMinus, "Down:"},        {remoteButtonMinus_Hold, "Down, held:"},
        {remoteButtonLeft, "Left:"},         {remoteButtonLeft_Hold, "Left, held:"},
        {remoteButtonRight, "Right:"},       {remoteButtonRight_Hold, "Right, held:"},
        {remoteButtonMenu, "Menu:"},         {remoteButtonMenu_Hold, "Menu, held:"},
        {remoteButtonPlay, "Play:"},         {remoteButtonPlay_Hold, "Play, held:"},
    };
    // A press and a long press of the same button are separate settings, so each gets a row of its
    // own with the same list of actions.
    for (const auto& [key, title] : buttons) r->addRow(L(title), choices(key, kRemoteActions));
    follow(isAppleRemoteAvailable, [remote](const QVariant& v) { remote->setEnabled(v.toBool()); });
    full->addStretch(1);
}

PrefsController& PrefsController::sharedInstance() {
    // Made once and kept for the whole run; never destroyed, so it cannot
    // outlive the application object in the wrong order.
    static PrefsController* shared = new PrefsController(UserDefaultsController::shared(), URLCache::shared());
    return *shared;
}

void PrefsController::registerInitialValues(UserDefaultsController& values) {
    registerDefaultSettings(values);
}

PrefsController::PrefsController(UserDefaultsController& values, URLCache& cache, DeviceProbes probes,
                                 QObject* parent)
    : QObject(parent), values_(values), cache_(cache), probes_(std::move(probes)) {
    // A probe the caller leaves empty gets the Linux one, each independently of the other. After
    // these two lines both can be called, which probeDevices takes for granted.
    if (!probes_.motionSensorStarts) probes_.motionSensorStarts = linuxMotionSensorStarts;
    if (!probes_.remoteControlAvailable) probes_.remoteControlAvailable = linuxRemoteControlAvailable;
    // Must come before the window is built: the controls read their settings as they are created
    // and would otherwise show missing values instead of the defaults.
    registerInitialValues(values_);
    window_ = std::make_unique<Window>(*this, values_);
    window_->build();
    // Until the library hands over its records, offer the names a new library starts with.
    setLanguageNames(defaultTokens(QStringLiteral("languages")).value_or(QStringList()));
    setCountryNames(defaultTokens(QStringLiteral("countries")).value_or(QStringList()));
    awakeFromNib();
    // Called directly rather than through updateCacheSize, so the stored sizes apply from the
    // start without the delay.
    resizeDiskCache();
}

// Defined here, where Window is a complete type, because the unique_ptr needs that to delete it.
PrefsController::~PrefsController() = default;

QWidget* PrefsController::window() const { return window_->root; }
QTabWidget* PrefsController::oPrefsTabView() const { return window_->tabs; }
QComboBox* PrefsController::oLanguagePopUp() const { return window_->language; }
QComboBox* PrefsController::oCountryPopUp() const { return window_->country; }

void PrefsController::awakeFromNib() {
    window_->tabs->setCurrentIndex(0);
    probeDevices();
}

// The results travel as settings: writing them triggers the observers that enable or disable the
// two panes. They overwrite what an earlier run stored, so a device that has since been removed
// disables its pane.
void PrefsController::probeDevices() {
    values_.setValue(settings::isMotionSensorValid, probes_.motionSensorStarts());
    values_.setValue(settings::isAppleRemoteAvailable, probes_.remoteControlAvailable());
}

void PrefsController::showWindow() {
    QWidget* w = window_->root;
    // The size has to be settled before the position is worked out. On an available area 1920 wide
    // starting at 0, a frame 600 wide lands with its left edge at 660. This also runs for a window
    // that is already open, which is centred again and brought to the front.
    w->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    w->show();
    w->raise();
    w->activateWindow();
}

// The delay is there because a spin box reports each digit as it is typed. Entering 2048 passes
// through 2, 20 and 204, and an immediate resize would shrink the disk cache to 2 MB on the way.
// The new size is read from the settings when the call runs, not when it is requested.
void PrefsController::updateCacheSize() {
    DelayedCall::performCoalesced(static_cast<QObject*>(this), kResizeOperation, {}, kCacheResizeDelay,
                                  [this] { resizeDiskCache(); });
}

bool PrefsController::isCacheResizePending() const {
    // Must ask with the same object and operation name that updateCacheSize schedules under, or it
    // would not find the request.
    return DelayedCall::isPending(this, kResizeOperation);
}

// Reads the settings rather than the spin boxes, so it also works before the window is shown. A
// setting of 512 becomes 536,870,912 bytes, and an unreadable one becomes a capacity of 0.
void PrefsController::resizeDiskCache() {
    cache_.setDiskCapacity(megabytesOf(values_.value(settings::diskCacheSize)) * kMegabyte);
    cache_.setMemoryCapacity(megabytesOf(values_.value(settings::memoryCacheSize)) * kMegabyte);
}

namespace {
QStringList namesOf(const QString& entity, ManagedObjectContext* context) {
    QStringList names;
    for (ManagedObject* record : MigrationUtilities::fetchAllInstancesOfEntityForName(entity, context))
        names << record->valueForKey(QStringLiteral("name")).toString();
    // Records without a name yield empty strings, which are dropped so that the pop-up gets no
    // blank entry. Two records with the same name appear once.
    names.removeAll(QString());
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return compareNumerically(a, b) < 0; });
    return names;
}
}  // namespace

void PrefsController::setManagedObjectContext(ManagedObjectContext* context) {
    context_ = context;
    // A null context leaves the lists as they were last filled, while defaultLanguage and
    // defaultCountry return null from then on. With a context, the library's records replace the
    // starting names, even when there are none.
    if (!context_) return;
    setLanguageNames(namesOf(QStringLiteral("Language"), context_));
    setCountryNames(namesOf(QStringLiteral("Country"), context_));
}

ManagedObject* PrefsController::defaultLanguage() const {
    // The vlm:: prefix is required: inside the class the plain name would find this method and
    // hide the free function that does the lookup.
    return context_ ? vlm::defaultLanguage(*context_, values_) : nullptr;
}

ManagedObject* PrefsController::defaultCountry() const {
    return context_ ? vlm::defaultCountry(*context_, values_) : nullptr;
}

// Changes what the pop-up offers, not what is chosen: a stored language missing from the new names
// is put back at the top by fillNames.
void PrefsController::setLanguageNames(const QStringList& names) {
    window_->fillNames(window_->language, settings::defaultComicInfoLanguage, names);
}

void PrefsController::setCountryNames(const QStringList& names) {
    window_->fillNames(window_->country, settings::defaultComicInfoCountry, names);
}

}  // namespace vlm
