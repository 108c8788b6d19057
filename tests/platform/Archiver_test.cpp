// labels: platform
#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <limits>

#include "platform/Archiver.h"
#include "platform/IndexSet.h"

using vlm::Archiver;
using vlm::IndexSet;
using vlm::KeyedArchiver;

namespace {

// The defaulted comparison also serves QVariant, which uses it to compare the rules held inside a
// collection's list.
struct Rule {
    QString attributeName;
    QVariantMap params;
    bool operator==(const Rule&) const = default;
};
// The rules are kept as variants, so archiving a collection makes the archiver meet a second
// registered class nested in the first.
struct Collection {
    qint64 predicateType = 0;
    QVariantList smartRules;
    bool operator==(const Collection&) const = default;
};

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed here and opened again below.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(Collection)

namespace {

// Registers each type under its archive name, with one function that turns a value into named
// fields and another that rebuilds it from them. Tests that archive these types call this first,
// so that they also pass when run alone.
void registerTestClasses() {
    Archiver::registerClass({"SmartRule", QMetaType::fromType<Rule>(),
                             [](const QVariant& v) {
                                 const Rule r = v.value<Rule>();
                                 return QVariantMap{{"attributeName", r.attributeName}, {"params", r.params}};
                             },
                             [](const QVariantMap& f) -> std::optional<QVariant> {
                                 // Returning nullopt refuses the object. A missing field gives an
                                 // invalid variant, whose type isn't QString either, so absence
                                 // and a wrong type are refused alike. Missing params, by
                                 // contrast, just become an empty map.
                                 if (f.value("attributeName").typeId() != QMetaType::QString) return std::nullopt;
                                 return QVariant::fromValue(
                                     Rule{f.value("attributeName").toString(), f.value("params").toMap()});
                             }});
    Archiver::registerClass({"SmartRuleCollection", QMetaType::fromType<Collection>(),
                             [](const QVariant& v) {
                                 const Collection c = v.value<Collection>();
                                 return QVariantMap{{"predicateType", c.predicateType}, {"smartRules", c.smartRules}};
                             },
                             [](const QVariantMap& f) -> std::optional<QVariant> {
                                 // Nothing is refused here: an absent predicateType becomes 0 and
                                 // absent smartRules an empty list.
                                 return QVariant::fromValue(
                                     Collection{f.value("predicateType").toLongLong(), f.value("smartRules").toList()});
                             }});
}

QVariant sampleCollection() {
    const Rule a{"title", {{"string1", "Bat"}}};
    const Rule b{"dateAdded", {{"last1", 2}, {"last2", 1}}};
    return QVariant::fromValue(Collection{2, {QVariant::fromValue(a), QVariant::fromValue(b)}});
}

// A rich sequential archive used by the damage tests.
QByteArray richArchive() {
    // Mixes nested maps, text beyond ASCII, and binary, date, colour, rectangle and index set
    // values, so that cuts and flipped bytes land in many kinds of encoding. The explicit length
    // of 2 is needed because the byte string begins with a zero, where a plain C string would end.
    const QVariantMap props{{"PixelWidth", 2000},
                            {"PixelHeight", 1000},
                            {"ColorModel", "RGB"},
                            {"{TIFF}", QVariantMap{{"Make", "Scanner ✓"}, {"Density", 300.5}}},
                            {"rows", QVariant::fromValue(IndexSet{1, 2, 3, 9})},
                            {"frame", QRectF(0.5, 1, 800, 600)},
                            {"colour", QColor(10, 20, 30, 40)},
                            {"when", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)},
                            {"bytes", QByteArray("\x00\xff", 2)}};
    return *Archiver::archivedData(props);
}

// The five bytes that start an archive: three letters, the kind ('A' for sequential, 'K' for
// keyed) and the version, 1. Tests append hand-made values to it.
QByteArray header(char kind = 'A') { return QByteArray("VLM") + kind + char(1); }

}  // namespace

