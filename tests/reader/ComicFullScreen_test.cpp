// labels: reader fullscreen
#include <gtest/gtest.h>

#include "PrivateHome.h"
#include "ReaderTestLibrary.h"
#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "library/SettingsKeys.h"
#include "platform/DelayedCall.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/UserDefaults.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/ComicReadingNavigator.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/FullScreenWindow.h"
#include "reader/window/ImageCorrectionWindowController.h"
#include "reader/window/ImageInfoWindowController.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/views/ZEPHScrollView.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using namespace vlm;

// Moves reading windows in and out of full screen and checks that the canvas, the commands and the
// stored viewing options end up where they belong. The fixture joins a library delegate, its comic
// services and a document controller, and opens generated comics as reading windows. One
// full-screen window is current at a time: entering moves a reader's canvas into it, another
// reader can take it over, and closing it gives the canvas back. That window, the motion source
// and the settings are shared by the process, so the fixture's destructor resets them for the next
// test.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

// Outside a running event loop, processEvents does not carry out deleteLater, so those deletions
// are sent by hand. Several rounds are made because handling one event may queue another.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Reading windows on a small library of ZIP comics; settings changed by a
// test are put back after it.
class FullScreenReading : public testing::Test {
protected:
    FullScreenReading() {
        LibraryModel::registerModel();
        ComicAppDelegate::initialize();
        ComicAppDelegate::Hooks hooks;
        // A request to quit does nothing here, so the delegate cannot end the test program.
        hooks.terminate = [] {};
        delegate = std::make_unique<ComicAppDelegate>(hooks);
        documents.setLibraryServices(
            std::make_shared<LibraryComicServices>([this] { return delegate->managedObjectContext(); }));
        documents.setWindowMaker(ComicWindowController::windowMaker());
        // A machine with an accelerometer would turn the pages under the test.
        FullScreenWindow::setMotionSourceMaker({});
    }
    // The full-screen window closes first, while the reader that takes its canvas back still
    // exists. Then the documents close, their jobs end and the queued deletions run; only after
    // that are the library services withdrawn.
    ~FullScreenReading() override {
        if (FullScreenWindow* full = FullScreenWindow::current()) full->close();
        documents.closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        settle();
        documents.setLibraryServices(nullptr);
        FullScreenWindow::setMotionSourceMaker(FullScreenWindow::defaultMotionSourceMaker());
        for (const QString& key : changed) UserDefaultsController::shared().setValue(key, QVariant());
        EXPECT_EQ(FullScreenWindow::current(), nullptr);
    }

    // Notes the key so that the destructor can take the value out again. A test that changes a
    // setting in any other way has to add the key to changed itself.
    void set(const char* key, const QVariant& value) {
        UserDefaultsController::shared().setValue(QLatin1String(key), value);
        changed << QLatin1String(key);
    }

    // The document is opened without display, so the window is made and shown here, where its
    // controller can be returned. The comic has four pages, which the page numbers in the tests
    // rely on. The result is null if the document does not open, and callers check for that.
    ComicWindowController* open(const QString& name) {
        const QString path = home.file(name);
        EXPECT_TRUE(vlm::test::writeZipComic(path, 4));
        Error error;
        ComicDocument* document = documents.openDocumentWithContentsOfPath(path, false, &error);
        EXPECT_NE(document, nullptr) << error.describe().toStdString();
        if (!document) return nullptr;
        document->makeWindowControllers();
        auto* controller = dynamic_cast<ComicWindowController*>(document->windowController());
        if (controller) controller->showWindow();
        return controller;
    }

    // Looks at the widgets as well as the controller's flag, since the flag alone could say the
    // canvas is back while it still sat elsewhere or its window stayed hidden.
    static void expectInItsWindow(ComicWindowController* c) {
        EXPECT_FALSE(c->isCanvasInFullScreenWindow());
        EXPECT_EQ(c->window()->centralWidget(), c->canvasScrollView());
        EXPECT_EQ(c->canvasScrollView()->documentView(), c->canvasView());
        EXPECT_TRUE(c->window()->isVisible());
    }

    vlm::test::TempHome home;
    // Declared before documents and so destroyed after them, because the comic services fetch
    // their context through this pointer.
    std::unique_ptr<ComicAppDelegate> delegate;
    ComicDocumentController documents;
    QStringList changed;
};

