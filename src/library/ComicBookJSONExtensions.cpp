// Record keys and their comic fields live in the tables at the top, so that
// writing and reading stay one list apart at most. Values read from a
// record pass through the typed readers below before anything is set.
#include "library/ComicBookJSONExtensions.h"

#include <cmath>
#include <limits>

#include "library/ComicMetadataFormat.h"
#include "library/TSRUtilities.h"
#include "platform/FileSystem.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {
namespace {

using json = nlohmann::json;

// The top-level key under which the comic's fields sit. Writer and reader share it, so a changed
// text would leave the fields of existing records unread.
const char* const kInfoKey = "ComicBookInfo/1.0";
const char kObserverContext[] = "JSON";

// Pairs a key of the record with the comic's key for plain text; both the writer and the reader
// walk the table.
struct TextField {
    const char* recordKey;
    const char* comicKey;
};
const TextField kTextFields[] = {{"title", "title"}, {"comments", "comments"}};

// Describes a field whose comic value is another record known by its name. Writing follows the key
// path "<key>.name"; reading passes the entity and the name to TSRUtilities::updateObject.
struct ReferenceField {
    const char* key;  // the same in the record and the comic
    const char* entity;
};
const ReferenceField kReferenceFields[] = {{"series", "Series"},
                                           {"publisher", "Publisher"},
                                           {"genre", "Genre"},
                                           {"language", "Language"},
                                           {"country", "Country"}};

// The limits apply on reading only: setInteger clamps to them, while writeInteger puts out the
// stored value as it is.
struct IntegerField {
    const char* recordKey;
    const char* comicKey;
    qint64 minimum;
    qint64 maximum;
};
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();
const IntegerField kRating{"rating", "rating", 0, 5};
const IntegerField kVolume{"volume", "volume", kInt32Min, kInt32Max};
// The names differ on the two sides here and in the next entry, so the record key must not be used
// on the comic.
const IntegerField kVolumeOf{"numberOfVolumes", "volumeOf", kInt32Min, kInt32Max};
const IntegerField kIssueOf{"numberOfIssues", "issueOf", kInt32Min, kInt32Max};

// get<std::string>() throws for a value that is not text, so callers test is_string() first.
QString qstr(const json& v) { return QString::fromStdString(v.get<std::string>()); }
std::string utf8(const QString& s) { return s.toStdString(); }

// The integer a record value stands for: an integer or fractional number
// (truncated), or text that starts with digits after blanks and a sign.
// Absent for anything else, so a value of the wrong type changes nothing.
std::optional<qint64> integerOf(const json& v) {
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    // Unsigned numbers are tested first because is_number_integer() is true for them too, and a
    // value above the signed range would wrap there instead of stopping at the maximum.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(big) ? big : qint64(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // Converting a double outside the range of qint64 is undefined, so infinities and NaN are
        // turned away and large values are cut off at 9.2e18, just below the limit of about
        // 9.22e18. Within the range, 3.9 gives 3 and -3.9 gives -3.
        if (!std::isfinite(d)) return std::nullopt;
        if (d >= 9.2e18) return big;
        if (d <= -9.2e18) return -big;
        return qint64(d);
    }
    if (!v.is_string()) return std::nullopt;
    const QString text = qstr(v);
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) negative = text[i++] == QLatin1Char('-');
    const qsizetype digitsFrom = i;
    qint64 value = 0;
    // Saturates before the multiplication can overflow: up to big / 10 - 1, ten times the value
    // plus 9 still fits. Once the value is big it stays big, however many digits follow.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = value > big / 10 - 1 ? big : value * 10 + (text[i].unicode() - '0');
    // Text without digits, such as "n/a" or a lone sign, is absent and not 0, so the comic keeps
    // its field. ComicBook::integerValue answers 0 for the same text.
    if (i == digitsFrom) return std::nullopt;
    return negative ? -value : value;
}

// The pointer leads into `object` and must not outlive it. A key holding JSON null still gives a
// pointer, so callers have to check the type as well.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A text value from the record; absent for a missing key, null or another type.
std::optional<QString> textOf(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return qstr(*v);
}

