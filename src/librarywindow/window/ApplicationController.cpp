/*
 * Connects the menus, the windows and the ways out of the program. Quit, signals, the session's
 * end and the last window's closing all go through requestTermination, which holds them until the
 * launch is done and then asks lifecycle_. lifecycle_ calls back through the hooks set in the
 * constructor to do the actual work. The library side is reached through delegate_ and the
 * libraryWindow_ callbacks, which may be unset and are tested before use. The prompter and the
 * menus installer are process-wide, so the destructor takes them back.
 */
#include "librarywindow/window/ApplicationController.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

#include "library/ComicAppDelegate.h"
#include "library/ProgressSession.h"
#include "library/Prompter.h"
#include "library/SettingsKeys.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/HelpViewer.h"
#include "librarywindow/window/PrefsController.h"
#include "platform/ApplicationInstance.h"
#include "platform/CrashReporter.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"
#include "platform/TerminationSignals.h"
#include "platform/URLCache.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/FullScreenWindow.h"

namespace vlm {

namespace {

using A = ApplicationAction;
using Reason = ApplicationLifecycle::Reason;

// Before any alert, full screen closes, so that the alert can be seen.
class FullScreenClosingPrompter final : public Prompter {
public:
    // Keeps a reference only: the wrapped prompter has to outlive this one.
    explicit FullScreenClosingPrompter(Prompter& base) : base_(base) {}
    int runAlert(const Alert& alert) override {
        if (FullScreenWindow* fullScreen = FullScreenWindow::current()) fullScreen->close();
        return base_.runAlert(alert);
    }
    void dismissAlert() override { base_.dismissAlert(); }

private:
    Prompter& base_;
};

// Menus, tooltips and tool windows have other window types, so they do not count as a window still
// being open.
bool isOrdinaryWindow(const QWidget* w) {
    return w->isWindow() && w->isVisible() &&
           (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

// Only web pages leave the program from a setting.
QUrl webPage(const char* key) {
    // An unset value, or one such as a file: URL, gives an empty QUrl, which the callers take as
    // no page.
    const QUrl url(UserDefaultsController::shared().value(QLatin1String(key)).toString().trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) ? url : QUrl();
}

}  // namespace

ApplicationController::ApplicationController(ComicDocumentController& documents, QObject* parent)
    : QObject(parent), documents_(documents), menus_(std::make_unique<ApplicationMenus>()) {
    // The zero timer lets the calls that led here return first. It also makes an exit asked for
    // before the event loop runs take effect, since QCoreApplication::exit does nothing without a
    // running loop.
    exit_ = [](int status) { QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); }); };

    ApplicationLifecycle::Hooks& h = lifecycle_.hooks();
    h.anyReadingWindowOpen = [this] { return anyReadingWindowOpen(); };
    h.anyWindowVisible = [this] { return anyWindowVisible(); };
    h.showMainApplicationWindow = [this] { showMainApplicationWindow(); };
    h.showCrashReport = [](const QString& path) {
        QFile file(path);
        // A report that cannot be opened shows nothing. The closing false marks the text as not
        // HTML, so markup in it is shown as written.
        if (file.open(QIODevice::ReadOnly))
            HelpViewer::showDocument(path, L("Crash Report"), QString::fromUtf8(file.readAll()), false);
    };
    h.closeReadingWindows = [this] { closeReadingWindows(); };
    h.context = [this] { return managedObjectContext(); };
    // With no library window connected there is no edit to commit, which counts as success.
    h.commitEditing = [this] { return libraryWindow_.commitEditing ? libraryWindow_.commitEditing() : true; };
    h.workerQueue = [this] { return libraryWindow_.workerQueue ? libraryWindow_.workerQueue() : nullptr; };
    h.dropWorkerQueue = [this] {
        if (libraryWindow_.dropWorkerQueue) libraryWindow_.dropWorkerQueue();
    };
    h.saveUserInterfacePositions = [this] {
        if (libraryWindow_.saveUserInterfacePositions) libraryWindow_.saveUserInterfacePositions();
    };
    // Reads exit_ when called, so a function given later through setExit is the one used.
    h.exit = [this](int status) { exit_(status); };

    // The current prompter is kept before it is replaced: the new one forwards to it, and the
    // destructor puts it back.
    previousPrompter_ = &Prompter::shared();
    prompter_ = std::make_unique<FullScreenClosingPrompter>(*previousPrompter_);
    Prompter::setShared(prompter_.get());

