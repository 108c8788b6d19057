// Error objects reported through optional out-parameters.
//
// A failing operation returns an absent value or false and, where the caller
// passed a non-null Error*, fills it with a domain, a code, a user-readable
// message and, where one is involved, the file path. An error may carry the
// underlying error that caused it and the recovery options to offer.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace vlm {

struct Error {
    QString domain;
    qint64 code = 0;
    QString message;               // the localized description
    QString path;                  // the file concerned, if any
    QStringList recoveryOptions;   // button titles to offer, if any
    std::shared_ptr<const Error> underlying;

    bool isNull() const { return domain.isEmpty() && code == 0 && message.isEmpty(); }
    // "domain code: message", the form the command-line tool prints.
    QString describe() const;
};

// Fills *out when out is not null; does nothing otherwise.
void setError(Error* out, const QString& domain, qint64 code, const QString& message,
              const QString& path = {}, std::shared_ptr<const Error> underlying = {});

}  // namespace vlm
