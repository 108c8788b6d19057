// "Copy to Folder...": copies the selected comics' files (or folders) into a
// folder the user chooses, each named after its comic's title.
//
// Names: the title made into one safe file-name component ("/" becomes "-",
// NUL and other control characters go, "." and ".." and empty titles fall
// back to the file's own name without extension, then "Untitled"), cut to
// fit a file name, with the file's extension appended; a name already taken
// in the folder gets a counter ("Saga.cbz", "Saga 1.cbz", ...). A file copy
// claims its name by creating the file exclusively, so nothing already there
// is ever overwritten.
//
// The copying runs on a worker thread, byte by byte for files and entry by
// entry for folder comics (symbolic links inside them are left out), while
// this thread runs the progress session: the bar shows the bytes copied, the
// file line the comic being copied. Stopping the session cancels: the copy
// under way is removed and the rest is not begun; the copies already made
// stay. At the end an alert reports how many comics were copied and how many
// failed (a comic without a file counts as failed).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

#include "library/ProgressSession.h"
#include "library/Prompter.h"
#include "platform/Error.h"

namespace vlm {

class ManagedObject;

class ComicCopyToFolder {
public:
    ComicCopyToFolder() = delete;

    // The longest name made, in UTF-8 bytes: a file name's 255 less room for a counter.
    static constexpr int kMaximumNameBytes = 255 - 6;
    static inline const QString kErrorDomain = QStringLiteral("ComicCopyToFolderErrorDomain");
    enum ErrorCode : int { ErrorNoFile = 1, ErrorNoName = 2, ErrorCopyFailed = 3, ErrorCancelled = 4, ErrorIntoItself = 5 };

    struct Item {
        QString title;
        QString sourcePath;  // empty: the comic has no file
    };
    struct Result {
        int succeeded = 0;
        int failed = 0;
        bool cancelled = false;
        QStringList copies;  // the paths made, in order
    };

    // The name of the copy of a file or folder at `sourcePath` for `title`.
    static QString safeFileName(const QString& title, const QString& sourcePath, bool sourceIsFolder);
    // The titles and paths ("docInfo.url") of the comics, read on this thread.
    static QList<Item> itemsForComics(const QList<ManagedObject*>& comics);

    // One copy into `folder`: the path made, or none with `error` (what was
    // made is removed) when it fails or `cancelled` turns true. `progress`
    // hears the bytes copied so far.
    static std::optional<QString> copyOne(const QString& sourcePath, const QString& folder, const QString& name,
                                          const std::atomic<bool>& cancelled,
                                          const std::function<void(qint64)>& progress, Error* error = nullptr);
    // The bytes a copy of the file or folder will write.
    static qint64 sizeOfItem(const QString& path);

    // Copies the items into `destination` on a worker thread while `session`
    // shows the progress; a stop of the session cancels.
    static Result copyItems(const QList<Item>& items, const QString& destination, ProgressSession& session);

    // The closing alert.
    static Alert summaryAlert(const QString& destination, const Result& result);

    // The whole command: asks for the folder (FilePanels), copies, reports
    // (Prompter). None when there is nothing to copy or the user cancelled
    // the panel.
    static std::optional<Result> copyComicsToFolder(const QList<ManagedObject*>& comics,
                                                    const ProgressSessionFactory& sessions = {});
};

}  // namespace vlm