    installHandlers();
    // The installer captures this controller, so the destructor has to clear it.
    ComicWindowController::setApplicationMenusInstaller([this](QMainWindow& window) { installMenusInto(&window); });

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Closing the last window is one of the ways out, not Qt's own quit.
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::lastWindowClosed, this, [this] {
            // Qt's idea of the last window leaves out windows such as dialogs with a parent, so
            // one may still be visible; the program then stays.
            if (!anyWindowVisible()) requestTermination(Reason::LastWindowClosed);
        });
        connect(app, &QGuiApplication::commitDataRequest, this, &ApplicationController::commitData);
    }
    signals_ = std::make_unique<TerminationSignals>();
    connect(signals_.get(), &TerminationSignals::received, this,
            [this](int) { requestTermination(Reason::Signal); });
}

ApplicationController::~ApplicationController() {
    ComicWindowController::setApplicationMenusInstaller({});
    // Only when the shared prompter is still this one, so that a prompter set later by other code
    // stays in place.
    if (&Prompter::shared() == prompter_.get()) Prompter::setShared(previousPrompter_);
}

// The handlers and validators look up the context each time they run, because the delegate arrives
// later through setDelegate and can be null.
void ApplicationController::installHandlers() {
    ApplicationMenus& m = *menus_;
    m.setHandler(A::Open, [this] { doOpen(); });
    m.setHandler(A::Close, [] {
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    m.setValidator(A::Close, [](QAction*) { return QApplication::activeWindow() != nullptr; });
    m.setHandler(A::Save, [this] { saveAction(); });
    m.setValidator(A::Save, [this](QAction*) { return managedObjectContext() != nullptr; });
    m.setHandler(A::EmptyCache, [this] { doEmptyCache(); });
    m.setHandler(A::Quit, [this] { requestTermination(Reason::Quit); });
    m.setHandler(A::Undo, [this] {
        if (ManagedObjectContext* c = managedObjectContext(); c && c->undoManager()) c->undoManager()->undo();
    });
    // Besides answering whether undo is possible, this renames the item: an action named "Rename"
    // gives "Undo Rename", and no name or no undo manager gives plain "Undo".
    m.setValidator(A::Undo, [this](QAction* item) {
        ManagedObjectContext* c = managedObjectContext();
        UndoManager* undo = c ? c->undoManager() : nullptr;
        const QString name = undo ? undo->undoActionName() : QString();
        item->setText(name.isEmpty() ? L("Undo") : L("Undo %1").arg(name));
        return undo && undo->canUndo();
    });
    m.setHandler(A::Redo, [this] {
        if (ManagedObjectContext* c = managedObjectContext(); c && c->undoManager()) c->undoManager()->redo();
    });
    m.setValidator(A::Redo, [this](QAction* item) {
        ManagedObjectContext* c = managedObjectContext();
        UndoManager* undo = c ? c->undoManager() : nullptr;
        const QString name = undo ? undo->redoActionName() : QString();
        item->setText(name.isEmpty() ? L("Redo") : L("Redo %1").arg(name));
        return undo && undo->canRedo();
    });
    m.setHandler(A::Preferences, [this] { doShowPreferences(); });
    m.setHandler(A::Library, [this] { showMainApplicationWindow(); });
    m.setValidator(A::Library, [this](QAction*) { return bool(libraryWindow_.show); });
    const std::pair<A, HelpDocument> documents[] = {{A::Help, HelpDocument::Help},
                                                    {A::KeyboardControls, HelpDocument::KeyboardControls},
                                                    {A::ReleaseNotes, HelpDocument::ReleaseNotes},
                                                    {A::Acknowledgments, HelpDocument::Acknowledgments},
                                                    {A::SoftwareLicense, HelpDocument::SoftwareLicense}};
    // The init-capture copies the document: C++17 lambdas cannot capture a structured binding by
    // name, and the handler outlives this array.
    for (const auto& [action, document] : documents)
        m.setHandler(action, [this, document = document] { showHelpDocument(document); });
    m.setHandler(A::HomePage, [this] { doVisitHomePage(); });
    m.setHandler(A::MailingList, [this] { doSubscribeToMailingList(); });
    // The key is kept as a bare pointer, so it has to point to a string that lives as long as the
    // menus. An item without a usable page is hidden and also reported as unavailable.
    const auto visibleWithPage = [](const char* key) {
        return [key](QAction* item) {
            item->setVisible(!webPage(key).isEmpty());
            return item->isVisible();
        };
    };
    m.setValidator(A::HomePage, visibleWithPage(settings::homePageURL));
    m.setValidator(A::MailingList, visibleWithPage(settings::mailingListURL));
    m.setHandler(A::About, [this] { doShowAboutMenu(); });
}

void ApplicationController::setDelegate(ComicAppDelegate* delegate) {
    delegate_ = delegate;
    // Save, Undo and Redo depend on the delegate's context, so their state is worked out again as
    // soon as the delegate changes.
    menus_->validate();
}

ManagedObjectContext* ApplicationController::managedObjectContext() const {
    return delegate_ ? delegate_->managedObjectContext() : nullptr;
}

void ApplicationController::setExit(std::function<void(int)> exit) { exit_ = std::move(exit); }

// The handlers hold this controller by plain pointer, so the instance must not call them after the
// controller is gone.
void ApplicationController::serve(ApplicationInstance& instance) {
    instance.setHandlers([this](const QStringList& paths) { openPaths(paths); }, [this] { reopen(); });
}

std::function<void()> ApplicationController::showHelpHook() {
    // The hook may outlive the controller; the QPointer then turns null and the call does nothing.
    QPointer<ApplicationController> self(this);
    return [self] {
        if (self) self->showHelpDocument(HelpDocument::Help);
    };
}

// A path that fails is reported and the rest are still tried: three paths with one failure return
// 2.
int ApplicationController::openPaths(const QStringList& paths) {
    int opened = 0;
    for (const QString& path : paths) {
        Error error;
        if (documents_.openDocumentWithContentsOfPath(path, true, &error))
            ++opened;
        else
            documents_.presentError(error);
    }
    return opened;
}

int ApplicationController::launch(const QStringList& paths) {
    // Files open before the lifecycle hears that the launch is done, so anyReadingWindowOpen
    // already counts them by then. launched_ is set last; a way out requested in the meantime, say
    // while an error alert is up, waits in pendingTermination_.
    const int opened = paths.isEmpty() ? 0 : openPaths(paths);
    lifecycle_.applicationDidFinishLaunching(stateFolder());
    launched_ = true;
    // The exchange empties the held reason so that it is used once, and the timer lets launch
    // return its count before the way out begins.
    if (const auto reason = std::exchange(pendingTermination_, std::nullopt))
        QTimer::singleShot(0, this, [this, reason] { requestTermination(*reason); });
    return opened;
}

void ApplicationController::reopen() { lifecycle_.applicationShouldHandleReopen(anyWindowVisible()); }

ApplicationLifecycle::Outcome ApplicationController::requestTermination(Reason reason) {
    // The first reason is kept, except that a signal replaces it: LastWindowClosed then Signal
    // leaves Signal, and Signal then Quit also leaves Signal. The caller gets Deferred, as it does
    // for a running job.
    if (!launched_) {
        // The way out needs a finished launch: a comic still opening would
        // miss its reading window's close.
        if (!pendingTermination_ || reason == Reason::Signal) pendingTermination_ = reason;
        return ApplicationLifecycle::Outcome::Deferred;
    }
    const auto outcome = lifecycle_.terminate(reason);
    // Only a deferred way out is tried again; a cancelled one ends here, and the user has to ask
    // anew.
    if (outcome == ApplicationLifecycle::Outcome::Deferred) retryWhenJobEnds(reason);
    return outcome;
}

void ApplicationController::retryWhenJobEnds(Reason reason) {
    // One timer is enough: requests deferred while it polls add no second one, and the retry uses
    // the reason the timer was started with.
    if (retryScheduled_) return;
    retryScheduled_ = true;
    // The job stops after its current item; the way out goes on once it has returned.
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer, reason] {
        // The timer also fires inside a job's own event loop, so it goes on polling every 20 ms
        // until no job is running.
        if (ModalJob::isRunning()) return;
        timer->deleteLater();
        // Reset before the request, so that if another job defers the way out again, a new timer
        // can be started.
        retryScheduled_ = false;
        requestTermination(reason);
    });
    timer->start();
}

