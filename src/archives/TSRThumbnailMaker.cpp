// Thumbnails, image properties and square icons (see TSRThumbnailMaker.h).
//
// Speed comes from the decoder's scaled reading: JPEG pages are decoded at a
// reduced DCT scale instead of at full size and then shrunk. Nothing here keeps
// state, so the readers and images are all local to one call.
#include "archives/TSRThumbnailMaker.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

#include "archives/FastPngWriter.h"
#include "archives/ImageMetadataReader.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

// Larger than any page a comic holds, small enough that a hostile header
// cannot make us allocate gigabytes.
constexpr int kMaxSide = 65535;
// 2^28 pixels is an image of 16384 x 16384, or 1 GiB at four bytes per pixel. The side limit alone
// would still let 65535 x 65535 through.
constexpr qint64 kMaxPixels = qint64(1) << 28;

// Pairs a lower-case Qt reader name with the type identifier reported for it. formatInfo() hands
// out pointers into the static table, so they stay valid for the whole run.
struct FormatInfo {
    const char* reader;
    const char* typeIdentifier;
};

// The decoders we trust with outside bytes, and the type identifiers they map to.
constexpr FormatInfo kFormats[] = {
    {"jpeg", "public.jpeg"}, {"png", "public.png"},       {"gif", "com.compuserve.gif"},
    {"tiff", "public.tiff"}, {"bmp", "com.microsoft.bmp"}, {"webp", "org.webmproject.webp"},
};

// Doubles as the list of accepted formats: a null result means the bytes are not to be decoded.
// Case is ignored and two aliases are folded, so "JPG" becomes "jpg", then "jpeg", and finds
// "public.jpeg".
const FormatInfo* formatInfo(const QByteArray& readerName) {
    QByteArray name = readerName.toLower();
    if (name == "jpg") name = "jpeg";
    if (name == "tif") name = "tiff";
    for (const auto& f : kFormats)
        if (name == f.reader) return &f;
    return nullptr;
}

// An unset QSize is -1 x -1, so a reader that cannot tell the size from the header is turned away
// here too. The product is taken in 64 bits because 65535 * 65535 does not fit an int.
bool sizeAcceptable(const QSize& s) {
    return s.width() > 0 && s.height() > 0 && s.width() <= kMaxSide && s.height() <= kMaxSide &&
           qint64(s.width()) * s.height() <= kMaxPixels;
}

// A reader over the source's bytes; the buffer must outlive it.
void openReader(QImageReader& reader, QBuffer& buffer, const TSRThumbnailMaker::ImageSource& src) {
    buffer.setData(src.data);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat(src.format);
    // With content detection on, Qt would disregard the format set above and could choose a
    // decoder that is not in kFormats.
    reader.setDecideFormatFromContent(false);
}

