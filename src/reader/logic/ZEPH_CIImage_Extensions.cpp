// The image operations run on whole 32-bit images in our own integer code,
// split into bands of rows on the global thread pool: a canvas of a few
// million pixels is corrected within a frame.
#include "reader/logic/ZEPH_CIImage_Extensions.h"

#include "reader/logic/ParallelWork.h"

#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlm::ZEPH_CIImage_Extensions {
namespace {

// 32-bit form the operations work on. Opaque images stay opaque (RGB32), so
// their alpha never has to be looked at.
QImage workingImage(const QImage& image) {
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

// Runs fn(firstRow, endRow) over bands of rows, in parallel when the image is
// large enough for that to pay.
template <typename Fn>
void forRowBands(int rows, qint64 pixelsPerRow, Fn&& fn) {
    constexpr qint64 kPixelsPerBand = 64 * 1024;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const qint64 wanted = qint64(rows) * std::max<qint64>(1, pixelsPerRow) / kPixelsPerBand;
    const int bands = int(std::clamp<qint64>(wanted, 1, std::min(rows, threads * 4)));
    if (bands <= 1) {
        fn(0, rows);
        return;
    }
    forEachInParallel(bands, [&](int band) {
        fn(int(qint64(rows) * band / bands), int(qint64(rows) * (band + 1) / bands));
    });
}

// The inner loops below get a second build for AVX2, picked at load time on
// machines that have it; the plain build serves the others.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VLM_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
#else
#define VLM_VECTOR_CLONES
#endif

// sums[i] += weight × in[i] over one run of channel bytes.
VLM_VECTOR_CLONES void accumulateRow(int* __restrict sums, const uchar* __restrict in, int weight, int count) {
    for (int i = 0; i < count; ++i)
        sums[i] += weight * int(in[i]);
}

// One output row of the horizontal pass: each output pixel sums its taps
// over the four channels at once.
VLM_VECTOR_CLONES void filterRow(int* __restrict out, const uchar* __restrict in, const int* __restrict first,
                                 const int* __restrict count, const int* __restrict weights, int maxTaps,
                                 int width) {
    for (int x = 0; x < width; ++x) {
        const uchar* p = in + size_t(first[x]) * 4;
        const int* w = weights + size_t(x) * maxTaps;
        int acc[4] = {0, 0, 0, 0};
        for (int k = 0, n = count[x]; k < n; ++k, p += 4)
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * int(p[c]);
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = acc[c];
    }
}

inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Applies fn(r, g, b) to the unpremultiplied colour of every visible pixel.
template <typename Fn>
QImage mapColours(const QImage& image, Fn fn) {
    QImage out = workingImage(image);
    const bool premultiplied = out.format() == QImage::Format_ARGB32_Premultiplied;
    uchar* const base = out.bits();  // detaches from the caller's image
    const qsizetype stride = out.bytesPerLine();
    const int width = out.width();
    forRowBands(out.height(), width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(base + y * stride);
            for (int x = 0; x < width; ++x) {
                QRgb px = line[x];
                const int a = qAlpha(px);
                if (a == 0)
                    continue;
                if (premultiplied && a != 255)
                    px = qUnpremultiply(px);
                int r = qRed(px), g = qGreen(px), b = qBlue(px);
                fn(r, g, b);
                px = qRgba(r, g, b, premultiplied ? a : 255);
                line[x] = (premultiplied && a != 255) ? qPremultiply(px) : px;
            }
        }
    });
    return out;
}

// Luminance with the weights of Rec. 709, in 16-bit fixed point.
inline int luma(int r, int g, int b) { return (13926 * r + 46884 * g + 4725 * b + 32768) >> 16; }

// ---- Lanczos resampling --------------------------------------------------

constexpr int kWeightBits = 14;

double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The filter taps of every destination sample along one axis.
struct Taps {
    std::vector<int> first;        // first source index per destination index
    std::vector<int> count;        // number of taps per destination index
    std::vector<int> weights;      // maxTaps weights per destination index, fixed point
    int maxTaps = 0;
};

