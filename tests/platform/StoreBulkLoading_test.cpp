// labels: platform store
//
// Bulk loading at a size where the store reads keys both as ranges and as
// lists: every relationship shape of the test model (one-to-many, both sides
// of a many-to-many, one-to-one, to-one without inverse, a to-one into an
// entity hierarchy), read along key paths for all records and for scattered
// subsets, must give what reading record by record gives, unsaved changes
// included. Stored to-many counts follow saves of every context. A large
// fetch or count read on several threads gives what one read in sequence gives.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <functional>
#include <set>

#include "StoreTestModel.h"

using namespace vlm;
using vlm::test::StoreStack;

namespace {

constexpr int kBooks = 700;

// Books 1..700 with 0-3 pages, one info each, a series for most, tags from a
// pool of 20 (shared between books), and membership in one of two lists.
void fill(ManagedObjectContext& c) {
    std::vector<ManagedObject*> series, tags, groups;
    for (int s = 0; s < 9; ++s) {
        series.push_back(c.insertNewObject("Series"));
        series.back()->setValueForKey("name", QStringLiteral("Series %1").arg(s));
    }
    for (int t = 0; t < 20; ++t) {
        tags.push_back(c.insertNewObject("Tag"));
        tags.back()->setValueForKey("name", QStringLiteral("tag %1").arg(t));
    }
    for (int g = 0; g < 2; ++g) {
        groups.push_back(c.insertNewObject("ManualGroup"));
        groups.back()->setValueForKey("name", QStringLiteral("List %1").arg(g));
    }
    c.insertNewObject("SmartGroup")->setValueForKey("name", "Smart");  // shares the lists' table
    for (int i = 0; i < kBooks; ++i) {
        ManagedObject* book = c.insertNewObject("Book");
        book->setValueForKey("title", QStringLiteral("Book %1").arg(i));
        if (i % 10 != 9) book->setValueForKey("series", series[size_t(i % 9)]->selfValue());
        ManagedObject* info = c.insertNewObject("Info");
        info->setValueForKey("path", QStringLiteral("/b/%1").arg(i));
        book->setValueForKey("info", info->selfValue());
        for (int p = 0; p < i % 4; ++p) {
            ManagedObject* page = c.insertNewObject("Page");
            page->setValueForKey("name", QStringLiteral("%1-%2").arg(i).arg(p));
            page->setValueForKey("order", p);
            page->setValueForKey("book", book->selfValue());
        }
        for (int t = 0; t < i % 3; ++t) book->addObject("tags", tags[size_t((i + 7 * t) % 20)]);
        if (i % 6 == 0) {
            ManagedObject* member = c.insertNewObject("Member");
            member->setValueForKey("book", book->selfValue());
            member->setValueForKey("group", groups[size_t(i % 12 == 0)]->selfValue());
        }
    }
}

ManagedObject* book(ManagedObjectContext& c, int i) {
    auto found = c.executeFetchRequest(FetchRequest("Book", Predicate::parse("title == %@", {QStringLiteral("Book %1").arg(i)})));
    return found && found->size() == 1 ? found->front() : nullptr;
}

void change(ManagedObjectContext& c) {
    c.deleteObject(book(c, 3)->objectsForKey("pages").front());
    book(c, 7)->objectsForKey("pages").back()->setValueForKey("book", book(c, 400)->selfValue());
    ManagedObject* tag = book(c, 5)->objectsForKey("tags").front();
    book(c, 5)->removeObject("tags", tag);
    book(c, 600)->addObject("tags", tag);
    tag->setValueForKey("name", "renamed tag");
    book(c, 301)->objectForKey("series")->setValueForKey("name", "Renamed series");
    c.deleteObject(book(c, 302));
    ManagedObject* fresh = c.insertNewObject("Book");
    fresh->setValueForKey("title", "Fresh");
    fresh->addObject("tags", tag);
}

// A value made comparable across contexts: records by their title or name.
QVariant comparable(const QVariant& v) {
    if (auto* o = objectFromValue<ManagedObject>(v)) {
        const QVariant title = o->valueForKey("title");
        return QStringLiteral("%1:%2").arg(o->entity()->name(),
                                           title.isValid() ? title.toString() : o->valueForKey("name").toString());
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& item : v.toList()) out << comparable(item);
        return out;
    }
    return v;
}

