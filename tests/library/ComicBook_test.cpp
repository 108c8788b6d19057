// labels: library
#include <gtest/gtest.h>

#include <QFile>

#include "LibraryStore.h"
#include "library/BinaryBlob.h"
#include "library/ComicBook.h"
#include "library/ComicPage.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectModel.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::insertComic;
using test::LibraryStore;

// A null role leaves the relationship unset, while an empty but non-null one still creates a Role
// with an empty name; the CreditsDescription cases depend on that difference. Each call with a
// role inserts its own Role record, so two credits never share one. The result belongs to no comic
// until the caller adds it to "credits".
ManagedObject* credit(ManagedObjectContext& c, const QString& person, const QString& role) {
    ManagedObject* credit = c.insertNewObject("Credit");
    credit->setValueForKey("person", person);
    if (!role.isNull()) {
        ManagedObject* r = c.insertNewObject("Role");
        r->setValueForKey("name", role);
        credit->setValueForKey("role", r->selfValue());
    }
    return credit;
}

TEST(LibraryModel, EntitiesRelationshipsAndCascades) {
    auto model = LibraryModel::model();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "Vellumine_5");
    // Streaming the entity name into the expectation makes a failure say which entity is missing,
    // since the loop shares one line.
    for (const char* e : {"ComicBook", "ComicDocInfo", "ComicPage", "BinaryBlob", "Bookmark", "Credit", "Tag",
                          "Genre", "Publisher", "Series", "Language", "Country", "Role", "Group", "ManualGroup",
                          "SmartGroup", "ManualGroupMember"})
        EXPECT_TRUE(model->entity(e)) << e;
    EXPECT_TRUE(model->entity("Group")->isAbstract());
    EXPECT_EQ(model->typeOfAttribute("archiveSize", "ComicBook"), AttributeType::Integer64);
    EXPECT_EQ(model->typeOfAttribute("uncompressedSize", "ComicPage"), AttributeType::Integer64);
    EXPECT_EQ(model->typeOfAttribute("predicateData", "SmartGroup"), AttributeType::Binary);
    EXPECT_EQ(model->typeOfAttribute("name", "ManualGroup"), AttributeType::String);
    // The path crosses the to-many "members" relationship before it reaches a plain attribute, so
    // the reported type is that of the last key and the flag records that a collection lies on the
    // way. It starts out false so that a true value can only come from the call.
    bool toMany = false;
    EXPECT_EQ(model->typeOfAttribute("members.comicBook.docInfo.scaleFactor", "ManualGroup", &toMany),
              AttributeType::Float);
    EXPECT_TRUE(toMany);

    // Deleting a comic takes everything it owns and leaves shared records.
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* comic = insertComic(c, "A");
    ManagedObject* genre = c.insertNewObject("Genre");
    comic->setValueForKey("genre", genre->selfValue());
    ManagedObject* page = c.insertNewObject("ComicPage");
    comic->addObject("pages", page);
    ManagedObject* bookmark = c.insertNewObject("Bookmark");
    // The bookmark hangs on both the page and the document info, so the cascade can reach it along
    // two paths and must cope with meeting it twice.
    bookmark->setValueForKey("page", page->selfValue());
    bookmark->setValueForKey("owner", comic->valueForKey("docInfo"));
    // The helper also creates the "Writer" role, which is why one Role is expected to survive
    // below although the credit itself goes.
    comic->addObject("credits", credit(c, "A", "Writer"));
    comic->addObject("tags", c.insertNewObject("Tag"));
    ManagedObject* list = c.insertNewObject("ManualGroup");
    ManagedObject* member = c.insertNewObject("ManualGroupMember");
    member->setValueForKey("comicBook", comic->selfValue());
    member->setValueForKey("group", list->selfValue());
    comic->setValueForKey("coverThumbnail", c.insertNewObject("BinaryBlob")->selfValue());
    // Saving before the deletion makes the cascade work on stored records rather than on pending
    // insertions that would simply be dropped.
    ASSERT_TRUE(c.save());
    c.deleteObject(comic);
    ASSERT_TRUE(c.save());
    for (const char* e : {"ComicBook", "ComicDocInfo", "ComicPage", "Bookmark", "Credit", "Tag", "BinaryBlob",
                          "ManualGroupMember"})
        EXPECT_EQ(c.countForFetchRequest(FetchRequest(e)), 0) << e;
    // One record of each was inserted, so a count of 1 shows that deleting the comic only cut the
    // links to them. The group stays although its member record is gone.
    for (const char* e : {"Genre", "Role", "ManualGroup"}) EXPECT_EQ(c.countForFetchRequest(FetchRequest(e)), 1) << e;
}

