// labels: metadata library
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LibraryStore.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicMetadataFormat.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {
namespace {

using json = nlohmann::json;
using J = ComicBookJSONExtensions;
using test::insertComic;
using test::LibraryStore;

// Fixed to UTC so that expected dates do not depend on the time zone of the machine. The time
// defaults to midnight.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A missing text fails the test but gives a null value, so the caller goes on without reading an
// empty optional. Text that is not JSON makes json::parse throw, which also fails the test.
json parse(const std::optional<QString>& text) {
    EXPECT_TRUE(text);
    return text ? json::parse(text->toStdString()) : json();
}

// The person is a QVariant so that a test can pass a null one for a credit without a person. An
// empty role adds no Role record at all; any other inserts a new one on each call, even for a name
// used before.
ManagedObject* addCredit(ManagedObjectContext& c, ManagedObject* comic, const QVariant& person, const QString& role) {
    ManagedObject* credit = c.insertNewObject("Credit");
    credit->setValueForKey("person", person);
    if (!role.isEmpty()) {
        ManagedObject* r = c.insertNewObject("Role");
        r->setValueForKey("name", role);
        credit->setValueForKey("role", r->selfValue());
    }
    comic->addObject("credits", credit);
    return credit;
}

// Series, publisher, genre and the like are records of their own that the comic points to, which
// is why the tests read them through paths such as series.name.
void setReference(ManagedObjectContext& c, ManagedObject* comic, const QString& key, const QString& entity,
                  const QString& name) {
    ManagedObject* r = c.insertNewObject(entity);
    r->setValueForKey("name", name);
    comic->setValueForKey(key, r->selfValue());
}

// A comic with every recorded field set, as the reading table's starting point.
ManagedObject* fullComic(ManagedObjectContext& c) {
    // The old values differ from the ones the reading cases set, so a field left alone can be told
    // from one that was written.
    ManagedObject* comic = insertComic(c, "Old title");
    comic->setValueForKey("comments", "Old comments");
    setReference(c, comic, "series", "Series", "Old series");
    setReference(c, comic, "publisher", "Publisher", "Old publisher");
    setReference(c, comic, "genre", "Genre", "Old genre");
    setReference(c, comic, "language", "Language", "Old language");
    setReference(c, comic, "country", "Country", "Old country");
    comic->setValueForKey("rating", 2);
    comic->setValueForKey("volume", 1);
    comic->setValueForKey("volumeOf", 9);
    comic->setValueForKey("issueLabel", "1");
    comic->setValueForKey("issueOf", 50);
    // A record carries a year and a month but no day. This date is written as publicationYear 2000
    // and publicationMonth 1.
    comic->setValueForKey("datePublished", utc(2000, 1, 2));
    ManagedObject* tag = c.insertNewObject("Tag");
    tag->setValueForKey("name", "old tag");
    comic->addObject("tags", tag);
    // A single credit makes the counts telling: 1 means the old list was left alone, 0 means it
    // was emptied.
    addCredit(c, comic, "Old person", "Writer");
    return comic;
}

// Takes the bare members and puts them inside the info block: "rating":4 becomes
// {"ComicBookInfo/1.0":{"rating":4}}. The text goes in unchecked, so a case can hold any JSON
// value.
QString record(const char* infoMember) {
    return QStringLiteral("{\"ComicBookInfo/1.0\":{%1}}").arg(QString::fromUtf8(infoMember));
}

// One row of the reading table. The path @tags is not a key path but a marker that the test loop
// hands to tagNames.
struct ReadCase {
    const char* info;     // the members of the info block
    const char* keyPath;  // what to look at on the comic
    QVariant expected;    // its value afterwards
};

// Sorted, so that the order in which the comic gives its tags does not matter. No tags give an
// empty string.
QVariant tagNames(ManagedObject* comic) {
    QStringList names;
    for (ManagedObject* t : comic->objectsForKey("tags")) names << t->valueForKey("name").toString();
    names.sort();
    return names.join(',');
}

// Each case reads one small record into a full comic and looks at one path. In general a null, or
// a value that cannot be converted, leaves the old value, while an empty string or an empty list
// is a real value and replaces it.
TEST(ComicBookJSON, ReadsEachFieldPresentAbsentNullOrOfTheWrongType) {
    // Numbers are cut and clamped: rating 3.7 gives 3, 9 gives 5 and -2 gives 0, and volume
    // 99999999999 stops at 2147483647. Text counts if it begins with a number, so " 12 of 20"
    // gives 12. A date needs both a non-zero year and a month; month 13 becomes 12 and 0 becomes
    // 1. Two credit cases expect 1 for different reasons: an object in place of a list keeps the
    // old credit, while the mixed list drops three stray elements and keeps P.
    const ReadCase cases[] = {
        {R"("title":"New")", "title", "New"},
        {R"("title":"")", "title", ""},
        {R"("title":null)", "title", "Old title"},
        {R"("title":5)", "title", "Old title"},
        {R"("comments":"Line 1\nLine 2")", "comments", "Line 1\nLine 2"},
        {R"("comments":["x"])", "comments", "Old comments"},
        {R"("series":" New series ")", "series.name", "New series"},
        {R"("series":null)", "series.name", "Old series"},
        {R"("series":{"name":"x"})", "series.name", "Old series"},
        {R"("publisher":"P")", "publisher.name", "P"},
        {R"("genre":"G")", "genre.name", "G"},
        {R"("language":"L")", "language.name", "L"},
        {R"("country":"C")", "country.name", "C"},
        {R"("country":false)", "country.name", "Old country"},
        {R"("rating":4)", "rating", 4},
        {R"("rating":3.7)", "rating", 3},
        {R"("rating":"4")", "rating", 4},
        {R"("rating":9)", "rating", 5},
        {R"("rating":-2)", "rating", 0},
        {R"("rating":1e300)", "rating", 5},
        {R"("rating":"many")", "rating", 2},
        {R"("rating":true)", "rating", 2},
        {R"("rating":null)", "rating", 2},
        {R"("volume":3)", "volume", 3},
        {R"("volume":99999999999)", "volume", 2147483647},
        {R"("volume":-99999999999999999999)", "volume", -2147483647 - 1},
        {R"("volume":" 12 of 20")", "volume", 12},
        {R"("volume":{})", "volume", 1},
        {R"("numberOfVolumes":4)", "volumeOf", 4},
        {R"("numberOfVolumes":"x")", "volumeOf", 9},
        {R"("issue":7)", "issueLabel", "7"},
        {R"("issue":"7a")", "issueLabel", "7a"},
        {R"("issue":7.0)", "issueLabel", "7"},
        {R"("issue":7.5)", "issueLabel", "7.5"},
        {R"("issue":null)", "issueLabel", "1"},
        {R"("issue":[7])", "issueLabel", "1"},
        {R"("numberOfIssues":12)", "issueOf", 12},
        {R"("numberOfIssues":"12")", "issueOf", 12},
        {R"("numberOfIssues":null)", "issueOf", 50},
        {R"("publicationYear":2013,"publicationMonth":5)", "datePublished", utc(2013, 5, 2)},
        {R"("publicationYear":"1986","publicationMonth":9.0)", "datePublished", utc(1986, 9, 2)},
        {R"("publicationYear":2013,"publicationMonth":13)", "datePublished", utc(2013, 12, 2)},
        {R"("publicationYear":2013,"publicationMonth":0)", "datePublished", utc(2013, 1, 2)},
        {R"("publicationYear":2013)", "datePublished", utc(2000, 1, 2)},
        {R"("publicationMonth":5)", "datePublished", utc(2000, 1, 2)},
        {R"("publicationYear":0,"publicationMonth":5)", "datePublished", utc(2000, 1, 2)},
        {R"("publicationYear":"soon","publicationMonth":5)", "datePublished", utc(2000, 1, 2)},
        {R"("publicationYear":2013,"publicationMonth":null)", "datePublished", utc(2000, 1, 2)},
        {R"("tags":["b","a"])", "@tags", "a,b"},
        {R"("tags":[])", "@tags", ""},
        {R"("tags":["a",1,null,{"x":1}])", "@tags", "a"},
        {R"("tags":"a")", "@tags", "old tag"},
        {R"("tags":null)", "@tags", "old tag"},
        {R"("credits":[])", "credits.@count", 0},
        {R"("credits":{"person":"x"})", "credits.@count", 1},
        {R"("credits":[1,"x",null,{"person":"P"}])", "credits.@count", 1},
        {R"("other":1)", "title", "Old title"},
    };
    LibraryStore store;
    for (const ReadCase& c : cases) {
        // Nothing is saved in this test, so the rollback removes the comic of the previous case
        // and one store serves the whole table.
        store.context().rollback();
        ManagedObject* comic = fullComic(store.context());
        J::updateInfoFromJSONString(comic, record(c.info));
        const QString path = QString::fromUtf8(c.keyPath);
        const QVariant actual = path == "@tags" ? tagNames(comic) : comic->valueForKeyPath(path);
        // Compares by the type of the expected value: dates as moments, integers as numbers
        // whatever integer type the model stores, and the rest as text.
        if (c.expected.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(actual.toDateTime(), c.expected.toDateTime()) << c.info;
        else if (c.expected.typeId() == QMetaType::Int)
            EXPECT_EQ(actual.toLongLong(), c.expected.toLongLong()) << c.info;
        else
            EXPECT_EQ(actual.toString(), c.expected.toString()) << c.info;
        // Whatever one key held, the comic's other fields stay.
        if (path != "title") {
            EXPECT_EQ(comic->valueForKey("title").toString(), "Old title") << c.info;
        }
    }
}

// Checks the writer from both ends, a comic with nothing set and one with everything set, and then
// reads the full record back into another comic.
TEST(ComicBookJSON, WritesEachFieldOnlyWhenPresent) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    // Inserted directly, since insertComic would give it a title and the title would then be
    // written.
    ManagedObject* empty = c.insertNewObject("ComicBook");
    const json bare = parse(J::getJSONStringFromInfoWithModtime(empty, utc(2013, 4, 5), std::nullopt));
    // Only the rating, which every comic has (0 unless set), is written.
    EXPECT_EQ(bare["ComicBookInfo/1.0"], json::parse(R"({"rating":0})"));

    ManagedObject* comic = fullComic(c);
    const json info = parse(J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5), std::nullopt))["ComicBookInfo/1.0"];
    // The publication date gives only month 1 and year 2000; the day is not written. The credit
    // has no "primary" key because no primary was set on the comic.
    const json expected = json::parse(R"({
        "title":"Old title","comments":"Old comments","series":"Old series","publisher":"Old publisher",
        "genre":"Old genre","language":"Old language","country":"Old country","rating":2,"volume":1,
        "numberOfVolumes":9,"issue":"1","numberOfIssues":50,"publicationMonth":1,"publicationYear":2000,
        "tags":["old tag"],"credits":[{"person":"Old person","role":"Writer"}]})");
    EXPECT_EQ(info, expected);
    // The JSON library treats 2 and 2.0 as equal, so the comparison above would not notice a
    // rating written as a float.
    EXPECT_TRUE(info["rating"].is_number_integer());

    // What was written reads back into an empty comic unchanged.
    ManagedObject* copy = insertComic(c, "");
    J::updateInfoFromJSONString(copy, J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5), std::nullopt).value());
    // Comparing a second writing covers all recorded fields at once, without a check for each on
    // the copy.
    EXPECT_EQ(parse(J::getJSONStringFromInfoWithModtime(copy, utc(2013, 4, 5), std::nullopt))["ComicBookInfo/1.0"],
              expected);
    // The stamp passed when writing comes back as the copy's own modification time.
    EXPECT_EQ(copy->valueForKey("lastModifiedMetadata").toDateTime(), utc(2013, 4, 5));
}

