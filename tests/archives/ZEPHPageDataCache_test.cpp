// labels: thumbs
#include <gtest/gtest.h>

#include <memory>

#include "archives/ZEPHPageDataCache.h"
#include "platform/URLCache.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

using vlm::URLCache;
using vlm::ZEPHPageDataCache;

namespace {

// The shared cache takes its disk folder on first use, so one private HOME
// serves the whole file.
class PageDataCache : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home_ = std::make_unique<vlm::test::TempHome>(); }
    static void TearDownTestSuite() { home_.reset(); }
    // Tests change the capacities of the one shared cache, down to 1000 bytes in one case.
    // Restoring them from the settings and then emptying the cache keeps each test independent of
    // the order they run in.
    void SetUp() override {
        ZEPHPageDataCache::resizeFromSettings();
        URLCache::shared().removeAll();
    }
    static std::unique_ptr<vlm::test::TempHome> home_;
};
std::unique_ptr<vlm::test::TempHome> PageDataCache::home_;

}  // namespace

TEST_F(PageDataCache, HitMissAndOverwrite) {
    const QString key = ZEPHPageDataCache::pageKey("/comics/Hero #1.cbz", "pages/001.jpg", 4096);
    // The key is path, entry name and size joined by dots, with nothing escaped. The space and the
    // # stay as they are, although # would begin a fragment in a URL.
    EXPECT_EQ(key, "/comics/Hero #1.cbz.pages/001.jpg.4096");
    const QString thumb = ZEPHPageDataCache::thumbnailKey(key);
    EXPECT_EQ(thumb, key + ".thumbnail");

    EXPECT_FALSE(ZEPHPageDataCache::fetchDataWithUid(key));
    ZEPHPageDataCache::insertData("first", key);
    ZEPHPageDataCache::insertData("tiny", thumb);
    EXPECT_EQ(ZEPHPageDataCache::fetchDataWithUid(key), QByteArray("first"));
    EXPECT_EQ(ZEPHPageDataCache::fetchDataWithUid(thumb), QByteArray("tiny"));
    ZEPHPageDataCache::insertData("second", key);
    EXPECT_EQ(ZEPHPageDataCache::fetchDataWithUid(key), QByteArray("second"));
    // A key that differs only where a URL would encode it is another entry.
    EXPECT_FALSE(ZEPHPageDataCache::fetchDataWithUid("/comics/Hero %231.cbz.pages/001.jpg.4096"));
}

TEST_F(PageDataCache, EntriesBeyondTinyCapacitiesAreDropped) {
    URLCache& cache = URLCache::shared();
    // Both tiers are made equally small, because an entry dropped from memory could otherwise
    // still be answered from disk. Two entries of 600 bytes need 1200, so only the newer one fits
    // into 1000.
    cache.setMemoryCapacity(1000);
    cache.setDiskCapacity(1000);
    ZEPHPageDataCache::insertData(QByteArray(600, 'a'), "/c.cbz.a.600");
    ZEPHPageDataCache::insertData(QByteArray(600, 'b'), "/c.cbz.b.600");
    EXPECT_FALSE(ZEPHPageDataCache::fetchDataWithUid("/c.cbz.a.600"));  // least recently used
    EXPECT_EQ(ZEPHPageDataCache::fetchDataWithUid("/c.cbz.b.600"), QByteArray(600, 'b'));
    ZEPHPageDataCache::insertData(QByteArray(2000, 'c'), "/c.cbz.c.2000");  // larger than either tier
    EXPECT_FALSE(ZEPHPageDataCache::fetchDataWithUid("/c.cbz.c.2000"));
}

TEST_F(PageDataCache, CapacitiesComeFromTheSettings) {
    auto& settings = vlm::UserDefaultsController::shared();
    // Settings count in units of 1 << 20 bytes, so a disk value of 250 gives 250 * 1048576 =
    // 262144000. Text that is not a number and negative values both fall back to the initial 16
    // and 100.
    struct Case { QVariant memory, disk; qint64 memoryBytes, diskBytes; };
    const Case cases[] = {
        {QVariant(), QVariant(), 16 << 20, 100 << 20},   // nothing stored: the initial values
        {2, 250, 2 << 20, 262144000},
        {"junk", -5, 16 << 20, 100 << 20},
    };
    for (const auto& c : cases) {
        settings.setValue("memoryCacheSize", c.memory);
        settings.setValue("diskCacheSize", c.disk);
        ZEPHPageDataCache::resizeFromSettings();
        EXPECT_EQ(URLCache::shared().memoryCapacity(), c.memoryBytes);
        EXPECT_EQ(URLCache::shared().diskCapacity(), c.diskBytes);
    }
    // The settings object is shared, and SetUp reads it before each test, so values left behind
    // here would set the capacities of later ones.
    settings.revertToInitialValue("memoryCacheSize");
    settings.revertToInitialValue("diskCacheSize");
}
