/*
 * Carries values both ways between the panel's controls and the "docInfo" entries of one comic. A
 * moved slider or a chosen colour is written to the comic by key path, and a change the comic
 * announces runs refreshControls(), which reads the values anew and sets the controls. While it
 * does so updating_ is set, so that a control moved by the program is not taken for an edit. A
 * change of main window swaps the comic through setComicBook(), which moves the observers along.
 */
#include "reader/window/ImageCorrectionWindowController.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "library/SettingsKeys.h"
#include "platform/Archiver.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/Localized.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicColorCorrection.h"
#include "reader/logic/ComicDocument.h"
#include "reader/window/ComicReadingWindow.h"
#include "reader/window/ComicWindowController.h"

namespace vlm {

namespace {

// Positions run from 0 to 1000 over a slider's own range, so one step is 0.002 for saturation (0
// to 2) and 0.00375 for contrast (0.25 to 4).
constexpr int kSliderSteps = 1000;

ImageCorrectionWindowController::DocumentLookup& documentLookup() {
    static ImageCorrectionWindowController::DocumentLookup lookup;
    return lookup;
}

QString docInfoPath(const char* key) { return QStringLiteral("docInfo.") + QLatin1String(key); }

// QColor::name() gives "#rrggbb", so the swatch leaves out any transparency.
void paintWell(QPushButton* button, const QColor& color) {
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
}

}  // namespace

void ImageCorrectionWindowController::setDocumentLookup(DocumentLookup lookup) {
    documentLookup() = std::move(lookup);
}

ImageCorrectionWindowController& ImageCorrectionWindowController::sharedInstance() {
    // Made on first use and kept for the rest of the run.
    static ImageCorrectionWindowController* instance = new ImageCorrectionWindowController;
    return *instance;
}

// The order of the entries matters: sliders_ is matched by index with sliderNames here and
// neutralValues in refreshControls(), wells_ with wellNames and neutralColors. An entry added or
// moved in one list must be added or moved in the others.
ImageCorrectionWindowController::ImageCorrectionWindowController()
    : InspectorPanel(QString::fromLatin1(kAutosaveName), L("Image Correction")),
      sliders_{{{"ciSaturation", 0.0f, 2.0f},
                {"ciBrightness", -1.0f, 1.0f},
                {"ciContrast", 0.25f, 4.0f},
                {"ciSharpness", 0.0f, 2.0f}}},
      wells_{{{"backgroundColor"}, {"ciWhitePointColor"}, {"ciBlackPointColor"}}} {
    auto* form = new QFormLayout;
    const QString sliderNames[] = {L("Saturation"), L("Brightness"), L("Contrast"), L("Sharpness")};
    for (size_t i = 0; i < sliders_.size(); ++i) {
        Slider& s = sliders_[i];
        s.slider = new QSlider(Qt::Horizontal, this);
        s.slider->setRange(0, kSliderSteps);
        connect(s.slider, &QSlider::valueChanged, this, [this, i](int position) { sliderMoved(sliders_[i], position); });
        form->addRow(sliderNames[i], s.slider);
    }
    const QString wellNames[] = {L("Background"), L("White Point"), L("Black Point")};
    for (size_t i = 0; i < wells_.size(); ++i) {
        Well& w = wells_[i];
        w.button = new QPushButton(this);
        w.button->setFixedWidth(48);
        connect(w.button, &QPushButton::clicked, this, [this, i] { chooseColor(wells_[i]); });
        form->addRow(wellNames[i], w.button);
    }
    reset_ = new QPushButton(L("Reset"), this);
    connect(reset_, &QPushButton::clicked, this, &ImageCorrectionWindowController::resetOptions);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(reset_, 0, Qt::AlignRight);
    refreshControls();
}

// The observers' callback holds this panel, so they must go before it does.
ImageCorrectionWindowController::~ImageCorrectionWindowController() { stopObserving(); }

void ImageCorrectionWindowController::setDocument(ComicDocument* document) {
    setComicBook(document ? document->comicBook() : nullptr);
}

KeyValueCoding* ImageCorrectionWindowController::comicBook() const { return comic_.lock().get(); }

// Setting the comic already shown returns early, so its observers are not added twice.
// stopObserving() must run before comic_ is replaced, since it asks comic_ whether the old comic
// is still alive.
void ImageCorrectionWindowController::setComicBook(KeyValueCoding* comic) {
    if (comic == comicBook()) return;
    stopObserving();
    comic_ = comic ? comic->weak_from_this() : std::weak_ptr<KeyValueCoding>();
    if (comic) observe(comic);
    refreshControls();
}

void ImageCorrectionWindowController::observe(KeyValueCoding* comic) {
    observed_ = comic;
    const auto changed = [this](const KeyValueChange&) { refreshControls(); };
    for (const Slider& s : sliders_) comic->addObserver(this, docInfoPath(s.key), changed);
    for (const Well& w : wells_) comic->addObserver(this, docInfoPath(w.key), changed);
}

void ImageCorrectionWindowController::stopObserving() {
    // A comic that went away took its observations with it.
    if (observed_ && !comic_.expired()) observed_->removeObserver(this);
    observed_ = nullptr;
}

void ImageCorrectionWindowController::resetOptions() {
    const std::shared_ptr<KeyValueCoding> comic = comic_.lock();
    if (!comic) {
        // The comic went away since it was shown: show that.
        refreshControls();
        return;
    }
    comic->setValueForKeyPath(QStringLiteral("docInfo.ciSaturation"), 1.0f);
    comic->setValueForKeyPath(QStringLiteral("docInfo.ciBrightness"), 0.0f);
    comic->setValueForKeyPath(QStringLiteral("docInfo.ciContrast"), 1.0f);
    comic->setValueForKeyPath(QStringLiteral("docInfo.ciSharpness"), 0.0f);
    // The background goes back to the user's setting, not to a fixed colour; the two points get an
    // empty value rather than white and black.
    comic->setValueForKeyPath(QStringLiteral("docInfo.backgroundColor"),
                              UserDefaultsController::shared().value(QString::fromLatin1(settings::backgroundColor)));
    comic->setValueForKeyPath(QStringLiteral("docInfo.ciWhitePointColor"), QVariant());
    comic->setValueForKeyPath(QStringLiteral("docInfo.ciBlackPointColor"), QVariant());
}

void ImageCorrectionWindowController::refreshControls() {
    const std::shared_ptr<KeyValueCoding> comic = comic_.lock();
    // setValue() emits valueChanged at once, and without this flag sliderMoved() would write the
    // rounded position back: a contrast of 1.234 lands on position 262 and would return to the
    // comic as 1.2325.
    updating_ = true;
    const ComicColorCorrection neutral;
    const float neutralValues[] = {neutral.saturation, neutral.brightness, neutral.contrast, neutral.sharpness};
    for (size_t i = 0; i < sliders_.size(); ++i) {
        Slider& s = sliders_[i];
        s.slider->setEnabled(bool(comic));
        bool ok = false;
        float value = comic ? comic->valueForKeyPath(docInfoPath(s.key)).toFloat(&ok) : 0.0f;
        // Without a comic ok stays false, so the neutral value is taken, as for a value that is no
        // number. NaN has to be caught here because std::clamp lets it through.
        if (!ok || !std::isfinite(value)) value = neutralValues[i];
        // A contrast of 1 gives (1 - 0.25) / 3.75 = 0.2, position 200; a contrast of 5 is shown at
        // the right end, position 1000.
        const float t = std::clamp((value - s.minimum) / (s.maximum - s.minimum), 0.0f, 1.0f);
        s.slider->setValue(int(std::lround(t * kSliderSteps)));
    }
    const QColor neutralColors[] = {QColor(Qt::gray), QColor(Qt::white), QColor(Qt::black)};
    for (size_t i = 0; i < wells_.size(); ++i) {
        Well& w = wells_[i];
        w.button->setEnabled(bool(comic));
        QColor color = comic ? ComicColorCorrection::colorFromValue(comic->valueForKeyPath(docInfoPath(w.key)))
                             : QColor();
        paintWell(w.button, color.isValid() ? color : neutralColors[i]);
    }
    reset_->setEnabled(bool(comic));
    updating_ = false;
}

void ImageCorrectionWindowController::sliderMoved(Slider& slider, int position) {
    if (updating_) return;
    const std::shared_ptr<KeyValueCoding> comic = comic_.lock();
    if (!comic) {
        refreshControls();
        return;
    }
    // The inverse of the mapping in refreshControls(): contrast at position 200 gives 0.25 + 3.75
    // * 200 / 1000 = 1.
    const float value = slider.minimum + (slider.maximum - slider.minimum) * float(position) / kSliderSteps;
    comic->setValueForKeyPath(docInfoPath(slider.key), value);
}

// The dialog runs its own event loop, in which the panel may change comics. The strong pointer
// keeps the first comic alive, so the colour goes to the comic the dialog was opened for; it is
// dropped when the dialog is cancelled or the panel no longer has a live comic.
void ImageCorrectionWindowController::chooseColor(const Well& well) {
    const std::shared_ptr<KeyValueCoding> comic = comic_.lock();
    if (!comic) return;
    const QColor current = ComicColorCorrection::colorFromValue(comic->valueForKeyPath(docInfoPath(well.key)));
    const QColor chosen = QColorDialog::getColor(current.isValid() ? current : QColor(Qt::white), this);
    if (!chosen.isValid() || comic_.expired()) return;
    if (const auto data = Archiver::archivedData(QVariant(chosen)))
        comic->setValueForKeyPath(docInfoPath(well.key), *data);
}

void ImageCorrectionWindowController::windowBecameMain(QWidget* window) {
    // A lookup that was set replaces the default altogether: a null document from it empties the
    // panel.
    if (documentLookup()) {
        setDocument(documentLookup()(window));
        return;
    }
    // Only a reading window has a comic here; the full-screen window has none.
    auto* reading = qobject_cast<ComicReadingWindow*>(window);
    ComicWindowController* controller = reading ? reading->windowController() : nullptr;
    setDocument(controller ? &controller->document() : nullptr);
}

void ImageCorrectionWindowController::windowResignedMain(QWidget*) { setComicBook(nullptr); }

}  // namespace vlm
