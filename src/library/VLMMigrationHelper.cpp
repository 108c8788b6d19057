#include "library/VLMMigrationHelper.h"

#include <QHash>
#include <mutex>

#include "library/MigrationUtilities.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

bool notAvailable(const QString& name, const QString& from, Error* error) {
    setError(error, MigrationUtilities::errorDomain(), 0,
             L("This version of Vellumine cannot upgrade this library yet (%1).").arg(name), from);
    return false;
}

QHash<QString, VLMMigrationHelper::Step>& steps() {
    static QHash<QString, VLMMigrationHelper::Step> table = [] {
        QHash<QString, VLMMigrationHelper::Step> t;
        // The upgrades a store may need; their implementations register over these.
        for (const QString& name : {VLMMigrationHelper::stepName(4, 5), VLMMigrationHelper::betaStepName()})
            t.insert(name, [name](const QString& from, const QString&, Error* error) {
                return notAvailable(name, from, error);
            });
        return t;
    }();
    return table;
}

std::mutex& lock() {
    static std::mutex m;
    return m;
}

}  // namespace

QString VLMMigrationHelper::stepName(int storedVersion, int applicationVersion) {
    return QStringLiteral("migrateV%1toV%2Store:").arg(storedVersion).arg(applicationVersion);
}

bool VLMMigrationHelper::respondsToSelector(const QString& name) {
    std::lock_guard guard(lock());
    return steps().contains(name);
}

void VLMMigrationHelper::registerStep(const QString& name, Step step) {
    std::lock_guard guard(lock());
    if (step)
        steps().insert(name, std::move(step));
    else
        steps().remove(name);
}

bool VLMMigrationHelper::perform(const QString& name, const QString& from, const QString& to, Error* error) {
    Step step;
    {
        std::lock_guard guard(lock());
        step = steps().value(name);
    }
    if (!step) return notAvailable(name, from, error);
    return step(from, to, error);
}

}  // namespace vlm
