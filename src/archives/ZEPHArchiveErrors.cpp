/*
 * Turns an archive error code and a path into a filled error object with readable text. The setter
 * asks for the message, which picks a template by code, localizes it and puts the comic's name in.
 */
#include "archives/ZEPHArchiveErrors.h"

#include <QFileInfo>

#include "platform/Localized.h"

namespace vlm {

namespace {

const char* messageTemplate(int code) {
    switch (code) {
    case ZEPHArchiveErrorCannotOpen: return "Error opening comic: %@";
    case ZEPHArchiveErrorCannotRead: return "Error reading comic: %@";
    case ZEPHArchiveErrorRARCorrupt: return "RAR comic archive \"%@\" may be corrupt";
    case ZEPHArchiveErrorRARNameEncoding:
        return "RAR comic archive \"%@\" contains filesnames in an unknown language encoding";
    case ZEPHArchiveErrorZIPCorrupt: return "ZIP comic archive \"%@\" may be corrupt";
    case ZEPHArchiveErrorZIPNameEncoding:
        return "ZIP comic archive \"%@\" contains filesnames in an unknown language encoding";
    case ZEPHArchiveErrorUnknownFormat:
    default: return "Error recognising format of comic: %@";
    }
}

}  // namespace

QString ZEPHArchiveErrorMessage(int code, const QString& path) {
    // Without the trimming, "/comics/Tale/" would have an empty last component; trimmed, it gives
    // "Tale". The length test keeps a lone "/" intact, and the next step then shows that as the
    // name.
    QString trimmed = path;  // a folder may be named with a trailing slash
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    QString name = QFileInfo(trimmed).fileName();
    if (name.isEmpty()) name = trimmed;
    QString text = L(messageTemplate(code));
    // Filled in after localizing, so a translation may place the name where its grammar needs it.
    text.replace(QStringLiteral("%@"), name);
    return text;
}

void setZEPHArchiveError(Error* out, int code, const QString& path) {
    setError(out, ZEPHArchiveErrorDomain, code, ZEPHArchiveErrorMessage(code, path), path);
}

}  // namespace vlm