Taps makeTaps(int source, int destination) {
    Taps taps;
    const double scale = double(destination) / source;
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;  // widen the kernel when reducing
    const double support = 3.0 * stretch;
    taps.maxTaps = int(std::ceil(support)) * 2 + 2;
    taps.first.resize(destination);
    taps.count.resize(destination);
    taps.weights.assign(size_t(destination) * taps.maxTaps, 0);
    std::vector<double> w(taps.maxTaps);
    for (int i = 0; i < destination; ++i) {
        const double centre = (i + 0.5) / scale;
        int lo = std::max(0, int(std::floor(centre - support)));
        int hi = std::min(source - 1, int(std::ceil(centre + support)));
        hi = std::min(hi, lo + taps.maxTaps - 1);
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            w[j - lo] = lanczos3((j + 0.5 - centre) / stretch);
            sum += w[j - lo];
        }
        if (sum == 0) {  // cannot happen for a sane kernel; take the nearest sample
            lo = hi = std::clamp(int(centre), 0, source - 1);
            w[0] = sum = 1.0;
        }
        int* out = &taps.weights[size_t(i) * taps.maxTaps];
        int total = 0, largest = 0;
        for (int j = lo; j <= hi; ++j) {
            out[j - lo] = int(std::lround(w[j - lo] / sum * (1 << kWeightBits)));
            total += out[j - lo];
            if (out[j - lo] > out[largest])
                largest = j - lo;
        }
        out[largest] += (1 << kWeightBits) - total;  // weights sum to exactly one
        taps.first[i] = lo;
        taps.count[i] = hi - lo + 1;
    }
    return taps;
}

inline int settle(int sum) { return clampByte((sum + (1 << (kWeightBits - 1))) >> kWeightBits); }

inline QRgb packPixel(int r, int g, int b, int a, bool premultiplied) {
    if (!premultiplied)
        return qRgb(r, g, b);
    // Ringing may push a colour above its alpha, which is no valid premultiplied pixel.
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

QImage resampleHorizontally(const QImage& src, int width) {
    if (src.width() == width)
        return src;
    const bool premultiplied = src.format() == QImage::Format_ARGB32_Premultiplied;
    const Taps taps = makeTaps(src.width(), width);
    QImage out(width, src.height(), src.format());
    if (out.isNull())
        return {};
    uchar* const base = out.bits();
    const qsizetype stride = out.bytesPerLine();
    forRowBands(src.height(), src.width(), [&](int y0, int y1) {
        std::vector<int> sums(size_t(width) * 4);
        for (int y = y0; y < y1; ++y) {
            filterRow(sums.data(), src.constScanLine(y), taps.first.data(), taps.count.data(), taps.weights.data(),
                      taps.maxTaps, width);
            QRgb* line = reinterpret_cast<QRgb*>(base + y * stride);
            const int* s = sums.data();
            // Byte order of a QRgb in memory on little-endian machines: B G R A.
            for (int x = 0; x < width; ++x, s += 4)
                line[x] = packPixel(settle(s[2]), settle(s[1]), settle(s[0]), settle(s[3]), premultiplied);
        }
    });
    return out;
}

QImage resampleVertically(const QImage& src, int height) {
    if (src.height() == height)
        return src;
    const bool premultiplied = src.format() == QImage::Format_ARGB32_Premultiplied;
    const Taps taps = makeTaps(src.height(), height);
    const int width = src.width();
    QImage out(width, height, src.format());
    if (out.isNull())
        return {};
    uchar* const base = out.bits();
    const qsizetype stride = out.bytesPerLine();
    forRowBands(height, qint64(width) * 4, [&](int y0, int y1) {
        std::vector<int> sums(size_t(width) * 4);
        for (int y = y0; y < y1; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            const int* w = &taps.weights[size_t(y) * taps.maxTaps];
            const int channels = width * 4;
            for (int k = 0, n = taps.count[y]; k < n; ++k)
                accumulateRow(sums.data(), src.constScanLine(taps.first[y] + k), w[k], channels);
            QRgb* line = reinterpret_cast<QRgb*>(base + y * stride);
            const int* s = sums.data();
            // Byte order of a QRgb in memory on little-endian machines: B G R A.
            for (int x = 0; x < width; ++x, s += 4)
                line[x] = packPixel(settle(s[2]), settle(s[1]), settle(s[0]), settle(s[3]), premultiplied);
        }
    });
    return out;
}

// Averages blocks of nx × ny pixels (partial blocks at the right and bottom
// edges average what they hold). Used ahead of the Lanczos filter on large
// reductions: the filter then spans a few taps instead of dozens.
QImage boxShrink(const QImage& src, int nx, int ny) {
    const int sw = src.width(), sh = src.height();
    const int width = (sw + nx - 1) / nx, height = (sh + ny - 1) / ny;
    QImage out(width, height, src.format());
    if (out.isNull())
        return {};
    uchar* const base = out.bits();
    const qsizetype stride = out.bytesPerLine();
    forRowBands(height, qint64(sw) * ny, [&](int y0, int y1) {
        std::vector<int> sums(size_t(sw) * 4);
        for (int y = y0; y < y1; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            const int firstRow = y * ny, rows = std::min(ny, sh - firstRow);
            const int channels = sw * 4;
            for (int k = 0; k < rows; ++k)
                accumulateRow(sums.data(), src.constScanLine(firstRow + k), 1, channels);
            QRgb* line = reinterpret_cast<QRgb*>(base + y * stride);
            // Division by the block size as a multiplication (blocks are
            // full but for the last column).
            // 16-bit reciprocals keep every product within 32 bits (a sum is
            // at most 255 × n) at an error far below half a level.
            const int fullBlock = (65536 + rows * nx / 2) / (rows * nx);
            for (int x = 0; x < width; ++x) {
                const int firstColumn = x * nx, columns = std::min(nx, sw - firstColumn);
                int c[4] = {0, 0, 0, 0};
                const int* s = &sums[size_t(firstColumn) * 4];
                for (int k = 0; k < columns; ++k, s += 4)
                    for (int j = 0; j < 4; ++j)
                        c[j] += s[j];
                const int n = rows * columns;
                const int scale = columns == nx ? fullBlock : (65536 + n / 2) / n;
                auto mean = [scale](int v) { return std::min(255, (v * scale + 32768) >> 16); };
                // Byte order of a QRgb in memory on little-endian machines: B G R A.
                line[x] = qRgba(mean(c[2]), mean(c[1]), mean(c[0]), mean(c[3]));
            }
        }
    });
    return out;
}

}  // namespace