TEST(ComicBook, SizeLabels) {
    LibraryStore store;
    auto* comic = dynamic_cast<ComicBook*>(insertComic(store.context(), "A"));
    ASSERT_TRUE(comic);
    // The label is the byte count divided by 1048576, with one decimal: 1572864 gives 1.5, and
    // 1048575 rounds up to 1.0. Five times 2^40 bytes is 5 * 1048576 = 5242880 MB. A stored -1
    // reads as 2^64 - 1, which divided by 2^20 rounds to 2^44 = 17592186044416.
    const struct { qint64 bytes; const char* label; } cases[] = {
        {1572864, "1.5 MB"}, {0, "0.0 MB"}, {1048575, "1.0 MB"}, {104857, "0.1 MB"},
        {qint64(5) << 40, "5242880.0 MB"}, {-1, "17592186044416.0 MB"},  // stored signed, read unsigned
    };
    for (const auto& c : cases) {
        comic->setValueForKey("archiveSize", c.bytes);
        EXPECT_EQ(comic->valueForKey("archiveSizeMBLabel").toString(), c.label) << c.bytes;
    }
    // Observers of the label hear a size change, and an undone size is seen.
    int heard = 0;
    // The address of the counter identifies the observer and is also what removes it. The comic
    // lives in the store, which outlives the counter, so the observer has to be removed before the
    // test ends.
    comic->addObserver(&heard, "archiveSizeMBLabel", [&](const KeyValueChange&) { ++heard; });
    // The typed setter has to announce the dependent label just as key-value access does, and
    // exactly once for each change.
    comic->setArchiveSize(2097152);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(comic->archiveSizeMBLabel(), "2.0 MB");
    comic->removeObserver(&heard);
}

TEST(ComicBook, StatusImagesAndTypeLabels) {
    LibraryStore store;
    auto* comic = dynamic_cast<ComicBook*>(insertComic(store.context(), "A"));
    // Values 2 and 3 share one image, while 0 and the out-of-range 4 give an empty name instead of
    // failing.
    const struct { int status; const char* image; } statuses[] = {
        {0, ""}, {1, "visible"}, {2, "badurl"}, {3, "badurl"}, {4, ""}};
    for (const auto& s : statuses) {
        comic->setStatus(s.status);
        EXPECT_EQ(comic->valueForKey("statusImage").toString(), s.image) << s.status;
    }
    int imageHeard = 0, orderHeard = 0;
    comic->addObserver(&imageHeard, "statusImage", [&](const KeyValueChange&) { ++imageHeard; });
    comic->addObserver(&orderHeard, "displayOrder", [&](const KeyValueChange&) { ++orderHeard; });
    // The loop left the status at 4, so this is a real change. One write must notify both
    // dependent keys, once each.
    comic->setValueForKey("status", qint64(2));
    EXPECT_EQ(imageHeard, 1);
    EXPECT_EQ(orderHeard, 1);  // the status column shows both
    // Writing the derived key reports success but has no effect: the status is still 2, so the
    // image stays "badurl".
    EXPECT_TRUE(comic->setValueForKey("statusImage", "visible"));
    EXPECT_EQ(comic->statusImage(), "badurl");
    comic->removeObserver(&imageHeard);
    comic->removeObserver(&orderHeard);

    // Both labels come from the same type number, and a number outside 0 to 3, on either side,
    // gives two empty strings.
    const struct { int type; const char* label; const char* shortLabel; } types[] = {
        {0, "Comic Book Archive RAR", "cbr"}, {1, "Comic Book Archive ZIP", "cbz"},
        {2, "Comic Book Folder", "Folder"},   {3, "Comic Book Archive PDF", "pdf"},
        {4, "", ""},                          {-1, "", ""}};
    for (const auto& t : types) {
        comic->setValueForKey("archiveType", qint64(t.type));
        EXPECT_EQ(comic->valueForKey("archiveTypeLabel").toString(), t.label) << t.type;
        EXPECT_EQ(comic->valueForKey("archiveTypeShortLabel").toString(), t.shortLabel) << t.type;
    }
}

