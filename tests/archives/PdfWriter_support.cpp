/*
 * Writes PDF files in memory. PdfWriter collects object bodies by number, and finish() lays them
 * out in that order, noting the byte offset of each for the cross-reference table. makeTestPdf
 * reserves the catalog and page tree first, because pages must name their parent before the list
 * of pages is known, and fills both in after the last page.
 */
#include "PdfWriter.h"

namespace vlm::test {

namespace {

// Fixed notation, since PDF numbers allow no exponent: 200 becomes 200.00.
QByteArray num(double v) { return QByteArray::number(v, 'f', 2); }

// PDF's y axis points up, so top(), the smaller y, is the lower edge: the default media box
// becomes [0.00 0.00 200.00 300.00].
QByteArray rect(const QRectF& r) {
    return "[" + num(r.left()) + " " + num(r.top()) + " " + num(r.right()) + " " + num(r.bottom()) + "]";
}

QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }

}  // namespace

int PdfWriter::reserve() {
    bodies_.append(QByteArray());
    return int(bodies_.size());
}

// The number must come from reserve() or add() on this writer; setting it again replaces the body.
void PdfWriter::set(int object, const QByteArray& body) { bodies_[object - 1] = body; }

int PdfWriter::add(const QByteArray& body) {
    const int n = reserve();
    set(n, body);
    return n;
}

// Length covers the data alone, not the newline before endstream. Sizes come from QByteArray, so
// zero bytes in the data are kept.
int PdfWriter::addStream(const QByteArray& dict, const QByteArray& data) {
    return add("<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
               "\nendstream");
}

QByteArray PdfWriter::finish(int root) const {
    // The comment of four high bytes marks the file as binary. Both lines take 15 bytes, so object
    // 1 starts at offset 15.
    QByteArray out("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n");
    QList<qsizetype> offsets;
    for (int i = 0; i < bodies_.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 heads the list of free objects, which is why the count here and Size below are one
    // more than the number of bodies.
    out += "xref\n0 " + QByteArray::number(bodies_.size() + 1) + "\n0000000000 65535 f \n";
    // Readers find entries by position, so each must be exactly 20 bytes, including the space
    // before the newline: object 1 gives 0000000015 00000 n.
    for (qsizetype off : offsets) out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(bodies_.size() + 1) + " /Root " + ref(root) +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray makeTestPdf(const QList<TestPdfPage>& pages) {
    PdfWriter w;
    const int catalog = w.reserve();
    const int pagesObj = w.reserve();
    // The layer is object 3 in every file, whether or not a page uses it.
    const int ocg = w.add("<< /Type /OCG /Name (Watermark) /Usage << /View << /ViewState /OFF >> >> >>");
    QByteArray kids;
    for (const auto& page : pages) {
        const QRectF crop = page.cropBox.isEmpty() ? page.mediaBox : page.cropBox;
        // An image is drawn in a unit square, and this matrix stretches it over the crop box: a
        // box of 100 by 150 at 10,20 gives 100.00 0 0 150.00 10.00 20.00 cm.
        const QByteArray place = num(crop.width()) + " 0 0 " + num(crop.height()) + " " + num(crop.left()) +
                                 " " + num(crop.top()) + " cm ";
        QByteArray content, xobjects;
        // Content paints in order, so the fill has to come first to lie beneath the images.
        if (page.fill.isValid())
            content += num(page.fill.redF()) + " " + num(page.fill.greenF()) + " " + num(page.fill.blueF()) +
                       " rg " + num(crop.left()) + " " + num(crop.top()) + " " + num(crop.width()) + " " +
                       num(crop.height()) + " re f\n";
        int n = 0;
        for (const auto& jpeg : page.jpegs) {
            const QByteArray name = "/Im" + QByteArray::number(n++);
            // The JPEG's own size is not needed by the tests' readers beyond a
            // plausible value; they read the lifted bytes.
            const int image = w.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                                          "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                          jpeg);
            xobjects += name + " " + ref(image) + " ";
            // q and Q confine the matrix to this image; without them the next one would be scaled
            // by both matrices.
            content += "q " + place + name + " Do Q\n";
        }
        if (page.indexedImage) {
            // Index 0 is red and index 1 blue. The explicit length keeps the zero bytes, which
            // would otherwise end the string.
            const int lut = w.addStream("", QByteArray("\xff\x00\x00\x00\x00\xff", 6));
            // 4x2, one byte per index: columns red, red, blue, blue.
            const int image = w.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace "
                                          "[/Indexed /DeviceRGB 1 " + ref(lut) + "] /BitsPerComponent 8",
                                          QByteArray("\x00\x00\x01\x01\x00\x00\x01\x01", 8));
            xobjects += "/Ix " + ref(image) + " ";
            content += "q " + place + "/Ix Do Q\n";
        }
        if (page.unliftableImage) {
            const int image = w.addStream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace "
                                          "/NoSuchSpace /BitsPerComponent 8",
                                          QByteArray(300, '\x7f'));
            xobjects += "/Sh " + ref(image) + " ";
            content += "q " + place + "/Sh Do Q\n";
        }
        // The form is drawn without the placement matrix, so it covers 0,0 to 50,50 of the page
        // wherever the crop box lies.
        if (page.watermark) {
            const int form = w.addStream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /OC << /Type /OCMD "
                                         "/OCGs " + ref(ocg) + " >>",
                                         "0 0 1 rg 0 0 50 50 re f");
            xobjects += "/Wm " + ref(form) + " ";
            content += "q /Wm Do Q\n";
        }
        // Given contents replace only the drawing commands; the images and form built above stay
        // in Resources, where those contents can still name them.
        const QByteArray contents = page.contents.isEmpty() ? ref(w.addStream("", content)) : page.contents;
        QByteArray dict = "<< /Type /Page /Parent " + ref(pagesObj) + " /MediaBox " + rect(page.mediaBox);
        if (!page.cropBox.isEmpty()) dict += " /CropBox " + rect(page.cropBox);
        dict += " /Resources << /XObject << " + xobjects + ">> >> /Contents " + contents + " >>";
        kids += ref(w.add(dict)) + " ";
    }
    w.set(pagesObj, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    // Listing the layer under OFF in the default configuration is what hides the watermark when
    // the file is opened.
    w.set(catalog, "<< /Type /Catalog /Pages " + ref(pagesObj) + " /OCProperties << /OCGs [" + ref(ocg) +
                       "] /D << /OFF [" + ref(ocg) + "] >> >> >>");
    return w.finish(catalog);
}

}  // namespace vlm::test
