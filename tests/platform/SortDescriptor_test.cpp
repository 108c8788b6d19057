// labels: store platform
#include "platform/SortDescriptor.h"
#include "platform/KeyValue.h"
#include "platform/StringCompare.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

using namespace vlm;

// Checks numeric string comparison, the byte keys derived from it, and sorting by descriptors. The
// string tests fix the sign of compareNumerically for known pairs, test that it is a consistent
// order, and then hold the bytes of appendNumericSortKey to it. The descriptor tests begin with
// small lists and literal results, then measure SortDescriptor::sorted against the pairwise
// comparison, either between neighbours or through a std::stable_sort reference. Row ids grow with
// the input position, so an id shows whether a tie kept its place. Generators have fixed seeds, so
// the data repeats from run to run.
TEST(StringCompare, OrdersPairs) {
    struct Pair {
        const char* a;
        const char* b;
        int expected;  // sign
    };
    const std::vector<Pair> cases = {
        {"page2.jpg", "page10.jpg", -1},
        {"Issue 9", "Issue 10", -1},
        {"A", "a", 0},
        {"abc", "ABD", -1},
        {"", "", 0},
        {"", "a", -1},
        {"a", "a1", -1},
        {"x100", "x99", 1},
        {"1", "a", -1},
        {" 1", "1", -1},
        // Longer than any machine integer.
        {"v123456789012345678901234567890", "v123456789012345678901234567891", -1},
        {"v99999999999999999999999999999", "v100000000000000000000000000000", -1},
        // Equal values: leading zeros break the tie, after everything else.
        {"page007", "page7", 1},
        {"007b", "7a", 1},
        {"0", "00", -1},
        {"1.10", "1.9", 1},
        // Unicode case and digits of another script.
        {"Ärger 2", "ärger 10", -1},
        {"\u0661\u0660", "9", 1},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", 0},
    };
    for (const Pair& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        // Comparing both ways catches a rule that looks at one side only. Just the sign is
        // checked, as the size of the result is left open.
        const int forward = compareNumerically(a, b), backward = compareNumerically(b, a);
        EXPECT_EQ((forward > 0) - (forward < 0), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ((backward > 0) - (backward < 0), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(StringCompare, IsTransitiveOnMixedText) {
    // Every triple of a mixed sample must agree; a cycle would make sorting
    // depend on the input order.
    const QStringList sample = {"a", "A1", "a01", "a1b", "a10", "a9", "", "1", "01", "\u0665", "\u0661\u0660",
                                "b", "-", "a-1", "z", "Z2", "\u00e42", "10a", "9z", " "};
    for (const QString& x : sample)
        for (const QString& y : sample)
            for (const QString& z : sample) {
                // Using <= instead of < covers ties as well: if x ties with y and y with z, this
                // triple and its mirror image together force x to tie with z. The 20 texts give
                // 8000 triples.
                if (compareNumerically(x, y) <= 0 && compareNumerically(y, z) <= 0) {
                    EXPECT_LE(compareNumerically(x, z), 0) << qPrintable(x) << " " << qPrintable(y) << " " << qPrintable(z);
                }
            }
}

TEST(StringCompare, SortKeysAgreeWithTheComparison) {
    const QStringList sample = {"a", "A1", "a01", "a1b", "a10", "a9", "", "1", "01", "001", "\u0665", "\u0661\u0660",
                                "b", "-", "a-1", "z", "Z2", "\u00e42", "10a", "9z", " ", "Batman #12", "batman #012",
                                "Batman #2", "Batman", "\U0001F600", "x\U0001D400", "a0", "a00b"};
    auto key = [](const QString& s) {
        QByteArray out;
        appendNumericSortKey(s, out);
        return out;
    };
    for (const QString& x : sample)
        for (const QString& y : sample) {
            const int expected = compareNumerically(x, y);
            // Compares the raw bytes, with no knowledge of digits or case, so case folding, number
            // values and the tie-break on zeros must already be encoded in the keys.
            const int c = key(x).compare(key(y));
            EXPECT_EQ((c > 0) - (c < 0), (expected > 0) - (expected < 0)) << qPrintable(x) << " vs " << qPrintable(y);
        }
}

namespace {

QVariantMap comic(int id, const QVariant& title, const QVariant& series = {}, const QVariant& volume = {}) {
    QVariantMap m{{"id", id}, {"title", title}, {"volume", volume}};
    // Without a series the key is left out, so "series.name" breaks off at its first step. An
    // invalid title or volume is stored under its key instead, which gives the tests both forms of
    // a missing value.
    if (series.isValid()) m.insert("series", QVariantMap{{"name", series}});
    return m;
}

QList<int> ids(const QVariantList& list) {
    QList<int> out;
    for (const QVariant& v : list) out.push_back(v.toMap().value("id").toInt());
    return out;
}

}  // namespace

TEST(SortDescriptor, SortsStablyBySeveralKeys) {
    const QVariantList comics = {
        comic(1, "Issue 10", "X", qint64(2)), comic(2, "issue 9", "Y", qint64(1)),
        comic(3, "Issue 9", "X", qint64(1)),  comic(4, QVariant(), "X", qint64(1)),
        comic(5, "issue 9", "X", 1.5),         comic(6, "Issue 9", QVariant(), qint64(1)),
    };
    const QVector<SortDescriptor> byTitle{SortDescriptor("title", true, "compareNumerically:")};
    // Ties (2, 3, 5, 6 differ only in case) keep their input order; nil first.
    EXPECT_EQ(ids(SortDescriptor::sorted(comics, byTitle)), (QList<int>{4, 2, 3, 5, 6, 1}));

    const QVector<SortDescriptor> defaults{SortDescriptor("title", true, "compareNumerically:"),
                                           SortDescriptor("series.name", true, "compareNumerically:"),
                                           SortDescriptor("volume")};
    // Row 4 leads with its nil title. The four titles that tie on 9 go to the series: 6 has none,
    // 3 and 5 have X, 2 has Y. Volume then puts 3 (1) before 5 (1.5), an integer against a double.
    // Row 1 ends the list with 10.
    EXPECT_EQ(ids(SortDescriptor::sorted(comics, defaults)), (QList<int>{4, 6, 3, 5, 2, 1}));

    // Descending reverses the order of values, nil last, but not of ties.
    const QVector<SortDescriptor> down{SortDescriptor("title", false, "compareNumerically:")};
    EXPECT_EQ(ids(SortDescriptor::sorted(comics, down)), (QList<int>{1, 2, 3, 5, 6, 4}));

    // The standard comparison is case- and digit-literal.
    const QVector<SortDescriptor> literal{SortDescriptor("title")};
    EXPECT_EQ(ids(SortDescriptor::sorted(comics, literal)), (QList<int>{4, 1, 3, 6, 2, 5}));
}

TEST(SortDescriptor, NumericSortMatchesTheComparisonInBothDirections) {
    // "Batman #12" appears twice, at ids 0 and 5, so the list holds a true tie for the stability
    // check below.
    const QStringList titles = {"Batman #12", "batman #012", "Batman #2", "Batman", "", "Batman #12", "Bat",
                                "BATMAN #100", "Batma", "Batman #1a", "Batman #1"};
    QVariantList rows;
    for (int i = 0; i < titles.size(); ++i) rows.push_back(QVariantMap{{"id", i}, {"title", titles[i]}});
    rows.push_back(QVariantMap{{"id", 99}, {"title", 7}});  // a number sorts before every text
    for (const bool ascending : {true, false}) {
        const QVariantList sorted = SortDescriptor::sorted(rows, {SortDescriptor("title", ascending, "compareNumerically:")});
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            const QVariantMap a = sorted[i - 1].toMap(), b = sorted[i].toMap();
            // compareNumerically takes texts only, so a difference in type is settled first. Just
            // one row holds a number, so unlike types mean text against number, and the number
            // goes first.
            int c = a["title"].typeId() != b["title"].typeId()
                        ? (a["title"].typeId() == QMetaType::QString ? 1 : -1)
                        : compareNumerically(a["title"].toString(), b["title"].toString());
            if (!ascending) c = -c;
            EXPECT_LE(c, 0) << qPrintable(a["title"].toString()) << " before " << qPrintable(b["title"].toString());
            if (c == 0) {
                // The ids must rise in the descending sort too, so reversing an ascending result
                // would fail here.
                EXPECT_LT(a["id"].toInt(), b["id"].toInt());
            }
        }
    }
}

TEST(SortDescriptor, KeepsTiesInOrderOnLargeInput) {
    // std::sort would scramble the ties of a list this size.
    QVariantList rows;
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i)
        rows.push_back(QVariantMap{{"id", i}, {"priority", qint64(random() % 3)}});
    const QVariantList sorted = SortDescriptor::sorted(rows, {SortDescriptor("priority")});
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const QVariantMap a = sorted[i - 1].toMap(), b = sorted[i].toMap();
        ASSERT_LE(a["priority"].toLongLong(), b["priority"].toLongLong());
        // Checking neighbours is enough: if ids rise from each row to the next within a run of
        // equal priorities, the whole run is in input order.
        if (a["priority"] == b["priority"]) {
            ASSERT_LT(a["id"].toInt(), b["id"].toInt());
        }
    }
}

TEST(SortDescriptor, ComparesMixedValues) {
    const SortDescriptor standard("value");
    const QDateTime early(QDate(2010, 1, 1), QTime(0, 0), QTimeZone::utc());
    struct Case {
        QVariant a, b;
        int expected;
    };
    // 18446744073709551615 against -1 needs a comparison across signedness, as casting either to
    // the other's 64-bit type makes them equal. A bool counts as a number, so true is greater than
    // 0. A null is less than any value here, even -5.
    const std::vector<Case> cases = {
        {qint64(2), 2.5, -1},
        {qint64(3), 3.0, 0},
        {qulonglong(18446744073709551615ull), qint64(-1), 1},
        {true, qint64(0), 1},
        {QVariant(), qint64(-5), -1},
        {early, early.addSecs(1), -1},
        {QString("b"), QString("B"), 1},
        {qint64(1), QString("1"), -1},  // unrelated kinds keep a fixed order
    };
    for (const Case& c : cases) {
        // The result itself must be -1, 0 or 1, not just carry the right sign.
        EXPECT_EQ(standard.compareValues(c.a, c.b), c.expected) << c.a.toString().toStdString();
        EXPECT_EQ(standard.compareValues(c.b, c.a), -c.expected) << c.b.toString().toStdString();
    }
    EXPECT_EQ(SortDescriptor("v", true, "caseInsensitiveCompare:").compareValues("b", "B"), 0);
    EXPECT_LT(SortDescriptor("v", true, "localizedCaseInsensitiveCompare:").compareValues("a", "B"), 0);
    EXPECT_EQ(SortDescriptor("v", true, "localizedCaseInsensitiveCompare:").comparator(),
              SortDescriptor::Comparator::LocalizedCaseInsensitive);
    // An unknown comparison keeps its name but sorts like the standard one.
    const SortDescriptor odd("v", true, "frobnicate:");
    EXPECT_EQ(odd.selectorName(), "frobnicate:");
    EXPECT_EQ(odd.comparator(), SortDescriptor::Comparator::Standard);
    EXPECT_EQ(odd.reversed().ascending(), false);
}

TEST(SortDescriptor, SortAgreesWithThePairwiseComparison) {
    // Numbers and dates are compared unboxed when a list is sorted; the
    // order must be the one compareValues gives, ties kept in order.
    const QDateTime day(QDate(2012, 3, 2), QTime(0, 0), QTimeZone::utc());
    // Values that easily break a sort are mixed here. NaN is neither less than nor equal to
    // anything under the plain operators, so it needs a fixed place for the order to be
    // consistent. 9007199254740993 has no exact double and would merge with its neighbour
    // 9007199254740992.0 if converted. -0.0, 0.0, 0 and false test ties across kinds, and an
    // invalid date stands beside a null.
    const QVariantList values = {
        qint64(3), 2.5, qint64(-7), qulonglong(18446744073709551615ull), std::nan(""), -0.0, 0.0, qint64(0),
        true, false, 3.0, qint64(9007199254740993LL), 9007199254740992.0, day, day.addSecs(-1), QDateTime(),
        day, QVariant(), QString("b"), QString("a"), QByteArray("x"), qint64(3), std::nan(""), 1e300, -1e300};
    QVariantList rows;
    // The step of 7 shares no factor with the 25 values, so each round visits every value once, in
    // scattered order: indexes 0, 7, 14, 21, 3 and so on. Three rounds give 75 rows in which each
    // value repeats.
    for (int round = 0; round < 3; ++round)
        for (qsizetype i = 0; i < values.size(); ++i)
            rows.push_back(QVariantMap{{"id", rows.size()}, {"value", values[(i * 7 + round) % values.size()]}});
    for (bool ascending : {true, false}) {
        const SortDescriptor d("value", ascending);
        const QVariantList sorted = SortDescriptor::sorted(rows, {d});
        ASSERT_EQ(sorted.size(), rows.size());
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            const QVariantMap a = sorted[i - 1].toMap(), b = sorted[i].toMap();
            // compareValues takes the descriptor's direction into account, so the same c <= 0 test
            // serves both passes.
            const int c = d.compareValues(a["value"], b["value"]);
            EXPECT_LE(c, 0) << a["value"].toString().toStdString() << " before " << b["value"].toString().toStdString();
            if (c == 0) {
                EXPECT_LT(a["id"].toInt(), b["id"].toInt());
            }
        }
    }
}

