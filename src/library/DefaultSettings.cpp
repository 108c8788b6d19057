#include "library/DefaultSettings.h"

#include <QColor>

#include "library/SettingsKeys.h"
#include "platform/Archiver.h"
#include "platform/UserDefaults.h"

namespace vlm {

QVariantMap defaultSettings() {
    using namespace settings;
    // Colours are kept as sequential archives, as the comic records keep theirs.
    static const QByteArray black = Archiver::archivedData(QVariant(QColor(Qt::black))).value_or(QByteArray());
    // Kinds matter to readers that compare types: integers are int, floats double.
    return QVariantMap{
        {pageMode, 0},
        {scaleMode, 1},
        {scaleFactor, 1.0},
        {rotationAngle, 0.0},
        {backgroundColor, black},
        {openThumbnailsDrawer, true},
        {rememberPagePosition, true},
        {rememberViewingOptions, true},
        {coverArtworkThumbnailHeight, 128.0},
        {coverArtworkThumbnailHeightMin, 64.0},
        {coverArtworkThumbnailHeightMax, 384.0},
        {diskCacheSize, 100},
        {memoryCacheSize, 16},
        {searchSubfolders, false},
        {gotoFirstIfLastPage, true},
        {autoResizeFacingImages, true},
        {setCoverAsCustomIcon, true},
        {setCoverKeepLastModifiedDate, true},
        {acceleratedPanningFactor, 1},
        {scaleFactorMin, 0.2},
        {scaleFactorMax, 1.8},
        {importFromSubfolders, true},
        {defaultComicInfoLanguage, QStringLiteral("English")},
        {defaultComicInfoCountry, QStringLiteral("United States")},
        {windowSizeMode, 0},
        {artworkCoverPaneDimension, -1.0},
        {showCoverAsSinglePage, true},
        {showFullScreenOSD, true},
        {enableMotionSensor, false},
        {portraitMotionSensorPageMode, 0},
        {portraitMotionSensorScaleMode, 1},
        {landscapeMotionSensorPageMode, 1},
        {landscapeMotionSensorScaleMode, 2},
        {reverseXAxisMotionSensor, false},
        {reverseYAxisMotionSensor, false},
        {reverseZAxisMotionSensor, false},
        {enableAppleRemote, true},
        {remoteButtonPlus, 1},
        {remoteButtonPlus_Hold, -1},
        {remoteButtonMinus, 2},
        {remoteButtonMinus_Hold, -1},
        {remoteButtonLeft, 3},
        {remoteButtonRight, 4},
        {remoteButtonMenu, -1},
        {remoteButtonMenu_Hold, -1},
        {remoteButtonPlay, -1},
        {remoteButtonPlay_Hold, -1},
        {remoteButtonLeft_Hold, 6},
        {remoteButtonRight_Hold, 5},
        {enableTrackpadGestures, true},
    };
}

void registerDefaultSettings(UserDefaultsController& controller) {
    QVariantMap values = controller.initialValues();
    const QVariantMap table = defaultSettings();
    for (auto it = table.begin(); it != table.end(); ++it) values.insert(it.key(), it.value());
    controller.setInitialValues(values);
}

}  // namespace vlm
