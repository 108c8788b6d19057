// The archive manager on a whole file: recognition, listing, every entry
// extracted, the metadata slots read. Built once per file kind; an input that
// does not start with the kind's signature is refused, so that each corpus
// stays with its kind.
#include <cstring>

#include "FuzzSupport.h"
#include "archives/ZEPHArchiveManager.h"

#ifndef VLM_FUZZ_SIGNATURE
#error "VLM_FUZZ_SIGNATURE names the kind's first bytes"
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr char signature[] = VLM_FUZZ_SIGNATURE;
    constexpr size_t signatureSize = sizeof(signature) - 1;
    if (size < signatureSize || std::memcmp(data, signature, signatureSize) != 0) return -1;

    const QString path = vlm::fuzz::writeScratchFile(data, size);
    vlm::Error error;
    vlm::ZEPHArchivePtr archive = vlm::ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
    if (!archive) return 0;
    (void)archive->size();
    (void)archive->metadata();
    (void)archive->comicRackXMLMetadata();
    const std::optional<vlm::ZEPHArchivedFiles> files = archive->archivedFiles(&error);
    (void)archive->uncompressedSize();
    if (!files) return 0;
    for (const vlm::ZEPHArchivedFile& file : *files) (void)archive->extractArchivedFile(file);
    if (!files->isEmpty()) (void)archive->extractArchivedFilename(files->first().name());
    (void)archive->extractArchivedFilename(QStringLiteral("../missing"));
    return 0;
}