TEST_F(FullScreenReading, EnteringAndLeavingRestoresTheWindow) {
    ComicWindowController* reader = open("One.cbz");
    ASSERT_NE(reader, nullptr);
    const QRect frame = reader->window()->geometry();

    reader->myToggleFullScreen(nullptr);
    FullScreenWindow* full = FullScreenWindow::current();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(reader->isCanvasInFullScreenWindow());
    EXPECT_EQ(reader->canvasScrollView()->window(), full);
    EXPECT_EQ(ComicWindowController::controllerForWindow(full), reader);
    // The reading window steps aside a moment later.
    EXPECT_TRUE(DelayedCall::isPending(static_cast<QObject*>(reader), QStringLiteral("hideReadingWindow")));

    // Entering again while in full screen changes nothing.
    reader->enableFullScreen();
    EXPECT_EQ(FullScreenWindow::current(), full);

    // The window stops being current at once but is deleted later, so the guarded pointer turns
    // null only after settle().
    QPointer<FullScreenWindow> gone(full);
    QTest::keyClick(reader->canvasScrollView(), Qt::Key_Escape);
    EXPECT_EQ(FullScreenWindow::current(), nullptr);
    expectInItsWindow(reader);
    EXPECT_EQ(reader->window()->geometry(), frame);
    // Leaving came before the delayed hide had run. It has to be cancelled, or the restored window
    // would disappear a moment later.
    EXPECT_FALSE(DelayedCall::isPending(static_cast<QObject*>(reader), QStringLiteral("hideReadingWindow")));
    settle();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(FullScreenReading, DoubleClickOnTheCanvasTogglesFullScreen) {
    ComicWindowController* reader = open("Click.cbz");
    ASSERT_NE(reader, nullptr);
    // The canvas is the sender in both posts. It stays the same object while it moves between the
    // windows, so the second post reaches the same reader and undoes the first.
    const void* canvas = reader->canvasView();
    NotificationCenter::defaultCenter().post(ComicCanvasDoubleClickNotification, canvas);
    ASSERT_NE(FullScreenWindow::current(), nullptr);
    EXPECT_TRUE(reader->isCanvasInFullScreenWindow());
    NotificationCenter::defaultCenter().post(ComicCanvasDoubleClickNotification, canvas);
    EXPECT_EQ(FullScreenWindow::current(), nullptr);
    expectInItsWindow(reader);
}

TEST_F(FullScreenReading, ASecondComicTakesOverTheFullScreenWindow) {
    ComicWindowController* first = open("A.cbz");
    ComicWindowController* second = open("B.cbz");
    ASSERT_TRUE(first && second);
    first->enableFullScreen();
    FullScreenWindow* full = FullScreenWindow::current();
    ASSERT_NE(full, nullptr);

    // Nobody asks the first reader to leave full screen, so the takeover itself has to send its
    // canvas home.
    second->enableFullScreen();
    EXPECT_EQ(FullScreenWindow::current(), full) << "the window is handed over, not made anew";
    EXPECT_EQ(full->contentView(), second->canvasScrollView());
    EXPECT_EQ(ComicWindowController::controllerForWindow(full), second);
    EXPECT_TRUE(second->isCanvasInFullScreenWindow());
    expectInItsWindow(first);

    // Commands sent to the full-screen window reach the comic it shows now.
    const auto before = second->pageList()->selectionIndex();
    EXPECT_TRUE(full->performCommand(QStringLiteral("doGoToLastPage"), nullptr));
    EXPECT_NE(second->pageList()->selectionIndex(), before);

    // Closing returns the canvas of the second reader only. The first one got its own back at the
    // handover and must stay as it is.
    full->close();
    EXPECT_EQ(FullScreenWindow::current(), nullptr);
    expectInItsWindow(second);
    expectInItsWindow(first);
}

// The library's order: `next` comes after any comic; opening raises its document.
struct OneComicNavigator : ComicReadingNavigator {
    OneComicNavigator(ComicDocumentController& documents, ComicWindowController* next)
        : documents(documents), next(next) {}
    ManagedObject* nextComicBookFor(ManagedObject* comic) override {
        // The last comic has no successor, so the order ends there and does not circle.
        return comic == next->comicBook() ? nullptr : next->comicBook();
    }
    ManagedObject* previousComicBookFor(ManagedObject*) override { return nullptr; }
    // The list is ignored, as there is only one comic to go to. Its document is already open, so
    // the controller brings that one forward.
    void openComics(const QList<ManagedObject*>&) override {
        documents.openDocumentWithContentsOfPath(next->document().fileURL(), true);
    }
    ComicDocumentController& documents;
    ComicWindowController* next;
};

TEST_F(FullScreenReading, NextComicInFullScreenKeepsTheFullScreenWindow) {
    ComicWindowController* first = open("First.cbz");
    ComicWindowController* second = open("Second.cbz");
    ASSERT_TRUE(first && second);
    ComicWindowController::setReadingNavigator(std::make_shared<OneComicNavigator>(documents, second));
    // The address is taken while the first reader is still valid. The step to the next comic
    // closes its document, so the test asks the document afterwards and does not touch the reader
    // again.
    ComicDocument* firstDocument = &first->document();
    first->enableFullScreen();
    FullScreenWindow* full = FullScreenWindow::current();
    ASSERT_NE(full, nullptr);

    first->doGoToNextComic(nullptr);
    EXPECT_EQ(FullScreenWindow::current(), full);
    EXPECT_EQ(full->contentView(), second->canvasScrollView());
    EXPECT_TRUE(firstDocument->isClosed());
    // The navigator is shared by the reading windows and refers to objects of this test, so it is
    // taken out before they go.
    ComicWindowController::setReadingNavigator(nullptr);
    full->close();
    expectInItsWindow(second);
}

TEST_F(FullScreenReading, OpensInFullScreenWhenTheSettingAsks) {
    set(settings::windowSizeMode, 2);
    ComicWindowController* reader = open("Straight.cbz");
    ASSERT_NE(reader, nullptr);
    // The loop is turned before looking, so a switch to full screen that showing the window has
    // only queued counts as well.
    settle();
    ASSERT_NE(FullScreenWindow::current(), nullptr);
    EXPECT_TRUE(reader->isCanvasInFullScreenWindow());
}

TEST_F(FullScreenReading, DisplayAndRemoteCommandsReachTheShownComic) {
    set(settings::pageMode, 2);
    set(settings::showCoverAsSinglePage, true);
    ComicWindowController* reader = open("Manga.cbz");
    ASSERT_NE(reader, nullptr);
    reader->enableFullScreen();
    FullScreenWindow* full = FullScreenWindow::current();
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->osdWindowController(), nullptr);
    EXPECT_EQ(full->osdWindowController()->widget()->parentWidget(), full);
    EXPECT_EQ(full->readerDocInfo(), reader->docInfo());

    // The display's buttons read in manga order; the remote's commands do not swap here.
    QPushButton button;
    // With the cover on its own, the four pages fall into 0, then 1 and 2, then 3. From 3, the
    // display's next button is swapped and goes back to 1; the same command from the remote then
    // goes forward from 1 to 3. The sender alone, button or full-screen window, makes the
    // difference.
    reader->pageList()->setSelectionIndex(3);
    full->performReaderCommand(ReaderCommand::GoToNextPage, &button);
    EXPECT_EQ(reader->pageList()->selectionIndex(), 1);
    full->performReaderCommand(ReaderCommand::GoToNextPage, full);
    EXPECT_EQ(reader->pageList()->selectionIndex(), 3);
    // View commands run as the reading window's own.
    const float angle = reader->docInfo()->valueForKey("rotationAngle").toFloat();
    full->performReaderCommand(ReaderCommand::RotateLeft, &button);
    // Turning left adds 90 degrees, and fmod wraps a full turn: 270 + 90 gives 0, not 360.
    EXPECT_FLOAT_EQ(reader->docInfo()->valueForKey("rotationAngle").toFloat(), std::fmod(angle + 90.0f, 360.0f));
    // The display's full-screen button ends full screen.
    full->performReaderCommand(ReaderCommand::ToggleFullScreen, &button);
    EXPECT_EQ(FullScreenWindow::current(), nullptr);
    expectInItsWindow(reader);
}

