// labels: librarywindow
// The next and previous comic of a reading window opened before the library
// window exists (as at launch): made only once the window's first page is
// on screen, in the order the library window opens with, opened with the
// library's recovery, and handed over to the library window once it is made.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "CommandsLibrary.h"
#include "TableFixtures.h"
#include "library/ComicBook.h"
#include "library/ComicIndexer.h"
#include "library/Group.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/LibraryReadingNavigator.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "platform/ArrayController.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/SortDescriptor.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicReadingNavigator.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

QStringList titlesOf(const QList<ManagedObject*>& comics) {
    QStringList out;
    for (ManagedObject* comic : comics) out << comic->valueForKey("title").toString();
    return out;
}

// Three comics, Alpha, Bravo and Charlie, in a private library with its
// built-in lists, opened through the application's document controller into
// real reading windows; no library window unless a test makes one.
class ReadingNavigatorTest : public testing::Test {
protected:
    ReadingNavigatorTest() : layout_(dir_.filePath("layout.conf")) {
        documents().setLibraryServices(
            std::make_shared<LibraryComicServices>([this] { return lib_.delegate->managedObjectContext(); }));
        documents().setWindowMaker(ComicWindowController::windowMaker());
        for (const char* title : {"Alpha", "Bravo", "Charlie"})
            byTitle_.insert(title, lib_.addComic(QStringLiteral("comics/%1.cbz").arg(title), 2, title));
        BuiltInGroups::addMissingGroups(lib_.context());
    }
    ~ReadingNavigatorTest() override {
        documents().closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        window_.reset();
        navigator_.reset();
        documents().setWindowMaker({});
        documents().setLibraryServices(nullptr);
    }
    static ComicDocumentController& documents() { return ComicDocumentController::sharedDocumentController(); }

    Group* libraryList() {
        GroupArrayController lists(lib_.context());
        for (Group* list : lists.arrangedGroups())
            if (list->priority() == Group::kLibraryPriority) return list;
        return nullptr;
    }
    void sortLibraryListBy(const QString& key, bool ascending) {
        libraryList()->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor(key, ascending)});
        ASSERT_TRUE(lib_.context().save());
    }
    LibraryReadingNavigator& installNavigator() {
        navigator_ = std::make_unique<LibraryReadingNavigator>(lib_.context(), documents(), layout_);
        navigator_->install();
        return *navigator_;
    }
    // Opens the comic's file as a start with it does.
    ComicWindowController* openFile(const QString& title) {
        Error error;
        ComicDocument* document = documents().openDocumentWithContentsOfPath(
            lib_.file(QStringLiteral("comics/%1.cbz").arg(title)), true, &error);
        EXPECT_NE(document, nullptr) << error.message.toStdString();
        return document ? dynamic_cast<ComicWindowController*>(document->windowController()) : nullptr;
    }
    // The window that shows the one comic being read, once its first page
    // is on screen and the turns after it have run.
    ComicWindowController* readingWindow() {
        ComicWindowController* window = nullptr;
        for (ComicDocument* document : documents().documents())
            if (!document->isClosed()) window = dynamic_cast<ComicWindowController*>(document->windowController());
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->hasShownFirstPage(); }, 5000));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return window;
    }
    QStringList reading() {
        QList<ManagedObject*> comics;
        for (ComicDocument* document : documents().documents())
            if (!document->isClosed()) comics << document->comicBook();
        return titlesOf(comics);
    }
    void step(ComicWindowController* window, bool forward) {
        forward ? window->doGoToNextComic(nullptr) : window->doGoToPreviousComic(nullptr);
        ComicDocument::waitForClosedDocuments();
        QCoreApplication::processEvents();
    }
    void openLibraryWindow() {
        window_ = std::make_unique<LibraryWindowController>(*lib_.delegate, lib_.context(), layout_,
                                                            UserDefaultsController::shared());
    }
    QStringList windowOrder() const {
        QList<ManagedObject*> comics;
        for (const QVariant& v : window_->chain().oComicsController().arrangedObjects())
            comics << objectFromValue<ManagedObject>(v);
        return titlesOf(comics);
    }

    test::CommandsLibrary lib_;
    ScopedFilePanels panels_{&lib_.panels};
    QTemporaryDir dir_;
    UserDefaults layout_;
    QHash<QString, ManagedObject*> byTitle_;
    std::unique_ptr<LibraryReadingNavigator> navigator_;
    std::unique_ptr<LibraryWindowController> window_;
};

