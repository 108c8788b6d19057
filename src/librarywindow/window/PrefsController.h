// The preferences controller: gives every setting its initial value, owns the
// preferences window, sizes the page-data cache from the settings and probes
// the input devices that full screen can use.
//
// The initial values go to the user-defaults controller only, never into the
// settings file. The window's controls read and write their keys through that
// controller and follow changes made elsewhere. The cache-size controls
// resize the cache once, 1.0 s after the last change, so that typing a number
// or dragging does not resize it at every step.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QTabWidget;
class QWidget;

namespace vlm {

class ManagedObject;
class ManagedObjectContext;
class URLCache;
class UserDefaultsController;

class PrefsController : public QObject {
    Q_OBJECT
public:
    // Answers whether a device is there; the motion-sensor probe starts the
    // sensor and stops it again at once.
    struct DeviceProbes {
        std::function<bool()> motionSensorStarts;
        std::function<bool()> remoteControlAvailable;
    };

    // The one controller, over the shared user-defaults controller and the
    // shared page-data cache; made on the first call (on the main thread).
    static PrefsController& sharedInstance();
    // The class set-up: hands every setting's initial value to `values`.
    static void registerInitialValues(UserDefaultsController& values);

    // Registers the initial values, loads the window hidden and sizes the cache.
    PrefsController(UserDefaultsController& values, URLCache& cache, DeviceProbes probes = {},
                    QObject* parent = nullptr);
    ~PrefsController() override;

    QWidget* window() const;
    // Centres the window on the screen and shows it.
    void showWindow();
    // The action of the cache-size controls: one resize 1.0 s after the last call.
    void updateCacheSize();
    // Sets the cache's capacities from diskCacheSize and memoryCacheSize (megabytes).
    void resizeDiskCache();
    bool isCacheResizePending() const;

    // The library's main context: its Language and Country records are the
    // names the default-language and default-country pop-ups offer.
    void setManagedObjectContext(ManagedObjectContext* context);
    // The records new comics are given; none without a context or a match.
    ManagedObject* defaultLanguage() const;
    ManagedObject* defaultCountry() const;

    void setLanguageNames(const QStringList& names);
    void setCountryNames(const QStringList& names);

    QTabWidget* oPrefsTabView() const;
    QComboBox* oLanguagePopUp() const;
    QComboBox* oCountryPopUp() const;

private:
    void awakeFromNib();
    void probeDevices();

    UserDefaultsController& values_;
    URLCache& cache_;
    DeviceProbes probes_;
    ManagedObjectContext* context_ = nullptr;
    struct Window;
    std::unique_ptr<Window> window_;
};

}  // namespace vlm
