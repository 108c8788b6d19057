// labels: library
#include <gtest/gtest.h>

#include <QStringList>

#include "LibraryStore.h"
#include "archives/ZEPHArchive.h"
#include "archives/ZEPHPageDataCache.h"
#include "library/TSRUtilities.h"
#include "platform/URLCache.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::insertComic;
using test::LibraryStore;

// An archive whose entries are given in code, counting extractions.
class FakeArchive : public ZEPHArchive {
public:
    // The path equals the one the tests give comic A, while the entries come only from the map, so
    // extraction needs no file on disk.
    explicit FakeArchive(QMap<QString, QByteArray> entries)
        : ZEPHArchive("/Comics/A.cbz"), entries_(std::move(entries)) {}
    int type() const override { return ZEPHArchiveTypeZIP; }
    std::optional<QByteArray> extractArchivedFilename(const QString& name) const override {
        // Counted before the lookup, so a name that isn't in the map counts as an extraction too.
        ++extractions;
        if (!entries_.contains(name)) return std::nullopt;
        return entries_.value(name);
    }
    // Mutable because the overridden extraction method is const.
    mutable int extractions = 0;

private:
    QMap<QString, QByteArray> entries_;
};

// Inserts a page without saving the context. A null comic leaves the page unattached, which the
// uncached case below relies on.
ManagedObject* page(ManagedObjectContext& c, ManagedObject* comic, const QString& name, qint64 size) {
    ManagedObject* p = c.insertNewObject("ComicPage");
    p->setValueForKey("name", name);
    p->setValueForKey("uncompressedSize", size);
    if (comic) comic->addObject("pages", p);
    return p;
}

TEST(TSRUtilitiesRecords, PageCacheKeysAndFetch) {
    test::TempHome home;
    // The shared cache outlives a single test, so entries left by another one could hide an
    // extraction and spoil the counts below.
    URLCache::shared().removeAll();
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = insertComic(c, "A", "/Comics/A.cbz");
    ManagedObject* first = page(c, comic, "001.jpg", 123456);
    // The key joins the comic's path, the page's name and its uncompressed size with dots; the
    // thumbnail key adds a suffix to that.
    EXPECT_EQ(TSRUtilities::cacheURIForComicPage(first, comic), "/Comics/A.cbz.001.jpg.123456");
    EXPECT_EQ(TSRUtilities::cacheURIForThumbnailOfComicPage(first, comic), "/Comics/A.cbz.001.jpg.123456.thumbnail");
    // Without a known path there is no key to share between comics.
    ManagedObject* nowhere = insertComic(c, "B");
    EXPECT_EQ(TSRUtilities::cacheURIForComicPage(first, nowhere), "");
    EXPECT_EQ(TSRUtilities::cacheURIForThumbnailOfComicPage(first, nullptr), "");

    FakeArchive archive({{"001.jpg", "page one"}});
    EXPECT_EQ(TSRUtilities::getDataForComicPage(first, archive).value_or(""), "page one");
    EXPECT_EQ(TSRUtilities::getDataForComicPage(first, archive).value_or(""), "page one");
    EXPECT_EQ(archive.extractions, 1);  // the second came from the cache
    // The bytes are stored under the same key that cacheURIForComicPage returned above.
    EXPECT_EQ(ZEPHPageDataCache::fetchDataWithUid("/Comics/A.cbz.001.jpg.123456").value_or(""), "page one");

    // The archive has no entry of this name, so the extraction fails, and the failure must leave
    // nothing in the cache.
    ManagedObject* missing = page(c, comic, "002.jpg", 10);
    EXPECT_FALSE(TSRUtilities::getDataForComicPage(missing, archive));
    EXPECT_FALSE(ZEPHPageDataCache::fetchDataWithUid("/Comics/A.cbz.002.jpg.10"));
    EXPECT_FALSE(TSRUtilities::getDataForComicPage(nullptr, archive));
    // A page of no comic is extracted each time and never cached.
    ManagedObject* loose = page(c, nullptr, "001.jpg", 123456);
    // Name and size match the first page, whose data is cached, but without a comic there is no
    // path to build the key from.
    EXPECT_EQ(TSRUtilities::getDataForComicPage(loose, archive).value_or(""), "page one");
    EXPECT_EQ(TSRUtilities::getDataForComicPage(loose, archive).value_or(""), "page one");
    // One for the first page, one for the missing entry and two for the loose page; the null page
    // never reached the archive.
    EXPECT_EQ(archive.extractions, 4);
}

