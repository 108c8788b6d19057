// PDF comics: each page of the document is one entry ("0.tif", "1.tif", ...
// in page order).
//
// A document is an image comic in PDF form when some page paints an image and
// a form in the hidden optional-content layer "Watermark"; once a listing has
// seen such a page, watermarkFlag() stays on and the pages that qualified are
// served as their embedded images, lifted out unchanged (JPEG, JPEG 2000) or
// as TIFF (raw samples). Every other page, and any image that cannot be
// lifted, is served as a TIFF rendering of its whole crop box at one pixel per
// point; the reader draws such comics from pdfPageForArchivedFilename().
//
// The archive keeps its one document open for its lifetime and shares it with
// every caller: the main thread, page-loader jobs and page handles. The
// document serialises its own use; the page table is replaced under a lock.
#pragma once

#include <QHash>
#include <QImage>
#include <memory>
#include <mutex>
#include <optional>

#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchivePDFPage.h"
#include "archives/ZEPHPDFDocument.h"

namespace vlm {

class ZEPHArchivePDF : public ZEPHArchive {
public:
    // The archive for the PDF at `path`, or null when the document cannot be
    // opened.
    static std::shared_ptr<ZEPHArchivePDF> open(const QString& path);

    int type() const override { return ZEPHArchiveTypePDF; }
    std::optional<quint64> uncompressedSize() const override;  // the file's size

    bool canWriteMetadata() const override;
    std::optional<QString> metadata() const override;
    bool writeMetadata(const QString& record) override;

    // Never fails: a document without pages lists as empty; pages that cannot
    // be read get no entry.
    std::optional<ZEPHArchivedFiles> archivedFiles(Error* error = nullptr) override;
    // A fresh lift or rendering each time; absent for a name never listed.
    std::optional<QByteArray> extractArchivedFilename(const QString& name) const override;

    // The page of a listed entry, for vector drawing; absent for other names.
    std::optional<ZEPHArchivePDFPage> pdfPageForArchivedFilename(const QString& name) const;
    bool watermarkFlag() const;

    // A blank bitmap: 8 bits per component, 4 bytes per pixel, rows of
    // width x 4 bytes, alpha premultiplied and stored last. A null image for
    // sizes that are not positive or too large to allocate safely.
    static QImage createBitmapContextOfWidth(int width, int height);

private:
    ZEPHArchivePDF(const QString& path, std::shared_ptr<ZEPHPDFDocument> document);

    // What an entry serves: its page, and the image to lift when it qualified.
    struct PageRecord {
        std::optional<ZEPHPDFDocument::ObjectRef> image;
        int pageNumber = 0;
    };

    std::shared_ptr<ZEPHPDFDocument> document_;
    mutable std::mutex mutex_;
    bool watermarkFlag_ = false;
    QHash<QString, PageRecord> images_;
};

}  // namespace vlm