TEST_F(FullScreenReading, MenusAndShortcutsInFullScreen) {
    ComicWindowController* reader = open("Menus.cbz");
    ASSERT_NE(reader, nullptr);
    reader->enableFullScreen();
    FullScreenWindow* full = FullScreenWindow::current();
    ASSERT_NE(full, nullptr);
    QString title;
    EXPECT_TRUE(full->validateMenuItem(QStringLiteral("myToggleFullScreen"), &title));
    EXPECT_EQ(title, "Exit Full Screen");
    EXPECT_FALSE(full->validateMenuItem(QStringLiteral("undo:"), nullptr));
    // The rest is the reading window's own validation: at the first page
    // there is no previous page.
    EXPECT_FALSE(full->validateMenuItem(QStringLiteral("doGoToPreviousPage"), nullptr));
    EXPECT_TRUE(full->validateMenuItem(QStringLiteral("doGoToNextPage"), nullptr));

    // The reading window's actions (and so their shortcuts) serve the full-screen window.
    QAction* next = ComicViewCommands::of(*reader)->action(ComicViewCommand::GoToNextPage);
    EXPECT_TRUE(full->actions().contains(next));

    // The display option reaches the full-screen window: switched back on, it
    // shows as a pointer move does (the pointer's hiding is due again).
    const bool shown = UserDefaultsController::shared().value(settings::showFullScreenOSD).toBool();
    // The command below writes the setting without going through set(), so the key is noted by
    // hand.
    changed << QLatin1String(settings::showFullScreenOSD);
    // Two toggles test both directions whatever the option was before, and leave it as it was. If
    // shown is true, the first round must give false and the second true.
    for (int i = 0; i < 2; ++i) {
        // Pending calls are cleared first, so a pending hideMouseCursor found below can only come
        // from this toggle.
        DelayedCall::cancelAll(static_cast<QObject*>(full));
        EXPECT_TRUE(full->performCommand(QStringLiteral("doToggleShowFullScreenOSD"), nullptr));
        const bool now = UserDefaultsController::shared().value(settings::showFullScreenOSD).toBool();
        EXPECT_NE(now, i == 0 ? shown : !shown);
        EXPECT_EQ(DelayedCall::isPending(static_cast<QObject*>(full), QStringLiteral("hideMouseCursor")), now);
    }
    full->close();
    // The actions are only lent to the full-screen window. They still belong to the reading window
    // and must be handed back on closing.
    EXPECT_FALSE(full->actions().contains(next));
}