QImage rotateDegrees(const QImage& image, float degrees) {
    if (image.isNull() || !(degrees > 0.0f && degrees < 360.0f))
        return image;
    // Qt turns clockwise on screen for positive angles; ours turn the other way.
    QTransform turn;
    turn.rotate(-double(degrees));
    const bool quarterTurn = std::fmod(double(degrees), 90.0) == 0.0;
    if (quarterTurn)
        return workingImage(image).transformed(turn, Qt::FastTransformation);
    QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return withAlpha.transformed(turn, Qt::SmoothTransformation);
}

QImage lanczosScaleTransformByFactor(const QImage& image, float factor) {
    if (image.isNull() || !std::isfinite(factor) || factor <= 0.0f || factor == 1.0f)
        return image;
    const QSize size(std::max(1, int(std::lround(image.width() * double(factor)))),
                     std::max(1, int(std::lround(image.height() * double(factor)))));
    return lanczosScaleToSize(image, size);
}

QImage lanczosScaleToSize(const QImage& image, const QSize& size) {
    if (image.isNull() || size == image.size())
        return image;
    if (size.width() < 1 || size.height() < 1)
        return {};
    QImage src = workingImage(image);
    // Beyond a halving, whole blocks are averaged first, leaving the filter a
    // reduction between one half and one.
    const int nx = std::max(1, src.width() / size.width());
    const int ny = std::max(1, src.height() / size.height());
    if (nx > 1 || ny > 1)
        src = boxShrink(src, nx, ny);
    if (src.isNull())
        return {};
    // The vertical pass walks whole rows and vectorises; the horizontal pass
    // gathers, so it goes second, on the fewer rows.
    return resampleHorizontally(resampleVertically(src, size.height()), size.width());
}

