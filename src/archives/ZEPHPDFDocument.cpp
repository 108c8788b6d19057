// The shared PDF document (see ZEPHPDFDocument.h).
//
// Lock order: a call takes at most one of the two locks at a time, except
// renderPage, which asks for the page size (core lock) before it takes the
// render lock; neither lock is ever held while waiting for the other.
#include "archives/ZEPHPDFDocument.h"

#include "archives/ZEPHArchivePDF.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <mutex>
#include <string>

#include <poppler-qt6.h>

#include "GlobalParams.h"
#include "Lexer.h"
#include "Object.h"
#include "PDFDoc.h"
#include "Page.h"
#include "Stream.h"
#include "XRef.h"
#include "goo/GooString.h"

namespace vlm {

namespace {

// Limits on what the file may make us allocate.
constexpr int kMaxImageSide = 65535;
// 2^28 is 268,435,456 pixels, or 1 GiB at four bytes each. The side limit alone would let through
// 65535 x 65535, about 4.29 billion pixels, so liftImage checks the product too.
constexpr qint64 kMaxImagePixels = qint64(1) << 28;
constexpr qint64 kMaxStreamBytes = qint64(1) << 30;
constexpr int kMaxRenderSide = 16384;
// A content stream that yields this many unreadable tokens in a row is junk.
constexpr int kMaxConsecutiveLexErrors = 1000;

// Damaged comics make poppler complain at length; the archive reports what
// matters through its own results.
void ignorePopplerMessage(ErrorCategory, Goffset, const char*) {}

QString pdfText(const GooString* s) {
    // A null string reads as empty, so callers can compare the result without a test of their own.
    if (!s) return {};
    const std::string& bytes = s->toStr();
    if (s->hasUnicodeMarker()) {
        QString out;
        // Starts at 2 to step over the marker, then joins byte pairs with the high byte first:
        // 0x00 0x57 becomes "W". An odd byte at the end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
        return out;
    }
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Reads the whole of `str` (reset first), at most `limit` bytes; absent when it
// holds more.
std::optional<QByteArray> readAll(Stream* str, qint64 limit) {
    if (!str) return std::nullopt;
    str->reset();
    QByteArray out;
    unsigned char buf[65536];
    for (;;) {
        const int n = str->doGetChars(int(sizeof buf), buf);
        if (n <= 0) break;
        // Tested before the append, so the buffer never grows past the limit; a stream of exactly
        // `limit` bytes is still accepted.
        if (out.size() + n > limit) {
            str->close();
            return std::nullopt;
        }
        out.append(reinterpret_cast<const char*>(buf), n);
    }
    str->close();
    return out;
}

// Exactly `count` bytes from the start of `str`; absent when it holds fewer.
std::optional<QByteArray> readExactly(Stream* str, qint64 count) {
    // The count comes from sizes the file claims, so it is bounded here, before the allocation
    // below.
    if (!str || count <= 0 || count > kMaxStreamBytes) return std::nullopt;
    str->reset();
    QByteArray out(count, Qt::Uninitialized);
    qint64 got = 0;
    // One call may deliver fewer bytes than asked for, so reading goes on until the count is
    // reached or the stream ends. The uninitialised rest of a short read never leaves the
    // function.
    while (got < count) {
        const int want = int(std::min<qint64>(count - got, 1 << 20));
        const int n = str->doGetChars(want, reinterpret_cast<unsigned char*>(out.data() + got));
        if (n <= 0) break;
        got += n;
    }
    str->close();
    if (got < count) return std::nullopt;
    return out;
}

// --- colour spaces of raw image samples ----------------------------------------

struct ColorSpace {
    enum Kind { None, Gray, RGB, CMYK, Indexed } kind = None;
    Kind base = None;     // Indexed only
    int highIndex = 0;    // Indexed only
    QByteArray lookup;    // Indexed only: (highIndex + 1) * base components bytes

    // An Indexed pixel is one sample, the palette index, whatever its base; the base's own
    // component count matters only for the size of a palette entry.
    static int componentsOf(Kind k) { return k == Gray ? 1 : k == RGB ? 3 : k == CMYK ? 4 : 1; }
    int components() const { return componentsOf(kind); }
};

// Any other name gives None, which liftImage takes as a reason to return nothing and
// colorSpaceFromArray replaces by RGB when it is the base of a palette.
ColorSpace::Kind colorSpaceFromName(const char* name) {
    if (!strcmp(name, "DeviceRGB")) return ColorSpace::RGB;
    if (!strcmp(name, "DeviceGray")) return ColorSpace::Gray;
    if (!strcmp(name, "DeviceCMYK")) return ColorSpace::CMYK;
    return ColorSpace::None;
}

// Understands two shapes: an Indexed array of base, highest index and palette stream, and an array
// whose second element is a stream with an Alternate name. Anything else leaves the kind None. The
// kind is set to Indexed only once the whole palette has been read, so an Indexed result always
// has a complete lookup.
ColorSpace colorSpaceFromArray(const Object& array) {
    ColorSpace cs;
    if (array.arrayGetLength() < 1) return cs;
    const Object family = array.arrayGet(0);
    if (family.isName("Indexed")) {
        if (array.arrayGetLength() < 4) return cs;
        const Object baseObj = array.arrayGet(1);
        ColorSpace::Kind base = baseObj.isName() ? colorSpaceFromName(baseObj.getName()) : ColorSpace::None;
        // A base that is not one of the three device names, for instance one given as an array, is
        // read as RGB, with three bytes per palette entry.
        if (base == ColorSpace::None) base = ColorSpace::RGB;
        const Object high = array.arrayGet(2);
        if (!high.isInt() || high.getInt() < 0 || high.getInt() > 255) return cs;
        const Object table = array.arrayGet(3);
        if (!table.isStream() || !table.streamGetDict() || table.streamGetDict()->lookup("Length").isNull())
            return cs;
        // A highest index of 255 over RGB needs 256 * 3 = 768 bytes, and over CMYK 1024, the most
        // possible. A shorter palette is refused, since imageFromSamples reads every entry up to
        // highIndex without checking; a longer one is trimmed.
        const qint64 need = qint64(high.getInt() + 1) * ColorSpace::componentsOf(base);
        const auto bytes = readAll(table.getStream(), 4096);
        if (!bytes || bytes->size() < need) return cs;
        cs.kind = ColorSpace::Indexed;
        cs.base = base;
        cs.highIndex = high.getInt();
        cs.lookup = bytes->left(need);
        return cs;
    }
    if (array.arrayGetLength() >= 2) {
        const Object second = array.arrayGet(1);
        if (second.isStream() && second.streamGetDict()) {
            const Object alternate = second.streamGetDict()->lookup("Alternate");
            if (alternate.isName()) cs.kind = colorSpaceFromName(alternate.getName());
        }
    }
    return cs;
}

// Each channel is the light left by its ink, dimmed by black: with c = 0 and k = 128, red is 255 *
// 127 / 255 = 127.
QRgb cmykToRgb(int c, int m, int y, int k) {
    return qRgb((255 - c) * (255 - k) / 255, (255 - m) * (255 - k) / 255, (255 - y) * (255 - k) / 255);
}

// `v` must hold as many bytes as the kind has components, already scaled to 0..255.
QRgb colourOf(ColorSpace::Kind kind, const uchar* v) {
    switch (kind) {
    case ColorSpace::Gray: return qRgb(v[0], v[0], v[0]);
    case ColorSpace::CMYK: return cmykToRgb(v[0], v[1], v[2], v[3]);
    default: return qRgb(v[0], v[1], v[2]);
    }
}

// One sample of `bits` bits at sample position `index` of a row.
int sampleAt(const uchar* row, qint64 index, int bits) {
    switch (bits) {
    case 8: return row[index];
    case 16: return row[index * 2];  // the high byte
    default: {
        // Samples are packed from the high bit down. With 2 bits, index 5 starts at bit 10: byte
        // 1, shift 8 - 2 - 2 = 4, mask 3. Widths of 1, 2 and 4 divide 8, so no sample straddles
        // two bytes.
        const qint64 bit = index * bits;
        const int shift = 8 - bits - int(bit % 8);
        return (row[bit / 8] >> shift) & ((1 << bits) - 1);
    }
    }
}

// Raw samples into an image; `samples` holds at least height rows of
// `bytesPerRow` bytes.
QImage imageFromSamples(const QByteArray& samples, int width, int height, int bits,
                        qint64 bytesPerRow, const ColorSpace& cs) {
    const int comps = cs.components();
    // sampleAt gives only the high byte of a 16-bit sample, so its range is already 0..255 and
    // needs no scaling. Narrower samples are stretched: a 4-bit 7 becomes 7 * 255 / 15 = 119.
    const int maxValue = bits == 16 ? 255 : (1 << bits) - 1;
    const auto scaled = [&](int v) { return bits == 16 || bits == 8 ? v : v * 255 / maxValue; };
    const uchar* data = reinterpret_cast<const uchar*>(samples.constData());

    if (cs.kind == ColorSpace::Indexed) {
        QImage image(width, height, QImage::Format_Indexed8);
        if (image.isNull()) return {};
        // All 256 entries exist, so an index above highIndex shows as black instead of pointing
        // outside the table.
        QList<QRgb> table(256, qRgb(0, 0, 0));
        const int baseComps = ColorSpace::componentsOf(cs.base);
        const uchar* lut = reinterpret_cast<const uchar*>(cs.lookup.constData());
        for (int i = 0; i <= cs.highIndex; ++i) table[i] = colourOf(cs.base, lut + i * baseComps);
        image.setColorTable(table);
        for (int y = 0; y < height; ++y) {
            const uchar* row = data + y * bytesPerRow;
            uchar* out = image.scanLine(y);
            // Indexes are stored unscaled; stretching them as the grey branch does would pick the
            // wrong palette entries.
            for (int x = 0; x < width; ++x) out[x] = uchar(sampleAt(row, x, bits));
        }
        return image;
    }
    if (cs.kind == ColorSpace::Gray) {
        QImage image(width, height, QImage::Format_Grayscale8);
        if (image.isNull()) return {};
        for (int y = 0; y < height; ++y) {
            const uchar* row = data + y * bytesPerRow;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x) out[x] = uchar(scaled(sampleAt(row, x, bits)));
        }
        return image;
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Room for CMYK, the kind with the most components.
    uchar v[4];
    for (int y = 0; y < height; ++y) {
        const uchar* row = data + y * bytesPerRow;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Components are interleaved: for RGB, the green of pixel 2 is sample 2 * 3 + 1 = 7 of
            // the row.
            for (int c = 0; c < comps; ++c) v[c] = uchar(scaled(sampleAt(row, qint64(x) * comps + c, bits)));
            out[x] = colourOf(cs.kind, v);
        }
    }
    return image;
}

// A missing or non-integer value gives 0, but a negative integer comes through as it is, so
// callers must still check the range.
int positiveInt(Dict* dict, const char* key) {
    const Object o = dict->lookup(key);
    return o.isInt() ? o.getInt() : 0;
}

// --- content scan ----------------------------------------------------------

// A form in the hidden optional-content layer "Watermark".
bool isHiddenWatermarkForm(Dict* form) {
    // Every step must match: a single group dictionary under OCGs, the exact name, and a view
    // state of OFF. A missing or differently typed link in the chain means the form is not
    // counted.
    const Object oc = form->lookup("OC");
    if (!oc.isDict()) return false;
    const Object ocgs = oc.dictLookup("OCGs");
    if (!ocgs.isDict()) return false;
    const Object name = ocgs.dictLookup("Name");
    if (!name.isString() || pdfText(name.getString()) != QLatin1String("Watermark")) return false;
    const Object usage = ocgs.dictLookup("Usage");
    if (!usage.isDict()) return false;
    const Object view = usage.dictLookup("View");
    if (!view.isDict()) return false;
    return view.dictLookup("ViewState").isName("OFF");
}

// Skips the data of an inline image, which follows "ID" and one white-space
// character and ends at "EI" between white space.
void skipInlineImageData(Lexer& lexer) {
    lexer.skipChar();  // the white space after ID, already looked at by the lexer
    Stream* str = lexer.getStream();
    if (!str) return;
    // Slides a window of three bytes, with `next` as the one after it. For a line break followed
    // by "EI Q" it stops once the space is consumed, leaving Q for the lexer. An "EI" inside other
    // bytes, as in "xEIy", does not end the data; the end of the stream does.
    int a = 0, b = str->getChar(), c = b == EOF ? EOF : str->getChar();
    while (c != EOF) {
        const int next = str->getChar();
        if (Lexer::isSpace(a) && b == 'E' && c == 'I' && (next == EOF || Lexer::isSpace(next))) return;
        a = b;
        b = c;
        c = next;
    }
}

}  // namespace

// Holds the same file opened twice: `core` for structure and raw streams, `rendering` for drawing.
// Each has its own mutex, so a slow page drawing does not hold up scans or image lifting.
struct ZEPHPDFDocument::Private {
    // Declared first so that it outlives both documents.
    GlobalParamsIniter params{ignorePopplerMessage};
    mutable std::mutex coreMutex;
    std::unique_ptr<PDFDoc> core;
    mutable std::mutex renderMutex;
    std::unique_ptr<Poppler::Document> rendering;