QVariantList booksOf(ManagedObjectContext& c, const std::function<bool(int)>& keep) {
    auto all = c.executeFetchRequest(FetchRequest("Book", {}, {SortDescriptor("title")}));
    QVariantList out;
    for (ManagedObject* o : *all) {
        const QString title = o->valueForKey("title").toString();
        const int i = title.startsWith("Book ") ? title.mid(5).toInt() : -1;
        if (i < 0 || keep(i)) out << o->selfValue();
    }
    return out;
}

// A store at `path` made by fill().
bool writeFilledStore(const QString& path) {
    StoreStack writer(path);
    if (!writer.ok) return false;
    fill(*writer.context);
    return writer.context->save();
}

std::vector<ManagedObject*> everyBook(ManagedObjectContext& c) {
    std::vector<ManagedObject*> out;
    for (const QVariant& v : booksOf(c, [](int) { return true; })) out.push_back(objectFromValue<ManagedObject>(v));
    return out;
}

TEST(StoreBulkLoading, KeyPathsAnswerAsRecordByRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bulk.sqlite");
    ASSERT_TRUE(writeFilledStore(path));
    const QStringList paths = {"members.group.members.book.title", "tags.books.title", "pages.book.title",
                               "info.owner.title", "tags.@distinctUnionOfObjects.name", "pages.@count",
                               "pages.name", "tags.name", "series.name", "info.path", "members.group.name"};
    struct Subset {
        const char* name;
        std::function<bool(int)> keep;
    };
    const std::vector<Subset> subsets = {
        {"every book", [](int) { return true; }},
        {"a dense stretch and scattered books", [](int i) { return (i >= 250 && i < 620) || i % 37 == 0; }},
        {"scattered books only", [](int i) { return i % 11 == 3; }},
    };
    for (bool changed : {false, true}) {
        for (const Subset& subset : subsets) {
            // One pair of contexts per subset; each path is loaded in bulk
            // before it is compared, so later paths start partly loaded.
            StoreStack byRecord(path), bulk(path);
            if (changed) {
                change(*byRecord.context);
                change(*bulk.context);
            }
            const QVariantList expectedBooks = booksOf(*byRecord.context, subset.keep);
            const QVariantList books = booksOf(*bulk.context, subset.keep);
            ASSERT_EQ(books.size(), expectedBooks.size());
            for (const QString& keyPath : paths) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(changed ? "changed" : "saved", subset.name, keyPath).toStdString());
                ASSERT_TRUE(bulk.context->prefetchKeyPaths(books, {keyPath}));
                for (qsizetype i = 0; i < books.size(); ++i)
                    ASSERT_EQ(comparable(valueForKeyPath(books[i], keyPath)),
                              comparable(valueForKeyPath(expectedBooks[i], keyPath)))
                        << comparable(books[i]).toString().toStdString();
            }
        }
    }
}

