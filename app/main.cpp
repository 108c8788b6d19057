// The vellumine executable: sets up the application, opens the library and
// shows the library window, or, given comic paths, opens each comic in a reading
// window on the default library.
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
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "library/ComicAppDelegate.h"
#include "library/TSRProgressHandler.h"
#include "library/ZEPHValueTransformers.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/window/ComicInfoCommands.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/PrefsController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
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

    vlm::registerLibraryValueTransformers();
    vlm::ComicAppDelegate::initialize();
    vlm::BuiltInGroups::install();
    vlm::PrefsController& preferences = vlm::PrefsController::sharedInstance();

    // A refusal at start-up (a newer store, a declined upgrade) ends the run
    // once its alert has been answered.
    vlm::ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); }); };
    vlm::ComicAppDelegate delegate(std::move(hooks));

    if (!paths.isEmpty()) {
        vlm::ManagedObjectContext* context = delegate.managedObjectContext();
        if (delegate.didTerminate()) return app.exec();
        if (!context) return 1;
        preferences.setManagedObjectContext(context);

        vlm::ComicDocumentController& documents = vlm::ComicDocumentController::sharedDocumentController();
        documents.setLibraryServices(
            std::make_shared<vlm::LibraryComicServices>([&delegate] { return delegate.managedObjectContext(); }));
        documents.setWindowMaker(vlm::windowMakerWithComicInfo(vlm::ComicWindowController::windowMaker()));
        vlm::ComicInfoWindowController::sharedInstance().setHooks({{}, {}, {}, [&delegate] {
            if (delegate.tokens().isEmpty()) delegate.initialiseTokens();
            return delegate.tokens().value(QStringLiteral("persons")).toStringList();
        }});
        documents.setProgressWindowMaker(
            []() -> std::unique_ptr<vlm::ProgressWindow> { return std::make_unique<vlm::TSRProgressHandler>(); });

        FirstPaintProbe probe(launch);
        if (parser.isSet(timeFirstPage)) app.installEventFilter(&probe);

        int opened = 0;
        for (const QString& path : paths) {
            vlm::Error error;
            if (documents.openDocumentWithContentsOfPath(path, true, &error))
                ++opened;
            else
                documents.presentError(error);
        }
        if (opened == 0) return 1;

        // Closing the windows stores each comic's reading state; the library
        // is saved once they are gone.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&documents, &delegate] {
            QApplication::closeAllWindows();
            documents.closeAllDocuments();
            vlm::ComicDocument::waitForClosedDocuments();
            if (vlm::ManagedObjectContext* context = delegate.managedObjectContext()) context->save();
        });
        const int status = app.exec();
        app.removeEventFilter(&probe);
        documents.setWindowMaker({});
        documents.setLibraryServices(nullptr);
        return status;
    }

    vlm::ManagedObjectContext* context = delegate.managedObjectContext();
    if (delegate.didTerminate()) return app.exec();
    if (!context) return 1;  // the open failure has been reported
    preferences.setManagedObjectContext(context);

    vlm::LibraryWindowController library(delegate, *context, vlm::UserDefaults::standard(),
                                         vlm::UserDefaultsController::shared());
    QAction* preferencesAction =
        library.window()->menuBar()->addMenu(vlm::L("Vellumine"))->addAction(vlm::L("Preferences..."));
    preferencesAction->setShortcut(QKeySequence::Preferences);
    preferencesAction->setMenuRole(QAction::PreferencesRole);
    QObject::connect(preferencesAction, &QAction::triggered, [&preferences] { preferences.showWindow(); });

    FirstTablePaintProbe tableProbe(launch);
    if (parser.isSet(timeFirstPage)) library.oDatabaseTableView()->viewport()->installEventFilter(&tableProbe);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&library, context] {
        library.saveUserInterfacePositions();
        context->save();
    });
    library.showWindow();
    return app.exec();
}