TEST(Archiver, ValuesRoundTripInBothKinds) {
    registerTestClasses();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
    const QVariant values[] = {
        QVariant(),
        true,
        false,
        qlonglong(-5),
        qlonglong(std::numeric_limits<qint64>::min()),
        qulonglong(std::numeric_limits<quint64>::max()),
        0.1,
        QString("Ästhetik #1 – 漫画"),
        QString(),
        QByteArray("\x00\x01\x02", 3),
        when,
        QDateTime(),
        QVariantList{1, "two", QVariantList{3.5, QVariant()}},
        QVariantMap{{"a", 1}, {"nested", QVariantMap{{"b", QByteArray("x")}}}},
        QColor(255, 0, 0, 128),
        QRect(-10, 20, 300, 400),
        QRectF(0.25, -1.5, 1e6, 2.0),
        QVariant::fromValue(IndexSet{0, 1, 2, 7, 100, 101}),
        QVariant::fromValue(IndexSet()),
        sampleCollection(),
    };
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "null");
        for (bool keyed : {false, true}) {
            // Each pass has its own error, so a message printed on failure can't be left over from
            // an earlier value.
            vlm::Error e;
            auto data = keyed ? KeyedArchiver::archivedData(v, &e) : Archiver::archivedData(v, &e);
            ASSERT_TRUE(data) << e.describe().toStdString();
            auto back = keyed ? KeyedArchiver::unarchiveObject(*data, &e) : Archiver::unarchiveObject(*data, &e);
            ASSERT_TRUE(back) << e.describe().toStdString();
            // The registered types and index sets are unpacked and compared as their own type.
            // What remains is compared as text or as a variant.
            if (v.typeId() == QMetaType::fromType<Collection>().id())
                EXPECT_EQ(back->value<Collection>(), v.value<Collection>());
            else if (v.typeId() == QMetaType::fromType<IndexSet>().id())
                EXPECT_EQ(back->value<IndexSet>(), v.value<IndexSet>());
            else if (v.typeId() == QMetaType::QString)
                EXPECT_EQ(back->toString(), v.toString());
            else
                EXPECT_EQ(*back, v);
        }
    }
    // An archive whose root is a registered object gives the name it was registered under, not the
    // C++ type name. A plain number has no class, so the name is empty.
    EXPECT_EQ(KeyedArchiver::rootClassName(*KeyedArchiver::archivedData(sampleCollection())), "SmartRuleCollection");
    EXPECT_EQ(KeyedArchiver::rootClassName(*KeyedArchiver::archivedData(1)), "");
}

TEST(Archiver, RefusesWhatItWasNotMeantToRead) {
    registerTestClasses();
    const QByteArray keyed = *KeyedArchiver::archivedData(sampleCollection());
    // An object naming a class nobody registered: its fields are never looked at.
    const QByteArray unregistered = header('K') + char(16) + char(10) + "QProcessor" + char(0);
    QByteArray newer = keyed;
    // Byte 4 is the version, after three letters and the kind. Setting it to 2 makes an otherwise
    // readable archive too new.
    newer[4] = 2;
    // The value in front is complete, so this case fails only because a byte is left over.
    QByteArray trailing = keyed + "!";

    // An empty allowed set adds no restriction beyond registration, while a non-empty one must
    // name nested classes as well. The oversized string and array announce far more than the data
    // that follows, and must be reported as truncated.
    struct Case {
        const char* what;
        QByteArray data;
        QSet<QString> allowed;
        int code;
    } cases[] = {
        {"sequential archive to the keyed reader", *Archiver::archivedData(1), {}, vlm::ArchiverNotAnArchive},
        {"empty", QByteArray(), {}, vlm::ArchiverNotAnArchive},
        {"newer version", newer, {}, vlm::ArchiverNewerVersion},
        {"class not registered", unregistered, {}, vlm::ArchiverDisallowedClass},
        {"class not allowed here", keyed, {"NSPredicate"}, vlm::ArchiverDisallowedClass},
        {"nested class not allowed", keyed, {"SmartRuleCollection"}, vlm::ArchiverDisallowedClass},
        {"trailing bytes", trailing, {}, vlm::ArchiverBadValue},
        {"unknown tag", header('K') + char(99), {}, vlm::ArchiverBadValue},
        {"string longer than the data", header('K') + char(6) + QByteArray("\xff\xff\xff\xff\x0f", 5) + "abc", {},
         vlm::ArchiverTruncated},
        {"array count beyond the data", header('K') + char(10) + QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f", 8), {},
         vlm::ArchiverTruncated},
        {"endless number", header('K') + char(3) + QByteArray(12, '\xff'), {}, vlm::ArchiverBadValue},
        {"damaged colour", header('K') + char(12) + QByteArray("\xff\xff\x7f\x00\x00\x00", 6), {}, vlm::ArchiverBadValue},
        {"index set overflow", header('K') + char(15) + char(2) + QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 9) +
                                   char(1) + QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 9) + char(1),
         {}, vlm::ArchiverBadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlm::Error e;
        EXPECT_FALSE(KeyedArchiver::unarchiveObject(c.data, &e, c.allowed));
        EXPECT_EQ(e.code, c.code) << e.describe().toStdString();
        EXPECT_EQ(e.domain, vlm::kArchiverErrorDomain);
        EXPECT_FALSE(e.message.isEmpty());
    }
    // The counterpart to the refusals: the same bytes are read once both the outer and the nested
    // class are allowed. It also shows that the error pointer may be null.
    EXPECT_TRUE(KeyedArchiver::unarchiveObject(keyed, nullptr, {"SmartRuleCollection", "SmartRule"}));

    vlm::Error e;
    EXPECT_FALSE(Archiver::archivedData(QPoint(1, 2), &e));  // not an archivable kind
    EXPECT_EQ(e.code, vlm::ArchiverBadValue);
}

