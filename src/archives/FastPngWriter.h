// PNG files written for speed rather than size: icons and thumbnails that a
// file manager reads back, made in bulk while comics are imported.
//
// Rows are stored with the Sub filter and compressed by zlib at its fastest
// level (1) with the run-length strategy, which costs a fraction of the
// adaptive filtering and default level of a general PNG writer and keeps the
// files within about a third of their smallest size. Images with an alpha
// channel are written as 8-bit RGBA, others as 8-bit RGB. Text chunks
// (tEXt, Latin-1) carry keys such as the thumbnail standard's "Thumb::URI".
// Stateless; safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <optional>
#include <utility>

namespace vlm {

using PngTextChunks = QList<std::pair<QByteArray, QByteArray>>;

// The PNG bytes of the image, or absent for a null image or a keyword that
// the format does not allow (empty, longer than 79 bytes, or holding a zero).
std::optional<QByteArray> fastPngData(const QImage& image, const PngTextChunks& texts = {});

}  // namespace vlm