TEST(ComicBook, CreditsDescription) {
    // A credit is listed only if it has both a person and a non-empty role name; the others are
    // skipped without leaving a stray separator, as the third case shows. When nothing is left,
    // the text is a single dash. The order of insertion is kept.
    const struct {
        std::vector<std::pair<QString, QString>> credits;  // a null role: none
        const char* text;
    } cases[] = {
        {{}, "-"},
        {{{"A", "Writer"}, {"B", "Penciller"}}, "A (Writer), B (Penciller)"},
        {{{"A", "Writer"}, {"B", "Penciller"}, {"C", QString()}}, "A (Writer), B (Penciller)"},
        {{{"C", QString()}, {"A", "Writer"}}, "A (Writer)"},
        {{{"", "Inker"}, {"D", ""}}, "-"},
    };
    for (const auto& c : cases) {
        // A new store for each case keeps the credits of one from showing up in the next.
        LibraryStore store;
        ManagedObject* comic = insertComic(store.context(), "A");
        for (const auto& [person, role] : c.credits) comic->addObject("credits", credit(store.context(), person, role));
        EXPECT_EQ(comic->valueForKey("creditsDescription").toString(), c.text);
    }
}

TEST(ComicBook, IssueNumbersAndPredicates) {
    // The number is the leading integer of the label: leading blanks are skipped, reading stops at
    // the first other character, so "12.5" gives 12 and "7b" gives 7, and a label with no leading
    // number gives 0. Values too large for 32 bits stop at the nearest limit instead of wrapping
    // around.
    const struct { const char* label; qint64 issue; } cases[] = {
        {"12", 12}, {"12.5", 12}, {"Annual 1", 0}, {"", 0}, {"  7b", 7}, {"-3", -3},
        {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647 - 1}};
    LibraryStore store;
    ManagedObject* comic = insertComic(store.context(), "A");
    for (const auto& c : cases) {
        comic->setValueForKey("issueLabel", c.label);
        EXPECT_EQ(comic->valueForKey("issue").toLongLong(), c.issue) << c.label;
    }
    // Derived keys work in fetches and key paths like stored ones.
    comic->setValueForKey("issueLabel", "12.5");
    // This comic has issue 0, so the predicate must leave it out and return only "A", whose "12.5"
    // counts as 12. Neither comic has pages, so the issue alone decides.
    insertComic(store.context(), "B")->setValueForKey("issueLabel", "Annual 1");
    ASSERT_TRUE(store.context().save());
    auto found = store.context().executeFetchRequest(
        FetchRequest("ComicBook", Predicate::parse("issue == 12 AND numPages == 0")));
    ASSERT_TRUE(found);
    // This must be fatal, because front() on an empty result is undefined.
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front()->valueForKey("title").toString(), "A");
}

