// Sub-commands over the cover grid's logic: its layout for a width, and a
// cover file decoded as a grid cell would get it.
#include "VlmCommand.h"
#include "librarywindow/logic/CoverGridLayout.h"
#include "librarywindow/logic/TSRArtworkImageCell.h"
#include "librarywindow/logic/VLMCoverThumbnailLoaderJob.h"

namespace vlm::tool {
namespace {

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// "cell: WxH", "columns: C", "rows: R", "image: WxH" (the box a cell's cover is decoded for).
int coverGrid(const QStringList& args) {
    if (args.size() != 3) return usage("cover-grid");
    const auto width = number(args[0]), height = number(args[1]), count = number(args[2]);
    if (!width || !height || !count || *height <= 0 || *count < 0) return usage("cover-grid");
    const QSize cell = CoverGridLayout::cellSizeForHeight(*height);
    const CoverGridShape shape = CoverGridLayout::shapeFor(int(*count), *width, cell);
    const QSizeF image = TSRArtworkImageCell::imageRect(QRectF(QPointF(), QSizeF(cell))).size();
    out() << "cell: " << cell.width() << 'x' << cell.height() << '\n'
          << "columns: " << shape.columns << '\n'
          << "rows: " << shape.rows << '\n'
          << "image: " << image.width() << 'x' << image.height() << '\n';
    return 0;
}

// "picture: WxH", "cover: WxH", or "no cover" (exit 1) when the file gives none.
int coverDecode(const QStringList& args) {
    if (args.size() != 3) return usage("cover-decode");
    const auto width = number(args[1]), height = number(args[2]);
    if (!width || !height || *width < 1 || *height < 1) return usage("cover-decode");
    const std::optional<QByteArray> bytes = VLMCoverThumbnailLoaderJob::readCoverFile(args[0]);
    const VLMCoverThumbnailLoaderJob::Decoded cover =
        bytes ? VLMCoverThumbnailLoaderJob::decodeCover(*bytes, QSize(int(*width), int(*height)))
              : VLMCoverThumbnailLoaderJob::Decoded{};
    if (cover.picture.isNull()) {
        out() << "no cover\n";
        return 1;
    }
    out() << "picture: " << cover.picture.width() << 'x' << cover.picture.height() << '\n'
          << "cover: " << cover.sourceSize.width() << 'x' << cover.sourceSize.height() << '\n';
    return 0;
}

}  // namespace

VLM_COMMAND("cover-grid", "WIDTH COVER-HEIGHT COUNT",
            "the cover grid's layout: cell size, columns, rows and cover box for a view width", coverGrid);
VLM_COMMAND("cover-decode", "FILE BOX-WIDTH BOX-HEIGHT",
            "decode a cover file as a grid cell gets it: the picture's size and the cover's own", coverDecode);

}  // namespace vlm::tool
