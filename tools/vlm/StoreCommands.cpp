// Object-store probes: a store file's metadata, and two helpers the crash
// test drives (fill a store and be killed in the middle of saving; count).
#include <QFile>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "VlmCommand.h"
#include "platform/ManagedObjectContext.h"

namespace vlm::tool {
namespace {

// Looks into store files and builds small ones for the crash test. store-meta reads a store's
// metadata and prints it as flat "key = value" lines, going down into nested maps. The two probe
// commands share openProbe, which sets up a coordinator and a context over a model defined in
// code. store-probe-fill inserts items and saves them once, and may be killed during that save;
// store-probe-count then opens the same path and shows how much the store kept.
void printValue(const QString& key, const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        // The keys of nested maps are joined with dots: a map "a" holding b = 1 prints "a.b = 1".
        // An empty map prints nothing.
        for (auto it = map.begin(); it != map.end(); ++it) printValue(key + '.' + it.key(), it.value());
        return;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant& v : value.toList()) items << v.toString();
        out() << key << " = (" << items.join(", ") << ")\n";
        return;
    }
    out() << key << " = " << value.toString() << '\n';
}

int storeMeta(const QStringList& args) {
    if (args.size() != 1) return usage("store-meta");
    Error error;
    // No model is passed and no context is made, so only the file's metadata is asked for.
    auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(args[0], &error);
    if (!metadata) return fail(error);
    for (auto it = metadata->begin(); it != metadata->end(); ++it) printValue(it.key(), it.value());
    return 0;
}

// The probe model: items with one part each, enough to make a save long.
std::shared_ptr<const ManagedObjectModel> probeModel() {
    // A static local is initialised once, so the model is registered once however often this is
    // called. This must happen before modelNamed() looks the name up.
    static const bool registered = [] {
        ManagedObjectModel::registerModel("VLMStoreProbe", [] {
            auto m = std::make_shared<ManagedObjectModel>("VLMStoreProbe");
            m->addEntity("Item")
                .addAttribute("name", AttributeType::String)
                .addAttribute("number", AttributeType::Integer64)
                .addToMany("parts", "Part", "item", DeleteRule::Cascade);
            m->addEntity("Part").addAttribute("data", AttributeType::Binary).addToOne("item", "Item", "parts");
            return m;
        });
        return true;
    }();
    (void)registered;
    return ManagedObjectModel::modelNamed("VLMStoreProbe");
}

// Members are destroyed in reverse order, so the context goes before this reference to its
// coordinator. Keep the coordinator first.
struct ProbeStack {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
};

// The store is added before the context is made; if that fails, *error tells why and no half-built
// stack is returned.
std::optional<ProbeStack> openProbe(const QString& path, Error* error) {
    ProbeStack s;
    s.coordinator = std::make_shared<PersistentStoreCoordinator>(probeModel());
    if (!s.coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, error))
        return std::nullopt;
    s.context = std::make_unique<ManagedObjectContext>(s.coordinator);
    return s;
}

int storeProbeFill(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3) return usage("store-probe-fill");
    bool ok = false;
    const int count = args[1].toInt(&ok);
    if (!ok || count < 0) return usage("store-probe-fill");
    const bool killMidSave = args.size() == 3 && args[2] == "kill-mid-save";
    if (args.size() == 3 && !killMidSave) return usage("store-probe-fill");
    Error error;
    auto s = openProbe(args[0], &error);
    if (!s) return fail(error);
    const QByteArray data(256, 'x');
    // Everything stays pending until the one save below. A COUNT of 1000 makes 2000 objects and
    // 256,000 bytes of part data, all written by that save.
    for (int i = 0; i < count; ++i) {
        ManagedObject* item = s->context->insertNewObject("Item");
        item->setValueForKey("name", QString("item %1").arg(i));
        item->setValueForKey("number", i);
        ManagedObject* part = s->context->insertNewObject("Part");
        part->setValueForKey("data", data);
        // Only the to-one side is set; the model names "parts" as its inverse.
        part->setValueForKey("item", objectValue(item));
    }
    // Qt::endl flushes, which matters here: SIGKILL leaves no chance to empty buffers, so an
    // unflushed "saving" would be lost.
    out() << "saving" << Qt::endl;
    // The watcher has to be started before the save, because the save keeps this thread busy until
    // it ends.
    if (killMidSave) {
        // Stands in for a crash or kill -9 while the transaction is open: the
        // rollback journal exists exactly while the save writes.
        const QString journal = args[0] + "-journal";
        // The path is captured by value because the detached thread may outlive this function's
        // variables.
        std::thread([journal] {
            while (!QFile::exists(journal)) std::this_thread::sleep_for(std::chrono::microseconds(200));
            // Gives the save a moment to get under way after the journal appears. COUNT must be
            // large enough for the save to last longer than this, or it may finish before the
            // kill.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
    if (!s->context->save(&error)) return fail(error);
    out() << "saved" << Qt::endl;
    return 0;
}

int storeProbeCount(const QStringList& args) {
    if (args.size() != 1) return usage("store-probe-count");
    Error error;
    auto s = openProbe(args[0], &error);
    if (!s) return fail(error);
    auto items = s->context->countForFetchRequest(FetchRequest("Item"), &error);
    auto parts = s->context->countForFetchRequest(FetchRequest("Part"), &error);
    if (!items || !parts) return fail(error);
    // The fill adds items and parts in pairs, so a store it has saved in full shows two equal
    // numbers.
    out() << *items << ' ' << *parts << '\n';
    return 0;
}

}  // namespace

VLM_COMMAND("store-meta", "PATH", "print the metadata of a library store file", storeMeta);
VLM_COMMAND("store-probe-fill", "PATH COUNT [kill-mid-save]",
            "test helper: add COUNT items to a probe store and save (optionally killed while saving)", storeProbeFill);
VLM_COMMAND("store-probe-count", "PATH", "test helper: print the item and part counts of a probe store", storeProbeCount);

}  // namespace vlm::tool
