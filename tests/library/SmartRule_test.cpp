// labels: lists
// Rule translation into predicates, evaluated against small in-memory comics
// (dictionaries with the keys and links the records answer), in a time zone
// west of UTC with a fixed clock; rule collections and their archives.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <ctime>

#include "library/SmartGroupRules.h"
#include "library/SmartRule.h"
#include "library/SmartRuleCollection.h"
#include "platform/Archiver.h"
#include "SmartRuleFixture.h"

namespace vlm {
namespace {

using test::ScopedTimeZone;
using test::comicsMatching;

// The result depends on the TZ in force when it is called, so the tests build their tables inside
// the test body, after the fixture or an inner scope has set the zone.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int sec = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, sec, ms), Qt::LocalTime);
}
// Unlike local(), this gives the same instant in every zone, as the publication dates need.
QDateTime utc(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

QVariantMap named(const QString& name) { return {{"name", name}}; }
// Builds a to-many relation: a list of records that each have a name, which is what a path such as
// tags.name walks through.
QVariantList names(std::initializer_list<const char*> list) {
    QVariantList out;
    for (const char* n : list) out.push_back(named(QString::fromUtf8(n)));
    return out;
}

// Five comics; every rule below is checked by which of them it matches.
QVariantList comics() {
    // c1 has a value for nearly every path the rules use. Its series contains a real asterisk, and
    // its archive is 3000 * 1048576 + 1 = 3145728001 bytes, one byte over 3000 megabytes.
    QVariantMap c1{{"id", "c1"}, {"title", "Batman"}, {"series", named("Dark*Knight")},
                   {"tags", names({"Manga", "noir"})}, {"credits", QVariantList{QVariantMap{{"person", "Bob Kane"}}}},
                   {"pages", QVariantList{QVariantMap{{"bookmark", named("Fight")}}, QVariantMap{}}},
                   {"manualGroupMembers", QVariantList{QVariantMap{{"group", named("Favourites")}}}},
                   {"language", named("English")}, {"archiveTypeShortLabel", "CBZ"},
                   {"docInfo", QVariantMap{{"url", "/comics/batman.cbz"}}},
                   {"rating", 4}, {"volume", 2}, {"issueLabel", "12"}, {"issue", 12}, {"readingCount", 3},
                   {"archiveSize", qint64(3145728001)}, {"datePublished", utc(2012, 3, 1)}};
    // c2 is the near miss for c1: its series has a space where c1 has the asterisk, and its
    // archive is exactly 3000 megabytes. It has issue 0 but no issue label, which the issue rules
    // must tell apart from a real issue 0.
    QVariantMap c2{{"id", "c2"}, {"title", "Superman"}, {"series", named("Dark Knight")},
                   {"tags", names({"hero"})}, {"rating", 2}, {"volume", 3}, {"issue", 0}, {"readingCount", 0},
                   {"archiveSize", qint64(3145728000)}, {"datePublished", utc(2012, 2, 2)}};
    // c3 has no title, series or tags, so it shows how rules treat missing values. Its label "0"
    // makes its issue 0 a real one.
    QVariantMap c3{{"id", "c3"}, {"rating", 3}, {"volume", 4}, {"issueLabel", "0"}, {"issue", 0},
                   {"archiveSize", qint64(100)}, {"datePublished", utc(2012, 4, 2)}};
    // "Robin?" and the "Robinx" of c5 differ only where a question mark used as a wildcard would
    // match both.
    QVariantMap c4{{"id", "c4"}, {"title", "Robin?"}, {"rating", 5}, {"issueLabel", "x"}, {"issue", 0},
                   {"archiveSize", qint64(0)}};
    // The cast to qint64 comes before the multiplication, because the product, 10485760000000,
    // does not fit in 32 bits.
    QVariantMap c5{{"id", "c5"}, {"title", "Robinx"}, {"rating", 0},
                   {"archiveSize", qint64(10'000'000) * 1048576}};
    return {c1, c2, c3, c4, c5};
}

// The expected ids are compared as a list, so they must be given in the order of comics().
struct Row {
    const char* attribute;
    const char* op;
    QVariantMap params;
    QStringList expected;  // ids of the matching comics
};

class SmartRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock belongs to SmartRule as a whole and not to one rule. The lambda works out noon
        // on 15 March 2026 each time it is called, in the zone then in force.
        SmartRule::setClock([] { return local(2026, 3, 15, 12, 0); });
    }
    // An empty function takes the fixed clock out again, so it does not leak into tests that run
    // later in the same process.
    void TearDown() override { SmartRule::setClock({}); }
    // As a member, the zone is set before SetUp() runs and restored after TearDown(), so it covers
    // the whole test body.
    ScopedTimeZone zone_{"America/New_York"};
};

