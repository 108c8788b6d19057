// The RAR header reader on its own: any bytes as a file, both formats.
#include "FuzzSupport.h"
#include "archives/RarHeaderReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)vlm::RarHeaderReader::formatOf(vlm::fuzz::bytesOf(data, size));
    QString failure;
    const std::optional<vlm::RarArchiveHeaders> headers =
        vlm::RarHeaderReader::read(vlm::fuzz::writeScratchFile(data, size), &failure);
    if (!headers) return 0;
    // What the reader answers must lie within the file it read.
    for (const vlm::RarEntryHeader& entry : headers->entries) {
        if (entry.headerOffset < 0 || entry.dataOffset < entry.headerOffset ||
            quint64(entry.dataOffset) > size || entry.packedSize > size - quint64(entry.dataOffset))
            __builtin_trap();
    }
    return 0;
}