    // Takes the 1-based number and answers null outside the document. It does not lock: callers
    // already hold coreMutex, which cannot be locked twice by one thread.
    Page* page(int number) const {
        if (number < 1 || number > core->getNumPages()) return nullptr;
        return core->getPage(number);
    }

    // Adds what one drawn object reveals to `scan`. The watermark flag is never cleared again,
    // while each further image replaces the one before, so the last image drawn is the one
    // reported. Forms are not searched for images inside them.
    void examineXObject(const Object& xobjects, const char* name, PageScan& scan) const {
        if (!xobjects.isDict()) return;
        // The unresolved entry is needed for its object number, which liftImage later fetches by;
        // the resolved one below gives the dictionary. An image without a reference could not be
        // fetched again and is passed over.
        const Object& ref = xobjects.dictLookupNF(name);
        const Object xobject = xobjects.dictLookup(name);
        if (!xobject.isStream()) return;
        Dict* dict = xobject.streamGetDict();
        if (!dict) return;
        const Object subtype = dict->lookup("Subtype");
        if (!subtype.isName()) return;
        if (subtype.isName("Form")) {
            if (isHiddenWatermarkForm(dict)) scan.watermark = true;
        } else if (subtype.isName("Image") && ref.isRef()) {
            scan.image = ObjectRef{ref.getRef().num, ref.getRef().gen};
        }
    }
};

ZEPHPDFDocument::ZEPHPDFDocument() : d(std::make_unique<Private>()) {}
ZEPHPDFDocument::~ZEPHPDFDocument() = default;

std::shared_ptr<ZEPHPDFDocument> ZEPHPDFDocument::open(const QString& path) {
    // No locks are needed here, as no other thread can know the document yet. Both copies must
    // open, or the caller gets null, so the other methods use `core` and `rendering` without null
    // checks.
    std::shared_ptr<ZEPHPDFDocument> doc(new ZEPHPDFDocument);
    doc->d->core = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(path).constData()));
    if (!doc->d->core->isOk()) return nullptr;
    doc->d->rendering = Poppler::Document::load(path);
    // A document still waiting for a password counts as not opened.
    if (!doc->d->rendering || doc->d->rendering->isLocked()) return nullptr;
    doc->d->rendering->setRenderHint(Poppler::Document::Antialiasing);
    doc->d->rendering->setRenderHint(Poppler::Document::TextAntialiasing);
    doc->d->rendering->setPaperColor(Qt::white);
    return doc;
}

