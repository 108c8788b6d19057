// labels: librarywindow settings
// The artwork pane's wiring: the cover-height setting and its controls,
// and a new cover from the reader (the cell redrawn, the file-manager
// thumbnail made, the single cover told).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "CoverLibrary.h"
#include "library/BinaryBlob.h"
#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "library/TSRUtilities.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/views/TSRMatrix.h"
#include "librarywindow/window/CoverGridController.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

// Short name for the setting that the slider, keys, pinches and direct writes all meet at; the
// checks read the height back through it.
const QString kHeight = settings::coverArtworkThumbnailHeight;

// The members' order matters. `store_` needs the home folder of `library_`, so the library comes
// first, and `controller_` comes last so that it is destroyed before the queue, the settings and
// the model it was given.
class CoverGridControllerTest : public testing::Test {
protected:
    // The defaults are registered before SetUp() builds the controller, so the controls start from
    // them: 64 to 384, at 128.
    CoverGridControllerTest() : store_(library_.home().file("Vellumine.conf")), values_(store_) {
        registerDefaultSettings(values_);
    }
    void SetUp() override {
        controller_ = std::make_unique<CoverGridController>(queue_, values_);
        controller_->pane()->resize(500, 440);
        controller_->setModel(&model_);
    }
    TSRMatrix* matrix() const { return controller_->oCoverArtworkMatrix(); }
    // The event goes straight to the viewport and is handled before sendEvent() returns, so a test
    // can read the setting on the next line. `magnification` is the change, not the factor: 0.5
    // turns 128 into 192.
    void pinch(double magnification) {
        const QPointF p(10, 10);
        QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, p, p, p,
                              magnification, QPointF());
        QCoreApplication::sendEvent(matrix()->viewport(), &e);
    }
    // Waits until loader and queue are both idle, running the event loop meanwhile. A timeout
    // fails the test but leaves this helper only; the caller goes on.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return controller_->coverLoader()->jobsInFlight() == 0 && controller_->coverLoader()->pendingRequests() == 0 &&
                   queue_.operationCount() == 0;
        }, 10000));
    }

    test::CoverLibrary library_;
    UserDefaults store_;
    UserDefaultsController values_;
    OperationQueue queue_{"worker", 2};
    test::ComicListModel model_;
    std::unique_ptr<CoverGridController> controller_;
};

TEST_F(CoverGridControllerTest, TheHeightSettingAndItsControls) {
    QSlider* slider = controller_->oCoverArtworkThumbnailHeightSlider();
    EXPECT_EQ(slider->minimum(), 64);
    EXPECT_EQ(slider->maximum(), 384);
    EXPECT_EQ(slider->value(), 128);
    EXPECT_EQ(matrix()->shape().cellSize, QSize(82, 128));

    values_.setValue(kHeight, 200.0);  // from anywhere: the grid and the slider follow
    EXPECT_EQ(matrix()->coverHeight(), 200);
    EXPECT_EQ(slider->value(), 200);
    EXPECT_TRUE(matrix()->isLiveResizeBySlider());

    slider->setValue(300);
    EXPECT_EQ(values_.value(kHeight).toDouble(), 300);
    EXPECT_EQ(matrix()->coverHeight(), 300);

    // A step is 16, so 380 would become 396 and stops at the maximum; below, 70 would become 54
    // and stops at 64.
    values_.setValue(kHeight, 380.0);
    QTest::keyClick(matrix(), Qt::Key_Plus);
    EXPECT_EQ(values_.value(kHeight).toDouble(), 384);
    values_.setValue(kHeight, 70.0);
    QTest::keyClick(matrix(), Qt::Key_Minus);
    EXPECT_EQ(values_.value(kHeight).toDouble(), 64);

    values_.setValue(kHeight, 128.0);
    pinch(0.5);
    EXPECT_EQ(values_.value(kHeight).toDouble(), 192);
    values_.setValue(settings::enableTrackpadGestures, false);
    // Were the gesture still taken, 192 would grow to 288.
    pinch(0.5);
    EXPECT_EQ(values_.value(kHeight).toDouble(), 192) << "gestures off: pinches do nothing";

    // The new maximum lies above the current height of 192, so this checks the range of the
    // controls and not a clamped height.
    values_.setValue(settings::coverArtworkThumbnailHeightMax, 256.0);
    EXPECT_EQ(slider->maximum(), 256);
    EXPECT_EQ(matrix()->maxCoverHeight(), 256);
}