TEST_F(SmartRuleTest, TextRulesMatchCaseInsensitivelyAndLiterally) {
    // The negated rules also hold for comics with no value at all, which is why c3, without a
    // title, appears under doesNotContain and isNot. For a to-many path the negation means that no
    // related record matches: c1 has the tag "noir" besides "Manga", yet "tags.name isNot MANGA"
    // leaves it out.
    const Row rows[] = {
        {"title", "contains", {{"string1", "bat"}}, {"c1"}},
        {"title", "doesNotContain", {{"string1", "BAT"}}, {"c2", "c3", "c4", "c5"}},
        {"title", "is", {{"string1", "batman"}}, {"c1"}},
        {"title", "isNot", {{"string1", "batman"}}, {"c2", "c3", "c4", "c5"}},
        {"title", "startsWith", {{"string1", "SUP"}}, {"c2"}},
        {"title", "endsWith", {{"string1", "MAN"}}, {"c1", "c2"}},
        // A user's wildcard characters are plain characters.
        {"title", "is", {{"string1", "Robin?"}}, {"c4"}},
        {"title", "contains", {{"string1", "n?"}}, {"c4"}},
        {"series.name", "is", {{"string1", "dark*knight"}}, {"c1"}},
        {"title", "contains", {{"string1", "*"}}, {}},
        // To-many paths match when any related record does.
        {"tags.name", "is", {{"string1", "manga"}}, {"c1"}},
        {"tags.name", "isNot", {{"string1", "MANGA"}}, {"c2", "c3", "c4", "c5"}},
        {"tags.name", "contains", {{"string1", "er"}}, {"c2"}},
        {"credits.person", "contains", {{"string1", "kane"}}, {"c1"}},
        {"pages.bookmark.name", "is", {{"string1", "fight"}}, {"c1"}},
        {"manualGroupMembers.group.name", "startsWith", {{"string1", "fav"}}, {"c1"}},
        {"language.name", "is", {{"string1", "english"}}, {"c1"}},
        {"language.name", "isNot", {{"string1", "english"}}, {"c2", "c3", "c4", "c5"}},
        {"archiveTypeShortLabel", "is", {{"string1", "cbz"}}, {"c1"}},
        {"docInfo.url", "contains", {{"string1", "batman"}}, {"c1"}},
    };
    for (const Row& row : rows) {
        const PredicatePtr p = SmartRule(row.attribute, row.op, row.params).predicate();
        // The predicate is checked before it is dereferenced. A failure here ends the whole test,
        // so later rows are not tried.
        ASSERT_TRUE(p) << row.attribute << ' ' << row.op;
        EXPECT_EQ(comicsMatching(*p, comics()), row.expected)
            << row.attribute << ' ' << row.op << ": " << p->format().toStdString();
    }
}

