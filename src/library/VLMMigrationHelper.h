// The registry of store upgrade steps, by the name the store set-up builds
// from the stored and the application's version ("migrateV4toV5Store:") or
// for the earlier generation's store ("migrateBetaStore:toVersion4Store:").
//
// A step reads the old store and writes the upgraded one; it never changes
// the store it reads (see MigrationUtilities). The two upgrades this release
// has are registered from the start:
//
// - migrateV4toV5Store() copies a version-4 store into a new "Vellumine_5"
//   store beside it ("<store>.new"), comic by comic in batches of 100 under
//   the modal progress dialog, then moves the old file aside to
//   "<store>.old" and the new one into its place. Until that last move
//   succeeds the store's path holds the old store; a failed move puts the
//   old store back and is reported.
// - migrateBetaStore() copies the earlier generation's store into a new
//   "Vellumine_4" store at the library's path (writing the cover files);
//   the set-up then takes that store on to version 5.
//
// Records are paired with their copies through a map from old to new
// identifiers made when each copy is made, so records with equal names
// (one tag on many comics) each keep their own copy. Comics are paged by
// their keys. An error at any point removes the new store (and the cover
// files written for it); the store read is never written.
#pragma once

#include <QString>
#include <functional>

#include "library/ProgressSession.h"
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

    // The upgrades. False with an error (the store read is left as it was).
    static bool migrateV4toV5Store(const QString& storePath, Error* error = nullptr);
    static bool migrateBetaStore(const QString& betaStorePath, const QString& version4StorePath,
                                 Error* error = nullptr);
    static constexpr int batchLimit() { return 100; }

    // The progress session the upgrades drive (none: makeProgressSession()).
    static void setProgressSessionFactory(ProgressSessionFactory factory);

    // For tests: faults injected into a run.
    struct TestHooks {
        // Called before each batch of comics is read (from 1); false with
        // an error makes that read fail.
        std::function<bool(int batch, Error* error)> beforeBatch;
        // Replaces the renaming of a store file (main file and side files).
        std::function<bool(const QString& from, const QString& to)> rename;
    };
    static void setTestHooks(TestHooks hooks);

    // True for an error the upgrade has already shown the user (its own
    // "Migration Failed" alert); the set-up does not show it again.
    static bool wasPresented(const Error& error);
};

}  // namespace vlm