QImage sharpenLuminanceByFactor(const QImage& image, float sharpness) {
    if (image.isNull() || sharpness == 0.0f || !std::isfinite(sharpness))
        return image;
    QImage out = workingImage(image);
    const int w = out.width(), h = out.height();
    const bool premultiplied = out.format() == QImage::Format_ARGB32_Premultiplied;
    std::vector<uchar> y0(size_t(w) * h), blurred(size_t(w) * h);
    std::vector<quint16> across(size_t(w) * h);
    auto unpremultiplied = [&](QRgb px) { return premultiplied ? qUnpremultiply(px) : px; };

    // Luminance, then a 5-tap binomial blur of it (sigma about one pixel).
    forRowBands(h, w, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
            uchar* l = &y0[size_t(y) * w];
            for (int x = 0; x < w; ++x) {
                const QRgb px = unpremultiplied(line[x]);
                l[x] = uchar(luma(qRed(px), qGreen(px), qBlue(px)));
            }
            quint16* a = &across[size_t(y) * w];
            for (int x = 0; x < w; ++x) {
                auto at = [&](int i) { return int(l[std::clamp(i, 0, w - 1)]); };
                a[x] = quint16(at(x - 2) + 4 * at(x - 1) + 6 * at(x) + 4 * at(x + 1) + at(x + 2));
            }
        }
    });
    forRowBands(h, w, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            auto row = [&](int i) { return &across[size_t(std::clamp(i, 0, h - 1)) * w]; };
            const quint16 *m2 = row(y - 2), *m1 = row(y - 1), *c = row(y), *p1 = row(y + 1), *p2 = row(y + 2);
            uchar* b = &blurred[size_t(y) * w];
            for (int x = 0; x < w; ++x)
                b[x] = uchar((m2[x] + 4 * m1[x] + 6 * c[x] + 4 * p1[x] + p2[x] + 128) >> 8);
        }
    });

    const int gain = int(std::lround(std::clamp(double(sharpness), -64.0, 64.0) * 256.0));
    uchar* const base = out.bits();
    const qsizetype stride = out.bytesPerLine();
    forRowBands(h, w, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(base + y * stride);
            const uchar* l = &y0[size_t(y) * w];
            const uchar* b = &blurred[size_t(y) * w];
            for (int x = 0; x < w; ++x) {
                const int a = qAlpha(line[x]);
                if (a == 0)
                    continue;
                const int lift = (gain * (int(l[x]) - int(b[x])) + 128) >> 8;
                if (lift == 0)
                    continue;
                const QRgb px = unpremultiplied(line[x]);
                QRgb sharp = qRgba(clampByte(qRed(px) + lift), clampByte(qGreen(px) + lift),
                                   clampByte(qBlue(px) + lift), premultiplied ? a : 255);
                line[x] = (premultiplied && a != 255) ? qPremultiply(sharp) : sharp;
            }
        }
    });
    return out;
}

QImage colorControlsWithSaturation(const QImage& image, float saturation, float brightness,
                                   float contrast) {
    if (image.isNull() || (saturation == 1.0f && brightness == 0.0f && contrast == 1.0f))
        return image;
    if (!std::isfinite(saturation) || !std::isfinite(brightness) || !std::isfinite(contrast))
        return image;
    // Saturation may carry a channel out of 0..255 before brightness and
    // contrast act, so the table covers a margin on both sides.
    constexpr int kMargin = 1024;
    std::vector<uchar> table(255 + 2 * kMargin + 1);
    for (int i = 0; i < int(table.size()); ++i) {
        const double c = double(i - kMargin) / 255.0 + double(brightness);
        table[i] = uchar(clampByte(int(std::lround(((c - 0.5) * double(contrast) + 0.5) * 255.0))));
    }
    const uchar* t = table.data() + kMargin;
    if (saturation == 1.0f)
        return mapColours(image, [t](int& r, int& g, int& b) { r = t[r]; g = t[g]; b = t[b]; });
    const qint64 s = std::lround(std::clamp(double(saturation), -64.0, 64.0) * 65536.0);
    auto mix = [s](int c, int l) {
        return std::clamp(l + int((s * (c - l) + 32768) >> 16), -kMargin, 255 + kMargin);
    };
    return mapColours(image, [t, mix](int& r, int& g, int& b) {
        const int l = luma(r, g, b);
        r = t[mix(r, l)];
        g = t[mix(g, l)];
        b = t[mix(b, l)];
    });
}

QImage colorMatrixWithBiasVector(const QImage& image, const QVector3D& bias) {
    if (image.isNull() || bias.isNull() || !std::isfinite(bias.x()) || !std::isfinite(bias.y()) ||
        !std::isfinite(bias.z()))
        return image;
    uchar table[3][256];
    const float components[3] = {bias.x(), bias.y(), bias.z()};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] = uchar(clampByte(int(std::lround(v + double(components[c]) * 255.0))));
    return mapColours(image, [&table](int& r, int& g, int& b) {
        r = table[0][r];
        g = table[1][g];
        b = table[2][b];
    });
}

}  // namespace vlm::ZEPH_CIImage_Extensions