TEST(ComicBookJSON, GoldenCompactRecord) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = insertComic(c, QString::fromUtf8("Tëst \"q\" \\ /\n\t\x01"));
    comic->setValueForKey("rating", 3);
    comic->setValueForKey("issueLabel", "12a");
    comic->setValueForKey("datePublished", utc(2013, 5, 2));
    ManagedObject* tag = c.insertNewObject("Tag");
    tag->setValueForKey("name", "ñ");
    comic->addObject("tags", tag);
    // Making this credit the primary writer is what adds "primary":true to it in the expected
    // text.
    comic->setValueForKey("primaryWriter", addCredit(c, comic, "A", "Writer")->selfValue());
    // The extra 900 milliseconds must be cut off, not rounded: 17:03:21.9 is written as 17:03:21.
    const auto text = J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5, 17, 3, 21).addMSecs(900), std::nullopt);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toStdString(),
              R"({"ComicBookInfo/1.0":{"credits":[{"person":"A","primary":true,"role":"Writer"}],"issue":"12a",)"
              R"("publicationMonth":5,"publicationYear":2013,"rating":3,"tags":["ñ"],)"
              R"("title":"Tëst \"q\" \\ /\n\t\u0001"},"appID":"Vellumine/5.0","lastModified":"2013-04-05 17:03:21 +0000"})");
}