int ZEPHPDFDocument::pageCount() const {
    std::lock_guard lock(d->coreMutex);
    return std::max(0, d->core->getNumPages());
}

// Reads the page's content as bare tokens, without drawing or tracking graphics state, and looks
// up each object the page draws by name.
ZEPHPDFDocument::PageScan ZEPHPDFDocument::scanPage(int pageNumber) const {
    std::lock_guard lock(d->coreMutex);
    PageScan scan;
    Page* page = d->page(pageNumber);
    if (!page) return scan;
    // Set as soon as the page exists, so a caller can tell a page without findings from one that
    // could not be fetched.
    scan.fetched = true;

    Object contents = page->getContents();
    if (!contents.isStream() && !contents.isArray()) return scan;
    Dict* resources = page->getResourceDict();
    // Without resources this is a null object, which examineXObject ignores.
    const Object xobjects = resources ? resources->lookup("XObject") : Object(objNull);

    Lexer lexer(d->core->getXRef(), &contents);
    std::string lastName;
    bool lastWasName = false;
    int errors = 0;
    for (;;) {
        const Object token = lexer.getObj();
        if (token.isEOF()) break;
        if (token.isError()) {
            // Only an unbroken run counts, since any readable token resets the counter: 1000
            // errors in a row are tolerated and the next one ends the scan, keeping what was found
            // so far.
            if (++errors > kMaxConsecutiveLexErrors) break;
            lastWasName = false;
            continue;
        }
        errors = 0;
        if (token.isName()) {
            lastName = token.getName();
            lastWasName = true;
            continue;
        }
        // Operands come before their operator, so "/Im0 Do" arrives as a name and then a command;
        // a Do without a name directly before it is ignored. Inline image data has to be skipped,
        // because its raw bytes could otherwise be read as tokens.
        if (token.isCmd("Do") && lastWasName)
            d->examineXObject(xobjects, lastName.c_str(), scan);
        else if (token.isCmd("ID"))
            skipInlineImageData(lexer);
        lastWasName = false;
    }
    return scan;
}

