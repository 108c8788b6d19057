// One comic's cover in the cover grid: its loading state, the picture at
// the size it is drawn, and the geometry the grid draws and hit-tests it by.
//
// States and what moves a cell between them (the grid draws a placeholder
// in every state but LoadEnded with a picture):
//
//   MustLoad (0) --beginRequest--> LoadRequested (1) --endReloading(picture)--> LoadEnded (2)
//        ^                               |  \----endReloading(no picture)----> NoCover (3)
//        |                               |
//        +------cancelRequest------------+   (back to LoadEnded instead when an older
//        +------needsReloadImage (any)         picture is still there to show)
//
// A cell in LoadEnded asks again (needsRequest) only when it is drawn at
// another size outside fast drawing, and keeps showing its old picture,
// stretched, until the new one arrives. Covers that are missing and bytes
// that do not decode both end in NoCover, which never asks again: only
// needsReloadImage (a new cover) leaves it. Each request has a serial
// number, and only the answer to the latest request is taken, so an answer
// that arrives after its request was cancelled or replaced changes nothing.
//
// Geometry is in points with y pointing down. A cell of width w draws its
// lines L = 2 wide (2.5 when w > 128); the picture goes into the cell inset
// by 3L sideways and 2L at the top and bottom, fitted with its proportions
// kept and its edges moved out to whole points. That image rectangle takes
// the clicks on a cell with a picture; a placeholder takes them anywhere.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

namespace vlm {

class TSRArtworkImageCell {
public:
    enum LoadingState : quint32 { MustLoad = 0, LoadRequested = 1, LoadEnded = 2, NoCover = 3 };

    static qreal lineWidth(qreal cellWidth);
    static QRectF imageRect(const QRectF& cell);
    static QRectF clickableRect(const QRectF& cell, bool hasPicture);
    // The picture of that pixel size fitted into `rect`.
    static QRectF boundsRectToFitImageInRect(const QRectF& rect, const QSizeF& picture);

    LoadingState loadingState() const { return state_; }
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // The cover's own pixel size, which fitting goes by.
    QSize sourceSize() const { return sourceSize_; }
    // The box (device pixels) the picture was made for.
    QSize boxSize() const { return boxSize_; }
    quint64 requestSerial() const { return serial_; }

    // Whether a draw into a box of that size must ask for the cover.
    bool needsRequest(QSize box, bool fastDrawing) const;
    // LoadRequested; answers the serial the answer must carry.
    quint64 beginRequest();
    // The answer to request `serial`: a picture made for `box` (none: no
    // cover). False, changing nothing, for any other than the latest request.
    bool endReloading(quint64 serial, const QImage& picture, QSize sourceSize, QSize box);
    // The request went unanswered; false when `serial` is not the latest one.
    bool cancelRequest(quint64 serial);
    // Drops the picture: the next draw asks again.
    void needsReloadImage();

    // Bytes the picture holds.
    qint64 pictureBytes() const { return picture_.sizeInBytes(); }

private:
    LoadingState state_ = MustLoad;
    QImage picture_;
    QSize sourceSize_;
    QSize boxSize_;
    quint64 serial_ = 0;
};

}  // namespace vlm
