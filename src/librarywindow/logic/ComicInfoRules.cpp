/*
 * Stateless functions that filter an owner's credits, keep its primary writer and artist among the
 * filtered ones, and build publication dates. updatePrimaryWriterAndArtist() joins the first two:
 * writers() and artists() give the lists, repairedPrimary() makes the choice.
 */
#include "librarywindow/logic/ComicInfoRules.h"

#include <QTimeZone>

#include "library/ComicAppDelegate.h"
#include "platform/KeyValue.h"

namespace vlm {
namespace ComicInfoRules {

QList<KeyValueCoding*> creditsMatching(const KeyValueCoding* owner, const PredicatePtr& filter) {
    QList<KeyValueCoding*> kept;
    if (!owner) return kept;
    for (const QVariant& value : owner->valueForKey(QStringLiteral("credits")).toList())
        if (KeyValueCoding* credit = objectFromValue(value); credit && (!filter || filter->evaluate(value)))
            kept << credit;
    return kept;
}

QList<KeyValueCoding*> writers(const KeyValueCoding* owner) {
    return creditsMatching(owner, ComicAppDelegate::predicateWriters());
}

QList<KeyValueCoding*> artists(const KeyValueCoding* owner) {
    return creditsMatching(owner, ComicAppDelegate::predicateArtists());
}

KeyValueCoding* repairedPrimary(KeyValueCoding* primary, const QList<KeyValueCoding*>& list) {
    if (primary && list.contains(primary)) return primary;
    // The last match replaces a primary that is missing or no longer listed; with no match the
    // primary becomes empty.
    return list.isEmpty() ? nullptr : list.last();
}

void updatePrimaryWriterAndArtist(KeyValueCoding* owner) {
    if (!owner) return;
    const auto repair = [owner](const QString& key, const QList<KeyValueCoding*>& list) {
        KeyValueCoding* current = objectFromValue(owner->valueForKey(key));
        KeyValueCoding* repaired = repairedPrimary(current, list);
        // A primary that still fits is not set again, which spares observers a change that is
        // none.
        if (repaired != current) owner->setValueForKey(key, objectValue(repaired));
    };
    repair(QStringLiteral("primaryWriter"), writers(owner));
    repair(QStringLiteral("primaryArtist"), artists(owner));
}

QDateTime publicationDateForPicker(const QDate& chosen) {
    if (!chosen.isValid()) return {};
    // Day 2 at midnight UTC keeps the month in time zones behind UTC: 17 May becomes 2 May 00:00,
    // which is still 1 May 16:00 at UTC-8.
    return QDateTime(QDate(chosen.year(), chosen.month(), 2), QTime(0, 0), QTimeZone::utc());
}

QDateTime defaultPublicationDate() { return QDateTime(QDate(2000, 1, 2), QTime(0, 0), QTimeZone::utc()); }

}  // namespace ComicInfoRules

}  // namespace vlm
