// The shared pieces of the comic metadata record: the application's "appID"
// and reading and writing the JSON text. Its date text form is the platform's
// dateText / parseDateText (platform/FileSystem.h).
//
// Records come from files that other programs wrote, so reading is bounded:
// a text over kMaxRecordBytes or nested deeper than kMaxRecordDepth is not
// parsed at all, and parse failures are an absent result, never an exception.
// Writing is compact (no white space between tokens), with only the quotation
// mark, the reverse solidus and control characters escaped, everything else
// as UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace vlm {

// The bundle version that "appID" carries.
inline constexpr const char* kVellumineBundleVersion = "5.0";

inline constexpr qsizetype kMaxRecordBytes = 1 << 20;
inline constexpr int kMaxRecordDepth = 32;

// "Vellumine/<bundle version>".
QString comicMetadataAppID();

// Parses a JSON text with the size and depth bounds; absent when it is not
// JSON or is out of bounds.
std::optional<nlohmann::json> parseComicMetadataJSON(const QByteArray& text);
// The compact text of a value; absent when it cannot be encoded (text that
// is not valid UTF-8).
std::optional<QString> writeComicMetadataJSON(const nlohmann::json& value);

}  // namespace vlm