TEST(StoreBulkLoading, AttributeValuesOverToManyAnswerAsRecordByRecord) {
    // Read from the store without making the members; a book the values do
    // not speak for is read from itself. Either way each book must give what
    // reading it record by record gives, also when the values were read
    // before the changes.
    QTemporaryDir dir;
    const QString path = dir.filePath("values.sqlite");
    ASSERT_TRUE(writeFilledStore(path));
    struct Row {
        const char* key;
        const char* attribute;
        const char* member;
    } rows[] = {{"tags", "name", "Tag"}, {"pages", "name", "Page"}};
    enum When { Saved, Changed, ReadThenChanged, SomeReadFirst };
    for (const Row& row : rows)
        for (When when : {Saved, Changed, ReadThenChanged, SomeReadFirst}) {
            SCOPED_TRACE(QStringLiteral("%1.%2, case %3").arg(row.key, row.attribute).arg(int(when)).toStdString());
            StoreStack s(path);
            ASSERT_TRUE(s.ok);
            if (when == ReadThenChanged) {
                ASSERT_TRUE(s.context->toManyAttributeValues(everyBook(*s.context), row.key, row.attribute));
            }
            if (when == SomeReadFirst) {
                // Scattered books, then all of them: the rest are added.
                std::vector<ManagedObject*> some;
                for (const QVariant& v : booksOf(*s.context, [](int i) { return i % 50 == 7; }))
                    some.push_back(objectFromValue<ManagedObject>(v));
                ASSERT_TRUE(s.context->toManyAttributeValues(some, row.key, row.attribute));
            }
            if (when == Changed || when == ReadThenChanged) change(*s.context);
            const std::vector<ManagedObject*> books = everyBook(*s.context);
            auto values = s.context->toManyAttributeValues(books, row.key, row.attribute);
            ASSERT_TRUE(values);
            if (when == Saved || when == SomeReadFirst) {
                for (ManagedObject* o : s.context->registeredObjects())
                    ASSERT_NE(o->entity()->name(), row.member) << "a member was made";
            }
            std::vector<QStringList> answers;
            int spokenFor = 0;
            for (ManagedObject* book : books) {
                const quint32 *index = nullptr, *end = nullptr;
                QStringList names;
                if (s.context->toManyAttributeIndexes(*values, book, &index, &end)) {
                    ++spokenFor;
                    for (; index != end; ++index) names << values->values()[*index].toString();
                } else {
                    names << QStringLiteral("(read itself)");
                }
                answers.push_back(names);
            }
            EXPECT_GT(spokenFor, int(books.size()) / 2);
            for (size_t i = 0; i < books.size(); ++i) {
                if (answers[i] == QStringList{"(read itself)"}) continue;
                QStringList expected;
                for (ManagedObject* member : books[i]->objectsForKey(row.key))
                    expected << member->valueForKey(row.attribute).toString();
                expected.sort();
                answers[i].sort();
                EXPECT_EQ(answers[i], expected) << comparable(books[i]->selfValue()).toString().toStdString();
            }
        }
}

TEST(StoreBulkLoading, AttributeValuesOverToManyFollowOtherContexts) {
    StoreStack a;
    ASSERT_TRUE(a.ok);
    fill(*a.context);
    ASSERT_TRUE(a.context->save());
    auto b = std::make_unique<ManagedObjectContext>(a.coordinator);
    const std::vector<ManagedObject*> books = everyBook(*b);
    auto namesOf = [&](ManagedObject* book) {
        auto values = b->toManyAttributeValues(books, "tags", "name");
        const quint32 *index = nullptr, *end = nullptr;
        QStringList names;
        if (!values || !b->toManyAttributeIndexes(*values, book, &index, &end)) return QStringList{"(read itself)"};
        for (; index != end; ++index) names << values->values()[*index].toString();
        names.sort();
        return names;
    };
    ManagedObject* book1 = book(*b, 1);
    ASSERT_EQ(namesOf(book1), QStringList{"tag 1"});
    // Another context on the store renames the tag and saves: read again.
    book(*a.context, 1)->objectsForKey("tags").front()->setValueForKey("name", "tag one");
    ASSERT_TRUE(a.context->save());
    EXPECT_EQ(namesOf(book1), QStringList{"tag one"});
    // An unsaved rename here, reached without the book's tags: the book reads itself.
    auto tags = b->executeFetchRequest(FetchRequest("Tag", Predicate::parse("name == %@", {"tag one"})));
    ASSERT_TRUE(tags && tags->size() == 1);
    tags->front()->setValueForKey("name", "tag uno");
    EXPECT_EQ(namesOf(book1), QStringList{"(read itself)"});
    EXPECT_EQ(valueForKeyPath(book1->selfValue(), "tags.name").toList(), QVariantList{"tag uno"});
}

