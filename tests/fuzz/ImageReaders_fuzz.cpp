// Page images as bytes: the header metadata reader for each format it knows,
// then the thumbnail maker (recognition, properties, scaled and square
// thumbnails).
#include <QVariantMap>

#include "FuzzSupport.h"
#include "archives/ImageMetadataReader.h"
#include "archives/TSRThumbnailMaker.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = vlm::fuzz::bytesOf(data, size);
    for (const char* format : {"jpeg", "png", "tiff"}) (void)vlm::ImageMetadataReader::read(bytes, format);

    QVariantMap properties;
    QString type;
    vlm::TSRThumbnailMaker::getImageProperties(&properties, &type, bytes);
    if (!vlm::TSRThumbnailMaker::imageSource(bytes)) return 0;
    (void)vlm::TSRThumbnailMaker::thumbnailDataForImageData(bytes, &properties, &type, 96, 0);
    (void)vlm::TSRThumbnailMaker::squareThumbnailDataForImageData(bytes, 48);
    return 0;
}
