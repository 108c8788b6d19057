// labels: platform store
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "platform/KeyValue.h"

using namespace vlm;

namespace {

// Returned in a shared_ptr so that several records can refer to the same dictionary, and a test
// can change it after it was linked.
std::shared_ptr<KeyValueDictionary> dict(QVariantMap values = {}) {
    return std::make_shared<KeyValueDictionary>(std::move(values));
}

QVariant refTo(const std::shared_ptr<KeyValueDictionary>& o) { return objectValue(o); }

// A record with a derived key: "url" is computed from "alias".
class DocInfo : public KeyValueCoding {
public:
    // Tests may assign this directly to set a starting value without a notification;
    // setValueForKey() is the way that observers hear.
    QString alias;
    // An alias of "one.cbz" gives the url "/files/one.cbz". An empty alias gives a null url, not
    // the bare folder, and an unknown key is null too.
    QVariant valueForKey(const QString& key) const override {
        if (key == "alias") return alias;
        if (key == "url") return alias.isEmpty() ? QVariant() : QVariant("/files/" + alias);
        return {};
    }
    // Only "alias" can be set; the derived "url" and unknown keys are refused without a
    // notification. The assignment has to stand between the two calls, as observers are told the
    // value from before and the value from after.
    bool setValueForKey(const QString& key, const QVariant& value) override {
        if (key != "alias") return false;
        willChangeValueForKey(key);
        alias = value.toString();
        didChangeValueForKey(key);
        return true;
    }
    // Named from the dependent side: "url" lists "alias", so a change of "alias" also counts as a
    // change of "url". Without it, observers of "url" would hear nothing, as no code announces
    // that key.
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override {
        return key == "url" ? QStringList{"alias"} : QStringList{};
    }
};

// Collects what an observer hears. The function from fn() keeps a pointer to this object, so the
// recorder must stay in place for as long as the observation can fire. Its address also serves as
// the observer's identity when removing.
struct Recorder {
    std::vector<KeyValueChange> changes;
    KeyValueObserverFn fn() {
        return [this](const KeyValueChange& c) { changes.push_back(c); };
    }
};

}  // namespace

