/*
 * Copies comics, each a single file or a folder of pages, into a folder the user chooses, with
 * progress and cancellation. copyComicsToFolder() turns the managed objects into plain strings,
 * asks for the folder and hands over to copyItems(), which runs copyOne() for each item on a
 * worker thread while the calling thread keeps the progress session going. The two threads meet
 * only in CopyState: the worker reports through it, and the session side sets its cancelled flag.
 * Each copy is completed or removed again, so an interrupted one leaves no partial comic behind.
 */
#include "librarywindow/logic/ComicCopyToFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "library/FilePanels.h"
#include "library/TSRUtilities.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"

namespace vlm {

namespace {

// Cancellation and progress are handled once per chunk of 1 MiB, so this size also sets how
// quickly a cancel takes effect.
constexpr qint64 kChunkBytes = qint64(1) << 20;
// Limits the retries when other writers keep taking the folder name first.
constexpr int kFolderAttempts = 100;

// One file-name component: no separator, no NUL or control characters, no
// blanks at either end.
QString cleanComponent(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/'))
            clean += QLatin1Char('-');
        else if (c == QChar(0))
            continue;
        else if (c.category() == QChar::Other_Control)
            clean += QLatin1Char(' ');
        else
            clean += c;
    }
    clean = clean.trimmed();
    // These two names mean folders, not files; the empty result sends safeFileName() on to its
    // next choice.
    if (clean == QLatin1String(".") || clean == QLatin1String("..")) return {};
    return clean;
}

// Cuts `base` so that base + suffix takes at most kMaximumNameBytes in UTF-8,
// never inside a character.
QString fitName(QString base, const QString& suffix) {
    // The suffix is never cut: with ".cbz" the base gets four bytes less than the limit. Sizes are
    // in UTF-8, where one QChar can take up to three bytes.
    const qsizetype room = ComicCopyToFolder::kMaximumNameBytes - suffix.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        // The first chop took the low half of a surrogate pair, so its high half has to go as
        // well.
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    // The cut may have left a blank at the end, hence a second trim.
    return base.trimmed() + suffix;
}

// Returns nullopt so that copyOne() can record the error and leave in one statement.
std::nullopt_t fail(Error* error, int code, const QString& message, const QString& path) {
    setError(error, ComicCopyToFolder::kErrorDomain, code, message, path);
    return std::nullopt;
}

// Copies the bytes of `source` into the (new, empty) file `target`.
bool copyBytes(const QString& source, const QString& target, const std::atomic<bool>& cancelled, qint64& done,
               const std::function<void(qint64)>& progress) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray buffer;
    while (!in.atEnd()) {
        if (cancelled) return false;
        buffer = in.read(kChunkBytes);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) return false;
        if (out.write(buffer) != buffer.size()) return false;
        // `done` belongs to the caller and runs on over all files of a folder comic, so progress
        // does not start again at each page.
        done += buffer.size();
        if (progress) progress(done);
    }
    // Flushing first brings out a failed last write, for instance on a full disk, while it can
    // still be returned.
    if (!out.flush()) return false;
    out.close();
    out.setPermissions(in.permissions());
    return out.error() == QFileDevice::NoError;
}

}  // namespace

