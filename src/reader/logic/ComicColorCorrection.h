// The colour step of the page canvas: which corrections a comic's viewing
// record asks for and their application to the composed canvas image.
//
// Each correction runs only when its values differ from the neutral ones
// (saturation 1, brightness 0, contrast 1, sharpness 0, no white point or a
// pure white one, no black point or a pure black one), so an uncorrected
// comic is drawn from the very canvas image. The order is fixed: colour
// controls, then sharpening, then the white and black point bias.
#pragma once

#include <QColor>
#include <QImage>
#include <QVariant>
#include <QVector3D>

#include <functional>

namespace vlm {

struct ComicColorCorrection {
    float saturation = 1.0f;
    float brightness = 0.0f;
    float contrast = 1.0f;
    float sharpness = 0.0f;
    // Invalid when the record stores none, or when the stored colour cannot
    // be turned into RGB: either way it contributes nothing.
    QColor whitePoint;
    QColor blackPoint;

    // Reads "ciSaturation", "ciBrightness", "ciContrast", "ciSharpness",
    // "ciWhitePointColor" and "ciBlackPointColor"; a missing number keeps
    // its neutral value.
    static ComicColorCorrection fromValues(const std::function<QVariant(const QString&)>& valueForKey);

    bool appliesColorControls() const;
    bool appliesSharpening() const;
    // (1 − white) − black per channel, in single precision.
    QVector3D biasVector() const;
    bool isNeutral() const;

    QImage apply(const QImage& image) const;

    // A stored colour value as RGB: archived colour data (as the record
    // stores it) or a QColor; invalid for anything else, damaged data included.
    static QColor colorFromValue(const QVariant& value);
};

}  // namespace vlm