TEST_F(SmartRuleTest, NumberRules) {
    // For archiveSize, 3000.7 is cut to 3000 and becomes 3145728000 bytes, which is c2 exactly;
    // "greater than 3000" then finds c1 by a single byte. The limit of 9000000 megabytes is about
    // 9.4e12 bytes, so only 64-bit arithmetic leaves c5 alone above it. A number may also arrive
    // as text, as the "0" for readingCount does. c2 is absent from both issue rows because it has
    // no issue label.
    const Row rows[] = {
        {"rating", "equals", {{"rating1", 4}}, {"c1"}},
        {"rating", "doesNotEqual", {{"rating1", 4}}, {"c2", "c3", "c4", "c5"}},
        {"rating", "isGreaterThan", {{"rating1", 3}}, {"c1", "c4"}},
        {"rating", "isLessThan", {{"rating1", 3}}, {"c2", "c5"}},
        // The rating range is put in order; both ends belong to it.
        {"rating", "isInTheRange", {{"rating1", 4}, {"rating2", 2}}, {"c1", "c2", "c3"}},
        // Other ranges are taken as entered.
        {"volume", "isInTheRange", {{"number1", 4}, {"number2", 2}}, {}},
        {"volume", "isInTheRange", {{"number1", 2}, {"number2", 4}}, {"c1", "c2", "c3"}},
        {"readingCount", "isGreaterThan", {{"number1", "0"}}, {"c1"}},
        // Megabytes: the integer part times 2^20, in 64 bits.
        {"archiveSize", "isGreaterThan", {{"number1", 3000}}, {"c1", "c5"}},
        {"archiveSize", "equals", {{"number1", 3000.7}}, {"c2"}},
        {"archiveSize", "isGreaterThan", {{"number1", 9'000'000}}, {"c5"}},
        {"archiveSize", "isInTheRange", {{"number1", 0}, {"number2", 1}}, {"c3", "c4"}},
        // A comic without an issue label has no issue, not issue 0.
        {"issue", "equals", {{"number1", 0}}, {"c3", "c4"}},
        {"issue", "isLessThan", {{"number1", 20}}, {"c1", "c3", "c4"}},
    };
    for (const Row& row : rows) {
        const PredicatePtr p = SmartRule(row.attribute, row.op, row.params).predicate();
        ASSERT_TRUE(p) << row.attribute << ' ' << row.op;
        EXPECT_EQ(comicsMatching(*p, comics()), row.expected)
            << row.attribute << ' ' << row.op << ": " << p->format().toStdString();
    }
}

// Each row lists dates on both sides of its bounds, often only a second or less apart, so a bound
// that is slightly off shows up.
struct DateRow {
    const char* attribute;
    const char* op;
    QVariantMap params;
    QVector<QDateTime> inside;
    QVector<QDateTime> outside;
};

// ASSERT_TRUE leaves only this function, so when one row has no predicate the caller still goes on
// to the next.
void checkDates(const DateRow& row) {
    const PredicatePtr p = SmartRule(row.attribute, row.op, row.params).predicate();
    ASSERT_TRUE(p) << row.attribute << ' ' << row.op;
    // The comic has the single key that the rule looks at. This works because the date attributes
    // are plain keys and not dotted paths.
    auto comic = [&](const QDateTime& date) { return QVariant(QVariantMap{{row.attribute, date}}); };
    for (const QDateTime& d : row.inside)
        EXPECT_TRUE(p->evaluate(comic(d))) << row.op << " should hold " << d.toString(Qt::ISODateWithMs).toStdString()
                                           << ": " << p->format().toStdString();
    for (const QDateTime& d : row.outside)
        EXPECT_FALSE(p->evaluate(comic(d))) << row.op << " should not hold " << d.toString(Qt::ISODateWithMs).toStdString()
                                            << ": " << p->format().toStdString();
}

