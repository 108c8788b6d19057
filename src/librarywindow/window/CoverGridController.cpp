/*
 * Keeps a stored cover height, the slider and the grid in step. The slider and the grid write just
 * the setting; the setting's observer then updates both, so a change from elsewhere takes the same
 * path. Code here that moves the slider blocks its signals, so a refresh is not stored again as a
 * user's choice. New covers arrive by notification, are reloaded through the cover loader and, if
 * the settings ask for it, become a file icon in a job on the worker queue.
 */
#include "librarywindow/window/CoverGridController.h"

#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include "archives/TSRThumbnailMaker.h"
#include "library/BinaryBlob.h"
#include "library/SettingsKeys.h"
#include "library/TSRUtilities.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/views/TSRMatrix.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationNames.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

}  // namespace

// The matrix and the slider are children of widget and live only as long as it does. The QPointer
// turns null when a window deletes the pane, which tells the destructor that the two raw pointers
// are gone too.
struct CoverGridController::Pane {
    QPointer<QWidget> widget;  // a window that takes it in owns it
    TSRMatrix* matrix = nullptr;
    QSlider* slider = nullptr;

    void build() {
        widget = new QWidget;
        widget->setObjectName(QStringLiteral("artworkPane"));
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        matrix = new TSRMatrix(widget);
        matrix->setObjectName(QStringLiteral("coverArtworkMatrix"));
        // The grid lies on the artwork pane's black: no frame, and its
        // viewport as black, so nothing light shows around the covers.
        matrix->setFrameShape(QFrame::NoFrame);
        QPalette black = matrix->palette();
        black.setColor(QPalette::Base, Qt::black);
        matrix->setPalette(black);
        slider = new QSlider(Qt::Horizontal, widget);
        slider->setObjectName(QStringLiteral("coverArtworkThumbnailHeightSlider"));
        slider->setFixedWidth(160);  // about two heights a pixel
        layout->addWidget(matrix, 1);
        layout->addWidget(slider, 0, Qt::AlignRight);
    }
};

CoverGridController::CoverGridController(OperationQueue& workerQueue, UserDefaultsController& values, QObject* parent)
    : QObject(parent),
      queue_(workerQueue),
      values_(values),
      loader_(std::make_unique<CoverArtworkLoader>(workerQueue)),
      pane_(std::make_unique<Pane>()) {
    pane_->build();
    TSRMatrix* matrix = pane_->matrix;
    matrix->setCoverLoader(loader_.get());

    // Runs once here and again whenever either bound changes. The std::max keeps the slider's
    // range valid when the stored bounds cross: a minimum of 300 with a maximum of 200 gives the
    // slider the range 300 to 300.
    const auto limits = [this, matrix] {
        const double low = values_.value(key(settings::coverArtworkThumbnailHeightMin)).toDouble();
        const double high = values_.value(key(settings::coverArtworkThumbnailHeightMax)).toDouble();
        matrix->setCoverHeightLimits(low, high);
        // A narrower range can move the slider by itself; unblocked, that would overwrite the
        // stored height with the clamped one.
        const QSignalBlocker quiet(pane_->slider);
        pane_->slider->setRange(int(low), int(std::max(low, high)));
    };
    // The range must be set before the value: a new QSlider spans 0 to 99, so a stored height of
    // 200 set first would be cut to 99.
    limits();
    matrix->setPinchZoomEnabled(values_.value(key(settings::enableTrackpadGestures)).toBool());
    {
        const QSignalBlocker quiet(pane_->slider);
        pane_->slider->setValue(int(values_.value(key(settings::coverArtworkThumbnailHeight)).toDouble()));
    }
    matrix->setCoverHeight(values_.value(key(settings::coverArtworkThumbnailHeight)).toDouble());

    // Setting observers run on the thread of the change; the grid changes on the main thread.
    const auto onMain = [this](std::function<void()> fn) {
        // A change made on this object's own thread runs fn at once. From another thread fn is
        // queued to this object's event loop, and dropped if the object is destroyed before its
        // turn.
        QMetaObject::invokeMethod(this, std::move(fn), Qt::AutoConnection);
    };
    settingObservers_.push_back(values_.addObserver(key(settings::coverArtworkThumbnailHeight),
                                                    [this, onMain](const QString&, const QVariant&) {
                                                        onMain([this] { thumbnailSizeSliderChanged(); });
                                                    }));
    for (const char* bound : {settings::coverArtworkThumbnailHeightMin, settings::coverArtworkThumbnailHeightMax})
        settingObservers_.push_back(
            values_.addObserver(key(bound), [onMain, limits](const QString&, const QVariant&) { onMain(limits); }));
    settingObservers_.push_back(values_.addObserver(
        key(settings::enableTrackpadGestures), [this, onMain, matrix](const QString&, const QVariant&) {
            onMain([this, matrix] {
                matrix->setPinchZoomEnabled(values_.value(key(settings::enableTrackpadGestures)).toBool());
            });
        }));

    // Storing the height leads back to thumbnailSizeSliderChanged, which finds the slider already
    // at that value and resizes the grid, so the round ends there.
    connect(pane_->slider, &QSlider::valueChanged, this,
            [this](int height) { values_.setValue(key(settings::coverArtworkThumbnailHeight), double(height)); });
    connect(matrix, &TSRMatrix::coverHeightChosen, this,
            [this](int height) { values_.setValue(key(settings::coverArtworkThumbnailHeight), double(height)); });
    connect(matrix, &TSRMatrix::openTriggered, this, [this, matrix](const QModelIndex& index) {
        if (ManagedObject* comic = matrix->comicAt(index.row())) emit openTriggered(comic);
    });
    connect(matrix, &TSRMatrix::deleteTriggered, this, &CoverGridController::deleteTriggered);

    // The notification carries a bare void pointer, and the cast back adjusts nothing, so whoever
    // posts it must pass the address of the ManagedObject itself.
    notifications_.add(
        key(ZEPHArtworkCoverThumbnailUpdated), nullptr,
        [this](const Notification& n) {
            // The reader posts the comic record of the main context.
            coverArtworkThumbnailUpdated(static_cast<ManagedObject*>(const_cast<void*>(n.object)));
        },
        NotificationCenter::Delivery::MainThread);
}