// The comic needs a real file on disk, since the tests look up a thumbnail by its path and compare
// its modification time. SetUp() ends with the first covers loaded, so whatever changes later
// comes from the new cover.
class NewCover : public CoverGridControllerTest {
protected:
    void SetUp() override {
        CoverGridControllerTest::SetUp();
        file_ = library_.home().file("A.cbz");
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("comic");
        f.close();
        modified_ = QFileInfo(file_).lastModified();
        comic_ = library_.addComic("A", test::jpegCover({300, 600}, Qt::red), file_);
        other_ = library_.addComic("B", test::jpegCover({300, 600}, Qt::blue));
        // The comic under test goes into row 1, behind the other one; the selection further down
        // relies on that.
        model_.setComics({other_, comic_});
        // The pane has to be shown and its events run so that the cells are painted and ask for
        // their covers; settle() then waits for those loads.
        controller_->pane()->show();
        QCoreApplication::processEvents();
        settle();
    }
    // What the reader does when it renders a new cover.
    void storeNewCover() {
        auto* blob = dynamic_cast<BinaryBlob*>(comic_->objectForKey("coverThumbnail"));
        ASSERT_TRUE(blob->setData(test::jpegCover({300, 600}, Qt::green)));
        NotificationCenter::defaultCenter().post(ZEPHArtworkCoverThumbnailUpdated, comic_);
    }
    // Looked up afresh at each call and possibly null, which is why the first check tests the
    // pointer before its state.
    const TSRArtworkImageCell* cell() const { return controller_->coverLoader()->cellForComic(comic_->objectID()); }

    QString file_;
    QDateTime modified_;
    ManagedObject* comic_ = nullptr;
    ManagedObject* other_ = nullptr;
};

TEST_F(NewCover, RedrawsTheCellAndSetsTheFileManagerThumbnail) {
    ASSERT_TRUE(cell() && cell()->loadingState() == TSRArtworkImageCell::LoadEnded);
    QSignalSpy single(controller_.get(), &CoverGridController::selectedCoverUpdated);
    storeNewCover();
    EXPECT_EQ(cell()->loadingState(), TSRArtworkImageCell::MustLoad);
    // repaint() paints at once, where update() would wait for the event loop. The cell must
    // therefore get from MustLoad to LoadEnded within this one paint.
    matrix()->viewport()->repaint();
    EXPECT_EQ(cell()->loadingState(), TSRArtworkImageCell::LoadEnded) << "from the bytes just stored, without a job";
    const QImage picture = cell()->picture();
    // JPEG is lossy, so the green is tested against a threshold and not for an exact 255.
    EXPECT_GT(picture.pixelColor(picture.rect().center()).green(), 200);

    settle();
    const QImage icon(TSRUtilities::customIconPath(file_));
    ASSERT_FALSE(icon.isNull()) << "the file-manager thumbnail";
    EXPECT_EQ(icon.size(), QSize(256, 256)) << "the 512-pixel square, as the thumbnail cache keeps it";
    // A 300 x 600 cover fitted into 256 x 256 is 128 wide and covers x from 64 to 191: x = 0 lies
    // beside it, x = 128 inside it.
    EXPECT_EQ(icon.pixelColor(0, 128).alpha(), 0) << "transparent beside a tall cover";
    EXPECT_GT(icon.pixelColor(128, 128).green(), 200);
    EXPECT_EQ(QFileInfo(file_).lastModified(), modified_) << "the comic file is not touched";
    EXPECT_TRUE(single.isEmpty()) << "not the first selected comic";

    // Row 1 is the comic whose cover changes. The spy was empty until here, so a count of 1
    // belongs to this second cover alone.
    matrix()->selectionModel()->select(model_.index(1), QItemSelectionModel::ClearAndSelect);
    storeNewCover();
    EXPECT_EQ(single.size(), 1);
}

TEST_F(NewCover, NoThumbnailWhenTheSettingIsOff) {
    values_.setValue(settings::setCoverAsCustomIcon, false);
    storeNewCover();
    // When nothing is queued the condition holds at the first check and no events run. The cell
    // has then not been painted again, hence MustLoad below.
    settle();
    EXPECT_FALSE(QFileInfo::exists(TSRUtilities::customIconPath(file_)));
    EXPECT_EQ(cell()->loadingState(), TSRArtworkImageCell::MustLoad) << "the cell is redrawn all the same";
}

}  // namespace
}  // namespace vlm
