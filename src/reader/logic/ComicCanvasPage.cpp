#include "reader/logic/ComicCanvasPage.h"

#include <QBuffer>
#include <QImageReader>

#include <condition_variable>
#include <mutex>

namespace vlm {

struct ComicCanvasPage::Data {
    QImage image;        // a decoded page
    QByteArray encoded;  // or its bytes
    QSize size;
    bool isJPEG = false;
    // The last reduced decode, kept so that a page decoded ahead of its turn
    // (or composed again at the same reduction) is decoded once. One decode
    // runs at a time; a second caller waits for it rather than repeating it.
    struct Reduced {
        std::mutex mutex;
        std::condition_variable done;
        bool decoding = false;
        QSize size;
        QImage image;
    };
    mutable Reduced reduced;
};

namespace {

QImage decode(const QByteArray& encoded, const QSize& scaledSize) {
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read();
}

}  // namespace

ComicCanvasPage::ComicCanvasPage(QImage image) {
    if (image.isNull())
        return;
    auto d = std::make_shared<Data>();
    d->size = image.size();
    d->image = std::move(image);
    data_ = std::move(d);
}

ComicCanvasPage::ComicCanvasPage(const ZEPHArchivePDFPage& pdfPage) {
    if (!pdfPage.size().isEmpty())
        pdf_ = pdfPage;
}

ComicCanvasPage ComicCanvasPage::fromData(const QByteArray& encoded) {
    ComicCanvasPage page;
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isEmpty())
        return page;
    auto d = std::make_shared<Data>();
    d->encoded = encoded;
    d->size = size;
    d->isJPEG = reader.format() == "jpeg";
    page.data_ = std::move(d);
    return page;
}

bool ComicCanvasPage::isNull() const { return !data_ && !pdf_.has_value(); }

QSize ComicCanvasPage::pixelSize() const {
    if (pdf_)
        return pdf_->size().toSize();
    return data_ ? data_->size : QSize();
}

QImage ComicCanvasPage::image() const {
    if (!data_)
        return {};
    return data_->image.isNull() ? decode(data_->encoded, {}) : data_->image;
}

QImage ComicCanvasPage::imageAtLeast(const QSize& target) const {
    if (!data_ || !data_->image.isNull() || !data_->isJPEG || target.isEmpty())
        return image();
    // The JPEG decoder reduces by 2, 4 or 8 while it decodes, far faster than
    // decoding the whole page and resampling it; the canvas resamples the
    // remainder itself. The reader picks its reduction from the integer
    // quotient of the sizes, so the floor of each side asks for exactly it.
    const QSize full = data_->size;
    for (int d : {8, 4, 2}) {
        const QSize reduced(full.width() / d, full.height() / d);
        if (reduced.width() >= target.width() && reduced.height() >= target.height() && !reduced.isEmpty()) {
            Data::Reduced& memo = data_->reduced;
            std::unique_lock lock(memo.mutex);
            memo.done.wait(lock, [&memo] { return !memo.decoding; });
            if (memo.size == reduced && !memo.image.isNull())
                return memo.image;
            memo.decoding = true;
            lock.unlock();
            const QImage image = decode(data_->encoded, reduced);
            lock.lock();
            memo.decoding = false;
            if (!image.isNull()) {
                memo.size = reduced;
                memo.image = image;
            }
            memo.done.notify_all();
            if (!image.isNull())
                return image;
            break;
        }
    }
    return image();
}

}  // namespace vlm