TEST(Archiver, LimitsOnDepthElementsAndSize) {
    // Builds 100 arrays, each with a single element, around one innermost value. Few bytes are
    // needed, so depth is the only limit it can strain.
    QByteArray deep = header();
    for (int i = 0; i < 100; ++i) deep += QByteArray("\x0a\x01", 2);  // an array holding an array ...
    deep += char(0);
    vlm::Error e;
    EXPECT_FALSE(Archiver::unarchiveObject(deep, &e));
    EXPECT_EQ(e.code, vlm::ArchiverLimitExceeded);
    // The limits are total bytes, nesting depth and number of elements, in that order. Raising the
    // depth to 200 lets the same bytes through, which shows they are well formed.
    EXPECT_TRUE(Archiver::unarchiveObject(deep, &e, {}, {64 << 20, 200, 1'000'000}));

    QVariantList many;
    for (int i = 0; i < 1000; ++i) many << i;
    const QByteArray wide = *Archiver::archivedData(many);
    // 1000 elements exceed the 500 allowed, while size and depth leave ample room.
    EXPECT_FALSE(Archiver::unarchiveObject(wide, &e, {}, {64 << 20, 64, 500}));
    EXPECT_EQ(e.code, vlm::ArchiverLimitExceeded);
    // Now only the size is tight: 1000 numbers take at least a byte each, well over the 100
    // allowed.
    EXPECT_FALSE(Archiver::unarchiveObject(wide, &e, {}, {100, 64, 1'000'000}));
    EXPECT_EQ(e.code, vlm::ArchiverLimitExceeded);
}

TEST(Archiver, EveryTruncationAndRandomDamageFailsCleanly) {
    const QByteArray good = richArchive();
    // The undamaged archive must be readable, or the failures below would prove nothing.
    ASSERT_TRUE(Archiver::unarchiveObject(good));
    // Tries each length from 0 to one byte short of the whole, so a cut falls within every value
    // and between values too.
    for (qsizetype n = 0; n < good.size(); ++n) {
        vlm::Error e;
        EXPECT_FALSE(Archiver::unarchiveObject(good.left(n), &e)) << "prefix " << n;
        EXPECT_FALSE(e.message.isEmpty());
    }
    // Flipped bytes may still decode to some value, but must never crash or hang.
    QRandomGenerator rng(42);
    // The fixed seed repeats the same damage on each run. Offsets start at 5 to spare the header,
    // as damage there could be refused before any value is decoded.
    for (int i = 0; i < 3000; ++i) {
        QByteArray bad = good;
        for (int k = 0; k < 3; ++k) bad[5 + rng.bounded(int(bad.size() - 5))] = char(rng.bounded(256));
        (void)Archiver::unarchiveObject(bad);
    }
}

TEST(IndexSet, RunsMergeSplitAndCount) {
    // The numbers are given out of order, yet the runs come out sorted. A run is a pair of first
    // index and length, so 1, 2, 3 becomes {1, 3}.
    IndexSet s{5, 1, 2, 3, 9};
    EXPECT_EQ(s.runs(), (std::vector<std::pair<qint64, qint64>>{{1, 3}, {5, 1}, {9, 1}}));
    s.add(4);  // joins 1-3 and 5
    EXPECT_EQ(s.runs(), (std::vector<std::pair<qint64, qint64>>{{1, 5}, {9, 1}}));
    // Taking 3 out of the middle of the run {1, 5} splits it into 1–2 and 4–5.
    s.remove(3);
    EXPECT_EQ(s.toList(), (QList<qint64>{1, 2, 4, 5, 9}));
    // Counts 1, 2 and 4. Index 5 is in the set but lies outside the range.
    EXPECT_EQ(s.countInRange(0, 5), 3);  // rows below 5
    EXPECT_TRUE(s.contains(9));
    EXPECT_FALSE(s.contains(3));
    EXPECT_EQ(s.first(), 1);
    EXPECT_EQ(s.last(), 9);
    s.add(-1);  // ignored
    EXPECT_EQ(s.count(), 5);
}
