/*
 * Owns the open documents and hands out plain pointers to them, which are good only while the
 * document lives. Open documents and records handed over by the library are both looked up by
 * normalised path, so different spellings of one file meet. Opening finds the type from the file,
 * reads the document, and only then lists it and gives it a window. Closing returns through
 * documentDidClose(), which unlists the document and releases it through the main thread.
 */
#include "reader/logic/ComicDocumentController.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "archives/ZEPHArchiveManager.h"
#include "library/Prompter.h"
#include "platform/MainThread.h"
#include "platform/ManagedObject.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicLibraryServices.h"

namespace vlm {

ComicDocumentController& ComicDocumentController::sharedDocumentController() {
    static ComicDocumentController controller;
    return controller;
}

ComicDocumentController::ComicDocumentController() {
    // The queue closed documents' jobs drain on is made first, so that at
    // exit it outlives the shared controller and the documents it still holds.
    ComicDocument::waitForClosedDocuments();
}

ComicDocumentController::~ComicDocumentController() = default;

void ComicDocumentController::setLibraryServices(std::shared_ptr<ComicLibraryServices> services) {
    services_ = std::move(services);
}

const QStringList& ComicDocumentController::documentTypes() {
    static const QStringList types{ComicBookFolderType, ComicBookPDFType, ComicBookZIPType, ComicBookRARType};
    return types;
}

std::optional<QString> ComicDocumentController::typeForContentsOfPath(const QString& path, Error* error) {
    const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path, error);
    if (!archive) return std::nullopt;
    switch (archive->type()) {
    case ZEPHArchiveTypeRAR: return ComicBookRARType;
    case ZEPHArchiveTypeZIP: return ComicBookZIPType;
    case ZEPHArchiveTypeFolder: return ComicBookFolderType;
    case ZEPHArchiveTypePDF: return ComicBookPDFType;
    // No error is set here, so the caller has to handle an empty result that comes without a
    // reason.
    default: return std::nullopt;
    }
}

// canonicalFilePath() resolves links but is empty for a file that does not exist; the cleaned
// absolute path then serves, so a missing /a/../b/x.cbz still gives /b/x.cbz.
QString ComicDocumentController::normalizedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

ComicDocument* ComicDocumentController::openDocumentWithContentsOfPath(const QString& givenPath, bool display,
                                                                      Error* error) {
    if (error) *error = Error{};
    // The library records where a comic is, so a relative path would name
    // another place from every other working folder.
    const QString path = QDir::cleanPath(QFileInfo(givenPath).absoluteFilePath());
    // A comic that is already open is not read again, so its reading is not counted twice.
    if (ComicDocument* open = documentForPath(path)) {
        if (display) open->showWindows();
        return open;
    }
    Error failure;
    std::shared_ptr<ComicDocument> document;
    // The empty type in the second call is not among documentTypes(), so read() refuses it and
    // readFromURL() supplies the undefined-problem error for the caller. When the type lookup did
    // give an error, neither call is made and that error is passed on.
    if (const auto type = typeForContentsOfPath(path, &failure))
        document = makeDocumentWithContentsOfURL(path, *type, &failure);
    else if (failure.isNull())
        // The kind refused the file without saying why.
        document = makeDocumentWithContentsOfURL(path, QString(), &failure);
    if (!document) {
        if (error) *error = failure;
        return nullptr;
    }
    // Listed before the window is made, so that windowOfDocumentDidBecomeMain() can find the
    // document as soon as the window reports itself.
    documents_.push_back(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document.get();
}

std::shared_ptr<ComicDocument> ComicDocumentController::makeDocumentWithContentsOfURL(const QString& path,
                                                                                       const QString& type,
                                                                                       Error* error) {
    // Set before reading, so an attempt that fails counts too.
    anyDocumentOpened_ = true;
    // The document must be owned by a shared pointer before it is read: reading calls
    // weak_from_this(), which would otherwise be empty, and no properties job would be queued.
    auto document = std::make_shared<ComicDocument>(*this);
    if (!document->readFromURL(path, type, error)) return nullptr;
    return document;
}

bool ComicDocumentController::reopenDocumentForURL(const QString&, Error* error) {
    if (error) *error = Error{};
    return false;
}

std::vector<ComicDocument*> ComicDocumentController::documents() const {
    std::vector<ComicDocument*> all;
    for (const auto& d : documents_) all.push_back(d.get());
    return all;
}

ComicDocument* ComicDocumentController::documentForPath(const QString& path) const {
    // Documents keep the path they were opened with, so each one is normalised again for the
    // comparison.
    const QString key = normalizedPath(path);
    for (const auto& d : documents_)
        if (normalizedPath(d->fileURL()) == key) return d.get();
    return nullptr;
}

ComicDocument* ComicDocumentController::currentDocument() const {
    // The temporary lock ends with this statement; what keeps the returned document alive is its
    // entry in documents_.
    return current_.lock().get();
}

// A document that is not listed, null included, counts as none. The observer hears only of real
// changes, so repeated reports for the same document stay silent.
void ComicDocumentController::windowOfDocumentDidBecomeMain(ComicDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    std::shared_ptr<ComicDocument> next = it == documents_.end() ? nullptr : *it;
    if (next == current_.lock()) return;
    current_ = next;
    if (currentObserver_) currentObserver_(next.get());
}

Error ComicDocumentController::willPresentError(const Error& error) {
    // One level is unwrapped: the user sees the direct cause, not the cause of that cause.
    return error.underlying ? *error.underlying : error;
}

void ComicDocumentController::presentError(const Error& error) {
    Prompter::shared().presentError(willPresentError(error));
}

void ComicDocumentController::addComicForPath(ManagedObject* comic, const QString& path) {
    // The record is held weakly, so one freed before its comic is opened reads as null in
    // comicForPath(). A second record for the same path replaces the first.
    if (comic) comicsDict_.insert(normalizedPath(path), comic->weak_from_this());
}

ManagedObject* ComicDocumentController::comicForPath(const QString& path) const {
    return dynamic_cast<ManagedObject*>(comicsDict_.value(normalizedPath(path)).lock().get());
}

void ComicDocumentController::removePath(const QString& path) {
    comicsDict_.remove(normalizedPath(path));
}

void ComicDocumentController::closeAllDocuments() {
    // The loop runs over a copy because close() calls documentDidClose(), which erases from
    // documents_ and would invalidate the iterators.
    const auto open = documents_;
    for (const auto& d : open) d->close();
}

void ComicDocumentController::documentDidClose(ComicDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end()) return;
    // Moved out before the erase, which would otherwise destroy the last owner while the
    // document's close() is still running. It also keeps current_ lockable for the comparison
    // below.
    std::shared_ptr<ComicDocument> closed = std::move(*it);
    documents_.erase(it);
    if (current_.lock() == closed) {
        current_.reset();
        if (currentObserver_) currentObserver_(nullptr);
    }
    // Its window may be the caller; it goes on a later turn.
    runOnMainThread([closed = std::move(closed)]() mutable { closed.reset(); });
}

}  // namespace vlm
