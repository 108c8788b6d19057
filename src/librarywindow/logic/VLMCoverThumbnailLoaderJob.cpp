/*
 * Turns one cover file into a picture for the grid on a worker thread and sends the result to the
 * main thread. The factory fills in the request, then main() reads the file, decodes it and hands
 * the outcome to report(). An atomic flag shared by main() and the destructor lets the first
 * report through and swallows any later one.
 */
#include "librarywindow/logic/VLMCoverThumbnailLoaderJob.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "archives/TSRThumbnailMaker.h"
#include "platform/MainThread.h"

namespace vlm {

std::shared_ptr<VLMCoverThumbnailLoaderJob> VLMCoverThumbnailLoaderJob::initWithComicBook(
    const ManagedObjectID& objectID, quint64 serial, const QString& coverFile, QSize box, Delivery delivery) {
    std::shared_ptr<VLMCoverThumbnailLoaderJob> job(new VLMCoverThumbnailLoaderJob);
    job->objectID_ = objectID;
    job->serial_ = serial;
    job->coverFile_ = coverFile;
    job->box_ = box;
    job->delivery_ = std::move(delivery);
    job->setQueuePriority(Priority::VeryHigh);
    return job;
}

VLMCoverThumbnailLoaderJob::~VLMCoverThumbnailLoaderJob() {
    // A job the queue let go of without running it still answers, so that
    // its cell does not wait for a cover that never comes.
    report(false, {});
}

// Only the comic counts: requests for the same comic with another serial, file or box still
// compare equal.
bool VLMCoverThumbnailLoaderJob::isEqual(const Operation& other) const {
    if (this == &other) return true;
    const auto* job = dynamic_cast<const VLMCoverThumbnailLoaderJob*>(&other);
    return job && job->objectID_ == objectID_;
}

void VLMCoverThumbnailLoaderJob::main() {
    if (isCancelled()) return;
    const std::optional<QByteArray> bytes = readCoverFile(coverFile_);
    // Cancellation is checked again after each slow step. Returning here sends nothing; the
    // destructor then reports the job as dropped.
    if (isCancelled()) return;
    Decoded cover = bytes ? decodeCover(*bytes, box_) : Decoded{};
    if (isCancelled()) return;
    report(true, std::move(cover));
}

void VLMCoverThumbnailLoaderJob::report(bool ran, Decoded cover) {
    if (reported_.exchange(true) || !delivery_) return;
    Report r{objectID_, serial_, box_, ran, std::move(cover)};
    // The closure owns its data and does not capture this, because the destructor also comes
    // through here and the job is gone when the call runs.
    runOnMainThread([delivery = delivery_, r = std::move(r)] {
        if (*delivery) (*delivery)(r);
    });
}

std::optional<QByteArray> VLMCoverThumbnailLoaderJob::readCoverFile(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCoverFileBytes) return std::nullopt;
    // Asking for one byte beyond the limit exposes a file that grew after the size check.
    QByteArray bytes = file.read(kMaxCoverFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxCoverFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

VLMCoverThumbnailLoaderJob::Decoded VLMCoverThumbnailLoaderJob::decodeCover(const QByteArray& bytes, QSize box) {
    if (box.isEmpty() || bytes.isEmpty()) return {};
    // The recognised formats and the size limits of the page decoder.
    const std::optional<TSRThumbnailMaker::ImageSource> source = TSRThumbnailMaker::imageSource(bytes);
    if (!source || source->size.isEmpty()) return {};
    // A 1000x1500 cover in a 200x200 box gives 133x200. A 10000x10 strip in 100x100 would round to
    // 100x0, so each side is kept at 1 or more.
    const QSize fit = source->size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, source->format);
    reader.setAutoTransform(false);
    // Decoders that can (JPEG) decode at a fraction of the size at once.
    if (fit.width() < source->size.width()) reader.setScaledSize(fit);
    QImage picture = reader.read();
    if (picture.isNull()) return {};
    if (picture.size() != fit) picture = picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    return {std::move(picture), source->size};
}

}  // namespace vlm