TEST(SortDescriptor, SeveralKeysSortAsOnePairwiseComparisonOfAllOfThem) {
    // Later keys are read only for objects that tie on the keys before
    // them; whatever the share of ties (none, short runs, long runs, all),
    // the order must be the stable order of the whole comparison.
    struct Shape {
        const char* name;
        // Keys are drawn modulo these numbers, so with 900 rows a first value of 40 gives runs of
        // about 22 equal keys, 3 gives about 300, and 1 makes all keys equal.
        int first, second;  // distinct values of the first two keys
    } shapes[] = {
        {"no ties on the first key", 100000, 3},
        {"a few ties", 6000, 2},
        {"short runs", 40, 5},
        {"long runs", 3, 4},
        {"every object ties", 1, 1},
    };
    std::mt19937 random(11);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        QVariantList rows;
        for (int i = 0; i < 900; ++i)
            rows.push_back(QVariantMap{{"id", i},
                                       {"a", QStringLiteral("n%1").arg(qint64(random() % shape.first))},
                                       {"b", qint64(random() % shape.second)},
                                       {"c", i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("t%1").arg(random() % 7))}});
        for (bool ascending : {true, false}) {
            // The second key runs against the first and the third stays ascending, so a direction
            // applied to the whole order instead of per key would show.
            const QVector<SortDescriptor> order{SortDescriptor("a", ascending, "compareNumerically:"),
                                                SortDescriptor("b", !ascending), SortDescriptor("c")};
            QVariantList expected = rows;
            // The first key that differs decides. Returning false when all keys tie tells
            // stable_sort that neither goes first, which keeps the input order.
            std::stable_sort(expected.begin(), expected.end(), [&](const QVariant& x, const QVariant& y) {
                for (const SortDescriptor& d : order)
                    if (const int c = d.compareObjects(x, y)) return c < 0;
                return false;
            });
            const QVariantList sorted = SortDescriptor::sorted(rows, order);
            ASSERT_EQ(sorted.size(), expected.size());
            for (qsizetype i = 0; i < sorted.size(); ++i)
                ASSERT_EQ(sorted[i].toMap()["id"], expected[i].toMap()["id"]) << "at " << i;
        }
    }
}