TEST_F(ReadingNavigatorTest, AComicOpenedBeforeTheLibraryWindowStepsThroughTheLibraryListInItsStoredOrder) {
    sortLibraryListBy(QStringLiteral("title"), false);  // Charlie, Bravo, Alpha
    LibraryReadingNavigator& navigator = installNavigator();

    ASSERT_NE(openFile("Bravo"), nullptr);
    EXPECT_FALSE(navigator.isOrderMade()) << "nothing worked out before the first page";
    ComicWindowController* window = readingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(navigator.isOrderMade()) << "made after the first page, without being asked again";
    EXPECT_TRUE(ComicViewCommands::of(*window)->action(ComicViewCommand::GoToNextComic)->isEnabled())
        << "the window's items revalidated";
    EXPECT_TRUE(window->prevComicExists());

    step(window, true);
    ASSERT_EQ(reading(), QStringList{"Alpha"});
    window = readingWindow();
    EXPECT_FALSE(window->nextComicExists()) << "the last in the stored order";
    ASSERT_TRUE(window->prevComicExists());

    // A neighbour whose file has gone is offered the library's recovery;
    // Cancel leaves it missing and the reading window as it was.
    ASSERT_TRUE(QFile::remove(lib_.file("comics/Bravo.cbz")));
    lib_.prompter.answer("Cancel");
    step(window, false);
    EXPECT_EQ(reading(), QStringList{"Alpha"});
    ASSERT_EQ(lib_.prompter.alerts().size(), 1);
    EXPECT_EQ(byTitle_.value("Bravo")->valueForKey("status").toInt(), ComicBook::Missing);

    // Once the library window is made its order serves (here, a search),
    // and the opening's commands going leave the window's imports in place.
    openLibraryWindow();
    navigator.release();
    EXPECT_FALSE(navigator.isOrderMade());
    EXPECT_EQ(ComicWindowController::readingNavigator(), window_->windowCommands().commands().readingNavigator());
    EXPECT_EQ(ComicIndexer::sharedInstance().managedObjectContext(), &lib_.context());
    window_->chain().setSearchScope(SearchScope::Title);
    window_->chain().setSearchText(QStringLiteral("Alpha"));
    window_->chain().updateLibraryPredicateFromSearchField();
    EXPECT_FALSE(window->prevComicExists());
}

TEST_F(ReadingNavigatorTest, TheOrderIsTheOneTheLibraryWindowOpensWith) {
    // Charlie has a genre: a window whose saved layout shows the browser
    // opens on its first row, the comics without one.
    ManagedObject* genre = lib_.context().insertNewObject(QStringLiteral("Genre"));
    genre->setValueForKey("name", QStringLiteral("Noir"));
    byTitle_.value("Charlie")->setValueForKey("genre", genre->selfValue());
    ASSERT_TRUE(lib_.context().save());

    struct Case {
        const char* name;
        const char* sortKey;  // none: the list has no stored order
        bool ascending;
        bool browserShown;
        QStringList order;
    };
    const Case cases[] = {
        {"no stored order", nullptr, true, false, {"Alpha", "Bravo", "Charlie"}},
        {"stored order", "title", false, false, {"Charlie", "Bravo", "Alpha"}},
        {"browser shown", "title", false, true, {"Bravo", "Alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sortKey)
            sortLibraryListBy(QString::fromLatin1(c.sortKey), c.ascending);
        // The layout a window left behind.
        openLibraryWindow();
        if (window_->isBrowserPaneCollapsed() == c.browserShown) window_->doToggleBrowser();
        window_->saveUserInterfacePositions();
        window_.reset();

        LibraryReadingNavigator& navigator = installNavigator();
        EXPECT_EQ(titlesOf(navigator.arrangedComics()), c.order);
        // A window made over the order's chain opens as one of its own.
        std::unique_ptr<ComicFilterChain> chain = navigator.takeChain();
        ComicFilterChain* made = chain.get();
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(navigator.isOrderMade());
        window_ = std::make_unique<LibraryWindowController>(*lib_.delegate, lib_.context(), layout_,
                                                            UserDefaultsController::shared(), std::move(chain));
        EXPECT_EQ(&window_->chain(), made);
        EXPECT_EQ(windowOrder(), c.order);
        EXPECT_EQ(window_->oDatabaseTableView()->model()->rowCount(), c.order.size());
        const int genreRows = window_->browserColumnView(0)->model()->rowCount();
        window_.reset();
        openLibraryWindow();
        EXPECT_EQ(windowOrder(), c.order) << "what a window of its own shows";
        EXPECT_EQ(window_->browserColumnView(0)->model()->rowCount(), genreRows);
        window_.reset();
        navigator_.reset();
    }
}

TEST_F(ReadingNavigatorTest, AFileOpenedLaterJoinsTheOrderAndAReleasedNavigatorAnswersNothing) {
    LibraryReadingNavigator& navigator = installNavigator();
    std::shared_ptr<ComicReadingNavigator> installed = ComicWindowController::readingNavigator();
    ASSERT_NE(installed, nullptr);
    ASSERT_EQ(titlesOf(navigator.arrangedComics()), (QStringList{"Alpha", "Bravo", "Charlie"}));

    // A file the library did not hold (File > Open...) becomes its comic,
    // last by its title.
    ASSERT_TRUE(test::writeZipComic(lib_.file("comics/Delta.cbz"), 2));
    ASSERT_NE(openFile("Delta"), nullptr);
    ComicWindowController* window = readingWindow();
    ASSERT_NE(window, nullptr);
    ManagedObject* delta = window->comicBook();
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(installed->previousComicBookFor(delta), byTitle_.value("Charlie"))
        << titlesOf(navigator.arrangedComics()).join(", ").toStdString();
    EXPECT_FALSE(window->nextComicExists());

    // Released, it is uninstalled, and what a caller still holds answers nothing.
    navigator.release();
    EXPECT_EQ(ComicWindowController::readingNavigator(), nullptr);
    EXPECT_EQ(installed->previousComicBookFor(delta), nullptr);
    navigator.install();
    EXPECT_EQ(ComicWindowController::readingNavigator(), nullptr) << "not installed again";
}

}  // namespace
}  // namespace vlm
