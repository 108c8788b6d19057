// One open PDF document shared by a PDF comic and the page handles it gives out.
//
// The document is opened twice over the same file: poppler's core objects
// answer the structural questions (resources, content streams, image
// streams), poppler-qt renders. Neither is safe for concurrent use, so each
// has its own lock and every public operation takes it; the object may be
// used from any number of threads. Page numbers are 1-based, as in the file.
//
// Dimensions read from the file are checked before anything is allocated:
// images and renderings beyond fixed limits answer absent.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace vlm {

class ZEPHPDFDocument {
public:
    // An indirect object of the file (image streams are always indirect).
    struct ObjectRef {
        int num = 0;
        int gen = 0;
        bool operator==(const ObjectRef&) const = default;
    };

    // What one page paints, found by a scan of its content stream that looks
    // at the "Do" operator only and never enters form objects.
    struct PageScan {
        bool fetched = false;     // the page object could be read
        bool watermark = false;   // a form in the hidden layer "Watermark" is painted
        std::optional<ObjectRef> image;  // the last image painted
    };

    // The document at `path`, or null when it cannot be opened (not a PDF,
    // damaged beyond repair, or locked by a password).
    static std::shared_ptr<ZEPHPDFDocument> open(const QString& path);
    ~ZEPHPDFDocument();
    ZEPHPDFDocument(const ZEPHPDFDocument&) = delete;
    ZEPHPDFDocument& operator=(const ZEPHPDFDocument&) = delete;

    int pageCount() const;
    PageScan scanPage(int pageNumber) const;

    // The image's bytes: JPEG and JPEG 2000 data as stored, raw samples as a
    // TIFF. Absent when the image cannot be lifted.
    std::optional<QByteArray> liftImage(const ObjectRef& image) const;

    // The crop box in points, turned by the page's rotation; empty when the
    // page cannot be read.
    QSizeF pageSize(int pageNumber) const;
    // The whole crop box on white at `scale` pixels per point, each side
    // rounded up; absent when the page cannot be rendered or is too large.
    std::optional<QImage> renderPage(int pageNumber, double scale) const;

    // The image as one TIFF; absent when it cannot be encoded.
    static std::optional<QByteArray> tiffData(const QImage& image);

private:
    ZEPHPDFDocument();
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace vlm
