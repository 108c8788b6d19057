// The archive decoders, sequential and keyed (VLM_FUZZ_KEYED). A value the
// decoder accepts must encode again, and that encoding must decode and encode
// to the same bytes.
#include "FuzzSupport.h"
#include "platform/Archiver.h"
#include "platform/Predicate.h"

#ifdef VLM_FUZZ_KEYED
using Coder = vlm::KeyedArchiver;
#else
using Coder = vlm::Archiver;
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    vlm::Predicate::registerArchiveClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = vlm::fuzz::bytesOf(data, size);
#ifdef VLM_FUZZ_KEYED
    (void)vlm::KeyedArchiver::rootClassName(bytes);
#endif
    vlm::Error error;
    const std::optional<QVariant> value = Coder::unarchiveObject(bytes, &error);
    if (!value) return 0;
    const std::optional<QByteArray> encoded = Coder::archivedData(*value, &error);
    if (!encoded) __builtin_trap();
    const std::optional<QVariant> again = Coder::unarchiveObject(*encoded, &error);
    if (!again) __builtin_trap();
    const std::optional<QByteArray> reencoded = Coder::archivedData(*again, &error);
    if (!reencoded || *reencoded != *encoded) __builtin_trap();
    return 0;
}