TEST_F(FullScreenReading, PanelCommandsShowThePanels) {
    ComicWindowController* reader = open("Inspect.cbz");
    ASSERT_NE(reader, nullptr);
    ComicViewCommands* commands = ComicViewCommands::of(*reader);
    // Both panels are single shared instances that may still hold a page or comic from another
    // test, so they are emptied first.
    ImageInfoWindowController::sharedInstance().setComicPage(nullptr);
    ImageCorrectionWindowController::sharedInstance().setComicBook(nullptr);

    EXPECT_TRUE(commands->perform(ComicViewCommand::ShowImageInfoPanel));
    EXPECT_TRUE(ImageInfoWindowController::sharedInstance().isVisible());
    EXPECT_EQ(ImageInfoWindowController::sharedInstance().comicPage(), reader->selectedComicPage());
    // Both commands lead to the same panel. It is emptied before each one, so the second cannot
    // pass on what the first has set.
    for (ComicViewCommand command : {ComicViewCommand::ShowImageCorrectionInfoPanel, ComicViewCommand::OrderFrontColorPanel}) {
        ImageCorrectionWindowController::sharedInstance().setComicBook(nullptr);
        EXPECT_TRUE(commands->perform(command));
        EXPECT_EQ(ImageCorrectionWindowController::sharedInstance().comicBook(), reader->comicBook());
    }
    ImageInfoWindowController::sharedInstance().hide();
    ImageCorrectionWindowController::sharedInstance().hide();
}

TEST_F(FullScreenReading, ClosingInFullScreenKeepsTheStoredWindowState) {
    ComicWindowController* reader = open("Closing.cbz");
    ASSERT_NE(reader, nullptr);
    ManagedObject* info = reader->docInfo();
    ASSERT_NE(info, nullptr);
    reader->enableFullScreen();
    // No real window has this tiny frame, and the drawer is shown below against a stored false. If
    // closing in full screen wrote the window's state, both values would change.
    info->setValueForKey("windowFrame", "{{1, 2}, {3, 4}}");
    info->setValueForKey("openThumbnailsDrawer", false);
    reader->window()->findChild<QWidget*>("PagesDrawer")->show();

    QPointer<QWidget> scrollView(reader->canvasScrollView());
    reader->performClose();
    EXPECT_EQ(FullScreenWindow::current(), nullptr);
    EXPECT_EQ(info->valueForKey("windowFrame").toString(), "{{1, 2}, {3, 4}}");
    EXPECT_FALSE(info->valueForKey("openThumbnailsDrawer").toBool());
    ComicDocument::waitForClosedDocuments();
    settle();
    EXPECT_TRUE(scrollView.isNull()) << "the canvas went with its reading window";
}

