// The application as a desktop program: the window side of the application
// delegate. It owns the life cycle's decisions (ApplicationLifecycle) and
// the application menus, and connects them to what Qt and the system say:
// Quit, the last window closing, the end of the session
// (QGuiApplication::commitDataRequest), SIGTERM and SIGINT, a second start
// handing over files or asking to come forward. It carries the commands of
// the application, File and Help menus that belong to no window (open,
// save, preferences, about, empty the page cache, the help documents and web
// pages), installs the application menus on every reading window, closes
// full screen before any alert, and shows "Vellumine Help" after a first
// start.
//
// The library window plugs in through libraryWindow(): the function that
// shows it, its worker queue, its pane layout and the edit commit
// (LibraryWindowLifecycle fills the last three); and through the menus'
// handlers for Import... and its edit items.
// Main thread only; one per application.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "librarywindow/logic/ApplicationLifecycle.h"
#include "librarywindow/logic/HelpDocuments.h"

class QSessionManager;
class QWidget;

namespace vlm {

class ApplicationInstance;
class ApplicationMenus;
class ComicAppDelegate;
class ComicDocumentController;
class ManagedObjectContext;
class OperationQueue;
class Prompter;
class TerminationSignals;

class ApplicationController : public QObject {
    Q_OBJECT
public:
    // What the library window gives; every part may be left out.
    struct LibraryWindow {
        std::function<void()> show;  // brings it to the front as key window
        std::function<bool()> isVisible;
        std::function<bool()> commitEditing;
        std::function<OperationQueue*()> workerQueue;
        std::function<void()> dropWorkerQueue;
        std::function<void()> saveUserInterfacePositions;
    };

    explicit ApplicationController(ComicDocumentController& documents, QObject* parent = nullptr);
    ~ApplicationController() override;

    // The store the application runs on (its context, and the alert path).
    void setDelegate(ComicAppDelegate* delegate);
    ManagedObjectContext* managedObjectContext() const;
    LibraryWindow& libraryWindow() { return libraryWindow_; }
    ApplicationLifecycle& lifecycle() { return lifecycle_; }
    ApplicationMenus& menus() const { return *menus_; }
    // Requests of a second start go to this controller from now on.
    void serve(ApplicationInstance& instance);

    // Opens the comics given at launch (failures are presented), then
    // finishes launching: crash reports, and the library window unless a
    // reading window is open. Answers the number of comics opened.
    int launch(const QStringList& paths);
    // Opens comics in reading windows; failures are presented.
    int openPaths(const QStringList& paths);
    void reopen();

    // The one way out; see ApplicationLifecycle. Asked before launching has
    // finished (a signal while the store opens), it waits until then.
    ApplicationLifecycle::Outcome requestTermination(ApplicationLifecycle::Reason reason);
    // Ends the event loop (the default: QCoreApplication::exit on the loop's
    // next turn, so that it also ends a loop that has not started yet).
    void setExit(std::function<void(int)> exit);

    // Commands.
    void doOpen();
    void saveAction();
    void doShowPreferences();
    void doShowAboutMenu();
    void doEmptyCache();
    void showMainApplicationWindow();
    void doVisitHomePage();
    void doSubscribeToMailingList();
    // Shows a help document; nothing when it cannot be read.
    bool showHelpDocument(HelpDocument document);

    // What the application menus are installed into: every reading window.
    void installMenusInto(QWidget* window);
    // The store set-up's "show help" hook (after a first start).
    std::function<void()> showHelpHook();

private:
    void closeReadingWindows();
    bool anyReadingWindowOpen() const;
    bool anyWindowVisible() const;
    void commitData(QSessionManager& manager);
    void retryWhenJobEnds(ApplicationLifecycle::Reason reason);
    void openWebPage(const char* key);
    void installHandlers();

    ComicDocumentController& documents_;
    ComicAppDelegate* delegate_ = nullptr;
    LibraryWindow libraryWindow_;
    ApplicationLifecycle lifecycle_;
    std::unique_ptr<ApplicationMenus> menus_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<Prompter> prompter_;
    Prompter* previousPrompter_ = nullptr;
    std::function<void(int)> exit_;
    bool retryScheduled_ = false;
    bool launched_ = false;
    std::optional<ApplicationLifecycle::Reason> pendingTermination_;
};

}  // namespace vlm