// EXIF orientation code of the transformation Qt reads from the file.
int exifOrientation(QImageIOHandler::Transformations t) {
    // Qt's values are bit flags (mirror 1, flip 2, quarter turn 4), so rotate 180 is 3 and rotate
    // 270 is 7. Adding one does not give the EXIF code: rotate 90 is 4 in Qt but 6 in EXIF, hence
    // the explicit table.
    switch (int(t)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

QVariantMap propertiesOf(const TSRThumbnailMaker::ImageSource& src) {
    // Declared before the reader so that it is destroyed after it; the reader keeps a pointer to
    // this device. The other functions here keep the same order.
    QBuffer buffer;
    QImageReader reader;
    openReader(reader, buffer, src);

    // Asks the decoder for the pixel format without decoding the picture. When it cannot say, the
    // format is invalid: the "RGB" and 8 defaults then stand and HasAlpha is left out.
    const QImage::Format format = reader.imageFormat();
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    QString model = QStringLiteral("RGB");
    if (pixel.colorModel() == QPixelFormat::Grayscale || format == QImage::Format_Mono ||
        format == QImage::Format_MonoLSB || format == QImage::Format_Alpha8)
        model = QStringLiteral("Gray");
    // Bits per channel, not per pixel: a 32-bit RGBA picture stays at 8, while RGBA64 gives 16.
    int depth = 8;
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
        depth = 1;
    else if (format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64 ||
             format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied)
        depth = 16;

    // The file's metadata goes in first because insert() replaces the value of an existing key.
    // The size, color model and depth found by the decoder therefore win over metadata entries of
    // the same name.
    QVariantMap props = ImageMetadataReader::read(src.data, src.format);
    props.insert(QStringLiteral("PixelWidth"), src.size.width());
    props.insert(QStringLiteral("PixelHeight"), src.size.height());
    props.insert(QStringLiteral("ColorModel"), model);
    props.insert(QStringLiteral("Depth"), depth);
    if (format != QImage::Format_Invalid)
        props.insert(QStringLiteral("HasAlpha"), pixel.alphaUsage() == QPixelFormat::UsesAlpha);
    const int orientation = exifOrientation(reader.transformation());
    // Code 1 adds no entry; whatever the metadata reader put under this key is then left as it
    // was.
    if (orientation != 1) props.insert(QStringLiteral("Orientation"), orientation);
    return props;
}

QString typeOf(const TSRThumbnailMaker::ImageSource& src) {
    const FormatInfo* info = formatInfo(src.format);
    // The name table holds property keys only, so an identifier such as "public.jpeg" comes back
    // unchanged.
    return ImageIOLocalizedString(QString::fromLatin1(info ? info->typeIdentifier : "public.image"));
}

// Either pointer may be null, and its work is then skipped. Asking for the type alone is cheap, as
// only propertiesOf() sets up another reader.
void handOut(const TSRThumbnailMaker::ImageSource& src, QVariantMap* props, QString* type) {
    if (props) *props = propertiesOf(src);
    if (type) *type = typeOf(src);
}

// JPEG cannot hold alpha; transparent parts would come out black, so they are
// laid on white first.
QImage flattenedOnWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    // The painter must let go of the image before it is returned.
    p.end();
    return flat;
}

std::optional<QByteArray> encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    // Writes straight into `bytes`, which has to be declared first so that it outlives the buffer.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// The stored size scaled so that its longer side is at most `dimension`.
QSize fittedSize(const QSize& stored, quint32 dimension) {
    const qint64 longer = std::max(stored.width(), stored.height());
    // Pictures that already fit keep their size, and callers compare the result with the stored
    // size to see whether scaling is needed.
    if (longer <= qint64(dimension)) return stored;
    // For 2000 x 3000 and dimension 256 the scale is 0.0853, giving 171 x 256. A strip of 10000 x
    // 10 would round to a height of 0, which the lower bound of 1 prevents.
    const double scale = double(dimension) / double(longer);
    return QSize(std::max(1, int(std::lround(stored.width() * scale))),
                 std::max(1, int(std::lround(stored.height() * scale))));
}

// A page decoded upright with its longer side at most `dimension` (never
// enlarged), and its upright size before the reduction.
struct Decoded {
    QImage image;
    QSize upright;
};

std::optional<Decoded> decodeFitted(const TSRThumbnailMaker::ImageSource& source, quint32 dimension) {
    QBuffer buffer;
    QImageReader reader;
    openReader(reader, buffer, source);
    reader.setAutoTransform(true);
    reader.setQuality(75);  // accurate DCT and smooth scaling in the JPEG reader
    // The scaled size applies to the stored image, before orientation; the
    // longer side is the same either way.
    const QSize target = fittedSize(source.size, dimension);
    if (target != source.size) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    if (std::max(image.width(), image.height()) > int(dimension))  // a reader that ignored the size
        image = image.scaled(QSize(int(dimension), int(dimension)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QSize upright = reader.transformation() & QImageIOHandler::TransformationRotate90 ? source.size.transposed()
                                                                                           : source.size;
    return Decoded{std::move(image), upright};
}

// The picture scaled to fit a transparent square of side `dimension`,
// centred; the placement is computed from the full upright size, the drawn
// rectangle rounded outward to whole pixels.
QImage squareOf(const Decoded& decoded, quint32 dimension) {
    const float d = float(dimension);
    const float scale = std::min(d / float(decoded.upright.width()), d / float(decoded.upright.height()));
    const float w = float(decoded.upright.width()) * scale;
    const float h = float(decoded.upright.height()) * scale;
    const QRect drawn = QRectF((d - w) / 2.0f, (d - h) / 2.0f, w, h).toAlignedRect();

    const int side = int(dimension);
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter p(&square);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (decoded.image.size() == drawn.size()) {
        p.drawImage(drawn.topLeft(), decoded.image);
    } else {
        // Scaled apart from the drawing: averaging over the source pixels
        // rather than sampling them, which a reduction by half or more needs.
        p.drawImage(drawn.topLeft(),
                    decoded.image.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    p.end();
    return square;
}

}  // namespace

std::optional<TSRThumbnailMaker::ImageSource> TSRThumbnailMaker::imageSource(const QByteArray& data) {
    if (data.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    // Recognition goes by content, not by a file name. The detected name only selects a row of
    // kFormats; the reader below is created from that row's own spelling.
    const QByteArray detected = QImageReader::imageFormat(&buffer);
    const FormatInfo* info = formatInfo(detected);
    if (!info) return std::nullopt;
    // The new reader has to start at the first byte, wherever detection left the position.
    buffer.seek(0);
    QImageReader reader(&buffer, info->reader);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead()) return std::nullopt;
    // Normally taken from the header, so the limits are applied before any pixels are decoded.
    const QSize size = reader.size();
    if (!sizeAcceptable(size)) return std::nullopt;
    return ImageSource{data, QByteArray(info->reader), size};
}

std::optional<QByteArray> TSRThumbnailMaker::thumbnailDataForImageData(const QByteArray& data,
                                                                       QVariantMap* imageProperties,
                                                                       QString* imageType,
                                                                       quint32 dimension,
                                                                       quint32 byteSize) {
    const auto source = imageSource(data);
    if (!source) return std::nullopt;
    return thumbnailDataForImageSource(*source, imageProperties, imageType, dimension, byteSize);
}

std::optional<QByteArray> TSRThumbnailMaker::thumbnailDataForImageSource(const ImageSource& source,
                                                                         QVariantMap* imageProperties,
                                                                         QString* imageType,
                                                                         quint32 dimension,
                                                                         quint32 /*byteSize*/) {
    if (!sizeAcceptable(source.size) || !formatInfo(source.format)) return std::nullopt;
    handOut(source, imageProperties, imageType);
    if (dimension == 0) return std::nullopt;
    const std::optional<Decoded> decoded = decodeFitted(source, dimension);
    if (!decoded) return std::nullopt;
    return encode(flattenedOnWhite(decoded->image), "jpeg", 100);
}

void TSRThumbnailMaker::getImageProperties(QVariantMap* imageProperties, QString* imageType,
                                           const QByteArray& data) {
    const auto source = imageSource(data);
    // Leaves both out-parameters as the caller set them.
    if (!source) return;
    handOut(*source, imageProperties, imageType);
}

std::optional<QByteArray> TSRThumbnailMaker::squareThumbnailDataForImageData(const QByteArray& data,
                                                                             quint32 dimension) {
    const auto source = imageSource(data);
    if (!source || dimension == 0 || dimension > quint32(kMaxSide)) return std::nullopt;
    const std::optional<Decoded> decoded = decodeFitted(*source, dimension);
    if (!decoded) return std::nullopt;
    return fastPngData(squareOf(*decoded, dimension));
}

std::optional<TSRThumbnailMaker::CoverImages> TSRThumbnailMaker::coverImagesForImageData(const QByteArray& data,
                                                                                         quint32 dimension,
                                                                                         quint32 squareDimension) {
    const auto source = imageSource(data);
    if (!source || dimension == 0 || squareDimension > quint32(kMaxSide)) return std::nullopt;
    // The cover is the larger of the two, so one decode at its size serves both.
    const std::optional<Decoded> decoded = decodeFitted(*source, std::max(dimension, squareDimension));
    if (!decoded) return std::nullopt;
    CoverImages images;
    const QImage& picture = decoded->image;
    const std::optional<QByteArray> thumbnail = encode(
        flattenedOnWhite(std::max(picture.width(), picture.height()) > int(dimension)
                             ? picture.scaled(int(dimension), int(dimension), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : picture),
        "jpeg", 100);
    if (!thumbnail) return std::nullopt;
    images.thumbnail = *thumbnail;
    if (squareDimension > 0) images.square = squareOf(*decoded, squareDimension);
    return images;
}

QString ImageIOLocalizedString(const QString& key) {
    // Built once; the names are passed through the string table at each call so
    // that a change of language is honoured.
    static const QHash<QString, const char*> names = {
        {QStringLiteral("PixelWidth"), "Pixel Width"},
        {QStringLiteral("PixelHeight"), "Pixel Height"},
        {QStringLiteral("ColorModel"), "Color Model"},
        {QStringLiteral("Depth"), "Depth"},
        {QStringLiteral("HasAlpha"), "Has Alpha"},
        {QStringLiteral("Orientation"), "Orientation"},
        {QStringLiteral("DPIWidth"), "DPI Width"},
        {QStringLiteral("DPIHeight"), "DPI Height"},
        {QStringLiteral("ProfileName"), "Profile Name"},
        {QStringLiteral("{Exif}"), "Exif"},
        {QStringLiteral("{TIFF}"), "TIFF"},
        {QStringLiteral("{JFIF}"), "JFIF"},
        {QStringLiteral("{PNG}"), "PNG"},
        {QStringLiteral("{GIF}"), "GIF"},
        {QStringLiteral("Make"), "Camera Maker"},
        {QStringLiteral("Model"), "Camera Model"},
        {QStringLiteral("Software"), "Software"},
        {QStringLiteral("DateTime"), "Date Time"},
        {QStringLiteral("XResolution"), "X Resolution"},
        {QStringLiteral("YResolution"), "Y Resolution"},
        {QStringLiteral("ResolutionUnit"), "Resolution Unit"},
        {QStringLiteral("ExposureTime"), "Exposure Time"},
        {QStringLiteral("FNumber"), "F Number"},
        {QStringLiteral("ISOSpeedRatings"), "ISO Speed Ratings"},
        {QStringLiteral("DateTimeOriginal"), "Date Time Original"},
        {QStringLiteral("FocalLength"), "Focal Length"},
        {QStringLiteral("PixelXDimension"), "Pixel X Dimension"},
        {QStringLiteral("PixelYDimension"), "Pixel Y Dimension"},
        {QStringLiteral("JFIFVersion"), "Version"},
        {QStringLiteral("DensityUnit"), "Density Unit"},
        {QStringLiteral("XDensity"), "X Density"},
        {QStringLiteral("YDensity"), "Y Density"},
        {QStringLiteral("XPixelsPerMeter"), "X Pixels Per Meter"},
        {QStringLiteral("YPixelsPerMeter"), "Y Pixels Per Meter"},
    };
    const auto it = names.constFind(key);
    // Unknown keys are returned as they are, which typeOf() depends on.
    return it == names.constEnd() ? key : L(*it);
}

}  // namespace vlm