TEST(StoreBulkLoading, RowsByKeyInRangesAndLists) {
    StoreStack s;
    ASSERT_TRUE(s.ok);
    fill(*s.context);
    ASSERT_TRUE(s.context->save());
    const EntityDescription* books = s.coordinator->model().entity("Book");
    const EntityDescription* lists = s.coordinator->model().entity("ManualGroup");
    std::vector<qint64> keys;
    for (qint64 k = 100; k < 500; ++k) keys.push_back(k);  // read as one range
    for (qint64 k : {3, 3, 650, 9999, -1}) keys.push_back(k);  // a list, with a repeat and unknown keys
    Error error;
    auto rows = s.coordinator->fetchRowsWithKeys(books, keys, &error);
    ASSERT_TRUE(rows) << error.message.toStdString();
    std::set<qint64> found;
    for (const auto& row : *rows) found.insert(row.primaryKey);
    EXPECT_EQ(found.size(), rows->size());  // each once
    std::set<qint64> wanted(keys.begin(), keys.end());
    wanted.erase(9999);
    wanted.erase(-1);
    EXPECT_EQ(found, wanted);
    // Rows of a hierarchy come with their own entity; keys of another
    // entity in the same table are left out.
    auto listRows = s.coordinator->fetchRowsWithKeys(lists, {1, 2, 3}, &error);
    ASSERT_TRUE(listRows);
    ASSERT_EQ(listRows->size(), 2u);
    for (const auto& row : *listRows) EXPECT_EQ(row.entity->name(), "ManualGroup");
}

TEST(StoreBulkLoading, StoredCountsFollowSavesOfEveryContext) {
    QTemporaryDir dir;
    const QString path = dir.filePath("counts.sqlite");
    StoreStack a(path);
    ASSERT_TRUE(a.ok);
    fill(*a.context);
    ASSERT_TRUE(a.context->save());
    auto b = std::make_unique<ManagedObjectContext>(a.coordinator);
    auto fresh = [&] { return std::make_unique<ManagedObjectContext>(a.coordinator); };
    auto count = [](ManagedObjectContext& c, int i, const char* key) {
        return c.countOfToMany(book(c, i), key).value_or(-1);
    };
    auto listSize = [](ManagedObjectContext& c, int i, const char* key) {
        return qint64(book(c, i)->objectsForKey(key).size());
    };
    // Counts from the store, for both ends of a many-to-many and for one-to-many.
    for (int i : {0, 1, 2, 3, 4, 5, 11}) {
        auto c = fresh();
        EXPECT_EQ(count(*c, i, "pages"), i % 4);
        EXPECT_EQ(count(*c, i, "tags"), i % 3);
    }
    EXPECT_EQ(count(*b, 5, "tags"), 2);
    auto tagsOf = [](ManagedObjectContext& c, const QString& name) {
        auto tags = c.executeFetchRequest(FetchRequest("Tag", Predicate::parse("name == %@", {name})));
        return tags->front();
    };
    EXPECT_EQ(a.context->countOfToMany(tagsOf(*a.context, "tag 0"), "books").value_or(-1),
              qint64(tagsOf(*fresh(), "tag 0")->objectsForKey("books").size()));
    EXPECT_EQ(a.context->countOfToMany(book(*a.context, 0), "series"), std::nullopt);  // not a to-many

    // Saves through a: a's own counts and b's follow.
    ManagedObject* tag = book(*a.context, 5)->objectsForKey("tags").front();
    book(*a.context, 5)->removeObject("tags", tag);
    a.context->deleteObject(book(*a.context, 3)->objectsForKey("pages").front());
    EXPECT_EQ(count(*a.context, 5, "tags"), 1);
    EXPECT_EQ(count(*a.context, 3, "pages"), 2);
    ASSERT_TRUE(a.context->save());
    a.context->refreshObject(book(*a.context, 5), false);  // counted from the store again
    for (auto* c : {a.context.get(), b.get()}) {
        EXPECT_EQ(count(*c, 5, "tags"), 1);
        EXPECT_EQ(count(*c, 3, "pages"), 2);
        EXPECT_EQ(count(*c, 5, "tags"), listSize(*fresh(), 5, "tags"));
    }
}

