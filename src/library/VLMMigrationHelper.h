// The registry of store upgrade steps, by the name the store set-up builds
// from the stored and the application's version ("migrateV4toV5Store:") or
// for the earlier generation's store ("migrateBetaStore:toVersion4Store:").
//
// A step reads the old store and writes the upgraded one; it never changes
// the store it reads (see MigrationUtilities). A step's entry exists before
// its implementation does: until one is registered it answers an error, so
// the set-up asks the user and then reports that the upgrade failed.
#pragma once

#include <QString>
#include <functional>

#include "platform/Error.h"

namespace vlm {

class VLMMigrationHelper {
public:
    // (old store path, new store path, error): true when the new store is
    // written. A version step upgrades the store in place (both paths are the
    // store's): it writes the new store beside it and swaps files on success.
    using Step = std::function<bool(const QString& from, const QString& to, Error* error)>;

    static QString betaStepName() { return QStringLiteral("migrateBetaStore:toVersion4Store:"); }
    static QString stepName(int storedVersion, int applicationVersion);

    static bool respondsToSelector(const QString& name);
    // Installs or replaces the step; an empty function removes the entry.
    static void registerStep(const QString& name, Step step);
    // Runs the step; false with an error when it fails or does not exist.
    static bool perform(const QString& name, const QString& from, const QString& to, Error* error = nullptr);
};

}  // namespace vlm
