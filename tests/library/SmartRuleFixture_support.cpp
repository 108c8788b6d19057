/*
 * Switches the time zone of the whole process for a scope, and separately filters a list of comics
 * by a predicate, keeping their order.
 */
#include "SmartRuleFixture.h"

#include <QVariantMap>
#include <ctime>

namespace vlm::test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    // An unset TZ and an empty one both read as an empty array; this flag tells them apart.
    hadValue_ = qEnvironmentVariableIsSet("TZ");
    saved_ = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadValue_) qputenv("TZ", saved_);
    else qunsetenv("TZ");
    tzset();
}

QStringList comicsMatching(const Predicate& predicate, const QVariantList& comics) {
    QStringList ids;
    for (const QVariant& comic : comics)
        if (predicate.evaluate(comic)) ids.push_back(comic.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

}  // namespace vlm::test
