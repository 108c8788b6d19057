// The metadata record's JSON reader. Whatever it accepts must write out again
// and read back as the same value.
#include "FuzzSupport.h"
#include "library/ComicMetadataFormat.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<nlohmann::json> value = vlm::parseComicMetadataJSON(vlm::fuzz::bytesOf(data, size));
    if (!value) return 0;
    const std::optional<QString> text = vlm::writeComicMetadataJSON(*value);
    if (!text) __builtin_trap();
    const std::optional<nlohmann::json> again = vlm::parseComicMetadataJSON(text->toUtf8());
    if (!again || vlm::writeComicMetadataJSON(*again) != text) __builtin_trap();
    return 0;
}
