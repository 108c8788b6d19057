// labels: librarywindow
// Loading covers for the grid: where each comic's cover comes from and the
// state it ends in, refills and cancellations while jobs wait or run, the
// order jobs start in, and the cache's byte bound.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "CoverLibrary.h"
#include "library/BinaryBlob.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "platform/OperationQueue.h"

namespace vlm {
namespace {

using Cell = TSRArtworkImageCell;
// A 512 x 800 cover is limited by the width of this box: 70 * 800 / 512 = 109.375, hence the 70 x
// 109 pictures expected below.
const QSize kBox(70, 120);

// Compares the middle pixel only, and allows each channel to be off by less than 40, because JPEG
// does not keep colours exactly. A null picture matches no colour.
bool isColour(const QImage& picture, QColor colour) {
    if (picture.isNull()) return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
           std::abs(c.blue() - colour.blue()) < 40;
}

class CoverArtworkLoaderTest : public testing::Test {
protected:
    explicit CoverArtworkLoaderTest(int width = 2, qint64 limit = CoverArtworkLoader::kCacheBytes)
        : queue_("covers", width), loader_(queue_, limit) {}

    // Draws as a view would and returns the state straight after the call, before any job can have
    // answered. The false means that the box is not just being resized.
    Cell::LoadingState draw(ManagedObject* comic, QSize box = kBox) {
        return loader_.displayCoverArtworkForCell(comic, box, false)->loadingState();
    }
    // Looks the cell up without drawing it, so it makes no request; the result is null once the
    // cell has been evicted.
    const Cell* cell(const ManagedObject* comic) const { return loader_.cellForComic(comic->objectID()); }
    // Until no job is waiting, running or on its way back.
    void settle() {
        // After ten seconds without success this fails, but an ASSERT in a helper leaves only the
        // helper: the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return loader_.jobsInFlight() == 0 && loader_.pendingRequests() == 0; }, 10000));
    }
    // Gives null for a comic without a cover record, so it is meant for comics made with a cover.
    BinaryBlob* coverOf(ManagedObject* comic) {
        return dynamic_cast<BinaryBlob*>(comic->objectForKey("coverThumbnail"));
    }

