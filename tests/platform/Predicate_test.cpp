// labels: store platform
#include "platform/KeyValue.h"
#include "platform/Predicate.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

using namespace vlm;

namespace {

// Parses predicate texts, fills their %@ and %K placeholders from arguments, and checks what the
// resulting predicates evaluate to, print and expose. Evaluation, rejection and printing run over
// tables whose rows carry the text, its arguments and the expected outcome. Two tests use
// KeyValueDictionary objects instead of plain maps, because identity and conversion of records
// need real objects. One of them registers a converter with QMetaType that stays for the rest of
// the process, so later tests run with it in place.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

QVariantMap named(const QString& name) { return {{"name", name}}; }

// A comic-like record with every kind of link the filters walk through.
QVariantMap fullRecord() {
    // The gaps matter as much as the entries: there is no comments, publisher, bookmark or
    // lastReadingDate key, so rows that use those paths test missing values. The second page has a
    // name but no bookmark, which is what makes "ANY pages.bookmark == nil" hold.
    return {
        {"title", "Batman: Year One"},
        {"quote", "Say \"hi\" \\ now"},
        {"label", "50% off *sale*"},
        {"imprint", QString::fromUtf8("σίσυφος")},
        {"rating", qint64(4)},
        {"volume", qint64(2)},
        {"ratio", 0.5},
        {"archiveSize", qint64(3145728001)},
        {"readingCount", qint64(0)},
        {"isHidden", false},
        {"dateAdded", utc(2013, 4, 5, 17, 3, 21)},
        {"fastUrl", "/comics/dc/batman.cbz"},
        {"docInfo", QVariantMap{{"url", QUrl::fromLocalFile("/comics/dc/batman.cbz")}}},
        {"genre", named("Superhero")},
        {"series", named(QString::fromUtf8("Ärger im Paradies"))},
        {"tags", QVariantList{named("Manga"), named("noir")}},
        {"credits", QVariantList{QVariantMap{{"person", "Frank Miller"}, {"role", named("Writer")}},
                                 QVariantMap{{"person", "David Mazzucchelli"}, {"role", named("Artist")}}}},
        {"pages", QVariantList{QVariantMap{{"bookmark", named("Start")}}, QVariantMap{{"name", "p2"}}}},
        {"manualGroupMembers", QVariantList{QVariantMap{{"group", named("Favourites")}}}},
        {"empty", ""},
    };
}

struct EvalCase {
    // Read as UTF-8. A %@ takes the next argument as a value and a %K takes it as a key path, in
    // the order they stand in the text.
    const char* format;
    QVariantList args;
    bool bare;  // evaluate on a record without any keys instead of the full one
    bool expected;
};

}  // namespace

