// vlm store-init: open or create the library at its default place, as the
// application does at start-up, and print its version and record counts.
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

VLM_COMMAND("store-init", "[--yes]",
            "create or open the library at its default place; print its version and record counts "
            "(--yes agrees to an upgrade)",
            storeInit);

}  // namespace
}  // namespace vlm::tool