    // The loader is declared last and so destroyed first, before the queue it was built on and the
    // library whose comics it draws.
    test::CoverLibrary library_;
    OperationQueue queue_;
    CoverArtworkLoader loader_;
};

TEST_F(CoverArtworkLoaderTest, WhereEachCoverComesFromAndTheStateItEndsIn) {
    ManagedObject* covered = library_.addComic("covered", test::jpegCover({512, 800}));
    ManagedObject* none = library_.addComic("no cover record");
    ManagedObject* missing = library_.addComicWithMissingCoverFile("no cover file");
    ManagedObject* junk = library_.addComic("undecodable", QByteArray("\xFF\xD8\xFF" "junk", 7));
    ManagedObject* inMemory = library_.addComic("bytes in memory", test::jpegCover({512, 800}, Qt::blue));
    // Puts the bytes in memory beforehand, so that the loader can decode them during the draw
    // itself.
    coverOf(inMemory)->setCachedData(test::jpegCover({512, 800}, Qt::blue));

    const struct {
        const char* what;
        ManagedObject* comic;
        Cell::LoadingState first, last;
        QSize picture;
    } cases[] = {
        {"a cover file", covered, Cell::LoadRequested, Cell::LoadEnded, {70, 109}},
        {"no cover record", none, Cell::NoCover, Cell::NoCover, {0, 0}},
        {"a cover record without its file", missing, Cell::LoadRequested, Cell::NoCover, {0, 0}},
        {"bytes that do not decode", junk, Cell::LoadRequested, Cell::NoCover, {0, 0}},
        {"bytes already in memory: at once, without a job", inMemory, Cell::LoadEnded, Cell::LoadEnded, {70, 109}},
    };
    for (const auto& c : cases) EXPECT_EQ(draw(c.comic), c.first) << c.what;
    settle();
    for (const auto& c : cases) {
        EXPECT_EQ(cell(c.comic)->loadingState(), c.last) << c.what;
        EXPECT_EQ(cell(c.comic)->picture().size(), c.picture) << c.what;
    }
    // The three jobs are for the covers that had to be looked for in files: the good one, the
    // missing one and the undecodable one.
    EXPECT_EQ(loader_.counts().jobsQueued, 3);
    EXPECT_EQ(loader_.counts().fromCachedData, 1);
    EXPECT_TRUE(isColour(cell(inMemory)->picture(), Qt::blue));

    // Missing and undecodable covers are not asked for again, however often drawn.
    for (int i = 0; i < 5; ++i)
        for (const auto& c : cases) draw(c.comic);
    settle();
    EXPECT_EQ(loader_.counts().jobsQueued, 3);
    // Five comics were drawn six times each, yet only the first draw of each counts as a request.
    EXPECT_EQ(loader_.counts().requests, 5);
}

TEST_F(CoverArtworkLoaderTest, ARefillDuringAJobPutsNoCoverOnAnotherComic) {
    ManagedObject* a = library_.addComic("A", test::jpegCover({512, 800}, Qt::red));
    ManagedObject* b = library_.addComic("B", test::jpegCover({512, 800}, Qt::blue));
    // A suspended queue holds the job back, so the cancellation is certain to come while A's
    // request is still unanswered.
    queue_.setSuspended(true);
    EXPECT_EQ(draw(a), Cell::LoadRequested);  // the first place shows A
    QCoreApplication::processEvents();
    ASSERT_EQ(loader_.jobsInFlight(), 1);

    loader_.cancelAllRequests();  // refilled: the first place now shows B
    EXPECT_EQ(cell(a)->loadingState(), Cell::MustLoad);
    EXPECT_EQ(draw(b), Cell::LoadRequested);
    queue_.setSuspended(false);
    settle();
    EXPECT_TRUE(isColour(cell(b)->picture(), Qt::blue)) << "B shows its own cover";
    EXPECT_FALSE(cell(a)->hasPicture()) << "the answer of the cancelled request was not taken";
    EXPECT_EQ(cell(a)->loadingState(), Cell::MustLoad);

    // Drawn again, A asks again and gets its own cover.
    EXPECT_EQ(draw(a), Cell::LoadRequested);
    settle();
    EXPECT_TRUE(isColour(cell(a)->picture(), Qt::red));
}

// The job is cancelled behind the loader's back. The loader has to notice this itself, put the
// cell back to MustLoad and emit coverChanged; a cell left in LoadRequested would never ask again.
TEST_F(CoverArtworkLoaderTest, AJobCancelledWhileWaitingLeavesNoCellOnThePlaceholder) {
    ManagedObject* a = library_.addComic("A", test::jpegCover({512, 800}));
    queue_.setSuspended(true);
    draw(a);
    QCoreApplication::processEvents();
    ASSERT_EQ(loader_.jobsInFlight(), 1);
    QSignalSpy changed(&loader_, &CoverArtworkLoader::coverChanged);
    queue_.cancelAllOperations();  // by someone else: the loader was not asked
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    EXPECT_EQ(cell(a)->loadingState(), Cell::MustLoad) << "asks again at the next draw";
    queue_.setSuspended(false);
    EXPECT_EQ(draw(a), Cell::LoadRequested);
    settle();
    EXPECT_EQ(cell(a)->loadingState(), Cell::LoadEnded);
}

class OneWorker : public CoverArtworkLoaderTest {
protected:
    // With one job at a time, the order in which covers arrive is the order in which their jobs
    // started.
    OneWorker() : CoverArtworkLoaderTest(1) {}
};

TEST_F(OneWorker, NewestRequestsRunFirstAndRowsScrolledAwayAreCancelled) {
    QList<ManagedObject*> comics;
    for (const char* title : {"A", "B", "C", "D"}) comics << library_.addComic(title, test::jpegCover({64, 100}));
    QList<ManagedObjectID> order;
    QObject::connect(&loader_, &CoverArtworkLoader::coverChanged, [&](const ManagedObjectID& id) { order << id; });

    queue_.setSuspended(true);
    for (ManagedObject* c : comics) draw(c);  // drawn A, B, C, D
    QCoreApplication::processEvents();
    EXPECT_EQ(loader_.jobsInFlight(), 1) << "no more jobs than the queue runs at once";
    // All four requests still wait although one job is queued, so a job takes its request only
    // when it starts. That is how the newest can go first and how C can be dropped in time.
    EXPECT_EQ(loader_.pendingRequests(), 4);

    loader_.cancelRequestsExcept({comics[0]->objectID(), comics[1]->objectID(), comics[3]->objectID()});
    EXPECT_EQ(cell(comics[2])->loadingState(), Cell::MustLoad) << "C was scrolled away";
    queue_.setSuspended(false);
    settle();
    // Drawn A, B, C, D and with C cancelled, the rest are answered newest first: D, B, A.
    EXPECT_EQ(order, (QList<ManagedObjectID>{comics[3]->objectID(), comics[1]->objectID(), comics[0]->objectID()}));
    EXPECT_EQ(loader_.counts().jobsRun, 3);
}

TEST_F(CoverArtworkLoaderTest, ANewCoverIsDrawnFromTheBytesTheReaderStored) {
    ManagedObject* a = library_.addComic("A", test::jpegCover({512, 800}, Qt::red));
    draw(a);
    settle();
    ASSERT_TRUE(isColour(cell(a)->picture(), Qt::red));
    ASSERT_TRUE(coverOf(a)->setData(test::jpegCover({512, 800}, Qt::green)));
    QSignalSpy changed(&loader_, &CoverArtworkLoader::coverChanged);
    // Makes the loader give up the red picture and announce the change once; without it the cell
    // would still hold a finished picture.
    loader_.reloadCover(a);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(draw(a), Cell::LoadEnded) << "from memory, at once";
    EXPECT_TRUE(isColour(cell(a)->picture(), Qt::green));
}

class SmallCache : public CoverArtworkLoaderTest {
protected:
    // Room for three 70 x 109 pictures (and their cells), not four.
    static constexpr qint64 kPicture = 70 * 109 * 4 + CoverArtworkLoader::kCellOverheadBytes;
    // The extra 100 bytes are far less than one picture of 70 * 109 * 4 = 30520 bytes, so the
    // bound lies between three pictures and four.
    SmallCache() : CoverArtworkLoaderTest(2, 3 * kPicture + 100) {}
};

TEST_F(SmallCache, CoversStayWithinTheByteBoundAndCellsThatGoClearTheirBytesInMemory) {
    QList<ManagedObject*> comics;
    for (int i = 0; i < 8; ++i) comics << library_.addComic(QString::number(i), test::jpegCover({512, 800}));
    for (ManagedObject* c : comics) {
        // Bytes held in memory count towards the bound along with the decoded picture, which is
        // why fewer than three cells remain after this loop.
        coverOf(c)->setCachedData(test::jpegCover({512, 800}));
        draw(c);
        settle();
        EXPECT_LE(loader_.cachedBytes(), loader_.byteLimit());
    }
    // Decoding from memory keeps those bytes too, so fewer pictures fit.
    EXPECT_LT(loader_.cellCount(), 3);
    EXPECT_GT(loader_.counts().cellsEvicted, 0);
    for (ManagedObject* c : comics) {
        const bool kept = cell(c) != nullptr;
        // Checks both directions: a kept cell still has its comic's bytes, and an evicted one has
        // cleared them.
        EXPECT_EQ(coverOf(c)->hasCachedData(), kept) << "cells that went took their comics' bytes with them";
    }
    EXPECT_NE(cell(comics.last()), nullptr) << "the last drawn stays";

    // Pictures from files alone: three fit.
    loader_.removeAllCells();
    for (ManagedObject* c : comics) {
        // Checked before the draw, so the picture that follows has to come from the file.
        EXPECT_FALSE(coverOf(c)->hasCachedData());
        draw(c);
        settle();
        EXPECT_LE(loader_.cachedBytes(), loader_.byteLimit());
    }
    EXPECT_EQ(loader_.cellCount(), 3);
    // An exact match: covers loaded from files add only their picture and the cell overhead, not
    // the file's bytes.
    EXPECT_EQ(loader_.cachedBytes(), 3 * kPicture);
}

TEST_F(CoverArtworkLoaderTest, PicturesAreKeptAtTheDrawnSizeAndRemadeForAnother) {
    ManagedObject* a = library_.addComic("A", test::jpegCover({512, 800}));
    draw(a);
    settle();
    EXPECT_EQ(cell(a)->picture().size(), QSize(70, 109));
    EXPECT_EQ(loader_.displayCoverArtworkForCell(a, QSize(140, 240), true)->loadingState(), Cell::LoadEnded)
        << "while the size changes, the picture is only stretched";
    // Once the resize is over, the same box no longer accepts the stretched picture and a new one
    // is requested.
    EXPECT_EQ(draw(a, QSize(140, 240)), Cell::LoadRequested);
    EXPECT_EQ(cell(a)->picture().size(), QSize(70, 109)) << "shown until the new one comes";
    settle();
    // 140 * 800 / 512 = 218.75, rounded down to 218.
    EXPECT_EQ(cell(a)->picture().size(), QSize(140, 218));
    // One picture and one overhead: the larger picture has replaced the smaller one in the count
    // and was not added to it.
    EXPECT_EQ(loader_.cachedBytes(), 140 * 218 * 4 + CoverArtworkLoader::kCellOverheadBytes);
}

}  // namespace
}  // namespace vlm