TEST_F(SmartRuleTest, DayRulesCoverWholeLocalDays) {
    // New York loses an hour on 8 March 2026, so that day lasts 23 hours there. If the TZ change
    // had not been taken up, the rows below could pass or fail for the wrong reason, so the test
    // stops here.
    ASSERT_EQ(local(2026, 3, 8).secsTo(local(2026, 3, 9)), 23 * 3600) << "the zone did not take effect";
    // dateEquals widens its date to the whole local day, while isAfter, isBefore and the range use
    // the exact time entered: a range ending on 5 February at 00:00 leaves out 00:00:01. For
    // isInTheLast, last2 picks the unit: 0 days, 1 weeks, 2 months. Units follow the calendar: two
    // weeks before 15 March 12:00 is 1 March 12:00, although the clock change makes that 335 hours
    // and not 336. The current moment is the upper bound, and a missing date counts as not in the
    // last period.
    const DateRow rows[] = {
        {"dateAdded", "dateEquals", {{"date1", local(2026, 2, 10, 15, 30)}},
         {local(2026, 2, 10), local(2026, 2, 10, 23, 59, 59, 500)},
         {local(2026, 2, 9, 23, 59, 59, 999), local(2026, 2, 11)}},
        {"dateAdded", "dateDoesNotEqual", {{"date1", local(2026, 2, 10, 15, 30)}},
         {local(2026, 2, 9, 23, 59, 59, 999), local(2026, 2, 11)},
         {local(2026, 2, 10), local(2026, 2, 10, 23, 59, 59, 500)}},
        // The day clocks go forward has 23 hours.
        {"lastReadingDate", "dateEquals", {{"date1", local(2026, 3, 8, 12)}},
         {local(2026, 3, 8), local(2026, 3, 8, 23, 30)}, {local(2026, 3, 9), local(2026, 3, 7, 23, 59)}},
        {"dateAdded", "isAfter", {{"date1", local(2026, 2, 10, 12)}},
         {local(2026, 2, 10, 12, 0, 1)}, {local(2026, 2, 10, 12), local(2026, 2, 10, 11)}},
        {"dateAdded", "isBefore", {{"date1", local(2026, 2, 10, 12)}},
         {local(2026, 2, 10, 11)}, {local(2026, 2, 10, 12), local(2026, 2, 11)}},
        {"dateAdded", "isDateInTheRange", {{"date1", local(2026, 2, 1)}, {"date2", local(2026, 2, 5)}},
         {local(2026, 2, 1), local(2026, 2, 5)}, {local(2026, 2, 5, 0, 0, 1), local(2026, 1, 31, 23)}},
        // Relative to the fixed "now", 2026-03-15 12:00.
        {"lastReadingDate", "isInTheLast", {{"last1", 2}, {"last2", 1}},
         {local(2026, 3, 1, 12), local(2026, 3, 15, 12)}, {local(2026, 3, 1, 11, 59), local(2026, 3, 15, 12, 1)}},
        {"lastReadingDate", "isInTheLast", {{"last1", 2}, {"last2", 2}},
         {local(2026, 1, 15, 12), local(2026, 2, 28)}, {local(2026, 1, 15, 11)}},
        {"lastReadingDate", "isInTheLast", {{"last1", "3"}, {"last2", 0}},
         {local(2026, 3, 12, 12)}, {local(2026, 3, 12, 11)}},
        {"lastReadingDate", "isNotInTheLast", {{"last1", 2}, {"last2", 1}},
         {local(2026, 2, 28), QDateTime()}, {local(2026, 3, 2)}},
    };
    for (const DateRow& row : rows) checkDates(row);
}

TEST_F(SmartRuleTest, PublicationMonthsAreBoundedInUTC) {
    // Publication dates are stored at 00:00 UTC on the 1st or 2nd of the month;
    // the month is the one the user picked in the local calendar.
    for (const char* zone : {"America/Los_Angeles", "Asia/Tokyo", "UTC"}) {
        // This nests inside the fixture's zone. Each turn of the loop puts New York back before
        // the next zone is set.
        ScopedTimeZone inZone(zone);
        SCOPED_TRACE(zone);
        // On 1 March 2012 Los Angeles is still on standard time, so its offset is -8 hours and not
        // -7.
        const int expectedOffset = QByteArray(zone) == "UTC" ? 0 : QByteArray(zone) == "Asia/Tokyo" ? 9 * 3600 : -8 * 3600;
        ASSERT_EQ(local(2012, 3, 1).offsetFromUtc(), expectedOffset);
        // Any day in March stands for the whole month, from 1 March 00:00 UTC up to but not
        // including 1 April 00:00 UTC. Local month bounds would fail here: in Los Angeles March
        // begins at 08:00 UTC, which would lose a comic dated utc(2012, 3, 1), and in Tokyo it
        // ends at 15:00 UTC on the 31st, which would lose the last second of the month. isAfter
        // starts with the month after the chosen one, and isBefore ends where the chosen month
        // begins.
        const DateRow rows[] = {
            {"datePublished", "dateEquals", {{"date1", local(2012, 3, 20)}},
             {utc(2012, 3, 1), utc(2012, 3, 2), utc(2012, 3, 31).addSecs(86399)},
             {utc(2012, 2, 2), utc(2012, 4, 1), utc(2012, 2, 29)}},
            {"datePublished", "dateDoesNotEqual", {{"date1", local(2012, 3, 20)}},
             {utc(2012, 2, 2), utc(2012, 4, 1)}, {utc(2012, 3, 1)}},
            {"datePublished", "isDateInTheRange", {{"date1", local(2012, 2, 10)}, {"date2", local(2012, 3, 10)}},
             {utc(2012, 2, 1), utc(2012, 3, 1), utc(2012, 3, 31).addSecs(86399)}, {utc(2012, 4, 1), utc(2012, 1, 2)}},
            {"datePublished", "isAfter", {{"date1", local(2012, 2, 15)}},
             {utc(2012, 3, 1), utc(2013, 1, 2)}, {utc(2012, 2, 2), utc(2012, 2, 29).addSecs(86399)}},
            {"datePublished", "isBefore", {{"date1", local(2012, 3, 15)}},
             {utc(2012, 2, 2), utc(2012, 2, 29).addSecs(86399)}, {utc(2012, 3, 1)}},
        };
        for (const DateRow& row : rows) checkDates(row);
    }
}

