// A small PDF writer for the archive tests: numbered objects, a cross-reference
// table and a trailer, written by hand, and a builder of comic-like pages on it.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>

namespace vlm::test {

class PdfWriter {
public:
    // Reserves the next object number.
    int reserve();
    // Sets the body of an object ("<< ... >>", "[ ... ]", ...).
    void set(int object, const QByteArray& body);
    int add(const QByteArray& body);
    // A stream object: `dict` holds the entries inside "<< >>" except Length.
    int addStream(const QByteArray& dict, const QByteArray& data);
    // The whole file with `root` as the catalog.
    QByteArray finish(int root) const;

private:
    QList<QByteArray> bodies_;  // index = object number - 1
};

// One page of a generated comic.
struct TestPdfPage {
    QRectF mediaBox{0, 0, 200, 300};
    QRectF cropBox;              // empty: same as the media box
    QList<QByteArray> jpegs;     // JPEG images painted in this order, each over the crop box
    bool indexedImage = false;   // paint a 4x2 indexed image (red/blue columns) instead
    bool unliftableImage = false;  // paint a raw image in a colour space no one knows
    bool watermark = false;      // paint a form in the hidden layer "Watermark"
    QColor fill;                 // when valid, fill the crop box with it before painting
    QByteArray contents;         // when set, the page's /Contents value as written, instead of the above
};

QByteArray makeTestPdf(const QList<TestPdfPage>& pages);

}  // namespace vlm::test
