// The vellumine executable: sets up the application, opens the library and
// shows its window.
//
// Start-up order: the named value transformers and every setting's initial
// value first, then the preferences controller (which sizes the page-data
// cache), then the library store (found or created, its version checked and,
// for a new library, filled with the first-run reference data).
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include "library/ComicAppDelegate.h"
#include "library/ZEPHValueTransformers.h"
#include "librarywindow/PrefsController.h"
#include "platform/FetchRequest.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumine"));
    QApplication::setOrganizationName(QStringLiteral("Vellumine"));
    QApplication::setApplicationVersion(QStringLiteral("5.0"));

    vlm::registerLibraryValueTransformers();
    vlm::ComicAppDelegate::initialize();
    vlm::PrefsController& preferences = vlm::PrefsController::sharedInstance();

    // A refusal at start-up (a newer store, a declined upgrade) ends the run
    // once its alert has been answered.
    vlm::ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); }); };
    vlm::ComicAppDelegate delegate(std::move(hooks));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vellumine"));
    auto* status = new QLabel(&window);
    status->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(status);
    QAction* preferencesAction = window.menuBar()->addMenu(vlm::L("Vellumine"))->addAction(vlm::L("Preferences..."));
    preferencesAction->setShortcut(QKeySequence::Preferences);
    QObject::connect(preferencesAction, &QAction::triggered, [&preferences] { preferences.showWindow(); });

    if (vlm::ManagedObjectContext* context = delegate.managedObjectContext()) {
        preferences.setManagedObjectContext(context);
        const auto comics = context->countForFetchRequest(vlm::FetchRequest(QStringLiteral("ComicBook")));
        const qint64 count = comics.value_or(0);
        status->setText(count == 1 ? vlm::L("1 comic in the library")
                                   : vlm::L("%1 comics in the library").arg(count));
    } else {
        status->setText(vlm::L("The library could not be opened."));
    }
    if (delegate.didTerminate()) return app.exec();

    window.resize(1024, 700);
    window.show();
    return app.exec();
}
