// labels: lists
// The smart-list editor's rule layer: every predicate shape the rule
// translation and the built-in lists produce is read into rows and saved
// again; the saved predicate selects the same comics of the fixture library,
// and a second load and save gives the same bytes.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "ListsLibrary.h"
#include "library/SmartRule.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/RuleCatalogue.h"
#include "librarywindow/logic/RuleSet.h"
#include "platform/Archiver.h"

namespace vlm {
namespace {

// Turns predicates into RuleSet rows and back, and judges the result by the row text from
// describe, the titles the library selects and the archived bytes. Stored predicates come from
// rule, which goes through SmartRule, from parsed, or from the built-in and collection classes.
// RuleSetTest fixes the time zone and SmartRule's clock, so day boundaries and relative ranges
// give the same text on every run. Times made with local depend on the zone in force at the call,
// so they are built while the fixture exists.
QDateTime local(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Uses the same translation as a stored smart rule. Relative operators such as isInTheLast read
// SmartRule's clock here, so the resulting predicate holds fixed dates.
PredicatePtr rule(const char* attribute, const char* op, const QVariantMap& params) {
    return SmartRule(attribute, op, params).predicate();
}
PredicatePtr parsed(const char* format, const QVariantList& args = {}) { return Predicate::parse(format, args); }

QByteArray archived(const PredicatePtr& p) {
    return KeyedArchiver::archivedData(QVariant::fromValue(p)).value_or(QByteArray());
}

// Joins the titles so that a mismatch prints both lists in full. The order counts too, so expected
// titles are written in the order the library returns them.
std::string text(const QStringList& list) { return list.join(", ").toStdString(); }

// Dates are shown in local time, which the expected texts rely on: 17:00 UTC on 1 March prints as
// 12:00 in New York.
QString valueText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toLocalTime().toString("yyyy-MM-dd HH:mm");
    return v.toString();
}

// "all: title contains bat; kept TRUEPREDICATE"
QString describe(const RuleSet& set) {
    QStringList rows;
    for (const RuleRow& row : set.rows) {
        // A read-only row carries its predicate in kept and is printed from that. It must be
        // handled before the catalogue lookup, whose results are dereferenced below.
        if (row.isReadOnly()) {
            rows << "kept " + row.kept->format();
            continue;
        }
        QStringList parts{row.attribute, row.op};
        const RuleAttribute* a = RuleCatalogue::attribute(row.attribute);
        // valueKeys decides which parameters are printed and in what order, so a volume range with
        // number1 = 2 and number2 = 3 ends in "2 3". Parameters the operator does not use stay out
        // of the text.
        for (const QString& key : RuleCatalogue::valueKeys(*a, *a->op(row.op))) parts << valueText(row.params.value(key));
        rows << parts.join(' ');
    }
    return (set.matchAll ? QString("all: ") : QString("any: ")) + rows.join("; ");
}

class RuleSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads now_ through this, so the clock must not be used once the fixture is
        // gone.
        SmartRule::setClock([this] { return now_; });
        fixture_ = std::make_unique<test::RuleFixture>(library_, now_);
    }
    // The clock belongs to the class SmartRule and outlasts a test; resetting it keeps later code
    // from calling into a destroyed fixture.
    void TearDown() override { SmartRule::setClock({}); }

    // Must stay the first member: members are initialised in order, and now_ below is computed in
    // this zone.
    test::ScopedTimeZone zone_{"America/New_York"};
    // One week after summer time starts in New York, so now is UTC-4 while dates before 8 March
    // are UTC-5. This is why the "not in the last" case runs from 17:00 to 16:00 UTC although both
    // ends are noon.
    QDateTime now_ = local(2026, 3, 15, 12, 0);
    test::ListsLibrary library_;
    // Built in SetUp from the library and now_, and destroyed before both because it is declared
    // after them.
    std::unique_ptr<test::RuleFixture> fixture_;
};