TEST(ComicBookJSON, DatesWithOffsetsAndFormsThatGiveNoDate) {
    // The offset is subtracted to reach UTC: 17:03:21 +0200 is 15:03:21, and -0130 gives 18:33:21.
    // Half past midnight on 1 January at +0100 falls in the previous year. The refused forms
    // include a missing offset, a trailing space, 30 February and hour 24. The number 1365181401
    // is the same moment as the first row in seconds, but a stamp must be text.
    const struct {
        const char* lastModified;  // JSON value text
        QDateTime expected;        // invalid: no date
    } cases[] = {
        {R"("2013-04-05 17:03:21 +0000")", utc(2013, 4, 5, 17, 3, 21)},
        {R"("2013-04-05 17:03:21 +0200")", utc(2013, 4, 5, 15, 3, 21)},
        {R"("2013-04-05 17:03:21 -0130")", utc(2013, 4, 5, 18, 33, 21)},
        {R"("2013-01-01 00:30:00 +0100")", utc(2012, 12, 31, 23, 30, 0)},
        {R"("2013-04-05T17:03:21Z")", {}},
        {R"("2013-04-05 17:03:21")", {}},
        {R"("2013-04-05 17:03:21 +0000 ")", {}},
        {R"("2013-02-30 17:03:21 +0000")", {}},
        {R"("2013-04-05 24:00:00 +0000")", {}},
        {R"("")", {}},
        {R"(1365181401)", {}},
        {R"(null)", {}},
    };
    for (const auto& c : cases) {
        const QString text = QStringLiteral("{\"lastModified\":%1,\"ComicBookInfo/1.0\":{\"title\":\"T\"}}")
                                 .arg(QString::fromUtf8(c.lastModified));
        const auto stamp = J::lastModifiedTimeOfJSONString(text);
        // An empty result is what marks a stamp that cannot be read; the reader does not fall back
        // to another date.
        EXPECT_EQ(stamp.has_value(), c.expected.isValid()) << c.lastModified;
        if (stamp && c.expected.isValid()) {
            EXPECT_EQ(*stamp, c.expected) << c.lastModified;
        }

        // Reading takes the stamp when there is one and the fields either way.
        LibraryStore store;
        ManagedObject* comic = insertComic(store.context(), "Old");
        // An older stamp is set first, so that a record without a usable date can be seen to leave
        // it alone rather than clear it.
        comic->setValueForKey("lastModifiedMetadata", utc(2001, 1, 1));
        J::updateInfoFromJSONString(comic, text);
        EXPECT_EQ(comic->valueForKey("lastModifiedMetadata").toDateTime(),
                  c.expected.isValid() ? c.expected : utc(2001, 1, 1))
            << c.lastModified;
        EXPECT_EQ(comic->valueForKey("title").toString(), "T");
    }
    // The stamp is looked up as a member of the outermost object, so a date inside a list is not
    // found, and text that is not JSON gives no date either.
    EXPECT_FALSE(J::lastModifiedTimeOfJSONString("[\"2013-04-05 17:03:21 +0000\"]"));
    EXPECT_FALSE(J::lastModifiedTimeOfJSONString("not json"));

    // No date given: now, in UTC with +0000, whole seconds.
    LibraryStore store;
    ManagedObject* comic = insertComic(store.context(), "A");
    // The written stamp has whole seconds and may lie up to 999 milliseconds before the moment it
    // was taken. Made at 12:00:00.700 it reads 12:00:00, which would seem too early without this
    // allowance.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    const json written = parse(J::getJSONStringFromInfoWithModtime(comic, std::nullopt, std::nullopt));
    const QString stamp = QString::fromStdString(written["lastModified"].get<std::string>());
    // Ten characters of date, eight of time, five of offset and two spaces make 25.
    EXPECT_EQ(stamp.size(), 25);
    EXPECT_TRUE(stamp.endsWith(" +0000"));
    // Reads the stamp back with the program's own reader, which ties the written form to the
    // accepted one.
    const auto when = J::lastModifiedTimeOfJSONString(QString::fromStdString(written.dump()));
    ASSERT_TRUE(when);
    EXPECT_GE(*when, before);
    EXPECT_LE(*when, QDateTime::currentDateTimeUtc());
}

