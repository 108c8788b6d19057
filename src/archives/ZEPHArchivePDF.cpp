/*
 * Serves the pages of one open PDF as numbered image entries. A listing scans the pages and fills
 * a table from entry name to page number and, where the page qualifies, its embedded image.
 * Extraction and page lookup go through that table, so they find nothing until a listing has run.
 * The table and the watermark flag are shared between threads under one mutex, which is released
 * before the document does any lifting or rendering.
 */
#include "archives/ZEPHArchivePDF.h"

namespace vlm {

namespace {

constexpr int kMaxBitmapSide = 16384;
// At 4 bytes per pixel this is 256 MiB. 16384 x 4096 just fits, while 16384 x 16384 passes the
// side limit but not this one.
constexpr qint64 kMaxBitmapPixels = qint64(1) << 26;

}  // namespace

ZEPHArchivePDF::ZEPHArchivePDF(const QString& path, std::shared_ptr<ZEPHPDFDocument> document)
    : ZEPHArchive(path), document_(std::move(document)) {}

std::shared_ptr<ZEPHArchivePDF> ZEPHArchivePDF::open(const QString& path) {
    auto document = ZEPHPDFDocument::open(path);
    if (!document) return nullptr;
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<ZEPHArchivePDF>(new ZEPHArchivePDF(path, std::move(document)));
}

std::optional<quint64> ZEPHArchivePDF::uncompressedSize() const { return size(); }

bool ZEPHArchivePDF::canWriteMetadata() const { return pathIsWritable(); }

std::optional<QString> ZEPHArchivePDF::metadata() const { return readMetadataAttribute(); }

bool ZEPHArchivePDF::writeMetadata(const QString& record) { return writeMetadataAttribute(record); }

std::optional<ZEPHArchivedFiles> ZEPHArchivePDF::archivedFiles(Error*) {
    ZEPHArchivedFiles files;
    QHash<QString, PageRecord> records;
    bool imageComic = false;
    const int pages = document_->pageCount();
    for (int number = 1; number <= pages; ++number) {
        const ZEPHPDFDocument::PageScan scan = document_->scanPage(number);
        if (!scan.fetched) continue;
        // Numbered by entries so far, not by page: if page 2 of 3 cannot be fetched, page 1 is
        // "0.tif" and page 3 is "1.tif". The record keeps the real page number for this reason.
        const QString name = QStringLiteral("%1.tif").arg(files.size());
        files.append(ZEPHArchivedFile(name, 0, 0, 0));
        PageRecord record;
        record.pageNumber = number;
        // An image alone does not qualify; without the watermark the record holds no image and the
        // page is rendered.
        if (scan.image && scan.watermark) {
            record.image = scan.image;
            imageComic = true;
        }
        records.insert(name, record);
    }
    {
        // Locked only after the scan, so extraction in other threads does not wait for it. The
        // flag is set here but never cleared, and records are merged by name.
        std::lock_guard lock(mutex_);
        if (imageComic) watermarkFlag_ = true;
        for (auto it = records.cbegin(); it != records.cend(); ++it) images_.insert(it.key(), it.value());
    }
    setArchivedFiles(files);
    return files;
}

std::optional<QByteArray> ZEPHArchivePDF::extractArchivedFilename(const QString& name) const {
    PageRecord record;
    bool lift = false;
    {
        // The record is copied out under the lock, because a listing in another thread may change
        // the table once it is released.
        std::lock_guard lock(mutex_);
        const auto it = images_.constFind(name);
        if (it == images_.constEnd()) return std::nullopt;
        record = *it;
        lift = watermarkFlag_ && record.image;
    }
    if (lift) {
        if (auto bytes = document_->liftImage(*record.image)) return bytes;
        // An image we cannot lift still has a page to show.
    }
    const auto image = document_->renderPage(record.pageNumber, 1.0);
    if (!image) return std::nullopt;
    return ZEPHPDFDocument::tiffData(*image);
}

std::optional<ZEPHArchivePDFPage> ZEPHArchivePDF::pdfPageForArchivedFilename(const QString& name) const {
    std::lock_guard lock(mutex_);
    const auto it = images_.constFind(name);
    if (it == images_.constEnd()) return std::nullopt;
    // The number stored by the listing counts from 1, so "0.tif" leads to page 1 when that page
    // was fetched.
    return ZEPHArchivePDFPage(document_, it->pageNumber);
}

bool ZEPHArchivePDF::watermarkFlag() const {
    std::lock_guard lock(mutex_);
    return watermarkFlag_;
}

QImage ZEPHArchivePDF::createBitmapContextOfWidth(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        qint64(width) * height > kMaxBitmapPixels)
        return {};
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before use. A failed allocation
    // gives a null image, which is returned as it is.
    if (!bitmap.isNull()) bitmap.fill(Qt::transparent);
    return bitmap;
}

}  // namespace vlm
