// The colour-correction panel: edits the colour corrections and the
// background colour of the comic in the main reading window.
//
// One panel serves the whole application (sharedInstance). Its controls show
// and set the comic's "docInfo" values ("ciSaturation", "ciBrightness",
// "ciContrast", "ciSharpness", "backgroundColor", "ciWhitePointColor",
// "ciBlackPointColor"), and follow changes made elsewhere; the page canvas
// applies them as they change. The panel holds the comic weakly, so a comic
// that goes away simply leaves it empty. When the main window has no comic
// document (the library window, the full-screen window) it shows none.
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "reader/window/InspectorPanel.h"

class QLabel;
class QPushButton;
class QSlider;

namespace vlm {

class ComicDocument;
class KeyValueCoding;

class ImageCorrectionWindowController : public InspectorPanel {
    Q_OBJECT

public:
    static ImageCorrectionWindowController& sharedInstance();

    // How the document of a window is found; by default a reading window's
    // own document, and none for any other window.
    using DocumentLookup = std::function<ComicDocument*(QWidget* window)>;
    static void setDocumentLookup(DocumentLookup lookup);

    // The comic shown: the document's comicBook, or none.
    void setDocument(ComicDocument* document);
    KeyValueCoding* comicBook() const;
    void setComicBook(KeyValueCoding* comic);

    // Back to no correction: saturation 1, brightness 0, contrast 1,
    // sharpness 0, the default background colour, no white or black point.
    void resetOptions();

    void windowBecameMain(QWidget* window) override;
    void windowResignedMain(QWidget* window) override;

    static constexpr char kAutosaveName[] = "com.zephwork.vellumine.window.colourcorrectioninspector";

private:
    ImageCorrectionWindowController();
    ~ImageCorrectionWindowController() override;

    struct Slider {
        const char* key;
        float minimum;
        float maximum;
        QSlider* slider = nullptr;
    };
    struct Well {
        const char* key;
        QPushButton* button = nullptr;
    };

    void refreshControls();
    void sliderMoved(Slider& slider, int position);
    void chooseColor(const Well& well);
    void observe(KeyValueCoding* comic);
    void stopObserving();

    std::weak_ptr<KeyValueCoding> comic_;
    KeyValueCoding* observed_ = nullptr;
    std::array<Slider, 4> sliders_;
    std::array<Well, 3> wells_;
    QPushButton* reset_ = nullptr;
    bool updating_ = false;
};

}  // namespace vlm