// Writing over an existing record keeps the top-level keys that begin with x- in either case, with
// their values as they were, and drops other foreign keys such as "extra".
TEST(ComicBookJSON, KeepsXKeysAndReplacesAnotherProgramsKeys) {
    LibraryStore store;
    ManagedObject* comic = insertComic(store.context(), "A");
    // The info block is rebuilt from the comic, not merged: their series "S" is gone afterwards
    // because this comic has none. The block spelled in lower case is dropped like any unknown
    // key.
    const QString previous = R"({"appID":"ComicBookLover/888","lastModified":"1999-01-01 00:00:00 +0000",)"
                             R"("x-ComicInfoXML":{"Characters":["a","b"],"Web":"w"},"X-Other":[1,2.5,null],)"
                             R"("comicbookinfo/1.0":{"title":"x"},"extra":true,)"
                             R"("ComicBookInfo/1.0":{"title":"Their title","series":"S"}})";
    const json written = parse(J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5), previous));
    const json expected = json::parse(R"({"appID":"Vellumine/5.0","lastModified":"2013-04-05 00:00:00 +0000",
        "x-ComicInfoXML":{"Characters":["a","b"],"Web":"w"},"X-Other":[1,2.5,null],
        "ComicBookInfo/1.0":{"title":"A","rating":0}})");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written["appID"], comicMetadataAppID().toStdString());

    // A previous text that is not a JSON object has nothing to carry over. That includes the valid
    // JSON string "x-a", which only looks like a key to keep.
    for (const char* junk : {"not json", "[1,2]", "\"x-a\"", ""}) {
        const json plain = parse(J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5), QString::fromUtf8(junk)));
        // The three keys are appID, lastModified and the info block.
        EXPECT_EQ(plain.size(), 3u) << junk;
    }
}

