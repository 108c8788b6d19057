// A small model that exercises every kind of attribute, both delete rules,
// inverses of every shape and an abstract entity with two sub-entities.
#pragma once

#include <QString>
#include <memory>

#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"

namespace vlm::test {

// "StoreTest", registered on first call.
std::shared_ptr<const ManagedObjectModel> storeTestModel();

// A record class with a derived key ("infoPath" = "info.path"), an in-memory
// field and hooks that count their calls.
class TestBook : public ManagedObject {
public:
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;
    void awakeFromInsert() override;
    void willSave() override { ++willSaveCalls; }
    void didSave() override { ++didSaveCalls; }
    void didTurnIntoFault() override { displayOrder = QVariant(); }

    QVariant displayOrder;  // in memory only
    int willSaveCalls = 0;
    int didSaveCalls = 0;
};

// A coordinator with a store at `path` (in memory when empty) and a context on it.
struct StoreStack {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
    Error error;
    bool ok = false;
    explicit StoreStack(const QString& path = {});
};

}  // namespace vlm::test
