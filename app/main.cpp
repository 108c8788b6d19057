// The vellumine executable: sets up the application, opens the library and
// shows the library window, or, given comic paths, opens each comic in a
// reading window on the default library. A second start on the same library
// hands its comics to the running one and ends.
//
// Start-up order: the named value transformers and every setting's initial
// value first, then the preferences controller (which sizes the page-data
// cache), then the library store (found or created, its version checked and,
// for a new library, filled with the first-run reference data). A reading
// window is made with nothing but the store and its comic's first spread:
// the page properties, thumbnails and covers are worked out once the first
// page is on screen.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include "library/ComicAppDelegate.h"
#include "library/ProgressSession.h"
#include "library/Resources.h"
#include "library/StderrPrompter.h"
#include "library/TSRProgressHandler.h"
#include "library/ZEPHValueTransformers.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/window/ComicInfoCommands.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/ApplicationController.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowLifecycle.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/LibraryReadingNavigator.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "librarywindow/window/PrefsController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ApplicationInstance.h"
#include "platform/CrashReporter.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/window/ComicWindowController.h"
#include "reader/logic/LibraryComicServices.h"

namespace {

// Watches the first reading window's canvas and reports when it has painted
// its first page.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(const QElapsedTimer& clock) : clock_(clock) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            auto* canvas = qobject_cast<vlm::ComicCanvasView*>(watched);
            if (canvas && !canvas->displayedImage().isNull()) {
                done_ = true;
                // After this paint has reached the screen.
                QTimer::singleShot(0, qApp, [this] {
                    std::printf("first page on screen after %.1f ms\n", clock_.nsecsElapsed() / 1e6);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    bool done_ = false;
};

// Reports when the library window's table has first painted its rows.
class FirstTablePaintProbe : public QObject {
public:
    explicit FirstTablePaintProbe(const QElapsedTimer& clock) : clock_(clock) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, qApp, [this] {
                std::printf("table on screen after %.1f ms\n", clock_.nsecsElapsed() / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& clock_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer launch;
    launch.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumine"));
    QApplication::setOrganizationName(QStringLiteral("Vellumine"));
    QApplication::setApplicationVersion(QStringLiteral("5.0"));
    QGuiApplication::setDesktopFileName(vlm::ApplicationInstance::applicationId());
    QApplication::setWindowIcon(QIcon::fromTheme(
        vlm::ApplicationInstance::applicationId(),
        QIcon(vlm::resourcePath(vlm::ApplicationInstance::applicationId() + QStringLiteral(".svg")))));

    QCommandLineParser parser;
    parser.setApplicationDescription(vlm::L("A comic reader with a library."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("path"), vlm::L("Comics to open in reading windows."),
                                 QStringLiteral("[path...]"));
    const QCommandLineOption timeFirstPage(
        QStringLiteral("time-first-page"),
        vlm::L("Print the time from launch until the first page (or, without comics, the library table) is on "
               "screen, then quit."));
    parser.addOption(timeFirstPage);
    parser.process(app);
    const QStringList paths = parser.positionalArguments();
    const bool timing = parser.isSet(timeFirstPage);

    // Before anything else can go wrong.
    vlm::CrashReporter::installForApplication();
    // With nobody at a screen, alerts are written to stderr and declined.
    vlm::StderrPrompter headless;
    std::optional<vlm::ScopedPrompter> headlessScope;
    if (!vlm::hasInteractiveScreen()) headlessScope.emplace(&headless);

    // One running instance per library: a second start hands its comics
    // over and ends. A timed start always runs on its own.
    const QString support = vlm::applicationSupportFolder();
    const QString store = support.isEmpty() ? QString() : support + QLatin1Char('/') +
                                                               vlm::ComicAppDelegate::storeFileName();
    vlm::ApplicationInstance instance(store);
    if (!timing && !store.isEmpty() && !instance.registerPrimary() && instance.forward(paths)) return 0;

    vlm::registerLibraryValueTransformers();
    vlm::ComicAppDelegate::initialize();
    vlm::BuiltInGroups::install();
    vlm::PrefsController& preferences = vlm::PrefsController::sharedInstance();

    vlm::ComicDocumentController& documents = vlm::ComicDocumentController::sharedDocumentController();
    vlm::ApplicationController controller(documents);

    // A refusal at start-up (a newer store, a declined upgrade, a library in
    // use) ends the run once its alert has been answered.
    vlm::ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); }); };
    hooks.showHelp = controller.showHelpHook();
    vlm::ComicAppDelegate delegate(std::move(hooks));
    controller.setDelegate(&delegate);

    vlm::ManagedObjectContext* context = delegate.managedObjectContext();
    if (delegate.didTerminate()) return app.exec();
    if (!context) return 1;  // the open failure has been reported
    preferences.setManagedObjectContext(context);

    documents.setLibraryServices(
        std::make_shared<vlm::LibraryComicServices>([&delegate] { return delegate.managedObjectContext(); }));
    documents.setWindowMaker(vlm::windowMakerWithComicInfo(vlm::ComicWindowController::windowMaker()));
    vlm::ComicInfoWindowController::sharedInstance().setHooks({{}, {}, {}, [&delegate] {
        if (delegate.tokens().isEmpty()) delegate.initialiseTokens();
        return delegate.tokens().value(QStringLiteral("persons")).toStringList();
    }});
    // The multi-comic editor completes credits from the same persons.
    vlm::MultiComicInfoWindowController::sharedInstance().setHooks(
        {{}, vlm::ComicInfoWindowController::sharedInstance().hooks().persons, {}});
    documents.setProgressWindowMaker(
        []() -> std::unique_ptr<vlm::ProgressWindow> { return std::make_unique<vlm::TSRProgressHandler>(); });

    // The library window is made when it is first shown, so that a start
    // with comics puts their first page on screen without it; until then,
    // reading windows step through the comics it would show.
    vlm::LibraryReadingNavigator launchOrder(*context, documents, vlm::UserDefaults::standard());
    launchOrder.install();
    std::unique_ptr<vlm::LibraryWindowController> library;
    FirstTablePaintProbe tableProbe(launch);
    const auto libraryWindow = [&]() -> vlm::LibraryWindowController& {
        if (!library) {
            library = std::make_unique<vlm::LibraryWindowController>(
                delegate, *context, vlm::UserDefaults::standard(), vlm::UserDefaultsController::shared(),
                launchOrder.takeChain());
            controller.installMenusInto(library->window());
            library->windowCommands().installEditItems();
            vlm::LibraryWindowLifecycle::installEditItems(*library);
            if (timing && paths.isEmpty()) library->oDatabaseTableView()->viewport()->installEventFilter(&tableProbe);
        }
        return *library;
    };
    vlm::ApplicationController::LibraryWindow& hooksOfLibrary = controller.libraryWindow();
    hooksOfLibrary.show = [&] { libraryWindow().showWindow(); };
    hooksOfLibrary.isVisible = [&] { return library && library->window()->isVisible(); };
    hooksOfLibrary.saveUserInterfacePositions = [&] {
        if (library) library->saveUserInterfacePositions();
    };
    // File > Import... imports into the library shown in the library window.
    vlm::installImportCommand(controller.menus(), [&]() -> vlm::LibraryWindowCommands& {
        libraryWindow().showWindow();
        return library->windowCommands();
    });
    vlm::LibraryWindowLifecycle::install(hooksOfLibrary, [&] { return library.get(); });

    FirstPaintProbe probe(launch);
    if (timing && !paths.isEmpty()) app.installEventFilter(&probe);
    if (instance.isPrimary()) controller.serve(instance);
    const int opened = controller.launch(paths);
    if (timing && !paths.isEmpty() && opened == 0) return 1;

    const int result = app.exec();
    app.removeEventFilter(&probe);
    // A run ended without the way out (a refusal at start-up) still keeps
    // the reading state of its comics.
    documents.closeAllDocuments();
    vlm::ComicDocument::waitForClosedDocuments();
    // Closed documents go on a later turn of the loop: that turn comes now,
    // while the application still lives.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    library.reset();
    documents.setWindowMaker({});
    documents.setLibraryServices(nullptr);
    vlm::CrashReporter::uninstall();
    return result;
}