// Covers both directions: how a primary credit is written, and which credits in a record become
// the comic's primary writer or artist.
TEST(ComicBookJSON, PrimaryCredits) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = insertComic(c, "A");
    ManagedObject* writer = addCredit(c, comic, "W", "Writer");
    addCredit(c, comic, "P", "Penciller");
    // Has a role but no person. It is written as an empty object and its role is lost, yet it
    // still counts as one of the three credits.
    addCredit(c, comic, QVariant(), "Inker");
    comic->setValueForKey("primaryWriter", writer->selfValue());
    const json credits = parse(J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5), std::nullopt))
                             ["ComicBookInfo/1.0"]["credits"];
    ASSERT_EQ(credits.size(), 3u);
    int primaries = 0, empties = 0;
    for (const json& credit : credits) {
        if (credit.contains("primary")) {
            ++primaries;
            EXPECT_EQ(credit, json::parse(R"({"person":"W","role":"Writer","primary":true})"));
        }
        if (credit.empty()) ++empties;  // no person: neither person nor role
    }
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(empties, 1);

    // A credit becomes primary only if its flag is the JSON value true, not "true" or 1, and its
    // role is spelled exactly Writer or Artist. Of two primary writers the later one wins, so W1
    // and W2 give W2. The two roles do not affect each other, whatever their order.
    const struct {
        const char* credits;
        const char* writer;  // person of primaryWriter, "" for none
        const char* artist;
    } cases[] = {
        {R"([{"person":"W","role":"Writer","primary":true}])", "W", ""},
        {R"([{"person":"A","role":"Artist","primary":true}])", "", "A"},
        {R"([{"person":"P","role":"Penciller","primary":true}])", "", ""},
        {R"([{"person":"W","role":"writer","primary":true}])", "", ""},
        {R"([{"person":"W","role":"Writer","primary":"true"}])", "", ""},
        {R"([{"person":"W","role":"Writer","primary":1}])", "", ""},
        {R"([{"person":"W","role":"Writer","primary":false}])", "", ""},
        {R"([{"person":"W1","role":"Writer","primary":true},{"person":"W2","role":"Writer","primary":true}])", "W2", ""},
        {R"([{"person":"A","role":"Artist","primary":true},{"person":"W","role":"Writer","primary":true}])", "W", "A"},
        {R"([])", "", ""},
    };
    for (const auto& k : cases) {
        // The same comic takes all the cases in turn, so each one must also clear the primaries of
        // the case before: the final empty list follows one that set both W and A.
        J::updateInfoFromJSONString(comic, QStringLiteral("{\"ComicBookInfo/1.0\":{\"credits\":%1}}").arg(k.credits));
        EXPECT_EQ(comic->valueForKeyPath("primaryWriter.person").toString(), k.writer) << k.credits;
        EXPECT_EQ(comic->valueForKeyPath("primaryArtist.person").toString(), k.artist) << k.credits;
        // A primary is always one of the comic's own credits.
        for (const char* key : {"primaryWriter", "primaryArtist"}) {
            ManagedObject* p = comic->objectForKey(key);
            if (!p) continue;
            const auto own = comic->objectsForKey("credits");
            // Compares the objects themselves, not their names, so a primary that still pointed to
            // a replaced credit of the same person would be caught.
            EXPECT_NE(std::find(own.begin(), own.end(), p), own.end()) << k.credits;
        }
    }
    // The old credits are gone from the store, not only from the comic.
    c.processPendingChanges();
    // The last case was an empty list, so no credit should be left, neither from the cases nor
    // from the three added at the start.
    EXPECT_EQ(c.countForFetchRequest(FetchRequest("Credit")), 0);
}