TEST(KeyValue, KeyPathsThroughRecordsDictionariesAndLists) {
    auto series = dict({{"name", "Blacksad"}});
    auto tagA = dict({{"name", "noir"}});
    auto tagB = dict({{"name", "cats"}});
    auto tagC = dict({{"name", "noir"}});
    auto person1 = dict({{"name", "Guarnido"}});
    auto credit1 = dict({{"person", refTo(person1)}});
    auto credit2 = dict();  // no person
    auto comic = dict({{"title", "Somewhere"},
                       {"series", refTo(series)},
                       {"tags", QVariantList{refTo(tagA), refTo(tagB), refTo(tagC)}},
                       {"credits", QVariantList{refTo(credit1), refTo(credit2)}},
                       {"info", QVariantMap{{"pages", 56}, {"nested", QVariantMap{{"x", "y"}}}}},
                       {"empty", QVariantList{}}});
    const QVariant root = refTo(comic);

    // A hop through a list gives one entry per element, so "credits.person.name" keeps a null for
    // the credit without a person. The distinct operator over the same path leaves that null out.
    struct Row {
        const char* path;
        QVariant expected;
    } rows[] = {
        {"title", "Somewhere"},
        {"series.name", "Blacksad"},
        {"info.pages", 56},
        {"info.nested.x", "y"},
        {"tags.name", QVariantList{"noir", "cats", "noir"}},
        {"tags.@count", qint64(3)},
        {"tags.@distinctUnionOfObjects.name", QVariantList{"noir", "cats"}},
        {"tags.@unionOfObjects.name", QVariantList{"noir", "cats", "noir"}},
        {"credits.person.name", QVariantList{"Guarnido", QVariant()}},
        {"credits.@distinctUnionOfObjects.person.name", QVariantList{"Guarnido"}},
        {"empty.@count", qint64(0)},
        {"missing.@count", qint64(0)},
        // missing links give null, never an error
        {"publisher.name", QVariant()},
        {"title.length", QVariant()},
        {"info.nothing.deeper", QVariant()},
        {"nothing", QVariant()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(valueForKeyPath(root, r.path), r.expected);
    }
    EXPECT_EQ(valueForKeyPath(QVariant(), "a.b"), QVariant());

    // Distinct values: numbers by value whatever their kind, text apart from
    // numbers, records by identity, the first of each kept in order.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1300000000);
    // Fifteen entries come down to eight: 1, 1.0 and true are one number, -0.0 and 0 another, and
    // the repeated text, record, date and null each count once. The text "1" and the NaN stand
    // alone.
    const QVariantList mixed = {qint64(1), 1.0, true, QString("1"), QString("a"), QString("a"), -0.0, qint64(0),
                                refTo(comic), refTo(comic), when, when, QVariant(), QVariant(), std::nan("")};
    const QVariantList distinct = valueForKeyPath(QVariant(mixed), "@distinctUnionOfObjects").toList();
    ASSERT_EQ(distinct.size(), 8);
    EXPECT_EQ(distinct[0], qint64(1));
    // The type is checked to show that this is the text "1" and not a second copy of the number.
    EXPECT_EQ(distinct[1].typeId(), QMetaType::QString);
    EXPECT_EQ(distinct[2], QString("a"));
    EXPECT_EQ(distinct[3], -0.0);
    EXPECT_EQ(objectFromValue(distinct[4]), comic.get());
    EXPECT_EQ(distinct[5], when);
    EXPECT_FALSE(distinct[6].isValid());
    // NaN is unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(distinct[7].toDouble()));
    EXPECT_EQ(valueForKeyPath(root, ""), root);
    EXPECT_EQ(comic->valueForKeyPath("series.name"), "Blacksad");
}

// Lists met on the way are joined into one flat list, and the aggregates work on the joined
// elements, not on each list by itself.
TEST(KeyValue, TwoToManyHopsFlattenAndAggregates) {
    auto g1 = dict({{"name", "A"}});
    auto g2 = dict({{"name", "B"}});
    auto m1 = dict({{"group", refTo(g1)}, {"order", 3}});
    auto m2 = dict({{"group", refTo(g2)}, {"order", 1}});
    auto m3 = dict({{"group", refTo(g1)}, {"order", 2.5}});
    auto c1 = dict({{"members", QVariantList{refTo(m1), refTo(m2)}}});
    auto c2 = dict({{"members", QVariantList{refTo(m3)}}});
    const QVariant list = QVariantList{refTo(c1), refTo(c2)};
    // The first record gives A and B, the second gives A. The result is one list of three, not a
    // list of two lists.
    EXPECT_EQ(valueForKeyPath(list, "members.group.name"), (QVariantList{"A", "B", "A"}));
    EXPECT_EQ(valueForKeyPath(list, "members.@count"), qint64(3));
    // Whole numbers only, 3 + 1, so the sum stays a whole number.
    EXPECT_EQ(valueForKeyPath(refTo(c1), "members.@sum.order"), qint64(4));
    EXPECT_EQ(valueForKeyPath(list, "members.@max.order"), 3);
    EXPECT_EQ(valueForKeyPath(list, "members.@min.order"), 1);
    // All three members count alike: (3 + 1 + 2.5) / 3. Averaging per record first would give (2 +
    // 2.5) / 2 = 2.25.
    EXPECT_DOUBLE_EQ(valueForKeyPath(list, "members.@avg.order").toDouble(), 6.5 / 3);
}

// Two dictionaries with equal contents are still different records. The distinct operator and
// searches in lists rely on this.
TEST(KeyValue, ObjectReferencesCompareByIdentity) {
    auto a = dict({{"x", 1}});
    auto b = dict({{"x", 1}});
    EXPECT_EQ(refTo(a), refTo(a));
    EXPECT_NE(refTo(a), refTo(b));
    EXPECT_EQ(objectFromValue(refTo(a)), a.get());
    EXPECT_EQ(objectFromValue(QVariant("text")), nullptr);
    EXPECT_TRUE(isNullValue(QVariant()));
    // A reference that points to no object counts as null although the variant itself holds a
    // value; zero does not.
    EXPECT_TRUE(isNullValue(QVariant::fromValue(ObjectRef())));
    EXPECT_FALSE(isNullValue(QVariant(0)));
    // An object not owned by a shared_ptr is referenced without ownership.
    DocInfo onStack;
    onStack.alias = "x";
    EXPECT_EQ(valueForKeyPath(onStack.selfValue(), "url"), "/files/x");
    // The two references are made separately, so this finds the record by its identity and not by
    // a shared wrapper.
    EXPECT_TRUE(QVariantList({onStack.selfValue()}).contains(onStack.selfValue()));
}

// The links before the last are only read; the last key is set on the record they lead to. A
// missing link makes the call return false.
TEST(KeyValue, SetValueForKeyPathSetsTheLastLink) {
    auto series = dict();
    auto comic = dict({{"series", refTo(series)}});
    EXPECT_TRUE(comic->setValueForKeyPath("series.name", "Largo"));
    EXPECT_EQ(series->valueForKey("name"), "Largo");
    EXPECT_FALSE(comic->setValueForKeyPath("publisher.name", "x"));  // missing link
}

TEST(KeyValue, ObserverHearsOldAndNewValues) {
    auto comic = dict({{"title", "A"}});
    Recorder rec;
    int ctx = 0;
    comic->addObserver(&rec, "title", rec.fn(), &ctx);
    comic->setValueForKey("title", "B");
    comic->setValueForKey("rating", 3);  // another key: not heard
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].oldValue, "A");
    EXPECT_EQ(rec.changes[0].newValue, "B");
    // The context comes back as the same pointer that was passed in, so an observer can tell its
    // registrations apart by address.
    EXPECT_EQ(rec.changes[0].context, &ctx);
    EXPECT_EQ(rec.changes[0].object, comic.get());
    EXPECT_EQ(rec.changes[0].keyPath, "title");
}