// Rows that come in pairs, with and without NOT, pin down a two-valued logic: a comparison on a
// missing value is false, so its negation is true, and there is no third, unknown result.
TEST(Predicate, EvaluatesTable) {
    const QVariantMap full = fullRecord();
    const QVariantMap bare;
    // upper equals the record's dateAdded, so "BETWEEN {lower, upper}" holds only if the upper end
    // counts, and "dateAdded > upper" must be false. An upper end one second earlier, 17:03:20,
    // already fails.
    const QVariant lower = utc(2013, 4, 5), upper = utc(2013, 4, 5, 17, 3, 21);
    // Some rows turn on small details. The pattern *\?* asks for a literal question mark, which
    // the label lacks; read as a wildcard it would match. BETWEEN {4, 2} is false for rating 4
    // because 4 <= 2 fails, though 4 >= 4 holds. 18446744073709551615 would become -1 if cast to a
    // signed 64-bit integer, turning "archiveSize <" false. "title == nil" holds on the bare
    // record, but "ANY title == nil" does not, as ANY finds no element to test.
    const std::vector<EvalCase> cases = {
        {"title CONTAINS[c] %@", {"YEAR"}, false, true},
        {"title CONTAINS %@", {"YEAR"}, false, false},
        {"(title contains[c] %@)", {"bat"}, true, false},
        // Missing values fail, so their negation holds.
        {"comments CONTAINS[c] %@", {"x"}, false, false},
        {"NOT (comments CONTAINS[c] %@)", {"x"}, false, true},
        {"publisher.name contains[c] %@", {"x"}, false, false},
        {"NOT (publisher.name contains[c] %@)", {"x"}, false, true},
        {"NOT (genre.name LIKE[c] %@)", {"***"}, false, false},
        {"NOT (genre.name LIKE[c] %@)", {"***"}, true, true},
        {"(genre.name LIKE[c] %@)", {"***"}, false, true},
        {"rating > %@", {2}, true, false},
        {"NOT (rating > %@)", {2}, true, true},
        {"bookmark != nil", {}, true, false},
        {"title == nil", {}, true, true},
        {"title == %@", {QVariant()}, true, true},
        {"title != %@", {"x"}, true, true},
        // Case folding beyond ASCII.
        {"series.name LIKE[c] %@", {QString::fromUtf8("ÄRGER*")}, false, true},
        {"series.name == %@", {QString::fromUtf8("ÄRGER IM PARADIES")}, false, false},
        {"series.name ==[c] %@", {QString::fromUtf8("ÄRGER IM PARADIES")}, false, true},
        {"imprint LIKE[c] %@", {QString::fromUtf8("ΣΊΣΥΦΟΣ")}, false, true},
        {"imprint BEGINSWITH[c] %@", {QString::fromUtf8("ΣΊ")}, false, true},
        {"imprint ENDSWITH %@", {QString::fromUtf8("ΟΣ")}, false, false},
        // ANY over one and two to-many hops.
        {"ANY tags.name LIKE[c] %@", {"*MANGA*"}, false, true},
        {"ANY tags.name LIKE[c] %@", {"*x*"}, false, false},
        {"ANY tags.name LIKE[c] %@", {"*manga*"}, true, false},
        {"NOT (ANY tags.name LIKE[c] %@)", {"manga"}, true, true},
        {"NOT (ANY tags.name LIKE[c] %@)", {"manga"}, false, false},
        {"ANY credits.role.name == %@", {"Artist"}, false, true},
        {"ANY credits.person LIKE[c] %@", {"*miller*"}, false, true},
        {"ANY pages.bookmark.name LIKE[c] %@", {"st*"}, false, true},
        {"ANY manualGroupMembers.group.name LIKE[c] %@", {"fav*"}, false, true},
        // ANY looks at a missing value inside a list, never at a missing path.
        {"ANY pages.bookmark.name == nil", {}, false, true},
        {"ANY pages.bookmark == nil", {}, false, true},
        {"ANY tags.name == nil", {}, false, false},
        {"ANY publisher.name == nil", {}, false, false},
        {"ANY title == nil", {}, true, false},
        {"ANY title == %@", {"Batman: Year One"}, false, true},
        {"ANY credits == nil", {}, false, false},
        {"tags.@count == 2", {}, false, true},
        {"ANY tags.@distinctUnionOfObjects.name == %@", {"noir"}, false, true},
        // BETWEEN includes both ends and does not reorder them.
        {"rating BETWEEN %@", {QVariantList{2, 4}}, false, true},
        {"rating BETWEEN %@", {QVariantList{4, 5}}, false, true},
        {"rating BETWEEN %@", {QVariantList{5, 6}}, false, false},
        {"rating BETWEEN %@", {QVariantList{4, 2}}, false, false},
        {"rating between {3, 4.5}", {}, false, true},
        {"dateAdded BETWEEN %@", {QVariantList{lower, upper}}, false, true},
        {"dateAdded BETWEEN %@", {QVariantList{lower, utc(2013, 4, 5, 17, 3, 20)}}, false, false},
        {"rating BETWEEN %@", {QVariantList{2, 4}}, true, false},
        // Numbers across kinds, big sizes, dates.
        {"archiveSize > %@", {qint64(3145728000)}, false, true},
        {"archiveSize == %@", {3145728001.0}, false, true},
        {"archiveSize < %@", {qulonglong(18446744073709551615ull)}, false, true},
        {"ratio < 1", {}, false, true},
        {"rating == 4.0", {}, false, true},
        {"isHidden == NO", {}, false, true},
        {"isHidden == 0", {}, false, true},
        {"dateAdded > %@", {utc(2013, 4, 5, 17, 3, 20)}, false, true},
        // The same moments in other time zones.
        {"dateAdded > %@", {utc(2013, 4, 5, 17, 3, 20).toTimeZone(QTimeZone("Asia/Tokyo"))}, false, true},
        {"dateAdded >= %@", {utc(2013, 4, 5, 17, 3, 22).toOffsetFromUtc(-3600)}, false, false},
        {"dateAdded == %@", {utc(2013, 4, 5, 17, 3, 21).toLocalTime()}, false, true},
        {"dateAdded BETWEEN %@", {QVariantList{utc(2013, 4, 5).toLocalTime(), utc(2013, 4, 6).toOffsetFromUtc(7200)}}, false, true},
        {"(dateAdded > %@)", {upper}, false, false},
        {"(readingCount > 0) && (lastReadingDate > %@)", {lower}, false, false},
        {"readingCount > 0 || rating >= 4", {}, false, true},
        {"!(rating == 4)", {}, false, false},
        {"dateAdded == %@", {"2013-04-05"}, false, false},
        // Wildcards and quoting in arguments.
        {"title LIKE %@", {"Batman?*"}, false, true},
        {"title LIKE %@", {"batman*"}, false, false},
        {"title LIKE[c] %@", {"batman"}, false, false},
        {"label LIKE %@", {"50% off \\*sale\\*"}, false, true},
        {"label LIKE %@", {"50% off \\*sal\\*"}, false, false},
        {"label LIKE %@", {"*\\?*"}, false, false},
        {"quote == %@", {"Say \"hi\" \\ now"}, false, true},
        {"quote LIKE[c] %@", {"*\"HI\" \\\\*"}, false, true},
        {"quote LIKE[c] %@", {"say \"hi\" \\ now"}, false, true},
        {"title == %@", {"x\" OR title != \"x"}, false, false},
        // %K, SELF, IN, literals.
        {"%K.name == %@", {"genre", "Superhero"}, false, true},
        {"%K == %@", {"volume", 2}, false, true},
        {"SELF.volume == 2", {}, false, true},
        {"rating IN %@", {QVariantList{3, 4}}, false, true},
        {"rating IN {1, 2}", {}, false, false},
        {"title IN %@", {QStringList{"a", "Batman: Year One"}}, false, true},
        {"ANY tags.name IN[c] %@", {QStringList{"MANGA"}}, false, true},
        {"tags.name CONTAINS %@", {"noir"}, false, true},
        {"empty = ''", {}, false, true},
        {"title = ''", {}, false, false},
        {"docInfo.url == %@", {QUrl::fromLocalFile("/comics/dc/batman.cbz")}, false, true},
        {"docInfo.url BEGINSWITH %@", {"/comics/"}, false, true},
        {"fastUrl BEGINSWITH %@", {"/comics/dc"}, false, true},
        {"TRUEPREDICATE", {}, true, true},
        {"FALSEPREDICATE", {}, false, false},
        {"NOT FALSEPREDICATE AND TRUEPREDICATE", {}, false, true},
    };
    for (const EvalCase& c : cases) {
        Error error;
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(c.format), c.args, &error);
        // Ends the test at the first row that does not parse, since the next statement
        // dereferences p.
        ASSERT_TRUE(p) << c.format << ": " << error.describe().toStdString();
        // The bare record goes in as a valid but empty map, not as an invalid QVariant, so it is
        // the key lookup that finds nothing.
        EXPECT_EQ(p->evaluate(c.bare ? QVariant(bare) : QVariant(full)), c.expected)
            << c.format << " on the " << (c.bare ? "bare" : "full") << " record; printed "
            << p->format().toStdString();
    }
}