void ApplicationController::commitData(QSessionManager& manager) {
    // When the session manager allows no interaction, the way out is requested as if a signal had
    // come, rather than as a session end.
    const Reason reason = manager.allowsInteraction() ? Reason::SessionEnd : Reason::Signal;
    const auto outcome = requestTermination(reason);
    // Only a refusal stops the session from ending; a deferred way out does not cancel it.
    if (outcome == ApplicationLifecycle::Outcome::Cancelled) manager.cancel();
    // allowsInteraction takes the session manager's permission to show dialogs, and release hands
    // it back so that other programs can have their turn.
    if (manager.allowsInteraction()) manager.release();
}

void ApplicationController::closeReadingWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A full-screen window is not closed as a reading window of its own; the comic's
        // controller is reached through its main window.
        if (qobject_cast<FullScreenWindow*>(window)) continue;
        // Another top-level window can lead to the same controller, so performClose is called only
        // for the controller's own window.
        if (ComicWindowController* controller = ComicWindowController::controllerForWindow(window);
            controller && controller->window() == window)
            controller->performClose();
    }
    // Documents whose window is gone already, or that never had one.
    documents_.closeAllDocuments();
    // Comes last, once every document has been told to close, so that the wait covers them all.
    ComicDocument::waitForClosedDocuments();
}

