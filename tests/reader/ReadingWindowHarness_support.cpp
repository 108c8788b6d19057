/*
 * Gives a test a working reading window by joining the library delegate, the document controller
 * and the comic services. The constructor registers the model before it builds the delegate, then
 * hands the controller its services and its window maker. The destructor closes the documents and
 * lets their pending work and events run out before it takes the services away.
 */
#include "ReadingWindowHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "ReaderTestLibrary.h"
#include "library/LibraryModel.h"
#include "reader/logic/ComicDocument.h"
#include "reader/window/ComicWindowController.h"
#include "reader/logic/LibraryComicServices.h"

namespace vlm::test {

ReadingWindowHarness::ReadingWindowHarness() {
    LibraryModel::registerModel();
    ComicAppDelegate::initialize();
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] {};
    delegate_ = std::make_unique<ComicAppDelegate>(hooks);
    documents_.setLibraryServices(
        std::make_shared<LibraryComicServices>([this] { return delegate_->managedObjectContext(); }));
    documents_.setWindowMaker(ComicWindowController::windowMaker());
}

// The services go last, since closing documents may still use them. The members then end in
// reverse order: the controller, the delegate and finally the home.
ReadingWindowHarness::~ReadingWindowHarness() {
    documents_.closeAllDocuments();
    ComicDocument::waitForClosedDocuments();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    documents_.setLibraryServices(nullptr);
}

ComicWindowController* ReadingWindowHarness::open(const QString& path,
                                                  const std::function<void(ComicDocument&)>& prepare) {
    Error error;
    ComicDocument* document = documents_.openDocumentWithContentsOfPath(path, false, &error);
    EXPECT_NE(document, nullptr) << error.describe().toStdString();
    if (!document) return nullptr;
    if (prepare) prepare(*document);
    document->makeWindowControllers();
    return dynamic_cast<ComicWindowController*>(document->windowController());
}

ComicWindowController* ReadingWindowHarness::openZipComic(const QString& name, int pages) {
    const QString path = home_.file(name);
    EXPECT_TRUE(writeZipComic(path, pages));
    return open(path);
}

}  // namespace vlm::test