// Lets only a JSON object through, so a record that is an array or a bare number is treated like
// text that does not parse.
std::optional<json> parseObject(const QString& text) {
    std::optional<json> value = parseComicMetadataJSON(text.toUtf8());
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

// Used both when a comic is updated and when only the stamp is asked for, so the two read the date
// by the same rules.
std::optional<QDateTime> lastModifiedOf(const json& record) {
    const std::optional<QString> text = textOf(record, "lastModified");
    if (!text || text->isEmpty()) return std::nullopt;
    return parseDateText(*text);
}

// Leaves the comic alone when the key is missing or no integer can be made of its value. A rating
// of "7" is read as 7 and stored as 5.
void setInteger(ManagedObject* comic, const json& info, const IntegerField& field) {
    const json* v = member(info, field.recordKey);
    if (!v) return;
    const std::optional<qint64> n = integerOf(*v);
    if (!n) return;
    comic->setValueForKey(QString::fromLatin1(field.comicKey), std::clamp(*n, field.minimum, field.maximum));
}

void writeInteger(const ManagedObject* comic, json& info, const IntegerField& field) {
    const QVariant v = comic->valueForKey(QString::fromLatin1(field.comicKey));
    // A null field is left out and not written as 0, so reading the record back does not turn an
    // unset field into a number.
    if (!isNullValue(v)) info[field.recordKey] = v.toLongLong();
}

void readIssue(ManagedObject* comic, const json& info) {
    const json* v = member(info, "issue");
    if (!v) return;
    // The issue is kept as text, so a label such as "12a" survives whole. A whole number becomes
    // its own digits, 12 giving "12"; a boolean, null, list or object leaves the old label.
    QString label;
    if (v->is_string())
        label = qstr(*v);
    else if (v->is_number_integer() || v->is_number_unsigned())
        label = QString::fromStdString(v->dump());
    else if (v->is_number_float() && std::isfinite(v->get<double>()))
        label = QString::number(v->get<double>(), 'g', 15);  // 7.0 reads as 7, 7.5 stays
    else
        return;
    comic->setValueForKey(QStringLiteral("issueLabel"), label);
}

void readPublicationDate(ManagedObject* comic, const json& info) {
    const json* yearValue = member(info, "publicationYear");
    const json* monthValue = member(info, "publicationMonth");
    // Year and month are only used together; a record with just one of them leaves the date as it
    // was.
    if (!yearValue || !monthValue) return;
    const std::optional<qint64> year = integerOf(*yearValue);
    const std::optional<qint64> month = integerOf(*monthValue);
    if (!year || !month || *year < 1 || *year > 9999) return;
    // Month 13 of 2009 becomes 2 December 2009. Midnight UTC on the second day still falls in the
    // same month when shown in a zone west of UTC, where the first day would slip into the month
    // before.
    const QDate date(int(*year), int(std::clamp<qint64>(*month, 1, 12)), 2);
    comic->setValueForKey(QStringLiteral("datePublished"), QDateTime(date, QTime(0, 0), Qt::UTC));
}

// Empties a to-many of records the comic owns alone, deleting them.
void deleteAll(ManagedObject* comic, const QString& key) {
    ManagedObjectContext* context = comic->managedObjectContext();
    for (ManagedObject* member : comic->objectsForKey(key)) {
        // The member is unlinked from the comic before it is deleted; without a context it is only
        // unlinked.
        comic->removeObject(key, member);
        if (context) context->deleteObject(member);
    }
}

void readTags(ManagedObject* comic, const json& info) {
    const json* tags = member(info, "tags");
    ManagedObjectContext* context = comic->managedObjectContext();
    // Checked before anything is deleted, so a missing key, a value that is not a list or a comic
    // without a context keeps the present tags. An empty list does pass and clears them.
    if (!tags || !tags->is_array() || !context) return;
    deleteAll(comic, QStringLiteral("tags"));
    for (const json& element : *tags) {
        // Elements that are not text are skipped one by one; the rest of the list is still read.
        if (!element.is_string()) continue;
        ManagedObject* tag = context->insertNewObject(QStringLiteral("Tag"));
        if (!tag) return;
        tag->setValueForKey(QStringLiteral("name"), qstr(element));
        comic->addObject(QStringLiteral("tags"), tag);
    }
}

void readCredits(ManagedObject* comic, const json& info) {
    const json* credits = member(info, "credits");
    ManagedObjectContext* context = comic->managedObjectContext();
    if (!credits || !credits->is_array() || !context) return;
    // Both references are cleared before the credits they may point to are deleted. The loop sets
    // them again from the flags in the record.
    comic->setValueForKey(QStringLiteral("primaryWriter"), QVariant());
    comic->setValueForKey(QStringLiteral("primaryArtist"), QVariant());
    deleteAll(comic, QStringLiteral("credits"));
    for (const json& element : *credits) {
        if (!element.is_object()) continue;
        ManagedObject* credit = context->insertNewObject(QStringLiteral("Credit"));
        if (!credit) return;
        const std::optional<QString> role = textOf(element, "role");
        // The credit is new and has no role yet, hence the empty text where
        // updateInfoFromJSONString passes the current name.
        if (role)
            TSRUtilities::updateObject(credit, QStringLiteral("role"), QStringLiteral("Role"), QString(), *role,
                                       context);
        const std::optional<QString> person = textOf(element, "person");
        credit->setValueForKey(QStringLiteral("person"), person ? QVariant(*person) : QVariant());
        comic->addObject(QStringLiteral("credits"), credit);
        const json* primary = member(element, "primary");
        // Only a JSON true counts, not 1 or "true", and the role must match "Artist" or "Writer"
        // exactly, case included. If several credits of one role are flagged, the last one wins.
        if (!role || !primary || !primary->is_boolean() || !primary->get<bool>()) continue;
        if (*role == QLatin1String("Artist")) comic->setValueForKey(QStringLiteral("primaryArtist"), credit->selfValue());
        if (*role == QLatin1String("Writer")) comic->setValueForKey(QStringLiteral("primaryWriter"), credit->selfValue());
    }
}

json creditsOf(const ManagedObject* comic) {
    // These are compared by pointer with each credit below to decide which ones get the "primary"
    // flag.
    const ManagedObject* writer = comic->objectForKey(QStringLiteral("primaryWriter"));
    const ManagedObject* artist = comic->objectForKey(QStringLiteral("primaryArtist"));
    json credits = json::array();
    for (const ManagedObject* credit : comic->objectsForKey(QStringLiteral("credits"))) {
        json object = json::object();
        const QVariant person = credit->valueForKey(QStringLiteral("person"));
        // The role is written only beside a person. A credit without a person still takes its
        // place in the list, as an object with no names.
        if (!isNullValue(person)) {
            object["person"] = utf8(person.toString());
            const QVariant role = credit->valueForKeyPath(QStringLiteral("role.name"));
            if (!isNullValue(role)) object["role"] = utf8(role.toString());
        }
        if (credit == writer || credit == artist) object["primary"] = true;
        credits.push_back(std::move(object));
    }
    return credits;
}

}  // namespace