// The observers go first because their callbacks use the pane and the loader. A pane taken in by a
// window can outlive this object, so its grid must let go of the loader before loader_ is
// destroyed. Only a pane without a parent is deleted here; a parent deletes its own children.
CoverGridController::~CoverGridController() {
    notifications_.clear();
    for (quint64 token : settingObservers_) values_.removeObserver(token);
    if (pane_->widget) {
        pane_->matrix->setCoverLoader(nullptr);
        if (!pane_->widget->parent()) delete pane_->widget;
    }
}

QWidget* CoverGridController::pane() const { return pane_->widget; }
TSRMatrix* CoverGridController::oCoverArtworkMatrix() const { return pane_->matrix; }
QSlider* CoverGridController::oCoverArtworkThumbnailHeightSlider() const { return pane_->slider; }
CoverArtworkLoader* CoverGridController::coverLoader() const { return loader_.get(); }

// The model goes in first because Qt's item views replace their selection model when the model is
// set, which would drop a shared one given earlier. A selection made for a different model is
// ignored, and the grid keeps its own.
void CoverGridController::setModel(QAbstractItemModel* model, QItemSelectionModel* selection) {
    pane_->matrix->setModel(model);
    if (selection && selection->model() == model) pane_->matrix->setSelectionModel(selection);
}

void CoverGridController::setContextMenu(QMenu* menu) { pane_->matrix->setContextMenu(menu); }

// Reads the setting afresh instead of taking the observer's value, so a call that was queued
// behind others applies the newest height. The slider shows whole pixels: a stored 180.5 puts it
// at 180 while the grid gets 180.5, and the blocked signal keeps 180 from being written back.
void CoverGridController::thumbnailSizeSliderChanged() {
    const double height = values_.value(key(settings::coverArtworkThumbnailHeight)).toDouble();
    {
        const QSignalBlocker quiet(pane_->slider);
        pane_->slider->setValue(int(height));
    }
    pane_->matrix->setCoverHeight(height);
}

// A record that no longer belongs to a context is skipped before any of its values are read.
void CoverGridController::coverArtworkThumbnailUpdated(ManagedObject* comic) {
    if (!comic || !comic->managedObjectContext()) return;
    loader_->reloadCover(comic);
    if (values_.value(key(settings::setCoverAsCustomIcon)).toBool()) setCoverAsFileIcon(comic);

    TSRMatrix* matrix = pane_->matrix;
    // Only the first selected row counts: with rows 3 and 5 selected, a new cover for row 5
    // redraws its cell but emits nothing.
    if (const int first = matrix->firstSelectedRow(); first >= 0 && matrix->comicAt(first) == comic)
        emit selectedCoverUpdated(comic);
}

// Takes the path and the bytes from the record on the calling thread and copies them into the job,
// so the worker never touches the managed object. Nothing is queued when the path is empty or the
// thumbnail has no data.
void CoverGridController::setCoverAsFileIcon(ManagedObject* comic) {
    const QString path = comic->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
    const auto* blob = dynamic_cast<const BinaryBlob*>(comic->objectForKey(QStringLiteral("coverThumbnail")));
    const std::optional<QByteArray> bytes = blob ? blob->data() : std::nullopt;
    if (path.isEmpty() || !bytes) return;
    // A file that cannot take an icon is not reported.
    queue_.addOperation([bytes = *bytes, path](Operation& op) {
        // Cancellation is looked at once, before the scaling starts; a job past this point runs to
        // its end. If no square image can be made from the bytes, the file keeps the icon it has.
        if (op.isCancelled()) return;
        if (const auto icon = TSRThumbnailMaker::squareThumbnailDataForImageData(bytes, kIconDimension))
            TSRUtilities::setCustomIconData(*icon, path);
    });
}

}  // namespace vlm