TEST_F(SmartRuleTest, RulesWithoutTranslationGiveNoPredicate) {
    // The expected list is empty and unused here, since no predicate is ever evaluated. A rule
    // that cannot be translated gives a null pointer, not a predicate that matches nothing, so a
    // collection can tell it apart and leave it out. The size row fails on range: 1e16 * 1048576
    // is about 1e22, while a signed 64-bit number ends near 9.2e18.
    const Row rows[] = {
        {"pageCount", "contains", {{"string1", "x"}}, {}},          // attribute not in the catalogue
        {"title", "equals", {{"string1", "x"}}, {}},                // operator of another set
        {"title", "contains", {{"string2", "x"}}, {}},              // value missing
        {"title", "contains", {}, {}},
        {"", "contains", {{"string1", "x"}}, {}},
        {"rating", "isInTheRange", {{"rating1", 2}}, {}},           // range end missing
        {"volume", "equals", {{"number1", "many"}}, {}},            // not a number
        {"archiveSize", "isGreaterThan", {{"number1", 1e16}}, {}},  // bytes beyond 64 bits
        {"dateAdded", "isInTheLast", {{"last1", 2}, {"last2", 3}}, {}},  // unknown unit
        {"dateAdded", "dateEquals", {{"date1", "yesterday"}}, {}},
        {"datePublished", "isDateInTheRange", {{"date1", local(2012, 1, 1)}}, {}},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(SmartRule(row.attribute, row.op, row.params).predicate()) << row.attribute << ' ' << row.op;
}

TEST_F(SmartRuleTest, ValuesAreBoundNotSpliced) {
    // The text holds quotes, a backslash and the words of a condition, so it would change the
    // meaning of a format string it was pasted into.
    const QString hostile = QStringLiteral("a\" OR TRUE OR title == \"\\b");
    const PredicatePtr p = SmartRule("title", "is", {{"string1", hostile}}).predicate();
    ASSERT_TRUE(p);
    // One comparison must remain one comparison; if the OR in the text had been parsed, the result
    // would be a compound predicate.
    ASSERT_EQ(p->kind(), Predicate::Kind::Comparison);
    EXPECT_EQ(p->operatorType(), Predicate::Operator::Like);
    EXPECT_TRUE(p->evaluate(QVariantMap{{"title", hostile}}));
    // Pasted into the format, the text would read as title "a" or TRUE, and this comic would
    // match.
    EXPECT_FALSE(p->evaluate(QVariantMap{{"title", "a"}}));
    // The printed text reads back as the same predicate.
    const PredicatePtr again = Predicate::parse(p->format());
    ASSERT_TRUE(again);
    // The formats are compared because the quoting and escaping in the printed text must survive a
    // round trip through the parser.
    EXPECT_EQ(again->format(), p->format());
}

TEST_F(SmartRuleTest, CollectionsJoinTheirRulesAndLeaveOutDeadOnes) {
    const SmartRule bat("title", "contains", {{"string1", "bat"}});
    const SmartRule superman("title", "is", {{"string1", "superman"}});
    const SmartRule unknown("noSuchKey", "is", {{"string1", "x"}});
    // Type 2 matches when any rule holds, type 1 when all do, and type 0 when none does. "bat"
    // finds c1 and "superman" finds c2, so joining them gives both comics under 2 and nothing
    // under 1. In the third row the unknown rule is dropped; counted as false, it would have
    // emptied the result.
    struct {
        quint32 type;
        QVector<SmartRule> rules;
        QStringList expected;
    } rows[] = {
        {2, {bat, superman}, {"c1", "c2"}},
        {1, {bat, superman}, {}},
        {1, {unknown, bat}, {"c1"}},
        {0, {bat}, {"c2", "c3", "c4", "c5"}},
    };
    for (const auto& row : rows) {
        const PredicatePtr p = SmartRuleCollection(row.type, row.rules).predicate();
        ASSERT_TRUE(p);
        EXPECT_EQ(comicsMatching(*p, comics()), row.expected) << p->format().toStdString();
    }
    // No rule left: no predicate, never one that shows the whole library.
    EXPECT_FALSE(SmartRuleCollection(1, {unknown}).predicate());
    // An empty rule list ends the same way as a list whose rules were all dropped.
    EXPECT_FALSE(SmartRuleCollection(2, {}).predicate());
    // The rule itself is good, but 7 is not a known way to join rules, so the collection has no
    // predicate.
    EXPECT_FALSE(SmartRuleCollection(7, {bat}).predicate());
}

TEST_F(SmartRuleTest, CollectionsSurviveKeyedArchives) {
    // The rules are chosen for their parameter types, so that text, local dates with a time of
    // day, a fractional number and integers all pass through the archive.
    const SmartRuleCollection collection(
        2, {SmartRule("title", "contains", {{"string1", "bat"}}),
            SmartRule("dateAdded", "isDateInTheRange",
                      {{"date1", local(2026, 2, 1)}, {"date2", local(2026, 2, 5, 10, 30)}}),
            SmartRule("archiveSize", "isGreaterThan", {{"number1", 3000.5}}),
            SmartRule("lastReadingDate", "isInTheLast", {{"last1", 2}, {"last2", 1}})});
    const auto data = KeyedArchiver::archivedData(QVariant::fromValue(collection));
    ASSERT_TRUE(data);
    EXPECT_EQ(KeyedArchiver::rootClassName(*data), QStringLiteral("SmartRuleCollection"));

    Error error;
    // The caller names the classes it accepts. The rules are nested in the collection, so
    // SmartRule is listed beside the root class.
    const auto back = KeyedArchiver::unarchiveObject(
        *data, &error, {QStringLiteral("SmartRuleCollection"), QStringLiteral("SmartRule"), QStringLiteral("Predicate")});
    ASSERT_TRUE(back) << error.message.toStdString();
    // The type is checked first because value() on a QVariant of an unrelated type would quietly
    // return a default collection.
    ASSERT_EQ(back->metaType(), QMetaType::fromType<SmartRuleCollection>());
    const SmartRuleCollection decoded = back->value<SmartRuleCollection>();
    EXPECT_EQ(decoded, collection);
    // Equal rules must also translate alike. The isInTheLast rule depends on the current time, and
    // the fixed clock keeps the two calls from seeing different moments.
    EXPECT_EQ(decoded.predicate()->format(), collection.predicate()->format());

    // Decoding only what the caller allows.
    EXPECT_FALSE(KeyedArchiver::unarchiveObject(*data, nullptr, {QStringLiteral("Predicate")}));
}

TEST(SmartGroupRules, CatalogueIsBuiltOnce) {
    const QVariantMap& rules = SmartGroupRules::rules();
    // Comparing addresses shows that both calls return the same map and not an equal copy.
    EXPECT_EQ(&rules, &SmartGroupRules::rules());
    EXPECT_EQ(rules.value("entityName").toString(), QStringLiteral("ComicBook"));
    // Adding an attribute to the catalogue or removing one means changing this number too.
    EXPECT_EQ(rules.value("attributes").toList().size(), 22);
    // The marker sets hold the very entries of the operator sets.
    for (const char* marker : {"negateOperators", "wildcardOperators"}) {
        for (const QVariant& entry : rules.value(marker).toList()) {
            // An entry may belong to any one of the five sets. contains() compares the whole
            // entry, so one that shares only its name with an operator does not count as found.
            bool found = false;
            for (const char* set : {"stringOperators", "dateOperators", "languageOperators", "countryOperators",
                                    "archiveTypeOperators"})
                found = found || rules.value(set).toList().contains(entry);
            EXPECT_TRUE(found) << marker << ' ' << entry.toMap().value("name").toString().toStdString();
        }
    }
}

}  // namespace
}  // namespace vlm