// Sets how many rows a read takes before it is split over threads, for one test.
struct ParallelReadMinimum {
    explicit ParallelReadMinimum(qint64 rows) { PersistentStoreCoordinator::setParallelReadMinimum(rows); }
    ~ParallelReadMinimum() { PersistentStoreCoordinator::setParallelReadMinimum(40000); }
};

TEST(StoreBulkLoading, ReadsOnThreadsAnswerAsOneRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("parallel.sqlite");
    ASSERT_TRUE(writeFilledStore(path));
    {
        // Every kind of attribute, set on some books and left unset (or null) on others.
        StoreStack writer(path);
        auto all = writer.context->executeFetchRequest(FetchRequest("Book"));
        ASSERT_TRUE(all);
        for (size_t i = 0; i < all->size(); ++i) {
            ManagedObject* b = (*all)[i];
            if (i % 3 == 0) b->setValueForKey("note", QVariant());
            if (i % 4 == 1) b->setValueForKey("small", qint64(i % 100 - 50));
            if (i % 5 == 2) b->setValueForKey("size", qint64(i) << 33);
            if (i % 2 == 1) b->setValueForKey("flag", true);
            if (i % 7 == 3) b->setValueForKey("ratio", 0.25 * double(i));
            if (i % 6 == 4) b->setValueForKey("weight", -1.5 * double(i));
            if (i % 8 == 5) b->setValueForKey("added", QDateTime::fromMSecsSinceEpoch(qint64(i) * 86400123, Qt::UTC));
            if (i % 9 == 6) b->setValueForKey("blob", QByteArray(int(i % 5), char(i)));
        }
        ASSERT_TRUE(writer.context->save());
    }
    auto describe = [](ManagedObjectContext& c) {
        auto books = c.executeFetchRequest(FetchRequest("Book"));  // the store's order
        QStringList out;
        for (ManagedObject* b : *books) {
            QStringList parts{b->objectID().isTemporaryID() ? QStringLiteral("new") : QString::number(b->objectID().primaryKey())};
            for (const QString& key : b->entity()->attributeNames()) {
                const QVariant v = b->valueForKey(key);
                parts << key + '=' + v.metaType().name() + ':' +
                             (v.typeId() == QMetaType::QDateTime ? QString::number(v.toDateTime().toMSecsSinceEpoch())
                                                                 : v.toString());
            }
            parts << "series=" + comparable(b->valueForKey("series")).toString();
            for (const char* key : {"pages", "tags"})  // counted from the store, in parts when split
                parts << QStringLiteral("%1=%2").arg(key).arg(c.countOfToMany(b, key).value_or(-1));
            out << parts.join(' ');
        }
        return out;
    };
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "with unsaved changes" : "as saved");
        QStringList expected;
        {
            StoreStack serial(path);
            if (changed) change(*serial.context);
            expected = describe(*serial.context);
        }
        ParallelReadMinimum everyRead(2);
        StoreStack parallel(path);
        if (changed) change(*parallel.context);
        // Read twice: the second read meets every record in memory.
        for (int read = 0; read < 2; ++read) {
            const QStringList got = describe(*parallel.context);
            ASSERT_EQ(got.size(), expected.size());
            for (qsizetype i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "row " << i << ", read " << read;
        }
    }
}

}  // namespace