// Series, genres and the like are looked up by name and shared between comics, and such a record
// goes with a save once no comic uses it.
TEST(ComicBookJSON, ReferenceRecordsAreSharedAndAbandonedOnesGo) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* a = insertComic(c, "A");
    ManagedObject* b = insertComic(c, "B");
    J::updateInfoFromJSONString(a, record(R"("series":"S","genre":"G")"));
    J::updateInfoFromJSONString(b, record(R"("series":"S")"));
    // Equal pointers: the second comic got the record the first one made, not a new one of the
    // same name.
    EXPECT_EQ(a->objectForKey("series"), b->objectForKey("series"));
    ASSERT_TRUE(c.save());
    // Blanks clear; the series stays while B still uses it.
    J::updateInfoFromJSONString(a, record(R"("series":" \n ")"));
    // The name is trimmed before use, so a space and a line break count as empty and clear the
    // reference.
    EXPECT_FALSE(a->objectForKey("series"));
    ASSERT_TRUE(c.save());
    // Comic B still points to the series, so A letting go of it must not remove it.
    EXPECT_EQ(c.countForFetchRequest(FetchRequest("Series")), 1);
    J::updateInfoFromJSONString(b, record(R"("series":"")"));
    ASSERT_TRUE(c.save());
    EXPECT_EQ(c.countForFetchRequest(FetchRequest("Series")), 0);
    // A still uses its genre, which shows that the clean-up takes abandoned records and not all
    // reference records.
    EXPECT_EQ(c.countForFetchRequest(FetchRequest("Genre")), 1);
}