// Returns either the stored JPEG or JPEG 2000 bytes, or a TIFF built from raw samples. The lock is
// held to the end because the streams read here belong to `core`.
std::optional<QByteArray> ZEPHPDFDocument::liftImage(const ObjectRef& image) const {
    std::lock_guard lock(d->coreMutex);
    const Object obj = d->core->getXRef()->fetch(Ref{image.num, image.gen});
    if (!obj.isStream() || !obj.streamGetDict()) return std::nullopt;
    Stream* str = obj.getStream();
    Dict* dict = obj.streamGetDict();

    // Compressed pictures are served as stored (only the filters below them
    // undone), without decoding.
    const StreamKind kind = str->getKind();
    // Reading starts below the picture filter, so its output is the compressed file itself. Size
    // and colour space entries are not consulted on this path.
    if (kind == strDCT || kind == strJPX) {
        auto bytes = readAll(str->getNextStream(), kMaxStreamBytes);
        if (!bytes || bytes->isEmpty()) return std::nullopt;
        return bytes;
    }

    // A missing ColorSpace is taken as RGB, whereas one that is present but not understood stays
    // None and the picture is not lifted.
    ColorSpace cs;
    const Object csObj = dict->lookup("ColorSpace");
    if (csObj.isName())
        cs.kind = colorSpaceFromName(csObj.getName());
    else if (csObj.isArray())
        cs = colorSpaceFromArray(csObj);
    else if (csObj.isNull())
        cs.kind = ColorSpace::RGB;
    if (cs.kind == ColorSpace::None) return std::nullopt;

    const int width = positiveInt(dict, "Width");
    const int height = positiveInt(dict, "Height");
    const int bits = positiveInt(dict, "BitsPerComponent");
    // The product is computed in 64 bits, since two sides of 65535 would overflow an int.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        qint64(width) * height > kMaxImagePixels)
        return std::nullopt;
    // These are the widths sampleAt can unpack. Indexed at 16 bits is refused because a palette
    // has at most 256 entries.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && (bits != 16 || cs.kind == ColorSpace::Indexed))
        return std::nullopt;
    // Rows are padded to whole bytes: 10 RGB pixels at 1 bit are 30 bits, so (30 + 7) / 8 = 4
    // bytes. The total can still pass the stream limit, as with 2^28 CMYK pixels at 16 bits (2
    // GiB), and readExactly then refuses it.
    const qint64 bytesPerRow = (qint64(cs.components()) * width * bits + 7) / 8;
    const auto samples = readExactly(str, bytesPerRow * height);
    if (!samples) return std::nullopt;
    const QImage decoded = imageFromSamples(*samples, width, height, bits, bytesPerRow, cs);
    if (decoded.isNull()) return std::nullopt;
    return tiffData(decoded);
}

