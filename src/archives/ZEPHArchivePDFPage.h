// One page of a PDF comic, for drawing it as vector graphics at any scale.
//
// The handle shares the open document, so it stays valid after the archive
// that gave it out is gone; it is cheap to copy and safe to use from any
// thread (the document serialises its own use).
#pragma once

#include <QImage>
#include <QSizeF>
#include <memory>
#include <optional>

namespace vlm {

class ZEPHPDFDocument;

class ZEPHArchivePDFPage {
public:
    ZEPHArchivePDFPage(std::shared_ptr<const ZEPHPDFDocument> document, int pageNumber);

    int pageNumber() const { return pageNumber_; }  // 1-based
    // The crop box in points, turned by the page's rotation.
    QSizeF size() const;
    // The crop box drawn on white at `scale` pixels per point; absent when the
    // page cannot be drawn.
    std::optional<QImage> render(double scale) const;

private:
    std::shared_ptr<const ZEPHPDFDocument> document_;
    int pageNumber_;
};

}  // namespace vlm
