/*
 * Ties one check box to one stored setting in both directions: a toggle is written to the
 * settings, and an observer brings changes made elsewhere back into the box.
 */
#include "librarywindow/views/ImportAccessoryView.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "library/SettingsKeys.h"
#include "platform/Localized.h"
#include "platform/UserDefaults.h"

namespace vlm {

ImportAccessoryView::ImportAccessoryView(UserDefaultsController& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), subfolders_(new QCheckBox(L("Import comics from subfolders"), this)) {
    const QString key = QLatin1String(settings::importFromSubfolders);
    subfolders_->setObjectName(key);
    // Set before toggled is connected, so showing the stored value does not write it back.
    subfolders_->setChecked(settings_.value(key).toBool());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(subfolders_);
    connect(subfolders_, &QCheckBox::toggled, this, [this, key](bool on) { settings_.setValue(key, on); });
    QPointer<QCheckBox> box(subfolders_);
    observer_ = settings_.addObserver(key, [box](const QString&, const QVariant& value) {
        if (!box) return;
        // Without the blocker, setChecked would emit toggled and store again the value just
        // received.
        const QSignalBlocker block(box);
        box->setChecked(value.toBool());
    });
}

// The settings are held by reference and used here, so they must outlive the view.
ImportAccessoryView::~ImportAccessoryView() { settings_.removeObserver(observer_); }

}  // namespace vlm
