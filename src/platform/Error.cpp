/*
 * Builds errors for callers that may pass no place to put them, and prints an error together with
 * its chain of causes.
 */
#include "platform/Error.h"

namespace vlm {

QString Error::describe() const {
    QString text = QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(message);
    if (!path.isEmpty()) text += QStringLiteral(" (%1)").arg(path);
    // Recursion nests deeper causes in further brackets.
    if (underlying) text += QStringLiteral(" [%1]").arg(underlying->describe());
    return text;
}

void setError(Error* out, const QString& domain, qint64 code, const QString& message,
              const QString& path, std::shared_ptr<const Error> underlying) {
    if (!out) return;
    *out = Error{domain, code, message, path, {}, std::move(underlying)};
}

}  // namespace vlm