std::optional<QString> ComicBookJSONExtensions::getJSONStringFromInfoWithModtime(
    const ManagedObject* comic, const std::optional<QDateTime>& modtime, const std::optional<QString>& previousRecord) {
    if (!comic) return std::nullopt;
    json record = json::object();
    if (previousRecord) {
        // A previous record that does not parse adds nothing and does not stop the new one from
        // being written.
        if (const std::optional<json> previous = parseObject(*previousRecord)) {
            for (auto it = previous->begin(); it != previous->end(); ++it)
                if (QString::fromStdString(it.key()).toLower().startsWith(QLatin1String("x-")))
                    record[it.key()] = it.value();
        }
    }

    // Built from the comic alone: nothing inside the previous record's info object is carried
    // over, only top-level keys are.
    json info = json::object();
    for (const TextField& f : kTextFields) {
        const QVariant v = comic->valueForKey(QString::fromLatin1(f.comicKey));
        if (!isNullValue(v)) info[f.recordKey] = utf8(v.toString());
    }
    for (const ReferenceField& f : kReferenceFields) {
        const QVariant name = comic->valueForKeyPath(QString::fromLatin1(f.key) + QStringLiteral(".name"));
        if (!isNullValue(name)) info[f.key] = utf8(name.toString());
    }
    writeInteger(comic, info, kRating);
    writeInteger(comic, info, kVolume);
    writeInteger(comic, info, kVolumeOf);
    // Takes the label and not the computed "issue" number, which would reduce "12a" to 12.
    const QVariant issue = comic->valueForKey(QStringLiteral("issueLabel"));
    if (!isNullValue(issue)) info["issue"] = utf8(issue.toString());
    writeInteger(comic, info, kIssueOf);
    const QDateTime published = comic->valueForKey(QStringLiteral("datePublished")).toDateTime();
    if (published.isValid()) {
        // Taken in UTC to match readPublicationDate, which stores midnight UTC; a local date could
        // name a different day, month or year.
        const QDate date = published.toUTC().date();
        info["publicationMonth"] = date.month();
        info["publicationYear"] = date.year();
    }
    json tags = json::array();
    for (const ManagedObject* tag : comic->objectsForKey(QStringLiteral("tags"))) {
        const QVariant name = tag->valueForKey(QStringLiteral("name"));
        if (!isNullValue(name)) tags.push_back(utf8(name.toString()));
    }
    // An empty list is left out, and the same goes for credits. Since readTags clears the tags on
    // an empty list but ignores a missing key, reading this record back leaves existing tags in
    // place.
    if (!tags.empty()) info["tags"] = std::move(tags);
    json credits = creditsOf(comic);
    if (!credits.empty()) info["credits"] = std::move(credits);

    // An invalid time counts as absent, so the record is stamped with the present time.
    const QDateTime stamp = modtime && modtime->isValid() ? *modtime : QDateTime::currentDateTimeUtc();
    // None of the three keys set here begins with "x-", so they cannot overwrite one kept from the
    // previous record.
    record["appID"] = utf8(comicMetadataAppID());
    record["lastModified"] = utf8(dateText(stamp));
    record[kInfoKey] = std::move(info);
    return writeComicMetadataJSON(record);
}