TEST(ComicBook, InsertionDefaults) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    EXPECT_EQ(c.insertNewObject("Tag")->valueForKey("name").toString(), "Unknown Tag");
    EXPECT_EQ(c.insertNewObject("Credit")->valueForKey("person").toString(), "Anonymous");
    auto* a = c.insertNewObject<BinaryBlob>("BinaryBlob");
    auto* b = c.insertNewObject<BinaryBlob>("BinaryBlob");
    ASSERT_TRUE(a && b);
    // The identifier is assigned on insertion, without any setter call. The cached copy has to
    // equal the stored value, and two blobs must not share one.
    EXPECT_TRUE(BinaryBlob::isWellFormedUuid(a->valueForKey("uuid").toString()));
    EXPECT_EQ(a->cachedUuid(), a->valueForKey("uuid").toString());
    EXPECT_NE(a->cachedUuid(), b->cachedUuid());
    ManagedObject* comic = insertComic(c, "A");
    EXPECT_EQ(comic->valueForKey("readingCount").toLongLong(), 0);
    // The path works on a comic that was only just inserted because its document info is already
    // attached. These two factors start at 1.0, not at the zero a plain number would have.
    EXPECT_EQ(comic->valueForKeyPath("docInfo.scaleFactor").toDouble(), 1.0);
    EXPECT_EQ(comic->valueForKeyPath("docInfo.ciContrast").toDouble(), 1.0);
}

TEST(ComicPage, LabelsAndImageProperties) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    auto* page = c.insertNewObject<ComicPage>("ComicPage");
    ASSERT_TRUE(page);
    page->setDisplayOrder(7);
    // The text is a line break followed by the display order.
    EXPECT_EQ(page->imageWithDisplayOrder().text, "\n7");
    EXPECT_TRUE(page->imageWithDisplayOrder().thumbnail.isNull());
    EXPECT_FALSE(page->imageWithDisplayOrder().hasBookmark);
    EXPECT_EQ(page->imageWithDisplayOrder().alignment, Qt::AlignHCenter);

    QImage thumb(64, 256, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    page->setThumbnail(thumb);
    // The thumbnail is scaled with its proportions kept: 64 by 256 is halved to 32 by 128.
    EXPECT_EQ(page->imageWithDisplayOrder().thumbnail.size(), QSize(32, 128));
    // The combined image has been read already, so changing the bookmark and the order by key
    // checks that a later read reflects the new values and not an earlier result.
    page->setValueForKey("bookmark", c.insertNewObject("Bookmark")->selfValue());
    page->setValueForKey("displayOrder", qint64(8));  // a renumbering through key-value access
    EXPECT_EQ(page->imageWithDisplayOrder().text, "\n8");
    EXPECT_TRUE(page->imageWithDisplayOrder().hasBookmark);
    EXPECT_FALSE(page->imageWithDisplayOrder().render().isNull());

    // Bytes that cannot be decoded read as a null image, and empty data as a null value, so
    // callers need only test for null.
    page->setThumbnailData("not an image");
    EXPECT_TRUE(page->thumbnail().isNull());
    page->setThumbnailData({});
    EXPECT_TRUE(page->valueForKey("thumbnail").isNull());

    EXPECT_FALSE(page->imageProperties());
    const QVariantMap properties{{"PixelWidth", 1200}, {"PixelHeight", 1800}, {"ColorModel", "RGB"}};
    ASSERT_TRUE(page->setValueForKey("imageProperties", properties));
    ASSERT_TRUE(page->imageProperties());
    EXPECT_EQ(page->imageProperties()->value("PixelHeight").toInt(), 1800);
    // A valid map was read just before, so an empty result here also shows that the decoded
    // properties do not outlive the bytes they came from.
    page->setValueForKey("imagePropertiesData", QByteArray("garbage"));
    EXPECT_FALSE(page->imageProperties());
    // Passing no value clears the stored bytes to null. Garbage is still stored at this point, so
    // the null below can only come from this call.
    EXPECT_TRUE(page->setImageProperties(std::nullopt));
    EXPECT_TRUE(page->valueForKey("imagePropertiesData").isNull());
}

}  // namespace
}  // namespace vlm