TEST(ComicBookJSON, ARecordFromAnotherReader) {
    // Another program's record: its own key order, keys we do not know,
    // numbers written as floats, stray elements.
    const QString theirs = QString::fromUtf8(R"({
      "x-theirs": {"id": 17},
      "ComicBookInfo/1.0": {
        "numberOfIssues": 12.0, "rating": 4.0, "volume": 2.0, "issue": 3.0,
        "credits": [{"role": "Artist", "primary": true, "person": "B", "since": 1999},
                    "junk", {"person": "C"}, {"role": "Writer"}],
        "publicationYear": 1986.0, "publicationMonth": 9.0,
        "title": "T", "unknownKey": {"deep": [1, [2, [3]]]}, "tags": ["x", "y"]
      },
      "lastModified": "2013-04-05 17:03:21 -0500",
      "appID": "ComicBookLover/888"
    })");
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = insertComic(c, "Old");
    // Reads on top of a comic that has only a title, so the values checked below come from the
    // foreign record.
    J::updateInfoFromJSONString(comic, theirs);
    EXPECT_EQ(comic->valueForKey("title").toString(), "T");
    EXPECT_EQ(comic->valueForKey("rating").toLongLong(), 4);
    EXPECT_EQ(comic->valueForKey("volume").toLongLong(), 2);
    EXPECT_EQ(comic->valueForKey("issueOf").toLongLong(), 12);
    // Issue numbers are kept as text, and 3.0 must become "3" and not "3.0".
    EXPECT_EQ(comic->valueForKey("issueLabel").toString(), "3");
    // The record names no day; the resulting date falls on the 2nd of the month at midnight UTC.
    EXPECT_EQ(comic->valueForKey("datePublished").toDateTime(), utc(1986, 9, 2));
    // An offset of -0500 means five hours are added: 17:03:21 becomes 22:03:21 UTC.
    EXPECT_EQ(comic->valueForKey("lastModifiedMetadata").toDateTime(), utc(2013, 4, 5, 22, 3, 21));
    EXPECT_EQ(tagNames(comic), "x,y");
    // Of the four elements only the string "junk" is left out. The credit without a role and the
    // one without a person both count.
    EXPECT_EQ(comic->valueForKeyPath("credits.@count").toLongLong(), 3);
    EXPECT_EQ(comic->valueForKeyPath("primaryArtist.person").toString(), "B");
    // Shows that the incomplete credits do not stop the comic from being saved.
    ASSERT_TRUE(c.save());

    // Written back over their record, only the x- key of theirs survives.
    const json mine = parse(J::getJSONStringFromInfoWithModtime(comic, utc(2013, 4, 5), theirs));
    EXPECT_EQ(mine["x-theirs"], json::parse(R"({"id":17})"));
    EXPECT_EQ(mine["appID"], "Vellumine/5.0");
    EXPECT_FALSE(mine["ComicBookInfo/1.0"].contains("unknownKey"));
}

