// The metadata record read into a comic record: whatever text a file carries,
// reading it must leave a comic that writes out as a record again. Writing
// may drop what a comic cannot hold (a credit without a person loses its
// role), so the record written from a written record must be stable.
#include <memory>

#include "FuzzSupport.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"

namespace {

std::shared_ptr<vlm::PersistentStoreCoordinator> coordinator() {
    static const std::shared_ptr<vlm::PersistentStoreCoordinator> shared = [] {
        auto c = std::make_shared<vlm::PersistentStoreCoordinator>(vlm::LibraryModel::model());
        if (!c->addPersistentStore(vlm::PersistentStoreCoordinator::InMemoryStoreType(), {})) __builtin_trap();
        return c;
    }();
    return shared;
}

vlm::ManagedObject* newComic(vlm::ManagedObjectContext& context) {
    vlm::ManagedObject* comic = context.insertNewObject(QStringLiteral("ComicBook"));
    vlm::ManagedObject* info = context.insertNewObject(QStringLiteral("ComicDocInfo"));
    comic->setValueForKey(QStringLiteral("docInfo"), info->selfValue());
    return comic;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    vlm::LibraryModel::registerModel();
    coordinator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A context of its own for every input: nothing is kept from one to the next.
    vlm::ManagedObjectContext context(coordinator());
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1365181401, Qt::UTC);
    const auto roundTrip = [&](const QString& text) {
        vlm::ManagedObject* comic = newComic(context);
        vlm::ComicBookJSONExtensions::updateInfoFromJSONString(comic, text);
        const auto written = vlm::ComicBookJSONExtensions::getJSONStringFromInfoWithModtime(comic, stamp, text);
        if (!written) __builtin_trap();
        return *written;
    };
    const QString first = roundTrip(QString::fromUtf8(vlm::fuzz::bytesOf(data, size)));
    const QString second = roundTrip(first);
    if (roundTrip(second).size() != second.size()) __builtin_trap();
    return 0;
}