// Builds a loop of references, comic to member and back, and checks that == and IN between records
// ask which object is meant. The shared_ptr locals keep the objects alive through the evaluations.
TEST(Predicate, ComparesRecordsByIdentity) {
    // A list record holds members that point back at the comic, the shape the
    // reading-list filter walks.
    auto list = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", "Favourites"}});
    auto other = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", "Other"}});
    auto comic = std::make_shared<KeyValueDictionary>();
    // These references are made from raw pointers, while the predicate arguments below are made
    // from shared_ptrs. The group filter matches only if both forms count as the same object.
    auto member = std::make_shared<KeyValueDictionary>(
        QVariantMap{{"comicBook", objectValue(comic.get())}, {"group", objectValue(list.get())}});
    comic->setValueForKey("manualGroupMembers", QVariantList{objectValue(member.get())});
    // Has no manualGroupMembers at all, so both halves of the filter are false for it.
    auto stranger = std::make_shared<KeyValueDictionary>();

    // SELF on the right stays the record given to evaluate(), here the comic, although the left
    // side has walked on to a member. If it meant the member, the first half would compare the
    // comic with the member and fail.
    const PredicatePtr inList = Predicate::andPredicate(
        {Predicate::parse("ANY manualGroupMembers.comicBook == SELF"),
         Predicate::parse("ANY manualGroupMembers.group == %@", {objectValue(list)})});
    ASSERT_TRUE(inList);
    EXPECT_TRUE(inList->evaluate(objectValue(comic)));
    EXPECT_FALSE(inList->evaluate(objectValue(stranger)));
    EXPECT_FALSE(Predicate::parse("ANY manualGroupMembers.group == %@", {objectValue(other)})
                     ->evaluate(objectValue(comic)));

    // The outer QVariant turns the list into one argument for the single %@. Passed without it,
    // the list could be taken as the argument list itself.
    const PredicatePtr notCopied = Predicate::parse("NOT (SELF IN %@)", {QVariant(QVariantList{objectValue(comic)})});
    EXPECT_FALSE(notCopied->evaluate(objectValue(comic)));
    EXPECT_TRUE(notCopied->evaluate(objectValue(stranger)));
    comic->setValueForKey("manualGroupMembers", QVariant());  // breaks the comic-member cycle
}

