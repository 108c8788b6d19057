// What every fuzz target shares: the Qt application object the parsers expect
// (offscreen, made once before the first input), and a scratch file for the
// parsers that read from a path.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace vlm::fuzz {

// Makes the application object once; call from LLVMFuzzerInitialize.
void initialize(int* argc, char*** argv);

// Writes the input over the one scratch file of this process and answers its
// path. The name never changes, so a parser that caches by path would show.
QString writeScratchFile(const uint8_t* data, size_t size);

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace vlm::fuzz