// The steps share one store and run in order, each starting from the links and genres the previous
// one left, so a row can't be moved or removed alone.
TEST(TSRUtilitiesRecords, GenreFindOrCreate) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    // A genre with isDefault set stays when no comic uses it; others are deleted once their last
    // comic lets go.
    auto genre = [&](const QString& name, bool isDefault) {
        ManagedObject* g = c.insertNewObject("Genre");
        g->setValueForKey("name", name);
        g->setValueForKey("isDefault", isDefault);
        return g;
    };
    ManagedObject* a = insertComic(c, "A");
    ManagedObject* b = insertComic(c, "B");
    a->setValueForKey("genre", genre("Noir", false)->selfValue());
    // Copying the value links both comics to one Genre object, rather than to two of the same
    // name.
    b->setValueForKey("genre", a->valueForKey("genre"));
    genre("Western", true);
    ASSERT_TRUE(c.save());

    // Sorting makes the result independent of fetch order, and a duplicate would show up as a
    // repeated name. A failed fetch reads as an empty string.
    auto genres = [&] {
        QStringList names;
        const auto all = c.executeFetchRequest(FetchRequest("Genre"));
        for (ManagedObject* g : all.value_or(std::vector<ManagedObject*>{}))
            names << g->valueForKey("name").toString();
        names.sort();
        return names.join(",");
    };
    // Pasted between quotes in a predicate, this would close the string and add a condition that
    // matches any genre with a name, so Western could be found instead of a new genre being
    // created.
    const QString injection = "x\" OR name != \"";
    const struct {
        ManagedObject* comic;
        QString oldName, newName;
        QString linked;  // the comic's genre afterwards
        QString remaining;
    } steps[] = {
        {a, "Noir", "  Horror \n", "Horror", "Horror,Noir,Western"},       // trimmed, created; Noir still used by B
        {a, "Horror", "Horror", "Horror", "Horror,Noir,Western"},          // same name: nothing happens
        {b, "Noir", "Horror", "Horror", "Horror,Western"},                 // shared name found; Noir unused now
        {a, "Horror", "", "", "Horror,Western"},                           // cleared; B still uses Horror
        {b, "Horror", " \n", "", "Western"},                               // blank is no name: cleared, deleted
        {a, "", "Western", "Western", "Western"},
        {a, "Western", injection, injection, "Western," + injection},      // default kept; the name is a value
        {a, "", "", injection, "Western," + injection},                    // no names: nothing happens
    };
    for (const auto& s : steps) {
        // The old name is passed in by the caller. In the last row both names are empty while the
        // comic still has a genre, and that link must stay.
        TSRUtilities::updateObject(s.comic, "genre", "Genre", s.oldName, s.newName, &c);
        // A cleared genre makes the key path yield an empty string, which matches an empty linked
        // column.
        EXPECT_EQ(s.comic->valueForKeyPath("genre.name").toString(), s.linked) << s.newName.toStdString();
        EXPECT_EQ(genres().toStdString(), s.remaining.toStdString()) << s.newName.toStdString();
    }
    // A key that is not a to-one relationship changes nothing.
    TSRUtilities::updateObject(a, "title", "Genre", "", "Drama", &c);
    // This key is predicate text, not a property name. It must neither create Drama nor delete the
    // genre given as the old name.
    TSRUtilities::updateObject(a, "genre.name == 1 OR genre", "Genre", injection, "Drama", &c);
    EXPECT_EQ(a->valueForKey("title").toString(), "A");
    EXPECT_EQ(genres(), "Western," + injection);
}

TEST(TSRUtilitiesRecords, AttributeTypesOfKeyPaths) {
    LibraryStore store;
    // Type 0 means that the path or the entity could not be resolved. One to-many step anywhere
    // makes the whole path to-many, as pages does for pages.name.
    const struct { const char* path; const char* entity; unsigned type; bool toMany; } cases[] = {
        {"docInfo.scaleFactor", "ComicBook", 600, false}, {"pages.name", "ComicBook", 700, true},
        {"series.name", "ComicBook", 700, false},         {"archiveSize", "ComicBook", 300, false},
        {"nothing", "ComicBook", 0, false},               {"name", "NoSuchEntity", 0, false},
        {"members.comicBook.rating", "ManualGroup", 200, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if the call never
        // writes the flag.
        bool toMany = !c.toMany;
        EXPECT_EQ(TSRUtilities::typeOfAttribute(c.path, c.entity, &store.context(), &toMany), c.type) << c.path;
        // For an unresolved path the flag has no agreed value, so it isn't checked.
        if (c.type) EXPECT_EQ(toMany, c.toMany) << c.path;
    }
    // Without a context even a valid attribute resolves to 0; the to-many argument may be left
    // out.
    EXPECT_EQ(TSRUtilities::typeOfAttribute("title", "ComicBook", nullptr), 0u);
}

}  // namespace
}  // namespace vlm
