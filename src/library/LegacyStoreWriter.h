// Writes library stores of the older models (version 4 and the earlier
// generation's two pre-release models), filled with made-up comics, so that
// the upgrades can be run end to end by the probe, the tests and the
// benchmark. Nothing in the application writes such stores any more.
//
// The content depends only on the options: comic i (from 0) is titled
// "Comic <i+1, four digits>" and the first few comics carry the cases the
// upgrades convert (see LegacyStoreWriter.cpp). The store is written to a
// temporary file beside the path and renamed into place when complete, so
// a failure leaves nothing at the path.
#pragma once

#include <QString>
#include <optional>

#include "platform/Error.h"

namespace vlm {

class LegacyStoreWriter {
public:
    LegacyStoreWriter() = delete;

    enum class Kind { Version4, Beta0, Beta1 };
    // "v4", "beta0", "beta1".
    static std::optional<Kind> kindNamed(const QString& name);

    struct Options {
        int comics = 0;
        int pagesPerComic = 3;
        // Earlier-generation stores: where the comic files are. Comics with
        // an even index get a file there; the odd ones point at a missing file.
        QString comicFolder;
    };

    // The title of comic `index`.
    static QString titleOf(int index);

    // False with an error when the store cannot be written or something
    // already exists at `path`.
    static bool write(Kind kind, const QString& path, const Options& options, Error* error = nullptr);
};

}  // namespace vlm