// Each input that could carry a title says "New", so even a partial read before the refusal would
// show as a changed title.
TEST(ComicBookJSON, TextThatIsNoRecordChangesNothing) {
    // Well-formed JSON with 200 lists inside one another, refused for its depth alone.
    std::string deep = "{\"ComicBookInfo/1.0\":{\"title\":\"New\",\"x\":";
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}}";
    // The filler string alone has kMaxRecordBytes characters, so with the text around it the
    // record is over the limit while still being valid JSON.
    std::string big = "{\"ComicBookInfo/1.0\":{\"title\":\"New\",\"x\":\"" + std::string(kMaxRecordBytes, 'a') + "\"}}";
    // Among the rest are a proper record wrapped in a list, an info block that is a string, and a
    // record whose last brace is missing.
    const std::string inputs[] = {deep, big, "not json", "[{\"ComicBookInfo/1.0\":{\"title\":\"New\"}}]",
                                  "{\"ComicBookInfo/1.0\":\"title\"}", "{\"ComicBookInfo/1.0\":{\"title\":\"New\"}",
                                  "", "\xff\xfe"};
    for (const std::string& input : inputs) {
        LibraryStore store;
        ManagedObject* comic = fullComic(store.context());
        J::updateInfoFromJSONString(comic, QString::fromStdString(input));
        EXPECT_EQ(comic->valueForKey("title").toString(), "Old title") << input.substr(0, 60);
        EXPECT_EQ(tagNames(comic), "old tag");
    }
    // A valid stamp without an info block changes the stamp alone.
    LibraryStore store;
    // The stamp is read on its own, so a record does not need an info block for its date to count.
    ManagedObject* comic = fullComic(store.context());
    J::updateInfoFromJSONString(comic, R"({"lastModified":"2013-04-05 17:03:21 +0000"})");
    EXPECT_EQ(comic->valueForKey("lastModifiedMetadata").toDateTime(), utc(2013, 4, 5, 17, 3, 21));
    EXPECT_EQ(comic->valueForKey("title").toString(), "Old title");
}

// Registers for all the recorded fields at once and checks which changes are reported, under which
// context, and that removal ends the reports.
TEST(ComicBookJSON, InfoObservers) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = insertComic(c, "A");
    // Adding a recorded field, or taking one away, changes this number.
    EXPECT_EQ(J::infoKeyPaths().size(), 18);
    // Only the address of this variable matters: it is the identity that removeInfoObserver later
    // has to match.
    int observer = 0;
    QStringList heard;
    J::addInfoObserver(comic, &observer, [&](const KeyValueChange& change) {
        EXPECT_EQ(change.context, J::infoObserverContext());
        EXPECT_STREQ(static_cast<const char*>(change.context), "JSON");
        heard << change.keyPath;
    });
    comic->setValueForKey("title", "B");
    // One assignment gives two reports, for issueLabel and for the issue value derived from it.
    comic->setValueForKey("issueLabel", "2");  // "issue" follows its label
    comic->setValueForKey("readingCount", 3);  // not a recorded field
    J::updateInfoFromJSONString(comic, record(R"("tags":["t"])"));
    // Sorted because the order of the reports is not what is checked. Each name appears once, so a
    // field reported twice would fail as well, and the record with only tags reports nothing else.
    heard.sort();
    EXPECT_EQ(heard, (QStringList{"issue", "issueLabel", "tags", "title"}));

    // Needs the same comic and the same observer address as the registration.
    J::removeInfoObserver(comic, &observer);
    heard.clear();
    comic->setValueForKey("title", "C");
    EXPECT_TRUE(heard.isEmpty());
    // Removing again, or an observer never registered, is quiet.
    J::removeInfoObserver(comic, &observer);
    int stranger = 0;
    J::removeInfoObserver(comic, &stranger);
    // A null comic is accepted too, so a caller need not check for one before letting go.
    J::removeInfoObserver(nullptr, &stranger);
}

}  // namespace
}  // namespace vlm