QString ComicCopyToFolder::safeFileName(const QString& title, const QString& sourcePath, bool sourceIsFolder) {
    const QFileInfo source(sourcePath);
    QString base = cleanComponent(title);
    // The title comes first, then the source's own name, then "Untitled". Title "Vol 1/2" with
    // source "x.cbz" gives "Vol 1-2.cbz"; an empty title with "a.b.cbz" gives "a.b.cbz". A folder
    // keeps its whole name, as a dot in it starts no extension.
    if (base.isEmpty()) base = cleanComponent(sourceIsFolder ? source.fileName() : source.completeBaseName());
    if (base.isEmpty()) base = L("Untitled");
    const QString extension = sourceIsFolder ? QString() : cleanComponent(source.suffix());
    return fitName(base, extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
}

QList<ComicCopyToFolder::Item> ComicCopyToFolder::itemsForComics(const QList<ManagedObject*>& comics) {
    QList<Item> items;
    items.reserve(comics.size());
    for (const ManagedObject* comic : comics) {
        if (!comic) continue;
        // Values are read here, on the caller's thread, so the worker never touches a managed
        // object.
        items.push_back({comic->valueForKey(QStringLiteral("title")).toString(),
                         comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString()});
    }
    return items;
}

qint64 ComicCopyToFolder::sizeOfItem(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return info.exists() ? info.size() : 0;
    qint64 total = 0;
    // Links inside the folder are left out, as copyOne() leaves them out, so that the total
    // matches the bytes really copied.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

std::optional<QString> ComicCopyToFolder::copyOne(const QString& sourcePath, const QString& folder,
                                                  const QString& name, const std::atomic<bool>& cancelled,
                                                  const std::function<void(qint64)>& progress, Error* error) {
    const QFileInfo source(sourcePath);
    if (sourcePath.isEmpty() || !source.exists())
        return fail(error, ErrorNoFile, L("The comic's file could not be found."), sourcePath);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(error, ErrorNoName, L("The comic has no usable name."), sourcePath);
    const QString target = QDir(folder).filePath(name);
    qint64 done = 0;

    if (!source.isDir()) {
        // From here on *made, not target, names the copy; it is also what gets removed on failure
        // and returned on success.
        const std::optional<QString> made = TSRUtilities::createFileWithUniqueCounter(target);
        if (!made) return fail(error, ErrorCopyFailed, L("The copy could not be made."), target);
        if (!copyBytes(sourcePath, *made, cancelled, done, progress)) {
            QFile::remove(*made);
            return cancelled ? fail(error, ErrorCancelled, L("The copy was cancelled."), sourcePath)
                             : fail(error, ErrorCopyFailed, L("The copy could not be made."), *made);
        }
        return made;
    }

    // A folder comic: never into itself.
    const QString from = source.canonicalFilePath();
    // Canonical paths resolve links, so a destination that reaches the source through a link is
    // recognised too.
    const QString into = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps siblings apart: for source "/a/b", "/a/b/c" is refused while "/a/bc"
    // is allowed.
    if (into == from || into.startsWith(from + QLatin1Char('/')))
        return fail(error, ErrorIntoItself, L("A folder cannot be copied into itself."), sourcePath);
    std::optional<QString> made;
    for (int attempt = 0; attempt < kFolderAttempts && !made; ++attempt) {
        const std::optional<QString> free = TSRUtilities::pathWithUniqueCounter(target);
        if (!free) break;
        // mkdir fails when another writer took the name first; then the next one.
        if (QDir().mkdir(*free)) made = free;
    }
    if (!made) return fail(error, ErrorCopyFailed, L("The copy could not be made."), target);
    const QDir sourceDir(sourcePath);
    const QDir targetDir(*made);
    bool ok = true;
    QDirIterator it(sourcePath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        // Links are neither followed nor recreated, which keeps the copy to what lies inside the
        // comic's folder.
        if (entry.isSymLink()) continue;
        const QString relative = sourceDir.relativeFilePath(entry.filePath());
        // Folders are made in their own right so that empty ones are copied too. A file also makes
        // its parent first ("01" for "01/p1.jpg"), so the order of the iteration does not matter.
        if (entry.isDir())
            ok = targetDir.mkpath(relative);
        else if (entry.isFile())
            ok = targetDir.mkpath(QFileInfo(relative).path()) &&
                 copyBytes(entry.filePath(), targetDir.filePath(relative), cancelled, done, progress);
        // Also catches a cancel between entries; one that arrives after the last page still
        // discards the folder.
        ok = ok && !cancelled;
    }
    if (!ok) {
        QDir(*made).removeRecursively();
        return cancelled ? fail(error, ErrorCancelled, L("The copy was cancelled."), sourcePath)
                         : fail(error, ErrorCopyFailed, L("The copy could not be made."), *made);
    }
    return made;
}

namespace {

// What the worker and the session share.
struct CopyState {
    // Written by the session side and read by the worker; the three counters below go the other
    // way.
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> bytesDone{0};
    std::atomic<qint64> bytesTotal{0};
    std::atomic<int> position{0};
    std::mutex mutex;
    std::condition_variable changed;
    QString currentName;  // under mutex
    bool finished = false;  // under mutex
    // Needs no lock of its own: the session side reads it only after seeing `finished` under the
    // mutex.
    ComicCopyToFolder::Result result;  // the worker's until finished
};

}  // namespace

ComicCopyToFolder::Result ComicCopyToFolder::copyItems(const QList<Item>& items, const QString& destination,
                                                       ProgressSession& session) {
    // The bar runs from 0 to 1000 by bytes rather than by comics, so it also moves within one
    // large file.
    constexpr int kScale = 1000;
    session.beginModalSession();
    session.setValueForKeyPath(QStringLiteral("properties.windowTitle"), L("Copy to Folder"));
    session.setValueForKeyPath(QStringLiteral("properties.message"), L("Copying comics to %1...").arg(destination));
    session.setValueForKeyPath(QStringLiteral("properties.isCancelHidden"), false);
    session.setValueForKeyPath(QStringLiteral("properties.defaultButtonTitle"), L("Cancel"));
    session.setValueForKeyPath(QStringLiteral("properties.filename"), QVariant());
    session.setValueForKeyPath(QStringLiteral("properties.currentIndex"), 0);
    session.setValueForKeyPath(QStringLiteral("properties.maxIndex"), kScale);

    auto state = std::make_shared<CopyState>();
    // A stop before the worker starts copies nothing.
    if (!session.runModalSession()) {
        // The worker does not exist yet, so the result can be written directly.
        state->result.cancelled = true;
        session.endModalSession();
        session.closeWindow();
        return state->result;
    }

    // The lambda owns copies of the items and the destination and shares the state, so it depends
    // on no local of this function.
    std::unique_ptr<QThread> worker(QThread::create([state, items, destination] {
        QList<qint64> sizes;
        qint64 total = 0;
        // Measuring happens on the worker because walking large folders takes time; until it is
        // done bytesTotal is 0 and the bar stays at 0.
        for (const Item& item : items) total += sizes.emplace_back(sizeOfItem(item.sourcePath));
        state->bytesTotal = total;
        qint64 before = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            if (state->cancelled) break;
            const bool folder = QFileInfo(item.sourcePath).isDir();
            const QString name = safeFileName(item.title, item.sourcePath, folder);
            {
                std::lock_guard lock(state->mutex);
                state->currentName = name;
            }
            ++state->position;
            const auto progress = [&](qint64 bytes) { state->bytesDone = before + bytes; };
            const std::optional<QString> copy = copyOne(item.sourcePath, destination, name, state->cancelled, progress);
            // Moves on by the measured size, not by the bytes written, so a failed item does not
            // hold the bar back.
            before += sizes[i];
            state->bytesDone = before;
            // The copy is tested before the flag: an item completed just as the cancel arrives
            // still counts as succeeded, while an interrupted one counts as neither succeeded nor
            // failed.
            if (copy) {
                ++state->result.succeeded;
                state->result.copies << *copy;
            } else if (state->cancelled) {
                break;
            } else {
                ++state->result.failed;
            }
        }
        // The result must be complete before `finished` is set, since the other thread may read it
        // from then on.
        state->result.cancelled = state->cancelled;
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->changed.notify_all();
    }));
    worker->start();

    const int count = int(items.size());
    for (;;) {
        QString name;
        {
            std::unique_lock lock(state->mutex);
            // Wakes every 40 ms to refresh the dialog, or at once when the worker is done. The
            // lock is released before the session runs, so the worker is not held up by the
            // dialog.
            state->changed.wait_for(lock, std::chrono::milliseconds(40), [&] { return state->finished; });
            if (state->finished) break;
            name = state->currentName;
        }
        session.setValueForKeyPath(QStringLiteral("properties.filename"), name);
        const qint64 total = state->bytesTotal;
        // With 3 of 12 MiB done this is 3 * 1000 / 12 = 250. The cap covers a source that grew
        // after it was measured.
        const int permille = total > 0 ? int(std::min<qint64>(kScale, state->bytesDone * kScale / total)) : 0;
        session.setValueForKeyPath(QStringLiteral("properties.currentIndex"), permille);
        // While sizes are still being measured the position is 0; it is shown as 1, as in "1 of
        // 5".
        session.setValueForKeyPath(QStringLiteral("properties.statusString"),
                                   L("%1 of %2").arg(std::max(1, state->position.load())).arg(count));
        // Only asks for the stop; the loop goes on until the worker has removed its partial copy
        // and reported the end.
        if (!session.runModalSession()) state->cancelled = true;
    }
    // `finished` is set shortly before the thread ends, and a QThread must not be destroyed while
    // it is running.
    worker->wait();
    session.endModalSession();
    session.closeWindow();
    return state->result;
}

Alert ComicCopyToFolder::summaryAlert(const QString& destination, const Result& result) {
    Alert alert;
    // Both values are filled in together, so a "%1" in the folder's name is left as it is.
    alert.message = QStringLiteral("%1 : %2").arg(L("Copy Comics To"), destination);
    alert.informativeText =
        QStringLiteral("%1 %2\n%3 %4").arg(result.succeeded).arg(L("Successful")).arg(result.failed).arg(L("Failed"));
    alert.buttons = {L("OK")};
    alert.style = Alert::Style::Informational;
    return alert;
}

std::optional<ComicCopyToFolder::Result> ComicCopyToFolder::copyComicsToFolder(const QList<ManagedObject*>& comics,
                                                                               const ProgressSessionFactory& sessions) {
    const QList<Item> items = itemsForComics(comics);
    // No result means that no copying was started: either there was nothing to copy or, below, no
    // folder was chosen. A cancelled copy does return a result.
    if (items.isEmpty()) return std::nullopt;
    OpenPanelRequest request;
    request.title = L("Copy to Folder");
    request.prompt = L("Copy");
    request.message = L("Choose the folder to copy the selected comics into.");
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    const std::optional<QString> destination = FilePanels::shared().chooseFolder(request);
    if (!destination) return std::nullopt;
    const std::unique_ptr<ProgressSession> session = sessions ? sessions() : makeProgressSession();
    const Result result = copyItems(items, *destination, *session);
    Prompter::shared().runAlert(summaryAlert(*destination, result));
    return result;
}

}  // namespace vlm
