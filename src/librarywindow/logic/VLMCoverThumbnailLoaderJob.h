// The background job that reads one comic's cover file and decodes it at
// the size the grid draws it.
//
// The main thread resolves the cover's file before the job is made (the
// comic's cover record names it); the job touches no record and no store
// while it runs, only that file. It decodes straight at the size of the box
// it was given, with the cover's proportions kept: no full-size picture is
// ever made. Bytes that are no readable image give no picture, as a missing
// file does.
//
// Every job reports once, on the main thread, through the delivery it was
// made with: with its picture when it ran, or as dropped when it was
// cancelled, whether it was waiting on the queue or running (a job taken
// off the queue unrun reports when the queue lets it go). The report is a
// queued call, never waited for. Whoever made the delivery clears it to
// stop hearing reports; one that comes after that is dropped.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ManagedObjectID.h"
#include "platform/OperationQueue.h"

namespace vlm {

class VLMCoverThumbnailLoaderJob : public Operation, public std::enable_shared_from_this<VLMCoverThumbnailLoaderJob> {
public:
    // Cover files larger than this are not read (the library's are ~50 KB).
    static constexpr qint64 kMaxCoverFileBytes = 16 << 20;

    struct Decoded {
        QImage picture;    // null: no cover
        QSize sourceSize;  // the cover's own size
    };
    struct Report {
        ManagedObjectID objectID;
        quint64 serial = 0;
        QSize box;
        bool ran = false;  // false: dropped unrun or cancelled
        Decoded cover;
    };
    // Lives on the main thread; cleared (set empty) there to stop hearing reports.
    using Delivery = std::shared_ptr<std::function<void(const Report&)>>;

    // On the main thread: the comic, the request's serial, the cover's file
    // and the box (device pixels) to decode for.
    static std::shared_ptr<VLMCoverThumbnailLoaderJob> initWithComicBook(const ManagedObjectID& objectID,
                                                                         quint64 serial, const QString& coverFile,
                                                                         QSize box, Delivery delivery);
    ~VLMCoverThumbnailLoaderJob() override;

    void main() override;
    // The same job, or another cover job for the same comic.
    bool isEqual(const Operation& other) const override;

    const ManagedObjectID& objectID() const { return objectID_; }
    quint64 serial() const { return serial_; }
    const QString& coverFile() const { return coverFile_; }
    QSize box() const { return box_; }

    // The cover in `bytes` fitted into `box` and decoded at that size (a
    // cover smaller than the box is scaled up to it); no picture for bytes
    // that are no image or for an empty box. Any thread.
    static Decoded decodeCover(const QByteArray& bytes, QSize box);
    // The file's bytes; absent when it cannot be read, is empty or too large.
    static std::optional<QByteArray> readCoverFile(const QString& path);

private:
    VLMCoverThumbnailLoaderJob() = default;
    void report(bool ran, Decoded cover);

    ManagedObjectID objectID_;
    quint64 serial_ = 0;
    QString coverFile_;
    QSize box_;
    Delivery delivery_;
    std::atomic<bool> reported_{false};
};

}  // namespace vlm
