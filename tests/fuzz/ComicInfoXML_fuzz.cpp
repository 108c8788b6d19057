// The ComicInfo.xml conversion. The record it writes must be one that the
// record reader accepts.
#include <QDateTime>
#include <QTimeZone>

#include "FuzzSupport.h"
#include "library/ComicInfoXMLConverter.h"
#include "library/ComicMetadataFormat.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    const vlm::ComicInfoConversion conversion =
        vlm::ComicInfoXMLConverter::convert(vlm::fuzz::bytesOf(data, size), now);
    if (!conversion.record) return 0;
    if (!vlm::parseComicMetadataJSON(conversion.record->toUtf8())) __builtin_trap();
    return 0;
}