// An observation of a path has to watch every record on it. When a link changes, it must let go of
// the old record and take up the new one, which the steps below check in turn.
TEST(KeyValue, PathObservationFollowsLinks) {
    auto doc1 = std::make_shared<DocInfo>();
    doc1->alias = "one.cbz";
    auto doc2 = std::make_shared<DocInfo>();
    doc2->alias = "two.cbz";
    auto comic = dict({{"docInfo", objectValue(doc1)}});
    Recorder rec;
    comic->addObserver(&rec, "docInfo.url", rec.fn());

    // The observer sits on `comic` and the change is made to "alias" on another record. It arrives
    // because "url" depends on "alias" and "docInfo" leads to doc1.
    doc1->setValueForKey("alias", "moved.cbz");  // derived key through a link
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].oldValue, "/files/one.cbz");
    EXPECT_EQ(rec.changes[0].newValue, "/files/moved.cbz");

    // No "url" was set anywhere, but the path now ends at another record, so its value has changed
    // and is reported.
    comic->setValueForKey("docInfo", objectValue(doc2));  // the link itself
    ASSERT_EQ(rec.changes.size(), 2u);
    EXPECT_EQ(rec.changes[1].newValue, "/files/two.cbz");

    doc1->setValueForKey("alias", "old.cbz");  // no longer on the path
    EXPECT_EQ(rec.changes.size(), 2u);
    doc2->setValueForKey("alias", "new.cbz");
    ASSERT_EQ(rec.changes.size(), 3u);
    EXPECT_EQ(rec.changes[2].newValue, "/files/new.cbz");

    // Clearing the link is reported as a change to null, not as an error.
    comic->setValueForKey("docInfo", QVariant());  // a missing link
    ASSERT_EQ(rec.changes.size(), 4u);
    EXPECT_EQ(rec.changes[3].newValue, QVariant());
}

TEST(KeyValue, PathObservationThroughToManyElements) {
    auto t1 = dict({{"name", "a"}});
    auto t2 = dict({{"name", "b"}});
    auto comic = dict({{"tags", QVariantList{refTo(t1)}}});
    Recorder rec;
    comic->addObserver(&rec, "tags.name", rec.fn());
    t1->setValueForKey("name", "x");
    // Replacing the list must also start watching its new elements, or the rename of t2 in the
    // next step would go unheard.
    comic->setValueForKey("tags", QVariantList{refTo(t1), refTo(t2)});
    t2->setValueForKey("name", "y");
    ASSERT_EQ(rec.changes.size(), 3u);
    // The path's value is the whole list of names, so a change of one element reports all of them.
    EXPECT_EQ(rec.changes[2].newValue, (QVariantList{"x", "y"}));
}

// A removal has to match observer, key path and context together. The result tells whether
// something was removed, so a second attempt gives false and does no harm.
TEST(KeyValue, RemovalIsSafeToRepeatAndMatchesContext) {
    auto comic = dict();
    Recorder rec;
    static const char* json = "JSON";
    comic->addObserver(&rec, "title", rec.fn(), json);
    EXPECT_FALSE(comic->removeObserver(&rec, "title", nullptr));  // other context
    EXPECT_FALSE(comic->removeObserver(&rec, "rating", json));     // other key
    EXPECT_TRUE(comic->removeObserver(&rec, "title", json));
    EXPECT_FALSE(comic->removeObserver(&rec, "title", json));  // twice: quiet
    // Without a key path, all registrations of the observer are removed and the result is their
    // number, here none and further down two.
    EXPECT_EQ(comic->removeObserver(&rec), 0);
    comic->setValueForKey("title", "B");
    EXPECT_TRUE(rec.changes.empty());
    EXPECT_FALSE(comic->hasObservers());

    comic->addObserver(&rec, "a", rec.fn());
    comic->addObserver(&rec, "b.c", rec.fn());
    EXPECT_EQ(comic->removeObserver(&rec), 2);
}