// An object that keeps its values where the sort can read them in place, as records do.
class KeptInPlace : public KeyValueDictionary {
public:
    using KeyValueDictionary::KeyValueDictionary;
    // Returns a pointer into the stored values, good only while they stay unchanged. nullptr means
    // the key is absent, which differs from a pointer to a null QVariant.
    const QVariant* storedValueForKey(const QString& key) const override {
        const auto it = values().constFind(key);
        return it == values().constEnd() ? nullptr : &*it;
    }
};

TEST(SortDescriptor, KeysReadThroughSharedRecordsSortAsThePairwiseComparison) {
    // Objects that reach the same record ("series.name" of the comics of one
    // series) share its key; few distinct first keys are ranked once. The
    // order must stay the stable order of the whole comparison, whatever
    // the records hold: equal names in different records, no record, a
    // record without the key, numbers in names, numbers of both kinds.
    struct Shape {
        const char* name;
        int records;    // distinct records reached by the first key
        int objects;
        // An invalid result leaves the "name" key out of the record. In the shape of integers and
        // doubles, odd r gives the integers 0, 1 or 2 and even r gives 0.0 or 1.0, so equal names
        // of different types occur.
        std::function<QVariant(int)> nameOf;  // record r's value at the key
        bool oneOrder = false;                // only the first order below (a large shape)
    } shapes[] = {
        {"many objects per record", 40, 900, [](int r) { return QVariant(QStringLiteral("Series %1").arg(r % 25)); }},
        {"numbers in names", 30, 600,
         [](int r) { return QVariant(QStringLiteral("%1 vol %2").arg(r % 2 ? "A" : "a").arg(r % 12)); }},
        {"missing names and kinds mixed", 24, 500,
         [](int r) {
             switch (r % 6) {
             case 0: return QVariant();
             case 1: return QVariant(qint64(r));
             case 2: return QVariant(QDateTime(QDate(2001, 1 + r % 12, 1), QTime(0, 0), QTimeZone::utc()));
             default: return QVariant(QStringLiteral("s%1").arg(r % 5));
             }
         }},
        {"integers and doubles", 20, 400, [](int r) { return r % 2 ? QVariant(qint64(r % 3)) : QVariant(r % 4 * 0.5); }},
        // Enough objects for the sort to stop sharing keys that are hardly shared.
        {"a record per object", 8400, 8400, [](int r) { return QVariant(QStringLiteral("n%1").arg(r % 700)); }, true},
    };
    std::mt19937 random(5);
    // The same values go into either class, so both passes must give the same order whichever way
    // the sort reads them. The return type is spelled out because the two branches create
    // different pointer types.
    auto make = [](bool inPlace, const QVariantMap& values) -> std::shared_ptr<KeyValueDictionary> {
        if (inPlace) return std::make_shared<KeptInPlace>(values);
        return std::make_shared<KeyValueDictionary>(values);
    };
    for (const Shape& shape : shapes)
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(std::string(shape.name) + (inPlace ? ", values read in place" : ""));
        std::vector<std::shared_ptr<KeyValueDictionary>> records;
        for (int r = 0; r < shape.records; ++r) {
            QVariantMap values;
            if (const QVariant name = shape.nameOf(r); name.isValid()) values.insert("name", name);
            records.push_back(make(inPlace, values));
        }
        QVariantList rows;
        std::vector<std::shared_ptr<KeyValueDictionary>> objects;
        for (int i = 0; i < shape.objects; ++i) {
            QVariantMap values{{"id", i}, {"volume", qint64(random() % 3)}, {"issue", QString::number(random() % 9)}};
            // Some objects reach no record; the last shape reaches one each.
            const int r = shape.records == shape.objects ? i : int(random() % shape.records);
            // The || draws a random number only when records are shared; about one object in ten
            // then gets no series. In the last shape every object gets its own record.
            if (shape.records == shape.objects || random() % 10) values.insert("series", objectValue(records[size_t(r)]));
            objects.push_back(make(inPlace, values));
            rows.push_back(objectValue(objects.back()));
        }
        // The reference: the values read once each, then a stable sort by the pairwise comparison.
        auto expectedOrder = [&](const QVector<SortDescriptor>& order) {
            // Reading the values ahead through valueForKeyPath keeps this reference apart from
            // whatever key sharing or in-place reading the sort does.
            std::vector<QVariantList> values;
            for (const QVariant& row : rows) {
                QVariantList v;
                for (const SortDescriptor& d : order) v << valueForKeyPath(row, d.keyPath());
                values.push_back(v);
            }
            std::vector<int> at(size_t(rows.size()));
            std::iota(at.begin(), at.end(), 0);
            std::stable_sort(at.begin(), at.end(), [&](int x, int y) {
                for (qsizetype d = 0; d < order.size(); ++d)
                    if (const int c = order[d].compareValues(values[size_t(x)][d], values[size_t(y)][d])) return c < 0;
                return false;
            });
            QList<int> ids;
            // Row i was built with id i, so the sorted positions can be compared directly with the
            // ids from idsOf.
            for (int i : at) ids << i;
            return ids;
        };
        auto idsOf = [](const QVariantList& sorted) {
            QList<int> ids;
            for (const QVariant& v : sorted) ids << valueForKeyPath(v, "id").toInt();
            return ids;
        };
        for (bool ascending : {true, false})
            for (const char* selector : {"compareNumerically:", "compare:"}) {
                // The large shape runs only ascending with "compare:", for both classes and both
                // key orders.
                if (shape.oneOrder && !(ascending && QLatin1String(selector) == QLatin1String("compare:"))) continue;
                SCOPED_TRACE(std::string(ascending ? "ascending " : "descending ") + selector);
                const SortDescriptor bySeries("series.name", ascending, selector);
                // First, and after another key.
                for (const QVector<SortDescriptor>& order :
                     {QVector<SortDescriptor>{bySeries, SortDescriptor("volume", !ascending),
                                              SortDescriptor("issue", true, "compareNumerically:")},
                      QVector<SortDescriptor>{SortDescriptor("volume", ascending), bySeries}})
                    ASSERT_EQ(idsOf(SortDescriptor::sorted(rows, order)), expectedOrder(order));
            }
    }
}
