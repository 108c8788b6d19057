// The artwork pane: the cover grid with its size slider, wired to the
// settings, to the window's worker queue and to new covers from the reader.
//
// The cover height is the setting "coverArtworkThumbnailHeight", between
// "coverArtworkThumbnailHeightMin" and "...Max": the slider, the grid's
// keys, Ctrl+wheel and pinches (with "enableTrackpadGestures" on) store it,
// and every change of the setting, from anywhere, resizes the grid.
//
// A new cover ("ZEPHArtworkCoverThumbnailUpdated", object: the comic)
// redraws the comic's cell from the bytes the reader just stored, and with
// "setCoverAsCustomIcon" on makes the 512-pixel square icon from them and
// sets it as the file-manager thumbnail of the comic file, on the worker
// queue. "setCoverKeepLastModifiedDate" has nothing to keep here: the
// thumbnail lives in the thumbnail cache, and the comic file is not touched.
// When the comic is the first selected one, selectedCoverUpdated tells the
// window to refresh its single cover.
#pragma once

#include <QObject>
#include <memory>

#include "platform/NotificationCenter.h"

class QAbstractItemModel;
class QItemSelectionModel;
class QMenu;
class QSlider;
class QWidget;

namespace vlm {

class CoverArtworkLoader;
class ManagedObject;
class OperationQueue;
class TSRMatrix;
class UserDefaultsController;

class CoverGridController : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kIconDimension = 512;

    CoverGridController(OperationQueue& workerQueue, UserDefaultsController& values, QObject* parent = nullptr);
    ~CoverGridController() override;

    // The pane (grid over slider); owned here until a window takes it in,
    // and kept by that window no longer than this controller lives.
    QWidget* pane() const;
    TSRMatrix* oCoverArtworkMatrix() const;
    QSlider* oCoverArtworkThumbnailHeightSlider() const;
    CoverArtworkLoader* coverLoader() const;

    // The comics shown, with the selection the comics table shares (none:
    // the grid's own).
    void setModel(QAbstractItemModel* model, QItemSelectionModel* selection = nullptr);
    void setContextMenu(QMenu* menu);

    // The notification's work, for the comic given.
    void coverArtworkThumbnailUpdated(ManagedObject* comic);

signals:
    void openTriggered(ManagedObject* comic);
    void deleteTriggered();
    void selectedCoverUpdated(ManagedObject* comic);

private:
    void thumbnailSizeSliderChanged();
    void setCoverAsFileIcon(ManagedObject* comic);

    struct Pane;
    OperationQueue& queue_;
    UserDefaultsController& values_;
    std::unique_ptr<CoverArtworkLoader> loader_;
    std::unique_ptr<Pane> pane_;
    std::vector<quint64> settingObservers_;
    ScopedObservers notifications_;
};

}  // namespace vlm