TEST_F(FullScreenReading, ViewingModesComeBackWithTheMotionSensorOn) {
    struct Case {
        int scaleMode;
        float savedFactor;
        float expectedFactor;
    };
    // The zoom factor comes back only with actual size.
    const Case cases[] = {{0, 1.4f, 1.4f}, {1, 1.4f, 0.5f}};
    set(settings::enableMotionSensor, true);
    // In mode 0 the saved 1.4 replaces the 0.5 written during full screen. In mode 1 the mode
    // comes back, but the factor stays at 0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleMode);
        ComicWindowController* reader = open(QStringLiteral("Modes%1.cbz").arg(c.scaleMode));
        ASSERT_NE(reader, nullptr);
        ManagedObject* info = reader->docInfo();
        info->setValueForKey("pageMode", 0);
        info->setValueForKey("scaleMode", c.scaleMode);
        info->setValueForKey("scaleFactor", c.savedFactor);
        reader->enableFullScreen();
        // What the motion sensor does meanwhile.
        info->setValueForKey("pageMode", 1);
        // The fixture has taken the motion source away, so the test writes the values itself. Each
        // one differs from the saved one, so a value that is not restored shows up.
        info->setValueForKey("scaleMode", 2);
        info->setValueForKey("scaleFactor", 0.5f);
        FullScreenWindow::current()->close();
        settle();
        EXPECT_EQ(info->valueForKey("pageMode").toInt(), 0);
        EXPECT_EQ(info->valueForKey("scaleMode").toInt(), c.scaleMode);
        EXPECT_FLOAT_EQ(info->valueForKey("scaleFactor").toFloat(), c.expectedFactor);
    }
}

TEST_F(FullScreenReading, ModesAreLeftAloneWithTheMotionSensorOff) {
    ComicWindowController* reader = open("Plain.cbz");
    ASSERT_NE(reader, nullptr);
    reader->enableFullScreen();
    // With the sensor off, a mode changed in full screen is the reader's own choice, and closing
    // must not bring the earlier one back. The test leaves the sensor setting untouched and so
    // relies on it being off by default.
    reader->docInfo()->setValueForKey("pageMode", 2);
    FullScreenWindow::current()->close();
    settle();
    EXPECT_EQ(reader->docInfo()->valueForKey("pageMode").toInt(), 2);
}

TEST_F(FullScreenReading, PanelsFollowTheReadingWindows) {
    ComicWindowController* reader = open("Panels.cbz");
    ASSERT_NE(reader, nullptr);
    ImageCorrectionWindowController::setDocumentLookup({});
    ImageInfoWindowController::setPageLookup({});
    auto& correction = ImageCorrectionWindowController::sharedInstance();
    auto& info = ImageInfoWindowController::sharedInstance();

    // The test tells the panels which window is main, so the result does not depend on how the
    // window system activates windows.
    correction.windowBecameMain(reader->window());
    info.windowBecameMain(reader->window());
    EXPECT_EQ(correction.comicBook(), reader->comicBook());
    EXPECT_EQ(info.comicPage(), reader->selectedComicPage());
    reader->doGoToNextPage(nullptr);
    EXPECT_EQ(info.comicPage(), reader->selectedComicPage()) << "the main window's page is followed";

    reader->enableFullScreen();
    FullScreenWindow* full = FullScreenWindow::current();
    // The old window resigns before the new one becomes main, so neither panel has two main
    // windows at a time.
    correction.windowResignedMain(reader->window());
    correction.windowBecameMain(full);
    info.windowResignedMain(reader->window());
    info.windowBecameMain(full);
    // The full-screen window gives the panels nothing to show, although it displays the same
    // comic, so both are emptied.
    EXPECT_EQ(correction.comicBook(), nullptr);
    EXPECT_EQ(info.comicPage(), nullptr);
    // Turning the page must not fill the panel again: it stopped following this reader when the
    // reading window resigned.
    reader->doGoToNextPage(nullptr);
    EXPECT_EQ(info.comicPage(), nullptr);
    full->close();
}

}  // namespace
