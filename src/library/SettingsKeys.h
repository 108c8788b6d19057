// The keys of every user setting, as stored in the user-defaults store.
//
// Every part of the program reads these through the shared user-defaults
// controller, which answers the initial value (DefaultSettings.h) for a key
// the user never changed. The names are stored in users' settings files:
// never rename one.
#pragma once

namespace vlm::settings {

// Viewing options given to new comics.
inline constexpr char pageMode[] = "pageMode";  // 0 single, 1 western pair, 2 manga pair
inline constexpr char scaleMode[] = "scaleMode";  // 0 actual size, 1 fit, 2 page width
inline constexpr char scaleFactor[] = "scaleFactor";
inline constexpr char rotationAngle[] = "rotationAngle";  // degrees
inline constexpr char backgroundColor[] = "backgroundColor";  // archived colour
inline constexpr char openThumbnailsDrawer[] = "openThumbnailsDrawer";

// Reading.
inline constexpr char rememberPagePosition[] = "rememberPagePosition";
inline constexpr char rememberViewingOptions[] = "rememberViewingOptions";
inline constexpr char gotoFirstIfLastPage[] = "gotoFirstIfLastPage";
inline constexpr char autoResizeFacingImages[] = "autoResizeFacingImages";
inline constexpr char showCoverAsSinglePage[] = "showCoverAsSinglePage";
inline constexpr char windowSizeMode[] = "windowSizeMode";  // 0 stored frame, 1 screen, 2 full screen
inline constexpr char searchSubfolders[] = "searchSubfolders";
inline constexpr char acceleratedPanningFactor[] = "acceleratedPanningFactor";
inline constexpr char scaleFactorMin[] = "scaleFactorMin";
inline constexpr char scaleFactorMax[] = "scaleFactorMax";
inline constexpr char enableTrackpadGestures[] = "enableTrackpadGestures";

// Library.
inline constexpr char coverArtworkThumbnailHeight[] = "coverArtworkThumbnailHeight";
inline constexpr char coverArtworkThumbnailHeightMin[] = "coverArtworkThumbnailHeightMin";
inline constexpr char coverArtworkThumbnailHeightMax[] = "coverArtworkThumbnailHeightMax";
inline constexpr char artworkCoverPaneDimension[] = "artworkCoverPaneDimension";
inline constexpr char setCoverAsCustomIcon[] = "setCoverAsCustomIcon";
inline constexpr char setCoverKeepLastModifiedDate[] = "setCoverKeepLastModifiedDate";
inline constexpr char importFromSubfolders[] = "importFromSubfolders";
inline constexpr char defaultComicInfoLanguage[] = "defaultComicInfoLanguage";
inline constexpr char defaultComicInfoCountry[] = "defaultComicInfoCountry";

// The page-data cache, whole megabytes.
inline constexpr char diskCacheSize[] = "diskCacheSize";
inline constexpr char memoryCacheSize[] = "memoryCacheSize";

// Full screen, the motion sensor and the remote control.
inline constexpr char showFullScreenOSD[] = "showFullScreenOSD";
inline constexpr char enableMotionSensor[] = "enableMotionSensor";
inline constexpr char portraitMotionSensorPageMode[] = "portraitMotionSensorPageMode";
inline constexpr char portraitMotionSensorScaleMode[] = "portraitMotionSensorScaleMode";
inline constexpr char landscapeMotionSensorPageMode[] = "landscapeMotionSensorPageMode";
inline constexpr char landscapeMotionSensorScaleMode[] = "landscapeMotionSensorScaleMode";
inline constexpr char reverseXAxisMotionSensor[] = "reverseXAxisMotionSensor";
inline constexpr char reverseYAxisMotionSensor[] = "reverseYAxisMotionSensor";
inline constexpr char reverseZAxisMotionSensor[] = "reverseZAxisMotionSensor";
inline constexpr char enableAppleRemote[] = "enableAppleRemote";
// Remote action codes: 1 to 10 (see the remote-control input), -1 none.
inline constexpr char remoteButtonPlus[] = "remoteButtonPlus";
inline constexpr char remoteButtonPlus_Hold[] = "remoteButtonPlus_Hold";
inline constexpr char remoteButtonMinus[] = "remoteButtonMinus";
inline constexpr char remoteButtonMinus_Hold[] = "remoteButtonMinus_Hold";
inline constexpr char remoteButtonLeft[] = "remoteButtonLeft";
inline constexpr char remoteButtonLeft_Hold[] = "remoteButtonLeft_Hold";
inline constexpr char remoteButtonRight[] = "remoteButtonRight";
inline constexpr char remoteButtonRight_Hold[] = "remoteButtonRight_Hold";
inline constexpr char remoteButtonMenu[] = "remoteButtonMenu";
inline constexpr char remoteButtonMenu_Hold[] = "remoteButtonMenu_Hold";
inline constexpr char remoteButtonPlay[] = "remoteButtonPlay";
inline constexpr char remoteButtonPlay_Hold[] = "remoteButtonPlay_Hold";

// Written when the preferences window loads, for its panes only; no initial value.
inline constexpr char isMotionSensorValid[] = "isMotionSensorValid";
inline constexpr char isAppleRemoteAvailable[] = "isAppleRemoteAvailable";

// The product's web pages, opened from the Help menu; none set (the
// default) leaves their items out of the menu.
inline constexpr char homePageURL[] = "homePageURL";
inline constexpr char mailingListURL[] = "mailingListURL";
// Where a software-update component kept its feed. No updater ships (the
// system's package manager updates the program); the key is removed at
// every launch so no stale address lingers.
inline constexpr char softwareUpdateFeedURL[] = "SUFeedURL";

// Kept in the same store by other parts, without initial values.
inline constexpr char mainWindowLayoutPrefix[] = "ui.main.";
inline constexpr char hiddenTableColumnsFormat[] = "NSTableView Hidden Table Columns %1";

}  // namespace vlm::settings
