// labels: store platform
#include "platform/CompiledKeyPath.h"
#include "platform/KeyValue.h"

#include <gtest/gtest.h>

using namespace vlm;

// The split-once walk must give exactly what valueForKeyPath gives, through
// records, dictionaries, lists of either and missing links.
TEST(CompiledKeyPath, AgreesWithValueForKeyPath) {
    // The records are built from the innermost outwards, since each one is wrapped as a value
    // inside the next.
    auto writer = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", "Writer"}});
    auto credit = std::make_shared<KeyValueDictionary>(QVariantMap{{"person", "Ann"}, {"role", objectValue(writer)}});
    auto series = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", "Saga"}});
    // One page has only a bookmark and the other only a name, so pages.bookmark.name and
    // pages.name each meet an element where the link is missing.
    const QVariantMap page1{{"bookmark", QVariantMap{{"name", "Start"}}}};
    const QVariantMap page2{{"name", "p2"}};
    auto comic = std::make_shared<KeyValueDictionary>(QVariantMap{
        {"title", "Saga 1"},
        {"series", objectValue(series)},
        {"credits", QVariantList{objectValue(credit), QVariantMap{{"person", "Bo"}}}},
        {"pages", QVariantList{page1, page2}},
        {"tags", QVariantList{QVariantMap{{"name", "a"}}, QVariantMap{{"name", "a"}}, QVariantMap{{"name", "b"}}}},
        {"names", QStringList{"x", "y"}},
        {"nested", QVariantList{QVariantList{QVariantMap{{"n", 1}}}, QVariantMap{{"n", 2}}}},
        {"empty", QVariantList{}},
        {"hash", QVariantHash{{"k", "v"}}},
    });
    // The same record is reached directly, through a list that also holds a null, and through a
    // dictionary. The paths starting with comic are meant for that dictionary. The null and the
    // plain text are roots with no record to walk.
    const QVariantList roots = {objectValue(comic), QVariantList{objectValue(comic), QVariant()},
                                QVariantMap{{"comic", objectValue(comic)}}, QVariant(), QString("text")};
    // Two of the tags share the name a, so counting all of them and collecting distinct names must
    // give different results.
    const QStringList paths = {"", "title", "series.name", "credits.person", "credits.role.name",
                               "pages.bookmark.name", "pages.name", "tags.name", "tags.@count",
                               "tags.@distinctUnionOfObjects.name", "names", "names.length", "nested.n",
                               "empty.name", "hash.k", "missing", "missing.deeper", "title.length",
                               "comic.series.name", "comic.credits.role.name"};
    for (const QVariant& root : roots)
        for (const QString& path : paths) {
            // The expected value is computed rather than written out, so the test demands
            // agreement between the two walks, not a particular result.
            const QVariant expected = valueForKeyPath(root, path);
            const QVariant actual = CompiledKeyPath(path).valueFrom(root);
            EXPECT_EQ(actual, expected) << qPrintable(path) << " from a " << root.typeName();
        }
}
