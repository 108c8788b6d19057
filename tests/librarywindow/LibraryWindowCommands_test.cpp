// labels: librarywindow
// The comic commands in the library window: opening from the table, the
// cover button and the grid, the reading window's next comic in the
// table's order, File > Import... with its panel and check box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "CommandsLibrary.h"
#include "TableFixtures.h"
#include "library/ComicBook.h"
#include "library/ManualGroup.h"
#include "library/SettingsKeys.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/views/ImportAccessoryView.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/CoverGridController.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/window/ComicWindowController.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// The library window over a CommandsLibrary, opening comics through the
// application's document controller into real reading windows.
class WindowTest : public testing::Test {
protected:
    WindowTest() : layout_(dir_.filePath("layout.conf")) {
        documents().setLibraryServices(
            std::make_shared<LibraryComicServices>([this] { return lib_.delegate->managedObjectContext(); }));
        documents().setWindowMaker(ComicWindowController::windowMaker());
    }
    ~WindowTest() override {
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        controller_.reset();
        documents().setWindowMaker({});
        documents().setLibraryServices(nullptr);
    }
    static ComicDocumentController& documents() { return ComicDocumentController::sharedDocumentController(); }

    void open() {
        controller_ = std::make_unique<LibraryWindowController>(*lib_.delegate, lib_.context(), layout_,
                                                                UserDefaultsController::shared());
        controller_->window()->resize(1000, 700);
        controller_->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller_->window()));
    }
    TSRAppWindowTableView* table() { return controller_->oDatabaseTableView(); }
    QList<ManagedObject*> arranged() {
        QList<ManagedObject*> out;
        for (const QVariant& v : controller_->chain().oComicsController().arrangedObjects())
            out << objectFromValue<ManagedObject>(v);
        return out;
    }
    QList<ManagedObject*> reading() {
        QList<ManagedObject*> out;
        for (ComicDocument* document : documents().documents())
            if (!document->isClosed()) out << document->comicBook();
        return out;
    }
    void select(int row) {
        table()->selectionModel()->select(table()->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QPoint titleCell(int row) {
        return table()->visualRect(table()->model()->index(row, controller_->comicsModel().columnOf("title"))).center();
    }
    void closeReading() {
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    test::CommandsLibrary lib_;
    ScopedFilePanels panels_{&lib_.panels};
    QTemporaryDir dir_;
    UserDefaults layout_;
    std::unique_ptr<LibraryWindowController> controller_;
};

TEST_F(WindowTest, AComicOpensFromTheTableAndItsReadingWindowStepsInTheTablesOrder) {
    lib_.addComic("comics/Charlie.cbz", 2, "Charlie");
    lib_.addComic("comics/Alpha.cbz", 3, "Alpha");
    lib_.addComic("comics/Bravo.cbz", 2, "Bravo");
    open();
    const QList<ManagedObject*> order = arranged();
    ASSERT_EQ(order.size(), 3);
    ASSERT_EQ(table()->model()->rowCount(), 3);
    EXPECT_FALSE(controller_->coverOpenButton()->isEnabled()) << "nothing selected";

    // A double click below the rows opens nothing; one on a row opens that row's comic.
    test::send(table()->viewport(), QEvent::MouseButtonDblClick, QPoint(20, table()->viewport()->height() - 3),
               Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reading().isEmpty());
    test::send(table()->viewport(), QEvent::MouseButtonDblClick, titleCell(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(reading(), QList<ManagedObject*>{order[1]});
    auto* window = dynamic_cast<ComicWindowController*>(documents().documents().front()->windowController());
    ASSERT_NE(window, nullptr) << "a reading window opened";
    EXPECT_EQ(order[1]->valueForKey("status").toInt(), ComicBook::Open);

    // Its next comic is the table's next row, then there is none.
    ASSERT_TRUE(window->nextComicExists());
    window->doGoToNextComic(nullptr);
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
    ASSERT_EQ(reading(), QList<ManagedObject*>{order[2]});
    window = dynamic_cast<ComicWindowController*>(documents().documents().front()->windowController());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->nextComicExists()) << "the last row";
    EXPECT_TRUE(window->prevComicExists());
    closeReading();

    // Return opens the first selected comic once the key is handled; the cover button too.
    select(0);
    EXPECT_TRUE(controller_->coverOpenButton()->isEnabled());
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_TRUE(reading().isEmpty()) << "on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(reading(), QList<ManagedObject*>{order[0]});
    closeReading();
    controller_->coverOpenButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(reading(), QList<ManagedObject*>{order[0]});
    closeReading();

    // The grid opens the comic it was asked for.
    emit controller_->coverGrid().openTriggered(order[2]);
    EXPECT_EQ(reading(), QList<ManagedObject*>{order[2]});
    EXPECT_TRUE(lib_.prompter.alerts().isEmpty());
}

TEST_F(WindowTest, FileImportShowsThePanelWithItsCheckBoxAndTheNewComicsAppear) {
    QTemporaryDir folder;
    ASSERT_TRUE(test::writeZipComic(folder.filePath("One.cbz"), 2));
    ASSERT_TRUE(test::writeZipComic(folder.filePath("Two.cbz"), 3));
    QDir(folder.path()).mkdir("sub");
    ASSERT_TRUE(test::writeZipComic(folder.filePath("sub/Deep.cbz"), 2));
    open();
    ASSERT_EQ(table()->model()->rowCount(), 0);

    ApplicationMenus menus;
    installImportCommand(menus, [this]() -> LibraryWindowCommands& { return controller_->windowCommands(); });
    QAction* import = menus.action(ApplicationAction::Import);
    ASSERT_TRUE(import->isEnabled());

    // Without subfolders first: the check box is the panel's accessory and its setting.
    const auto subfolders = [](bool on) {
        return [on](QWidget* accessory) {
            auto* view = qobject_cast<ImportAccessoryView*>(accessory);
            ASSERT_NE(view, nullptr);
            view->importFromSubfoldersBox()->setChecked(on);
        };
    };
    lib_.panels.answer({folder.path()}, subfolders(false));
    import->trigger();
    ASSERT_EQ(lib_.panels.requests().size(), 1);
    const OpenPanelRequest& request = lib_.panels.requests().front();
    EXPECT_TRUE(request.canChooseFiles && request.canChooseDirectories && request.allowsMultipleSelection);
    EXPECT_EQ(request.accessoryView, controller_->windowCommands().importAccessoryView());
    QTRY_COMPARE(table()->model()->rowCount(), 2);
    EXPECT_EQ(arranged().size(), 2);

    lib_.panels.answer({folder.path()}, subfolders(true));
    import->trigger();
    QTRY_COMPARE(table()->model()->rowCount(), 3);
    QStringList titles;
    for (ManagedObject* comic : arranged()) titles << comic->valueForKey("title").toString();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Deep", "One", "Two"}));
    UserDefaultsController::shared().setValue(QLatin1String(settings::importFromSubfolders), true);
}

}  // namespace
}  // namespace vlm
