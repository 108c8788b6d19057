/*
 * Reads stored colour settings into a correction and applies it to an image. Values arrive through
 * a lookup callback, so the code does not depend on where they are kept; unusable numbers become
 * neutral and colours are brought to RGB while reading. isNeutral() and apply() rest on the same
 * two predicates and the same bias vector, so a correction reported as neutral runs no step; a new
 * step has to be added to both.
 */
#include "reader/logic/ComicColorCorrection.h"

#include "reader/logic/ZEPH_CIImage_Extensions.h"

#include "platform/Archiver.h"

#include <cmath>

namespace vlm {
namespace {

// A missing value converts with ok false, and NaN or infinity fails the finite test, so both end
// as neutral. A NaN let through would compare unequal to neutral and switch its step on.
float floatValue(const QVariant& value, float neutral) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && std::isfinite(v) ? float(v) : neutral;
}

}  // namespace

ComicColorCorrection ComicColorCorrection::fromValues(
    const std::function<QVariant(const QString&)>& valueForKey) {
    ComicColorCorrection c;
    c.saturation = floatValue(valueForKey(QStringLiteral("ciSaturation")), 1.0f);
    c.brightness = floatValue(valueForKey(QStringLiteral("ciBrightness")), 0.0f);
    c.contrast = floatValue(valueForKey(QStringLiteral("ciContrast")), 1.0f);
    c.sharpness = floatValue(valueForKey(QStringLiteral("ciSharpness")), 0.0f);
    c.whitePoint = colorFromValue(valueForKey(QStringLiteral("ciWhitePointColor")));
    c.blackPoint = colorFromValue(valueForKey(QStringLiteral("ciBlackPointColor")));
    return c;
}

bool ComicColorCorrection::appliesColorControls() const {
    return brightness != 0.0f || contrast != 1.0f || saturation != 1.0f;
}

bool ComicColorCorrection::appliesSharpening() const { return sharpness != 0.0f; }

// White (0.9, 0.8, 1) with black (0.05, 0, 0.1) gives about (0.05, 0.2, -0.1).
QVector3D ComicColorCorrection::biasVector() const {
    float r = 0, g = 0, b = 0;
    if (whitePoint.isValid()) {
        r = float(1.0 - whitePoint.redF());
        g = float(1.0 - whitePoint.greenF());
        b = float(1.0 - whitePoint.blueF());
    }
    if (blackPoint.isValid()) {
        // Without a valid white point the channels are still 0 here, so a black point alone gives
        // negative components: 0.1 becomes -0.1.
        r = float(double(r) - blackPoint.redF());
        g = float(double(g) - blackPoint.greenF());
        b = float(double(b) - blackPoint.blueF());
    }
    return QVector3D(r, g, b);
}

bool ComicColorCorrection::isNeutral() const {
    const QVector3D bias = biasVector();
    return !appliesColorControls() && !appliesSharpening() && bias.x() == 0 && bias.y() == 0 &&
           bias.z() == 0;
}

QImage ComicColorCorrection::apply(const QImage& image) const {
    namespace ci = ZEPH_CIImage_Extensions;
    // QImage shares its pixels on copying, so when no step runs the caller gets the same pixel
    // data back.
    QImage out = image;
    if (appliesColorControls())
        out = ci::colorControlsWithSaturation(out, saturation, brightness, contrast);
    if (appliesSharpening())
        out = ci::sharpenLuminanceByFactor(out, sharpness);
    const QVector3D bias = biasVector();
    if (bias.x() != 0 || bias.y() != 0 || bias.z() != 0)
        out = ci::colorMatrixWithBiasVector(out, bias);
    return out;
}

QColor ComicColorCorrection::colorFromValue(const QVariant& value) {
    QColor colour;
    // The exact type is tested because QVariant would also convert text such as "red" to a QColor.
    if (value.metaType() == QMetaType::fromType<QColor>()) {
        colour = value.value<QColor>();
    } else if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        // Nothing but a colour is accepted from the record's data.
        ArchiveLimits limits;
        limits.maxBytes = 4096;
        limits.maxDepth = 2;
        const auto decoded = Archiver::unarchiveObject(value.toByteArray(), nullptr, {}, limits);
        if (decoded && decoded->metaType() == QMetaType::fromType<QColor>())
            colour = decoded->value<QColor>();
    }
    // A colour held as HSV or CMYK is converted here, so a valid result carries the RGB spec.
    return colour.isValid() ? colour.toRgb() : QColor();
}

}  // namespace vlm
