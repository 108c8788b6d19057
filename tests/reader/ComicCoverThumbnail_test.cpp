// labels: reader
// The cover a reading window renders from its first visible page, and its
// announcement.
#include <gtest/gtest.h>

#include <QImage>

#include "DrawerLibrary.h"
#include "ReaderTestLibrary.h"
#include "library/BinaryBlob.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "reader/logic/ComicCoverThumbnail.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// Feeds a cover renderer with generated pages of a three-page comic and checks the stored cover,
// the posted notifications and how often page bytes were asked for. The fixture's observer records
// the sender of each cover notification in posted_, while data_ hands out the page bytes and
// counts the requests in fetches_. Both tallies run on through a test, so the expected numbers are
// totals and not counts per call.
class CoverThumbnailTest : public testing::Test {
protected:
    void SetUp() override {
        comic_ = library_.makeComic(3);
        observer_ = NotificationCenter::defaultCenter().addObserver(
            ZEPHArtworkCoverThumbnailUpdated, nullptr, [this](const Notification& n) { posted_ << n.object; });
    }
    // The observer holds the fixture's this pointer, so it must go before the fixture does.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(observer_); }

    // p3.jpg has no bytes, p1.jpg is wide and the rest are tall, so the shape of the stored cover
    // tells which page it came from.
    std::optional<QByteArray> pageData(const ManagedObject* page) {
        ++fetches_;
        if (page->valueForKey("name").toString() == "p3.jpg") return std::nullopt;
        return test::pngImage(page->valueForKey("name").toString() == "p1.jpg" ? 1200 : 300, 600);
    }
    // A missing blob or missing data gives a null image, whose 0 x 0 size fails the size checks.
    QImage storedCover() const {
        const auto* blob = dynamic_cast<BinaryBlob*>(comic_->objectForKey("coverThumbnail"));
        const auto data = blob ? blob->data() : std::nullopt;
        return data ? QImage::fromData(*data, "JPEG") : QImage();
    }
    ManagedObject* page(const char* name) const { return test::pageNamed(comic_, name); }

    test::TempHome home_;
    test::DrawerLibrary library_;
    ManagedObject* comic_ = nullptr;
    ObserverToken observer_{};
    QList<const void*> posted_;
    int fetches_ = 0;
    ComicCoverThumbnail cover_;
    ComicCoverThumbnail::PageData data_ = [this](const ManagedObject* p) { return pageData(p); };
};

TEST_F(CoverThumbnailTest, RendersOnceAndAnnouncesTheComic) {
    EXPECT_TRUE(cover_.update(comic_, page("p1.jpg"), data_));
    EXPECT_EQ(posted_, QList<const void*>{comic_});
    // The longer side becomes 512: 1200 x 600 shrinks to 512 x 256, and the 300 x 600 page below
    // to 256 x 512.
    EXPECT_EQ(storedCover().size(), QSize(512, 256));

    EXPECT_FALSE(cover_.update(comic_, page("p1.jpg"), data_));
    EXPECT_EQ(fetches_, 1) << "the same first page is not rendered again";
    EXPECT_EQ(posted_.size(), 1);

    EXPECT_TRUE(cover_.update(comic_, page("p2.jpg"), data_)) << "another first page";
    EXPECT_EQ(storedCover().size(), QSize(256, 512));
    EXPECT_EQ(posted_.size(), 2);
}

TEST_F(CoverThumbnailTest, APageWithoutBytesStoresAndAnnouncesNothing) {
    ASSERT_TRUE(cover_.update(comic_, page("p2.jpg"), data_));
    EXPECT_FALSE(cover_.update(comic_, page("p3.jpg"), data_));
    EXPECT_EQ(posted_.size(), 1);
    EXPECT_EQ(storedCover().size(), QSize(256, 512)) << "the cover stays";
    EXPECT_FALSE(cover_.update(comic_, nullptr, data_));
    EXPECT_FALSE(cover_.update(nullptr, page("p1.jpg"), data_));
}

}  // namespace
}  // namespace vlm