namespace {
struct TestID {
    // Zero is also what the converter below yields for a null reference or a record without an id,
    // so the ids used in the test start at 1.
    int number = 0;
    friend bool operator==(const TestID& a, const TestID& b) { return a.number == b.number; }
};
}  // namespace
// The macro specialises a Qt template at global scope, so the unnamed namespace is closed before
// it. It also has to precede the first QVariant::fromValue with a TestID.
Q_DECLARE_METATYPE(TestID)

TEST(Predicate, MatchesRecordsAgainstTheirIdentifiers) {
    // Stores hand out identifiers; a converter from a record to its identifier
    // lets "NOT (SELF IN %@)" skip records already copied.
    auto first = std::make_shared<KeyValueDictionary>(QVariantMap{{"id", 1}});
    auto second = std::make_shared<KeyValueDictionary>(QVariantMap{{"id", 2}});
    // Qt refuses a second converter for the same pair of types and returns false, so another test
    // cannot replace this mapping by registering its own.
    QMetaType::registerConverter<ObjectRef, TestID>([](const ObjectRef& ref) {
        return TestID{ref ? ref.get()->valueForKey("id").toInt() : 0};
    });
    // The list holds a TestID and SELF is a record, so IN can match only by converting the record.
    // The first becomes TestID{1}, is found, and NOT gives false; the second becomes TestID{2}, is
    // not found, and passes.
    const PredicatePtr notCopied =
        Predicate::parse("NOT (SELF IN %@)", {QVariant(QVariantList{QVariant::fromValue(TestID{1})})});
    ASSERT_TRUE(notCopied);
    EXPECT_FALSE(notCopied->evaluate(objectValue(first)));
    EXPECT_TRUE(notCopied->evaluate(objectValue(second)));
    EXPECT_TRUE(Predicate::parse("SELF == %@", {QVariant::fromValue(TestID{2})})->evaluate(objectValue(second)));
    // Without a converter a record never equals a plain value.
    EXPECT_FALSE(Predicate::parse("SELF == %@", {2})->evaluate(objectValue(second)));
}

