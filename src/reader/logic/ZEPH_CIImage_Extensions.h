// Image operations used by the page canvas: quarter-turn (and free) rotation,
// a Lanczos resampler, luminance sharpening, colour controls and a colour
// bias.
//
// Every operation returns a new image and leaves its argument alone. An
// operation whose argument is neutral (rotation outside 0..360, factor 1,
// sharpness 0, saturation 1 with brightness 0 and contrast 1, a zero bias)
// returns the very same QImage, so an uncorrected page keeps its bytes and
// costs nothing. Colour operations work on unpremultiplied values, so a
// transparent pixel stays transparent, and clamp every channel to 0..255.
// Results are 32-bit images (RGB32 for opaque input, ARGB32_Premultiplied
// otherwise); a null image gives a null image.
#pragma once

#include <QImage>
#include <QSize>
#include <QVector3D>

namespace vlm::ZEPH_CIImage_Extensions {

// Turns the image by `degrees` counter-clockwise as seen on screen (90 is a
// quarter turn to the left, 270 one to the right); the result starts at 0,0
// and has the rotated width and height. Acts only for 0 < degrees < 360.
// Quarter turns move pixels exactly; other angles are resampled smoothly.
QImage rotateDegrees(const QImage& image, float degrees);

// Scales both sides by `factor` with a Lanczos-3 filter (widened on
// reduction, so large reductions do not alias). Factor 1, or a factor that is
// not a positive finite number, returns the image unchanged.
QImage lanczosScaleTransformByFactor(const QImage& image, float factor);
// The same resampler to an exact pixel size (each side at least 1). The size
// of the image itself returns the image unchanged.
QImage lanczosScaleToSize(const QImage& image, const QSize& size);

// Unsharp mask on luminance: each channel gains sharpness × (Y − blurred Y).
QImage sharpenLuminanceByFactor(const QImage& image, float sharpness);

// Saturation mixes each colour with its luminance (0 grey, 1 unchanged, above
// 1 more vivid); brightness is then added to every channel; contrast then
// stretches every channel about the middle: (c − 0.5) × contrast + 0.5.
QImage colorControlsWithSaturation(const QImage& image, float saturation, float brightness,
                                   float contrast);

// Adds bias.x() to red, bias.y() to green and bias.z() to blue (1.0 is full
// intensity).
QImage colorMatrixWithBiasVector(const QImage& image, const QVector3D& bias);

}  // namespace vlm::ZEPH_CIImage_Extensions