void ComicBookJSONExtensions::updateInfoFromJSONString(ManagedObject* comic, const QString& text) {
    if (!comic) return;
    const std::optional<json> record = parseObject(text);
    if (!record) return;
    // The stamp is taken over before the info object is looked at, so a record without usable info
    // still updates it.
    if (const std::optional<QDateTime> stamp = lastModifiedOf(*record))
        comic->setValueForKey(QStringLiteral("lastModifiedMetadata"), *stamp);
    const json* info = member(*record, kInfoKey);
    if (!info || !info->is_object()) return;

    for (const TextField& f : kTextFields)
        if (const std::optional<QString> v = textOf(*info, f.recordKey)) comic->setValueForKey(QString::fromLatin1(f.comicKey), *v);
    // The comic's current name goes along with the new one, and is empty when nothing is set. A
    // record without the key leaves the reference untouched.
    for (const ReferenceField& f : kReferenceFields) {
        const std::optional<QString> name = textOf(*info, f.key);
        if (!name) continue;
        const QString key = QString::fromLatin1(f.key);
        TSRUtilities::updateObject(comic, key, QString::fromLatin1(f.entity),
                                   comic->valueForKeyPath(key + QStringLiteral(".name")).toString(), *name,
                                   comic->managedObjectContext());
    }
    setInteger(comic, *info, kRating);
    setInteger(comic, *info, kVolume);
    setInteger(comic, *info, kVolumeOf);
    readIssue(comic, *info);
    setInteger(comic, *info, kIssueOf);
    readPublicationDate(comic, *info);
    // Tags and credits are replaced as whole lists, unlike the single fields above, which change
    // one at a time.
    readTags(comic, *info);
    readCredits(comic, *info);
}

// Parses the whole text but touches no comic; text that is not an object and a record without a
// usable stamp both give an absent result.
std::optional<QDateTime> ComicBookJSONExtensions::lastModifiedTimeOfJSONString(const QString& text) {
    const std::optional<json> record = parseObject(text);
    if (!record) return std::nullopt;
    return lastModifiedOf(*record);
}

const QStringList& ComicBookJSONExtensions::infoKeyPaths() {
    // "issue" is computed from "issueLabel" in ComicBook, and both are listed, so one change of
    // the label can reach an observer under two paths.
    static const QStringList paths{"title",    "series",     "publisher",     "genre",         "language", "country",
                                   "comments", "volume",     "volumeOf",      "issue",         "issueLabel", "issueOf",
                                   "datePublished", "credits", "primaryWriter", "primaryArtist", "tags",   "rating"};
    return paths;
}

const void* ComicBookJSONExtensions::infoObserverContext() { return kObserverContext; }

void ComicBookJSONExtensions::addInfoObserver(ManagedObject* comic, const void* observer, KeyValueObserverFn callback) {
    if (!comic) return;
    // One registration is made per path, all with the same observer and context pointers;
    // removeInfoObserver needs that same observer to find them again.
    for (const QString& path : infoKeyPaths()) comic->addObserver(observer, path, callback, kObserverContext);
}

void ComicBookJSONExtensions::removeInfoObserver(ManagedObject* comic, const void* observer) {
    if (!comic) return;
    // Stopping at the first failure relies on both loops walking the same list: when nothing was
    // registered, the first path already ends the removal.
    for (const QString& path : infoKeyPaths())
        if (!comic->removeObserver(observer, path, kObserverContext)) return;
}

}  // namespace vlm
