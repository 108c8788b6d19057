// What the page canvas shows in one of its two page slots: a decoded page
// image, the encoded bytes of one (decoded by the canvas at the size it
// displays), or a PDF page, drawn from the document itself at the display
// scale.
//
// A page is a cheap value (shared, immutable data). A slot whose size cannot
// be learnt (no image, bytes without a readable header, a PDF page with an
// empty crop box) is no page at all. Bytes whose header reads but whose data
// do not decode give a page that is drawn blank.
#pragma once

#include "archives/ZEPHArchivePDFPage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

namespace vlm {

class ComicCanvasPage {
public:
    ComicCanvasPage() = default;
    ComicCanvasPage(QImage image);  // NOLINT: an image is a page
    explicit ComicCanvasPage(const ZEPHArchivePDFPage& pdfPage);
    static ComicCanvasPage fromData(const QByteArray& encoded);

    bool isNull() const;
    bool isPDF() const { return pdf_.has_value(); }
    const ZEPHArchivePDFPage* pdfPage() const { return pdf_ ? &*pdf_ : nullptr; }

    // Pixel size of an image page (read from the header for bytes); the crop
    // box size in points, rounded, for a PDF page; empty for no page.
    QSize pixelSize() const;

    // The whole image; null for a PDF page or undecodable bytes.
    QImage image() const;
    // The image reduced cheaply towards `target` (the decoder's own
    // reduction for JPEG bytes), never below it on either side; the whole
    // image when nothing cheaper is possible. Thread-safe; the last reduced
    // decode is kept with the page, so it may be asked ahead of time.
    QImage imageAtLeast(const QSize& target) const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
    std::optional<ZEPHArchivePDFPage> pdf_;
};

}  // namespace vlm
