// The application's document controller: opens comic paths as documents,
// keeps one document per file, and holds the short-lived hand-over table
// through which the library window gives a document its record.
//
// A path opens as one of four document types, told by the archive kind of
// what is there: "ComicBookFolder", "ComicBookPDF", "ComicBookZIP",
// "ComicBookRAR". Opening a path that a document already shows raises that
// document's windows instead of reading the file again (paths are compared
// after resolving links, so two names for one file are one document).
// Restored windows never reopen comics. Errors are presented through the
// shared prompter; an error that wraps an underlying error is presented as
// that underlying error.
//
// Everything here runs on the main thread. Documents are owned here from
// their opening until they close; a closed document is destroyed on a later
// turn of the main loop, so its own window may close it from inside a
// callback.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Error.h"

namespace vlm {

class ComicDocument;
class ComicDocumentWindow;
class ComicLibraryServices;
class KeyValueCoding;
class ManagedObject;
class ProgressWindow;

inline const QString ComicBookFolderType = QStringLiteral("ComicBookFolder");
inline const QString ComicBookPDFType = QStringLiteral("ComicBookPDF");
inline const QString ComicBookZIPType = QStringLiteral("ComicBookZIP");
inline const QString ComicBookRARType = QStringLiteral("ComicBookRAR");

class ComicDocumentController {
public:
    using WindowMaker = std::function<std::unique_ptr<ComicDocumentWindow>(ComicDocument&)>;
    using ProgressWindowMaker = std::function<std::unique_ptr<ProgressWindow>()>;

    static ComicDocumentController& sharedDocumentController();

    ComicDocumentController();
    ~ComicDocumentController();
    ComicDocumentController(const ComicDocumentController&) = delete;
    ComicDocumentController& operator=(const ComicDocumentController&) = delete;

    // The library the documents link their records in.
    void setLibraryServices(std::shared_ptr<ComicLibraryServices> services);
    const std::shared_ptr<ComicLibraryServices>& libraryServices() const { return services_; }
    // Makes a document's reading window; none (headless) when unset.
    void setWindowMaker(WindowMaker maker) { windowMaker_ = std::move(maker); }
    const WindowMaker& windowMaker() const { return windowMaker_; }
    // The progress window shown while a comic is read; none when unset.
    void setProgressWindowMaker(ProgressWindowMaker maker) { progressWindowMaker_ = std::move(maker); }
    const ProgressWindowMaker& progressWindowMaker() const { return progressWindowMaker_; }

    static const QStringList& documentTypes();
    // The document type of what is at `path`, from its archive kind; absent
    // with the archive layer's error when it is no comic.
    static std::optional<QString> typeForContentsOfPath(const QString& path, Error* error = nullptr);

    // Opens `path`, or raises the document that already shows it. With
    // `display` the document makes and shows its window. Null with an error
    // when the comic cannot be opened; nothing is presented here.
    ComicDocument* openDocumentWithContentsOfPath(const QString& path, bool display, Error* error = nullptr);
    // Makes and reads a document of the type; it is not added to the open documents.
    std::shared_ptr<ComicDocument> makeDocumentWithContentsOfURL(const QString& path, const QString& type,
                                                                 Error* error = nullptr);
    // Restoring windows never reopens a comic: clears the error, answers false.
    bool reopenDocumentForURL(const QString& path, Error* error = nullptr);
    bool anyDocumentOpened() const { return anyDocumentOpened_; }

    std::vector<ComicDocument*> documents() const;
    ComicDocument* documentForPath(const QString& path) const;

    // The document whose window became main most recently (null when closed).
    ComicDocument* currentDocument() const;
    void windowOfDocumentDidBecomeMain(ComicDocument* document);
    // Runs when the current document changes.
    void setCurrentDocumentObserver(std::function<void(ComicDocument*)> observer) {
        currentObserver_ = std::move(observer);
    }

    // The error the user is shown for `error`.
    static Error willPresentError(const Error& error);
    void presentError(const Error& error);

    // The hand-over table, keyed by the cleaned absolute path.
    void addComicForPath(ManagedObject* comic, const QString& path);
    ManagedObject* comicForPath(const QString& path) const;
    void removePath(const QString& path);

    // Closes every open document.
    void closeAllDocuments();
    // Called by a closing document: it leaves the open documents and is
    // destroyed on a later turn of the main loop.
    void documentDidClose(ComicDocument* document);

    // The key documents and hand-overs are compared by.
    static QString normalizedPath(const QString& path);

private:
    std::shared_ptr<ComicLibraryServices> services_;
    WindowMaker windowMaker_;
    ProgressWindowMaker progressWindowMaker_;
    std::vector<std::shared_ptr<ComicDocument>> documents_;
    std::weak_ptr<ComicDocument> current_;
    std::function<void(ComicDocument*)> currentObserver_;
    // Weak, so an entry left behind never points at a record that is gone.
    QHash<QString, std::weak_ptr<KeyValueCoding>> comicsDict_;
    bool anyDocumentOpened_ = false;
};

}  // namespace vlm