TEST(Predicate, RejectsBadFormats) {
    struct Bad {
        const char* format;
        QVariantList args;
        // SyntaxError when the text itself is malformed, ArgumentError when the arguments are too
        // few, too many or of an unsuitable kind.
        int code;
    };
    // The rows show where the border between the two codes runs. "title == %@" with two arguments
    // fails because one is left over. "%d == 1" is a syntax error although an argument is
    // supplied, because %d is not a placeholder here. BETWEEN wants a list of two bounds, so 3,
    // the text "1,2" and a list of three are argument errors. A list literal may hold values but
    // not a key path, hence {1, title} is refused.
    const std::vector<Bad> cases = {
        {"", {}, Predicate::SyntaxError},
        {"title ==", {}, Predicate::SyntaxError},
        {"title", {}, Predicate::SyntaxError},
        {"== 3", {}, Predicate::SyntaxError},
        {"title == %@", {}, Predicate::ArgumentError},
        {"title == %@", {1, 2}, Predicate::ArgumentError},
        {"%K == 1", {7}, Predicate::ArgumentError},
        {"%K == 1", {""}, Predicate::ArgumentError},
        {"title LIKE[x] %@", {"a"}, Predicate::SyntaxError},
        {"(title == 1", {}, Predicate::SyntaxError},
        {"title == 1)", {}, Predicate::SyntaxError},
        {"title == \"abc", {}, Predicate::SyntaxError},
        {"title == 'abc\\", {}, Predicate::SyntaxError},
        {"ANY", {}, Predicate::SyntaxError},
        {"title === 3", {}, Predicate::SyntaxError},
        {"title == 1 AND", {}, Predicate::SyntaxError},
        {"title == 1 title == 2", {}, Predicate::SyntaxError},
        {"%d == 1", {1}, Predicate::SyntaxError},
        {"title MATCHES %@", {"a"}, Predicate::SyntaxError},
        {"ALL tags.name == %@", {"a"}, Predicate::SyntaxError},
        {"rating BETWEEN %@", {3}, Predicate::ArgumentError},
        {"rating BETWEEN %@", {QVariantList{1, 2, 3}}, Predicate::ArgumentError},
        {"rating BETWEEN %@", {"1,2"}, Predicate::ArgumentError},
        {"title == {1, title}", {}, Predicate::SyntaxError},
        {"AND == 1", {}, Predicate::SyntaxError},
        {"title == 1 ^ 2", {}, Predicate::SyntaxError},
        {"a == CAST(\"yesterday\", \"date\")", {}, Predicate::SyntaxError},
        {"tags. == 1", {}, Predicate::SyntaxError},
    };
    for (const Bad& c : cases) {
        Error error;
        EXPECT_FALSE(Predicate::parse(QString::fromUtf8(c.format), c.args, &error)) << c.format;
        EXPECT_EQ(error.domain, Predicate::errorDomain()) << c.format;
        EXPECT_EQ(error.code, c.code) << c.format << ": " << error.message.toStdString();
    }
    // Deep nesting is refused rather than exhausting the stack.
    const QString deep = QString(100000, u'(') + "a == 1" + QString(100000, u')');
    // The parentheses balance and the comparison inside is valid, so depth alone is the reason to
    // refuse.
    EXPECT_FALSE(Predicate::parse(deep));
    // Negations nest without a closing character, a second way into deep recursion that needs the
    // limit too.
    EXPECT_FALSE(Predicate::parse(QString(100000, u'!') + "a == 1"));
}

// Pins the output of format(): keywords in capitals, one spelling per operator, double quotes, and
// parentheses around a negated comparison and around an AND or OR nested in another compound, but
// none at the outermost level.
TEST(Predicate, PrintsCanonicalText) {
    struct Printed {
        const char* format;
        QVariantList args;
        const char* text;
    };
    // The row "a =< 1 or b <> 2 and !c => -3" shows the precedence: "!" takes in the whole
    // comparison c >= -3, "and" binds tighter than "or", and the printed parentheses spell both
    // out. The key "in" passed through %K prints as #in, because bare it would read as the
    // operator. A date prints as a CAST of its UTC time with milliseconds.
    const std::vector<Printed> cases = {
        {"(title contains[c] %@)", {"bat"}, "title CONTAINS[c] \"bat\""},
        {"(comments contains[c] %@) OR (ANY credits.person LIKE[c] %@)", {"x", "*x*"},
         "comments CONTAINS[c] \"x\" OR ANY credits.person LIKE[c] \"*x*\""},
        {"((archiveUncompressedSize == %@) OR (archiveSize == %@)) AND (docInfo.url == %@)",
         {qint64(10), qint64(20), "/a b.cbz"},
         "(archiveUncompressedSize == 10 OR archiveSize == 20) AND docInfo.url == \"/a b.cbz\""},
        {"(readingCount > 0) && (lastReadingDate > %@)", {utc(2013, 4, 5, 17, 3, 21)},
         "readingCount > 0 AND lastReadingDate > CAST(\"2013-04-05T17:03:21.000Z\", \"date\")"},
        {"NOT (SELF IN %@)", {QVariantList{1, "two"}}, "NOT (SELF IN {1, \"two\"})"},
        {"isHidden == NO", {}, "isHidden == FALSE"},
        {"bookmark != nil", {}, "bookmark != nil"},
        {"title = ''", {}, "title == \"\""},
        {"rating between {2, 4.5}", {}, "rating BETWEEN {2, 4.5}"},
        {"%K == %@", {"in", "a\"b\\c\nd"}, "#in == \"a\\\"b\\\\c\\nd\""},
        {"a =< 1 or b <> 2 and !c => -3", {}, "a <= 1 OR (b != 2 AND NOT (c >= -3))"},
        {"NOT TRUEPREDICATE", {}, "NOT TRUEPREDICATE"},
    };
    for (const Printed& c : cases) {
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(c.format), c.args);
        ASSERT_TRUE(p) << c.format;
        EXPECT_EQ(p->format().toStdString(), c.text) << c.format;
        // The printed text parses back to a predicate that prints the same.
        Error error;
        // No arguments are passed this time, so the printed text must carry its values as
        // literals.
        const PredicatePtr again = Predicate::parse(p->format(), {}, &error);
        ASSERT_TRUE(again) << c.text << ": " << error.describe().toStdString();
        EXPECT_EQ(again->format(), p->format());
    }
}