// Must not take coreMutex, because liftImage calls it with that lock held. A failed write, for
// example without a TIFF image plugin, gives nothing.
std::optional<QByteArray> ZEPHPDFDocument::tiffData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QSizeF ZEPHPDFDocument::pageSize(int pageNumber) const {
    std::lock_guard lock(d->coreMutex);
    Page* page = d->page(pageNumber);
    if (!page) return {};
    // The absolute value keeps a box with swapped corners from giving a negative size.
    const double w = std::abs(page->getCropWidth());
    const double h = std::abs(page->getCropHeight());
    // The remainder of a negative number is negative in C++, so 360 is added: -90 becomes 270. A
    // 612 x 792 page turned that way reports 792 x 612.
    const int rotate = ((page->getRotate() % 360) + 360) % 360;
    return rotate == 90 || rotate == 270 ? QSizeF(h, w) : QSizeF(w, h);
}

std::optional<QImage> ZEPHPDFDocument::renderPage(int pageNumber, double scale) const {
    const QSizeF points = pageSize(pageNumber);
    // An absent page has an invalid size and stops here; the negated comparison also catches a NaN
    // scale.
    if (points.isEmpty() || !(scale > 0)) return std::nullopt;
    // One pixel per point at scale 1, each side rounded up in single precision.
    const float fw = std::ceil(float(points.width() * scale));
    const float fh = std::ceil(float(points.height() * scale));
    // Checked before the conversion to int, which is undefined for values out of range; an
    // infinite side fails as well. A 612 x 792 page at scale 2 gives 1224 x 1584, while at scale
    // 21 its height of 16632 is refused.
    if (!(fw >= 1 && fh >= 1 && fw <= kMaxRenderSide && fh <= kMaxRenderSide)) return std::nullopt;
    // Allocated before drawing, so running out of memory here does not waste a rendering.
    QImage canvas = ZEPHArchivePDF::createBitmapContextOfWidth(int(fw), int(fh));
    if (canvas.isNull()) return std::nullopt;

    QImage rendered;
    {
        std::lock_guard lock(d->renderMutex);
        // Poppler counts pages from 0 here, while this class counts from 1. At 72 dots per inch
        // one point is one pixel, which is why the resolution is 72 times the scale.
        std::unique_ptr<Poppler::Page> page = d->rendering->page(pageNumber - 1);
        if (!page) return std::nullopt;
        // Poppler renders the crop box itself, whatever its origin.
        rendered = page->renderToImage(72.0 * scale, 72.0 * scale);
    }
    if (rendered.isNull()) return std::nullopt;
    // The canvas fixes the result's size: a rendering a pixel smaller leaves a white edge and a
    // larger one is clipped.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, rendered);
    // Painting has to be finished before the canvas is returned, as the painter would otherwise
    // still be active on it.
    painter.end();
    return canvas;
}

}  // namespace vlm
