// vlm store-init and store-meta: open or create the library at its default
// place, and read a store file's metadata without opening it for writing.
//
// The probe has no one to ask: every alert is printed on stderr and answered
// "no", so an upgrade runs only with --yes.
#include <QCoreApplication>
#include <QDir>

#include "VlmCommand.h"
#include "library/ComicAppDelegate.h"
#include "library/Prompter.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::tool {
namespace {

class PrintingPrompter : public Prompter {
public:
    explicit PrintingPrompter(bool yes) : yes_(yes) {}
    int runAlert(const Alert& alert) override {
        err() << alert.message;
        if (!alert.informativeText.isEmpty()) err() << '\n' << alert.informativeText;
        err() << "\n[" << alert.buttons.join(QStringLiteral("] [")) << ']' << Qt::endl;
        const auto ok = alert.buttons.indexOf(QStringLiteral("OK"));
        return yes_ && ok >= 0 ? static_cast<int>(ok) : Dismissed;
    }

private:
    bool yes_;
};

void printValue(const QString& key, const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) printValue(key + '.' + it.key(), it.value());
        return;
    }
    out() << key << ": " << value.toString() << '\n';
}

int storeInit(const QStringList& args) {
    bool yes = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--yes"))
            yes = true;
        else
            return usage("store-init");
    }
    PrintingPrompter prompter(yes);
    ScopedPrompter scope(&prompter);
    bool ended = false;
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [&ended] { ended = true; };
    ComicAppDelegate delegate(hooks);
    ManagedObjectContext* context = delegate.managedObjectContext();
    if (!context) {
        // Let the open-failure report, which comes on a later turn, be printed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        err() << "vlm: the library was not opened" << Qt::endl;
        return 1;
    }
    const QString path = delegate.persistentStoreCoordinator()->storePath();
    out() << "store: " << QDir::toNativeSeparators(path) << '\n';
    out() << "version: " << delegate.persistentStoreCoordinator()->metadata().value(ComicAppDelegate::versionKey()).toString()
          << '\n';
    out() << "created: " << (delegate.didCreateStore() ? "yes" : "no") << '\n';
    for (const EntityDescription* entity : context->model().entities()) {
        if (entity->isAbstract()) continue;
        FetchRequest request(entity->name());
        request.includesSubentities = false;
        Error error;
        const auto count = context->countForFetchRequest(request, &error);
        if (!count) return fail(error);
        out() << entity->name() << ": " << *count << '\n';
    }
    return 0;
}

int storeMeta(const QStringList& args) {
    if (args.size() != 1) return usage("store-meta");
    Error error;
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(args.first(), &error);
    if (!metadata) return fail(error);
    for (auto it = metadata->begin(); it != metadata->end(); ++it) printValue(it.key(), it.value());
    return 0;
}

VLM_COMMAND("store-init", "[--yes]",
            "create or open the library at its default place; print its version and record counts "
            "(--yes agrees to an upgrade)",
            storeInit);
VLM_COMMAND("store-meta", "PATH", "print a library store file's metadata (read-only)", storeMeta);

}  // namespace
}  // namespace vlm::tool
