/*
 * Forwards a page's size and drawing requests to the shared document; a handle without a document
 * reports an invalid QSizeF and renders nothing instead of failing.
 */
#include "archives/ZEPHArchivePDFPage.h"

#include "archives/ZEPHPDFDocument.h"

namespace vlm {

ZEPHArchivePDFPage::ZEPHArchivePDFPage(std::shared_ptr<const ZEPHPDFDocument> document, int pageNumber)
    : document_(std::move(document)), pageNumber_(pageNumber) {}

QSizeF ZEPHArchivePDFPage::size() const { return document_ ? document_->pageSize(pageNumber_) : QSizeF(); }

std::optional<QImage> ZEPHArchivePDFPage::render(double scale) const {
    if (!document_) return std::nullopt;
    return document_->renderPage(pageNumber_, scale);
}

}  // namespace vlm
