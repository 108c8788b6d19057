/*
 * Filters comic maps through a predicate and returns the matching ids in input order, with
 * duplicates kept.
 */
#include "SmartRuleFixture.h"

#include <QVariantMap>

namespace vlm::test {

QStringList comicsMatching(const Predicate& predicate, const QVariantList& comics) {
    QStringList ids;
    for (const QVariant& comic : comics)
        if (predicate.evaluate(comic)) ids.push_back(comic.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

}  // namespace vlm::test
