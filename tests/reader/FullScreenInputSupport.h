// Shared pieces of the full-screen input tests: private settings with the
// application's initial values, a comic's real reading state in an
// in-memory store, and a command target that records what it is sent.
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

#include "library/ComicDocInfo.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ReaderCommandTarget.h"

namespace vlm::test {

struct TestSettings {
    explicit TestSettings(bool withInitialValues = true)
        : store(dir.filePath("settings.conf")), controller(store) {
        if (withInitialValues) registerDefaultSettings(controller);
    }
    QTemporaryDir dir;
    UserDefaults store;
    UserDefaultsController controller;
};

// One ComicDocInfo record of the application's model, in memory.
struct TestDocInfo {
    TestDocInfo() {
        coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        coordinator->addPersistentStore(PersistentStoreCoordinator::InMemoryStoreType(), {});
        context = std::make_unique<ManagedObjectContext>(coordinator);
        info = context->insertNewObject<ComicDocInfo>("ComicDocInfo");
    }
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
    ComicDocInfo* info = nullptr;
};

class RecordingTarget : public ReaderCommandTarget {
public:
    void performReaderCommand(ReaderCommand command, QObject* sender) override {
        sent.emplace_back(command, sender);
        if (onCommand) onCommand(command);
    }
    KeyValueCoding* readerDocInfo() const override { return docInfo; }

    KeyValueCoding* docInfo = nullptr;
    std::vector<std::pair<ReaderCommand, QObject*>> sent;
    std::function<void(ReaderCommand)> onCommand;
};

}  // namespace vlm::test
