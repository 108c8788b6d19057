// The initial value of every user setting.
//
// The table is handed to the shared user-defaults controller at start-up and
// lives in memory only: nothing is written to the settings file, so a fresh
// account stores nothing and a later change of an initial value reaches every
// user who never changed that setting.
#pragma once

#include <QVariantMap>

namespace vlm {

class UserDefaultsController;

// Every key of SettingsKeys.h that has an initial value, with that value.
QVariantMap defaultSettings();

// Hands defaultSettings() to the controller as its initial values (repeating it is harmless).
void registerDefaultSettings(UserDefaultsController& controller);

}  // namespace vlm
