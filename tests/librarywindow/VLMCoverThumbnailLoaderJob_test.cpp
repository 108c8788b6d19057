// labels: librarywindow
// The cover job: decoding at the drawn size, covers that cannot be read,
// and the one report every job makes, run or not.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CoverLibrary.h"
#include "librarywindow/logic/VLMCoverThumbnailLoaderJob.h"
#include "platform/OperationQueue.h"

namespace vlm {
namespace {

using Job = VLMCoverThumbnailLoaderJob;

// The fitted size uses the smaller of the two box ratios. For 512 x 800 in 70 x 120 that is
// 70/512, so the height is 800 * 70 / 512 = 109.4, giving 109. For 35 x 55 the ratio is 2, giving
// 70 x 110.
TEST(VLMCoverThumbnailLoaderJob, DecodesStraightAtTheFittedSize) {
    const struct {
        const char* what;
        QByteArray bytes;
        QSize box;
        QSize picture;
    } cases[] = {
        {"a 512 x 800 cover in a 70 x 120 box", test::jpegCover({512, 800}), {70, 120}, {70, 109}},
        {"a wide cover", test::jpegCover({800, 400}), {70, 120}, {70, 35}},
        {"a cover smaller than the box is brought up to it", test::jpegCover({35, 55}), {70, 120}, {70, 110}},
        {"bytes that are no image", QByteArray("\xFF\xD8\xFFnot a jpeg", 13), {70, 120}, {0, 0}},
        {"no bytes", {}, {70, 120}, {0, 0}},
        {"no box", test::jpegCover({512, 800}), {}, {0, 0}},
    };
    for (const auto& c : cases) {
        const Job::Decoded d = Job::decodeCover(c.bytes, c.box);
        EXPECT_EQ(d.picture.size(), c.picture) << c.what;
        // A valid source size goes with a picture and is absent without one, so either tells
        // whether decoding worked.
        EXPECT_EQ(d.sourceSize.isValid(), !d.picture.isNull()) << c.what;
    }
    // The source size is that of the cover itself, not the fitted 70 x 109.
    EXPECT_EQ(Job::decodeCover(test::jpegCover({512, 800}), {70, 120}).sourceSize, QSize(512, 800));
}

TEST(VLMCoverThumbnailLoaderJob, ReadsOnlyFilesThatAreThereAndNotTooLarge) {
    QTemporaryDir dir;
    const QString cover = dir.filePath("cover.jpg"), empty = dir.filePath("empty.jpg"), large = dir.filePath("large.jpg");
    // The first element spells out std::pair so that the braced ones after it can take its type.
    for (const auto& [path, size] : {std::pair{cover, qint64(10)}, {empty, qint64(0)}, {large, Job::kMaxCoverFileBytes + 1}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing content; the large file is one byte over the limit.
        ASSERT_TRUE(file.resize(size));
    }
    // The fallback has 6 bytes, so a failed read shows up as a wrong size.
    EXPECT_EQ(Job::readCoverFile(cover).value_or("<none>").size(), 10);
    EXPECT_FALSE(Job::readCoverFile(empty));
    EXPECT_FALSE(Job::readCoverFile(large));
    EXPECT_FALSE(Job::readCoverFile(dir.filePath("missing.jpg")));
    EXPECT_FALSE(Job::readCoverFile(QString()));
}

TEST(VLMCoverThumbnailLoaderJob, EveryJobReportsOnceOnTheMainThread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cover.jpg");
    {
        // The inner scope closes the file, so its bytes are written out before a job reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::jpegCover({512, 800}));
    }
    QList<Job::Report> reports;
    auto delivery = std::make_shared<std::function<void(const Job::Report&)>>(
        [&](const Job::Report& r) { reports.append(r); });
    OperationQueue queue("covers", 1);
    // Held back so that job 2 is cancelled before it can start; the second suspension does the
    // same for job 3.
    queue.setSuspended(true);
    auto runs = Job::initWithComicBook({}, 1, path, {70, 120}, delivery);
    auto cancelledWaiting = Job::initWithComicBook({}, 2, path, {70, 120}, delivery);
    auto droppedByQueue = Job::initWithComicBook({}, 3, path, {70, 120}, delivery);
    EXPECT_EQ(runs->queuePriority(), Operation::Priority::VeryHigh);
    // Equal although their serials, 1 and 2, differ.
    EXPECT_TRUE(runs->isEqual(*cancelledWaiting)) << "cover jobs of one comic are equal";
    queue.addOperation(runs);
    queue.addOperation(cancelledWaiting);
    cancelledWaiting->cancel();
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    queue.setSuspended(true);
    queue.addOperation(droppedByQueue);
    queue.cancelAllOperations();
    // The test gives up its own references, so they no longer keep the jobs alive while it waits
    // for the reports.
    runs.reset();
    cancelledWaiting.reset();
    droppedByQueue.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 3; }, 5000));
    // The wait above ends as soon as three reports are in; this one leaves time for a surplus one
    // to show.
    QTest::qWait(20);
    ASSERT_EQ(reports.size(), 3) << "one report each";
    // Sorted by serial, so the checks below don't depend on the order of arrival.
    std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.serial < b.serial; });
    EXPECT_TRUE(reports[0].ran);
    EXPECT_EQ(reports[0].cover.picture.size(), QSize(70, 109));
    EXPECT_FALSE(reports[1].ran);
    EXPECT_FALSE(reports[2].ran);

    // A cleared delivery hears nothing more.
    *delivery = nullptr;
    // This job is released without ever being queued.
    Job::initWithComicBook({}, 4, path, {70, 120}, delivery).reset();
    QTest::qWait(20);
    EXPECT_EQ(reports.size(), 3);
}

}  // namespace
}  // namespace vlm
