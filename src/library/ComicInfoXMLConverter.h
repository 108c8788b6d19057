// Conversion of an embedded ComicInfo.xml (another vendor's metadata
// document) into the comic metadata record.
//
// The document comes from a downloaded file: libxml2 parses it with recovery
// but never loads a DTD, an external entity or anything from the network,
// entities are left unexpanded, and a document over kMaxComicInfoBytes is not
// parsed. Numbers saturate instead of overflowing.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace vlm {

inline constexpr qsizetype kMaxComicInfoBytes = 1 << 20;

struct ComicInfoConversion {
    // The record text; absent only when the JSON writer failed.
    std::optional<QString> record;
    // False when the bytes were no XML document (or too large to read): the
    // record then has an empty info block, and callers that would write it
    // over a file's own record should not.
    bool parsed = false;
};

class ComicInfoXMLConverter {
public:
    // Converts the bytes of a ComicInfo.xml, stamping the record with `now`.
    static ComicInfoConversion convert(const QByteArray& xml,
                                       const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The library's name of a LanguageISO code, when the language table names
    // it and that name is one of the accepted language names; absent otherwise.
    static std::optional<QString> languageNameForCode(const QString& code);
};

}  // namespace vlm