// Counts documents rather than windows, so one that is open without a window counts too.
bool ApplicationController::anyReadingWindowOpen() const { return !documents_.documents().empty(); }

bool ApplicationController::anyWindowVisible() const {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isOrdinaryWindow(window)) return true;
    return false;
}

// Windows of other kinds are passed over. menuBar() creates the bar if the window has none yet.
void ApplicationController::installMenusInto(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window)) menus_->installInto(main->menuBar());
}

void ApplicationController::doOpen() {
    // A panel that returns no list and one that returns an empty list both open nothing.
    if (const auto paths = documents_.runModalOpenPanel(); paths && !paths->isEmpty()) openPaths(*paths);
}

void ApplicationController::saveAction() {
    ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // Processed before the save, so that changes still pending are part of it.
    context->processPendingChanges();
    Error error;
    if (!context->save(&error)) Prompter::shared().presentError(error);
}

void ApplicationController::doShowPreferences() { PrefsController::sharedInstance().showWindow(); }

void ApplicationController::doShowAboutMenu() {
    // Both texts are escaped because the box shows HTML, and they go into one arg() call so that a
    // "%2" inside the version would not be replaced in turn.
    auto* about = new QMessageBox(QMessageBox::NoIcon, L("About Vellumine"),
                                  QStringLiteral("<h3>Vellumine %1</h3><p>%2</p>")
                                      .arg(QCoreApplication::applicationVersion().toHtmlEscaped(),
                                           L("A comic reader with a library.").toHtmlEscaped()),
                                  QMessageBox::Ok, QApplication::activeWindow());
    about->setObjectName(QStringLiteral("aboutBox"));
    about->setInformativeText(L("Built with Qt %1.").arg(QString::fromLatin1(qVersion())));
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) about->setIconPixmap(icon.pixmap(64, 64));
    // show() returns at once, so no caller is left to delete the box; it deletes itself when
    // closed.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setModal(false);
    about->show();
}

void ApplicationController::doEmptyCache() { URLCache::shared().removeAll(); }

void ApplicationController::showMainApplicationWindow() {
    // Does nothing until the library window's callback is set, the same test that the Library menu
    // item's validator makes.
    if (libraryWindow_.show) libraryWindow_.show();
}

void ApplicationController::openWebPage(const char* key) {
    // Read again at each call, so a setting changed since the menu was last validated still has to
    // be a web page.
    const QUrl url = webPage(key);
    if (!url.isEmpty()) QDesktopServices::openUrl(url);
}

void ApplicationController::doVisitHomePage() { openWebPage(settings::homePageURL); }

void ApplicationController::doSubscribeToMailingList() { openWebPage(settings::mailingListURL); }

// Returns false, and opens no viewer, when the document has no text to show.
bool ApplicationController::showHelpDocument(HelpDocument document) {
    const auto text = helpDocumentText(document);
    if (!text) return false;
    HelpViewer::showDocument(helpDocumentTitle(document), text->title, text->text, text->isHtml);
    return true;
}

}  // namespace vlm