// One predicate with the row text in the form describe prints and the titles it must select, both
// as stored and after saving.
struct RoundTrip {
    const char* name;
    PredicatePtr stored;
    const char* rows;  // the editor's rows
    QStringList selects;  // what the stored predicate (and the saved one) selects
};

TEST_F(RuleSetTest, EveryShapeSurvivesLoadAndSave) {
    // Subtracts elapsed seconds, not calendar days. The span of 28 days back from 12:00 summer
    // time lands on 15 February at 11:00 winter time, the hour the two "recently" cases expect.
    const QDateTime since = now_.addSecs(-BuiltInGroups::kAppliedSpanSeconds);
    // Held as rules, not predicates, because the collection cases below combine them through
    // SmartRuleCollection.
    const SmartRule tagIsManga("tags.name", "is", {{"string1", "manga"}});
    const SmartRule volumeIs3("volume", "equals", {{"number1", 3}});
    // Some results differ from the input on purpose. Dates lose their time, and publication dates
    // become the first of the month: 20 March 2012 gives 2012-03-01. "In the last" loads as a
    // fixed date range, since the predicate holds computed dates. A reversed rating range 4 to 2
    // is put in order, while a reversed volume range stays 4 to 2 and selects nothing. The odd
    // size is 2000001 / 1048576 megabytes. A bare issue == 0 must stay a kept row: it selects five
    // comics, the editor's own issue rule two.
    const RoundTrip cases[] = {
        // Text, with and without stars, with the user's own wildcard characters.
        {"contains", rule("title", "contains", {{"string1", "bat"}}), "all: title contains bat", {"Batman"}},
        {"is", rule("title", "is", {{"string1", "batman"}}), "all: title is batman", {"Batman"}},
        {"is with ?", rule("title", "is", {{"string1", "Robin?"}}), "all: title is Robin?", {"Robin?"}},
        {"contains *", rule("series.name", "contains", {{"string1", "*"}}), "all: series.name contains *", {"Batman"}},
        {"contains %", rule("title", "contains", {{"string1", "50%"}}), "all: title contains 50%", {"50% off"}},
        {"backslash", rule("credits.person", "endsWith", {{"string1", "back\\"}}),
         "all: credits.person endsWith back\\", {"Robin?"}},
        {"like backslash", rule("credits.person", "contains", {{"string1", "k\\"}}),
         "all: credits.person contains k\\", {"Robin?"}},
        {"does not contain", rule("title", "doesNotContain", {{"string1", "ROBIN"}}),
         "all: title doesNotContain ROBIN", {"Batman", "Superman", "#3", "50% off", "#7"}},
        {"is not", rule("title", "isNot", {{"string1", "batman"}}), "all: title isNot batman",
         {"Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"begins", rule("title", "startsWith", {{"string1", "SUP"}}), "all: title startsWith SUP", {"Superman"}},
        {"ends", rule("title", "endsWith", {{"string1", "MAN"}}), "all: title endsWith MAN", {"Batman", "Superman"}},
        {"comment", rule("comments", "contains", {{"string1", "night"}}), "all: comments contains night", {"Batman"}},
        {"location", rule("docInfo.url", "contains", {{"string1", "super man"}}),
         "all: docInfo.url contains super man", {"Superman"}},
        // To-many key paths: ANY, and its negation.
        {"tag", tagIsManga.predicate(), "all: tags.name is manga", {"Batman"}},
        {"tag not", rule("tags.name", "isNot", {{"string1", "manga"}}), "all: tags.name isNot manga",
         {"Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"person", rule("credits.person", "contains", {{"string1", "kane"}}), "all: credits.person contains kane", {"Batman"}},
        {"bookmark", rule("pages.bookmark.name", "is", {{"string1", "fight"}}), "all: pages.bookmark.name is fight",
         {"Batman"}},
        {"list", rule("manualGroupMembers.group.name", "startsWith", {{"string1", "fav"}}),
         "all: manualGroupMembers.group.name startsWith fav", {"Batman", "Robin?"}},
        {"language", rule("language.name", "is", {{"string1", "french"}}), "all: language.name is french", {"Superman"}},
        {"country not", rule("country.name", "isNot", {{"string1", "usa"}}), "all: country.name isNot usa",
         {"Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"type", rule("archiveTypeShortLabel", "is", {{"string1", "CBZ"}}), "all: archiveTypeShortLabel is CBZ",
         {"Superman"}},
        // Numbers.
        {"==", volumeIs3.predicate(), "all: volume equals 3", {"Superman"}},
        {"!=", rule("volume", "doesNotEqual", {{"number1", 3}}), "all: volume doesNotEqual 3",
         {"Batman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {">", rule("readingCount", "isGreaterThan", {{"number1", 1}}), "all: readingCount isGreaterThan 1",
         {"Batman", "Robinx"}},
        {"<", rule("rating", "isLessThan", {{"rating1", 2}}), "all: rating isLessThan 2", {"Robinx", "50% off", "#7"}},
        {"between", rule("volume", "isInTheRange", {{"number1", 2}, {"number2", 3}}), "all: volume isInTheRange 2 3",
         {"Batman", "Superman"}},
        {"between reversed", rule("volume", "isInTheRange", {{"number1", 4}, {"number2", 2}}),
         "all: volume isInTheRange 4 2", {}},
        {"issue", rule("issue", "equals", {{"number1", 0}}), "all: issue equals 0", {"#3", "Robin?"}},
        {"issue <", rule("issue", "isLessThan", {{"number1", 10}}), "all: issue isLessThan 10", {"#3", "Robin?", "50% off"}},
        {"rating range", rule("rating", "isInTheRange", {{"rating1", 4}, {"rating2", 2}}),
         "all: rating isInTheRange 2 4", {"Batman", "Superman", "#3"}},
        {"size >", rule("archiveSize", "isGreaterThan", {{"number1", 3000}}), "all: archiveSize isGreaterThan 3000",
         {"Superman"}},
        {"size 1.5", parsed("archiveSize == %@", {qint64(1572864)}), "all: archiveSize equals 1.5", {"Batman"}},
        {"size odd bytes", parsed("archiveSize < %@", {qint64(2000001)}),
         "all: archiveSize isLessThan 1.9073495864868164", {"Batman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"size range", rule("archiveSize", "isInTheRange", {{"number1", 1}, {"number2", 2}}),
         "all: archiveSize isInTheRange 1 2", {"Batman", "#3", "50% off"}},
        // Days, months, frozen "in the last" ranges.
        {"day", rule("dateAdded", "dateEquals", {{"date1", local(2026, 2, 10, 15, 30)}}),
         "all: dateAdded dateEquals 2026-02-10 00:00", {"Robin?"}},
        {"not day", rule("dateAdded", "dateDoesNotEqual", {{"date1", local(2026, 2, 10, 15, 30)}}),
         "all: dateAdded dateDoesNotEqual 2026-02-10 00:00", {"Batman", "Superman", "#3", "Robinx", "50% off", "#7"}},
        {"after", rule("dateAdded", "isAfter", {{"date1", local(2026, 3, 1)}}), "all: dateAdded isAfter 2026-03-01 00:00",
         {"Batman", "50% off"}},
        {"before", rule("lastReadingDate", "isBefore", {{"date1", local(2026, 3, 1)}}),
         "all: lastReadingDate isBefore 2026-03-01 00:00", {"#3"}},
        {"month", rule("datePublished", "dateEquals", {{"date1", local(2012, 3, 20)}}),
         "all: datePublished dateEquals 2012-03-01 00:00", {"Batman", "50% off"}},
        {"not month", rule("datePublished", "dateDoesNotEqual", {{"date1", local(2012, 3, 20)}}),
         "all: datePublished dateDoesNotEqual 2012-03-01 00:00", {"Superman", "#3", "Robin?", "Robinx", "#7"}},
        {"months", rule("datePublished", "isDateInTheRange", {{"date1", local(2012, 2, 10)}, {"date2", local(2012, 3, 10)}}),
         "all: datePublished isDateInTheRange 2012-02-01 00:00 2012-03-01 00:00", {"Batman", "Superman", "50% off"}},
        {"after month", rule("datePublished", "isAfter", {{"date1", local(2012, 2, 10)}}),
         "all: datePublished isAfter 2012-02-01 00:00", {"Batman", "#3", "50% off"}},
        {"before month", rule("datePublished", "isBefore", {{"date1", local(2012, 2, 10)}}),
         "all: datePublished isBefore 2012-02-01 00:00", {"Robinx"}},
        {"day range", rule("dateAdded", "isDateInTheRange", {{"date1", local(2026, 2, 10)}, {"date2", local(2026, 2, 11)}}),
         "all: dateAdded isDateInTheRange 2026-02-10 00:00 2026-02-11 00:00", {"Robin?", "Robinx"}},
        {"in the last", rule("lastReadingDate", "isInTheLast", {{"last1", 2}, {"last2", 1}}),
         "all: lastReadingDate isDateInTheRange 2026-03-01 12:00 2026-03-15 12:00", {"Batman", "Robinx"}},
        {"not in the last", rule("lastReadingDate", "isNotInTheLast", {{"last1", 2}, {"last2", 1}}),
         "all: kept NOT (lastReadingDate BETWEEN {CAST(\"2026-03-01T17:00:00.000Z\", \"date\"), "
         "CAST(\"2026-03-15T16:00:00.000Z\", \"date\")})",
         {"Superman", "#3", "Robin?", "50% off", "#7"}},
        // Collections of an older store.
        {"and", SmartRuleCollection(1, {tagIsManga, volumeIs3}).predicate(), "all: tags.name is manga; volume equals 3", {}},
        {"or", SmartRuleCollection(2, {tagIsManga, volumeIs3}).predicate(), "any: tags.name is manga; volume equals 3",
         {"Batman", "Superman"}},
        {"not one", SmartRuleCollection(0, {tagIsManga}).predicate(), "all: tags.name isNot manga",
         {"Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"not two", SmartRuleCollection(0, {tagIsManga, volumeIs3}).predicate(),
         "all: kept NOT (ANY tags.name LIKE[c] \"manga\" AND volume == 3)", {"Batman", "Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"nested", Predicate::andPredicate({Predicate::orPredicate({tagIsManga.predicate(), volumeIs3.predicate()}),
                                            rule("title", "contains", {{"string1", "man"}})}),
         "all: kept ANY tags.name LIKE[c] \"manga\" OR volume == 3; title contains man", {"Batman", "Superman"}},
        // The built-in lists, the editor's default rule and other shapes.
        {"recently added", BuiltInGroups::recentlyAddedPredicate(since),
         "all: dateAdded isAfter 2026-02-15 11:00", {"Batman", "#3", "50% off"}},
        {"recently read", BuiltInGroups::recentlyReadPredicate(since),
         "all: readingCount isGreaterThan 0; lastReadingDate isAfter 2026-02-15 11:00", {"Batman", "Robinx"}},
        {"default", parsed("title == %@", {QString("")}), "all: title is ", {"#7"}},
        {"default compound", Predicate::andPredicate({parsed("title == %@", {QString("")})}), "all: title is ", {"#7"}},
        {"contains of the old editor", parsed("title CONTAINS[c] %@", {"n?"}), "all: title contains n?", {"Robin?"}},
        {"not contains", parsed("NOT title CONTAINS[c] %@", {"man"}), "all: title doesNotContain man",
         {"#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"case-sensitive like", parsed("title LIKE %@", {"Bat*"}), "all: kept title LIKE \"Bat*\"", {"Batman"}},
        {"wildcard pattern", parsed("title LIKE[c] %@", {"r*x"}), "all: kept title LIKE[c] \"r*x\"", {"Robinx"}},
        {"unguarded issue", parsed("issue == 0"), "all: kept issue == 0", {"Superman", "#3", "Robin?", "Robinx", "#7"}},
        {"rating between", parsed("rating BETWEEN {2, 3}"), "all: rating isInTheRange 2 3", {"Superman", "#3"}},
        {"true", Predicate::truePredicate(), "all: kept TRUEPREDICATE",
         {"Batman", "Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
        {"empty and", Predicate::andPredicate({}), "all: kept TRUEPREDICATE",
         {"Batman", "Superman", "#3", "Robin?", "Robinx", "50% off", "#7"}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.stored);
        // Tries the stored predicate on the library first, so a wrong expected list shows up
        // before loading and saving are involved.
        EXPECT_EQ(text(library_.selected(c.stored)), text(c.selects)) << c.stored->format().toStdString();

        const RuleSet loaded = RuleSet::fromPredicate(c.stored);
        EXPECT_EQ(describe(loaded).toStdString(), c.rows) << c.stored->format().toStdString();
        const PredicatePtr saved = loaded.predicate();
        ASSERT_TRUE(saved);
        // The saved form may be written differently, for example CONTAINS[c] becomes a LIKE[c]
        // with stars, so what has to match is the selection.
        EXPECT_EQ(text(library_.selected(saved)), text(c.selects)) << saved->format().toStdString();

        // Loads what was just saved, not the stored predicate. The first save may rewrite a shape
        // into the editor's form; from then on the bytes must stay the same, or a list would
        // change each time it is opened and saved.
        const PredicatePtr again = RuleSet::fromPredicate(saved).predicate();
        ASSERT_TRUE(again);
        EXPECT_EQ(archived(again), archived(saved)) << saved->format().toStdString() << "\n"
                                                    << again->format().toStdString();
    }
}

TEST_F(RuleSetTest, ReadOnlyPartsAreSavedUnchanged) {
    const PredicatePtr odd = parsed("title LIKE %@", {"Bat*"});
    // Mixes a case-sensitive LIKE, which becomes a kept row, with an ordinary rule, so both kinds
    // pass through one save.
    const PredicatePtr stored = Predicate::orPredicate({odd, rule("title", "is", {{"string1", "robinx"}})});
    const PredicatePtr saved = RuleSet::fromPredicate(stored).predicate();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->subpredicates().size(), 2);
    EXPECT_EQ(saved->subpredicates()[0], odd) << "the very subtree goes back";
    // The whole archive can match here because the editable half already has the form in which its
    // row is saved.
    EXPECT_EQ(archived(saved), archived(stored));
}

TEST_F(RuleSetTest, NothingOrAlwaysFalseLoadsTheDefaultRule) {
    // A missing predicate and FALSEPREDICATE are both replaced by the default rule. TRUEPREDICATE
    // is not: the round-trip cases expect it as a kept row.
    for (const PredicatePtr& p : {PredicatePtr(), Predicate::falsePredicate()}) {
        const RuleSet set = RuleSet::fromPredicate(p);
        EXPECT_EQ(describe(set), "all: title is ");
        EXPECT_EQ(library_.selected(set.predicate()), QStringList{"#7"});
    }
}

TEST_F(RuleSetTest, TheIsRuleStaysIsAndEscapesStayEscaped) {
    // A LIKE[c] without stars is "is", not "contains"; its escapes are the text's own characters.
    const PredicatePtr stored = parsed("title LIKE[c] %@", {"robin\\?"});
    const RuleSet set = RuleSet::fromPredicate(stored);
    ASSERT_EQ(set.rows.size(), 1);
    EXPECT_EQ(set.rows[0].op, "is");
    // The stored pattern is robin\? because a bare ? in LIKE stands for any one character. Loading
    // drops the backslash to show the user's text, and saving must put it back, or the rule would
    // match Robinx as well.
    EXPECT_EQ(set.rows[0].params.value("string1").toString(), "robin?");
    // A set saves as a compound even with one row, so the rule itself is its first subpredicate.
    EXPECT_EQ(set.predicate()->subpredicates()[0]->format(), stored->format());
}

TEST_F(RuleSetTest, ToManyKeyPathsGetAnyFromTheModel) {
    // Saved without ANY (as the old editor did for bookmarks and lists) such a
    // rule matches nothing; the row saves it with ANY.
    struct {
        const char* format;
        QStringList selects;
    } rows[] = {
        {"pages.bookmark.name LIKE[c] \"calm\"", {"Robinx"}},
        {"manualGroupMembers.group.name LIKE[c] \"favourites\"", {"Batman", "Robin?"}},
        {"NOT pages.bookmark.name LIKE[c] \"calm\"", {"Batman", "Superman", "#3", "Robin?", "50% off", "#7"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        // Each format is parsed without ANY, so an ANY in the saved text can come only from the
        // row's attribute. In the NOT case the negation has to stay outside it, which the six
        // selected titles confirm.
        const PredicatePtr saved = RuleSet::fromPredicate(parsed(row.format)).predicate();
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->format().contains("ANY ")) << saved->format().toStdString();
        EXPECT_EQ(library_.selected(saved), row.selects);
    }
    // The toMany flag decides which rows are saved with ANY, so it is checked for the whole
    // catalogue in both directions. A new to-many attribute has to be added to this list.
    for (const RuleAttribute& a : RuleCatalogue::attributes())
        EXPECT_EQ(a.toMany, a.keyPath == "tags.name" || a.keyPath == "credits.person" ||
                                a.keyPath == "pages.bookmark.name" || a.keyPath == "manualGroupMembers.group.name")
            << a.keyPath.toStdString();
}

TEST_F(RuleSetTest, SizesAreMegabytesWithoutRoundingOrCap) {
    struct {
        double megabytes;
        qint64 bytes;
    } rows[] = {{1.5, 1572864}, {1.0, 1048576}, {3000, 3145728000}, {0.01, 10485}, {5000.25, 5243142144}};
    // Fractions of a byte are cut off: 0.01 * 1048576 = 10485.76 is stored as 10485. The 3000 MB
    // row gives 3145728000 bytes, more than a signed 32-bit integer holds, so the constant is read
    // as a 64-bit number.
    for (const auto& row : rows) {
        const RuleSet set{true, {RuleRow{"archiveSize", "isGreaterThan", {{"number1", row.megabytes}}, nullptr}}};
        const PredicatePtr p = set.predicate();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->subpredicates()[0]->constantValue().toLongLong(), row.bytes) << row.megabytes;
        const RuleSet back = RuleSet::fromPredicate(p);
        // Compared with the stored bytes and not with the typed number, because the cut fraction
        // is lost: 10485 bytes come back as about 0.0099993, not 0.01.
        EXPECT_DOUBLE_EQ(back.rows[0].params.value("number1").toDouble(), double(row.bytes) / 1048576.0);
    }
}

TEST_F(RuleSetTest, IncompleteRowsGiveNoPredicate) {
    // The first row is complete and the second has no number1, so the index reported must be 1.
    RuleSet set{true, {RuleRow{"title", "contains", {{"string1", "x"}}, nullptr},
                       RuleRow{"volume", "equals", {}, nullptr}}};
    int failed = -1;
    EXPECT_FALSE(set.predicate(&failed));
    EXPECT_EQ(failed, 1);
    // An AND of no parts loads as TRUEPREDICATE in the round-trip cases, so a set without rows has
    // to give null instead of an empty compound.
    set.rows.clear();
    EXPECT_FALSE(set.predicate(&failed)) << "no rows would match the whole library";
}

}  // namespace
}  // namespace vlm
