// The rules both info editors share, as functions over the object they edit:
// a comic record, or the multi-comic editor's detached template, whose
// credits, tags and reference values answer the same key paths ("credits",
// "role.name", "series.name", ...).
//
// - Primary writer and artist: a primary that is no longer among its role's
//   credits becomes the last of them in the list's order, or none.
// - Date of publication: the editors keep a year and a month; what they
//   store is that month's day 2 at 00:00:00 UTC, 2 January 2000 when a date
//   is first given.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>

#include "platform/Predicate.h"

namespace vlm {

class KeyValueCoding;

namespace ComicInfoRules {

// The role names of the writers and artists lists.
inline constexpr char kWriterRole[] = "Writer";
inline constexpr char kArtistRole[] = "Artist";

// The elements of `owner`'s "credits" that `filter` keeps, in the list's order.
QList<KeyValueCoding*> creditsMatching(const KeyValueCoding* owner, const PredicatePtr& filter);
QList<KeyValueCoding*> writers(const KeyValueCoding* owner);
QList<KeyValueCoding*> artists(const KeyValueCoding* owner);

// What the primary becomes: itself while `list` holds it, else the last of
// `list`, or none for an empty list.
KeyValueCoding* repairedPrimary(KeyValueCoding* primary, const QList<KeyValueCoding*>& list);
// Applies that to "primaryWriter" and "primaryArtist" of `owner`, changing
// only a primary that needs it.
void updatePrimaryWriterAndArtist(KeyValueCoding* owner);

// The stored date for a date chosen in the picker: its year and month, day 2,
// 00:00:00 UTC.
QDateTime publicationDateForPicker(const QDate& chosen);
// The date a comic is given when its date check box is turned on.
QDateTime defaultPublicationDate();

}  // namespace ComicInfoRules

}  // namespace vlm