// The list of observers changes while it is being gone through. The addresses of the two counters
// serve as the observers' identities.
TEST(KeyValue, ObserverMayRemoveItselfOrOthersWhileCalled) {
    auto comic = dict();
    int calls = 0;
    int other = 0;
    comic->addObserver(&other, "title", [&](const KeyValueChange&) { ++other; });
    comic->addObserver(&calls, "title", [&](const KeyValueChange&) {
        ++calls;
        comic->removeObserver(&calls, "title");
        comic->removeObserver(&other, "title");
    });
    comic->setValueForKey("title", "x");
    comic->setValueForKey("title", "y");
    EXPECT_EQ(calls, 1);
    // The first change may reach this observer before it is removed, so one call is allowed. The
    // second change must not reach it at all.
    EXPECT_LE(other, 1);
}

TEST(KeyValue, DestroyedObjectsLeaveObservationsHarmless) {
    Recorder rec;
    {
        // A watched link object dies first: removing the observation later
        // must not touch it.
        auto comic = dict();
        // Created without a shared_ptr, so the reference stored in `comic` does not own it and the
        // object can be deleted while still linked.
        DocInfo* raw = new DocInfo;
        comic->setValueForKey("docInfo", raw->selfValue());
        comic->addObserver(&rec, "docInfo.url", rec.fn());
        delete raw;
        // The registration belongs to `comic`, so it can still be found and removed after the
        // linked record is gone.
        EXPECT_TRUE(comic->removeObserver(&rec, "docInfo.url"));
    }
    // The observed object itself goes away with its observers registered.
    auto doc = std::make_shared<DocInfo>();
    auto owner = dict({{"docInfo", objectValue(doc)}});
    owner->addObserver(&rec, "docInfo.url", rec.fn());
    // The test still holds `doc`, so the watched record outlives the dictionary through which it
    // was observed.
    owner.reset();
    // Counted only after the owner is gone, so the check covers what the next change adds and
    // nothing from before.
    const size_t before = rec.changes.size();
    doc->setValueForKey("alias", "after");
    EXPECT_EQ(rec.changes.size(), before);
}

TEST(KeyValue, NestedChangesNotifyOnceAndOptions) {
    auto comic = dict({{"n", 1}});
    Recorder rec;
    // The initial option calls the observer during registration; the prior option adds a call
    // before each change.
    comic->addObserver(&rec, "n", rec.fn(), nullptr, ObserveInitial | ObservePrior);
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_TRUE(rec.changes[0].isInitial);
    EXPECT_EQ(rec.changes[0].newValue, 1);

    // setValueForKey() announces the change itself, inside this outer pair. Only the outermost
    // pair notifies: the prior call comes here, and the one after it comes at the closing call
    // with the old value 1 from before both.
    comic->willChangeValueForKey("n");
    comic->setValueForKey("n", 2);  // an inner pair
    comic->didChangeValueForKey("n");
    ASSERT_EQ(rec.changes.size(), 3u);  // one prior, one after
    EXPECT_TRUE(rec.changes[1].isPrior);
    EXPECT_EQ(rec.changes[2].oldValue, 1);
    EXPECT_EQ(rec.changes[2].newValue, 2);
}

// Each key is declared to depend on the other, so following dependencies has to stop at a key
// already visited.
TEST(KeyValue, DependencyCyclesDoNotRecurseForever) {
    auto o = dict({{"a", 1}});
    o->setDependencies("a", {"b"});
    o->setDependencies("b", {"a"});
    Recorder rec;
    o->addObserver(&rec, "a", rec.fn());
    o->setValueForKey("b", 2);
    o->setValueForKey("a", 3);
    // One change for each of the two sets. Setting "b" counts for "a" through the dependency, and
    // setting "a" is not reported a second time by way of "b".
    EXPECT_EQ(rec.changes.size(), 2u);
    EXPECT_EQ(rec.changes.back().newValue, 3);
}
