// The object models of the stores that older releases wrote: "Vellumine_4"
// (the last model before the current one) and the earlier generation's two
// pre-release models "Vellumine_beta_0" and "Vellumine_beta_1". They exist
// only so that the upgrades can open those stores; nothing else writes them
// except the fixture writer.
//
// Their shapes are kept in the table at the top of LegacyModels.cpp, next to
// the code that builds them. A model's version hashes are what a store is
// checked against when it is opened, so these builders must never change:
// a store written by a release has to open with the model of that release.
#pragma once

#include <QString>
#include <memory>

namespace vlm {

class ManagedObjectModel;

class LegacyModels {
public:
    LegacyModels() = delete;

    static QString version4Name() { return QStringLiteral("Vellumine_4"); }
    static QString beta0Name() { return QStringLiteral("Vellumine_beta_0"); }
    static QString beta1Name() { return QStringLiteral("Vellumine_beta_1"); }

    // Registers the three builders; later calls do nothing.
    static void registerModels();

    static std::shared_ptr<const ManagedObjectModel> version4();
    static std::shared_ptr<const ManagedObjectModel> beta0();
    static std::shared_ptr<const ManagedObjectModel> beta1();
};

}  // namespace vlm