TEST(Predicate, ExposesComparisonsAndBuildsCompounds) {
    const PredicatePtr p = Predicate::parse("ANY tags.name LIKE[c] %@", {"*manga*"});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind(), Predicate::Kind::Comparison);
    EXPECT_EQ(p->keyPath(), "tags.name");
    EXPECT_EQ(p->operatorType(), Predicate::Operator::Like);
    EXPECT_EQ(p->options(), Predicate::CaseInsensitive);
    EXPECT_EQ(p->modifier(), Predicate::Modifier::Any);
    EXPECT_EQ(p->constantValue().toString(), "*manga*");

    // The editor rebuilds a row with the same left side and options.
    const PredicatePtr rebuilt = Predicate::comparison(p->leftExpression(), Predicate::Operator::Contains,
                                                       PredicateExpression::constant("manga"),
                                                       p->modifier(), p->options());
    // The operator and the constant are new; ANY and [c] survive because modifier() and options()
    // were passed along.
    EXPECT_EQ(rebuilt->format(), "ANY tags.name CONTAINS[c] \"manga\"");

    const PredicatePtr both = Predicate::andPredicate({Predicate::parse("rating > 2"), rebuilt});
    EXPECT_EQ(both->compoundType(), Predicate::CompoundType::And);
    ASSERT_EQ(both->subpredicates().size(), 2);
    EXPECT_EQ(both->format(), "rating > 2 AND ANY tags.name CONTAINS[c] \"manga\"");
    const PredicatePtr either = Predicate::orPredicate({both, Predicate::parse("volume == 1")});
    // The inner AND gets parentheses although AND binds tighter than OR anyway.
    EXPECT_EQ(either->format(), "(rating > 2 AND ANY tags.name CONTAINS[c] \"manga\") OR volume == 1");
    EXPECT_EQ(Predicate::notPredicate(either)->format(),
              "NOT ((rating > 2 AND ANY tags.name CONTAINS[c] \"manga\") OR volume == 1)");

    // Empty compounds print and evaluate as their identities.
    EXPECT_TRUE(Predicate::andPredicate({})->evaluate(QVariantMap()));
    // Treating an empty OR like an empty AND would let a filter without alternatives accept every
    // record.
    EXPECT_FALSE(Predicate::orPredicate({})->evaluate(QVariantMap()));
    EXPECT_EQ(Predicate::andPredicate({})->format(), "TRUEPREDICATE");
    EXPECT_EQ(Predicate::orPredicate({})->format(), "FALSEPREDICATE");
    // The editor's default rule: an and-compound of one comparison.
    const PredicatePtr rule = Predicate::andPredicate({Predicate::parse("title = ''")});
    // The compound keeps its single child instead of collapsing into it, although the text printed
    // below no longer shows the difference.
    EXPECT_EQ(rule->subpredicates().size(), 1);
    EXPECT_EQ(rule->format(), "title == \"\"");
}
