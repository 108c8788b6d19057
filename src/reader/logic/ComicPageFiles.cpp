/*
 * Each page goes through one chain: its bytes are extracted, an extension is chosen from the entry
 * name or the bytes, a file name is built around it, a free name is claimed on disk and the bytes
 * are written there. No state is kept between calls, and a page that fails at one step is skipped
 * without stopping the pages after it.
 */
#include "reader/logic/ComicPageFiles.h"

#include <QDir>
#include <QFile>

#include "archives/TSRThumbnailMaker.h"
#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchivePDF.h"
#include "library/TSRUtilities.h"
#include "platform/FileSystem.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

const QString kDefaultExtension = QStringLiteral("jpg");
// Room kept in a file name for the counter a collision adds (" 10000").
constexpr int kCounterRoom = 8;
constexpr int kMaxFileNameBytes = 255;

// Backslashes count as separators too, so "ch1\003.jpg" gives "003.jpg". Trailing slashes go
// first, so "a/b/" gives "b"; a path of slashes alone gives an empty string.
QString lastPathComponent(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString afterLastDot(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1);
}

bool isShortAlphanumeric(const QString& text) {
    if (text.isEmpty() || text.size() > ComicPageFiles::kMaxExtensionLength) return false;
    for (QChar c : text)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber()) return false;
    return true;
}

bool isLiftedImageArchive(const ZEPHArchive& archive) {
    if (archive.type() != ZEPHArchiveTypePDF) return false;
    const auto* pdf = dynamic_cast<const ZEPHArchivePDF*>(&archive);
    return pdf && pdf->watermarkFlag();
}

}  // namespace

QString ComicPageFiles::extensionForPage(const QString& entryName, const QByteArray& bytes, bool liftedImage) {
    QString extension = afterLastDot(lastPathComponent(entryName));
    if (liftedImage) {
        QString imageType;
        TSRThumbnailMaker::getImageProperties(nullptr, &imageType, bytes);
        // The added dot lets a bare type through afterLastDot: "png" and "x.png" both give "png".
        // When no type is found, the entry's own extension stands.
        if (!imageType.isEmpty()) extension = afterLastDot(QStringLiteral(".") + imageType);
    }
    return isShortAlphanumeric(extension) ? extension : kDefaultExtension;
}

QString ComicPageFiles::fileNameForPage(const QString& comicPath, int displayOrder, const QString& extension) {
    QString comic = lastPathComponent(comicPath);
    if (comic.isEmpty() || comic == QLatin1String(".") || comic == QLatin1String("..")) comic = L("Comic");
    const QString tail = QStringLiteral(" - %1 %2.%3").arg(L("Page")).arg(displayOrder).arg(extension);
    // A name the file system refuses would lose the page: shorten the
    // comic's part, never the page's.
    const int budget = kMaxFileNameBytes - kCounterRoom - int(tail.toUtf8().size());
    while (!comic.isEmpty() && comic.toUtf8().size() > budget) {
        comic.chop(1);
        // One chop removes one UTF-16 unit, so a character stored as a pair would leave its first
        // half behind; that half goes too.
        if (!comic.isEmpty() && comic.back().isHighSurrogate()) comic.chop(1);
    }
    return comic + tail;
}

QStringList ComicPageFiles::writePageFiles(const QString& folder, const QString& comicPath, const QList<Page>& pages,
                                           const ZEPHArchive& archive, QStringList* writtenPaths) {
    QStringList names;
    if (writtenPaths) writtenPaths->clear();
    const bool lifted = isLiftedImageArchive(archive);
    for (const Page& page : pages) {
        const std::optional<QByteArray> bytes = archive.extractArchivedFilename(page.name);
        if (!bytes) continue;
        const QString name = fileNameForPage(comicPath, page.displayOrder, extensionForPage(page.name, *bytes, lifted));
        // Claimed only after the bytes are in hand, so a page that cannot be extracted leaves no
        // empty file.
        const std::optional<QString> path = TSRUtilities::createFileWithUniqueCounter(QDir(folder).filePath(name));
        if (!path) continue;
        // The name is ours now; the bytes replace the empty file in one
        // step, so no one ever sees a part of a page.
        if (!FileSystem::writeAtomically(*path, *bytes)) {
            QFile::remove(*path);
            continue;
        }
        names.append(name);
        // Appended together with the name, so both lists keep the same length and order even when
        // pages are skipped.
        if (writtenPaths) writtenPaths->append(*path);
    }
    return names;
}

}  // namespace vlm
