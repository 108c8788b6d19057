// Writes the generated seed inputs of the fuzz targets into a folder, one
// sub-folder per target (scripts/fuzz --write-seeds tests/fuzz/seeds). The
// output is committed; rerun after a format change. Small on purpose: the
// fuzzer grows inputs itself, and large seeds only slow every execution.
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>

#include "../archives/ArchiveFixtures.h"
#include "../archives/ImageFixtures.h"
#include "../archives/PdfWriter.h"
#include "../archives/RarFixture.h"
#include "library/ComicInfoXMLConverter.h"
#include "platform/Archiver.h"
#include "platform/IndexSet.h"
#include "platform/Predicate.h"

using namespace vlm;
using namespace vlm::test;

namespace {

// Set from the command line in main before a writer runs. Until then it is empty, and seed() would
// build its paths from "/".
QString root;
// Counts seeds that could not be written and predicate texts that did not parse. The run carries
// on after such a failure, and main turns a count above zero into exit status 1.
int failures = 0;

// Makes the target's folder on demand, so the writers need no set-up step of their own. The result
// of mkpath is not looked at: a folder that could not be made shows up as the failed write just
// below.
void seed(const QString& target, const QString& name, const QByteArray& bytes) {
    const QString folder = root + "/" + target;
    QDir().mkpath(folder);
    if (!writeFile(folder + "/" + name, bytes)) {
        std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(target), qPrintable(name));
        ++failures;
    }
}

// Used whole for the comicinfo seed and as the source of the metadata record, and cut short inside
// the archives. It holds an escaped ampersand in Summary and comma lists in Writer and Genre, so
// those forms are in the seeds from the start.
const QByteArray kComicInfo =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ComicInfo>"
    "<Title>Contract</Title><Series>Titans</Series><Number>44</Number><Count>58</Count>"
    "<Volume>2</Volume><AlternateSeries>Tales</AlternateSeries><SeriesGroup>G</SeriesGroup>"
    "<StoryArc>Arc</StoryArc><Summary>S &amp; T.</Summary><Notes>N</Notes><Year>1984</Year>"
    "<Month>7</Month><Writer>A, B</Writer><Penciller>C</Penciller><Inker>D</Inker>"
    "<Colorist>E</Colorist><Letterer>F</Letterer><CoverArtist>G</CoverArtist><Editor>H</Editor>"
    "<Publisher>DC</Publisher><Imprint>I</Imprint><Genre>Hero, War</Genre><Web>http://e.org/</Web>"
    "<PageCount>2</PageCount><LanguageISO>en</LanguageISO><Format>Digital</Format>"
    "<BlackAndWhite>Yes</BlackAndWhite><Manga>YesAndRightToLeft</Manga><Characters>K</Characters>"
    "<Teams>T</Teams><Locations>L</Locations><AgeRating>Teen</AgeRating>"
    "<Pages><Page Image=\"0\" Type=\"FrontCover\"/></Pages></ComicInfo>";

// Builds the ZIP, RAR and PDF seeds around one 8 by 8 JPEG, which keeps them small while the
// entries still hold a real image.
void writeArchiveSeeds() {
    const QByteArray page = makeJpeg(8, 8);
    // writeZip works on a path while the RAR and PDF helpers answer bytes, so the ZIP takes a
    // detour through a file. The folder goes when the function returns, after readFile has fetched
    // the bytes.
    QTemporaryDir scratch;
    const QString zipPath = scratch.filePath("a.zip");
    // The XML is cut after 200 bytes, in the middle of the document, so this entry holds
    // unfinished XML.
    writeZip(zipPath,
             {{"01.jpg", page, false}, {"sub/02.jpg", page, true}, {"ComicInfo.xml", kComicInfo.left(200), true}},
             "{\"appID\":\"Vellumine/5.0\"}");
    seed("archive_zip", "pages.zip", readFile(zipPath));

    // The second entry has no data and bears the name of the folder that the first one sits in.
    seed("archive_rar4", "stored.rar", makeRar4({{"a/01.jpg", page}, {"a", {}, true}}, "comment"));
    // Names the comment style outright, where the seed above takes the helper's default.
    seed("archive_rar4", "main_comment.rar",
         makeRar4({{"ComicInfo.xml", kComicInfo.left(120)}}, "{}", RarCommentStyle::MainHeader));
    // Each entry switches on a different flag, the fourth field for x.jpg and the fifth for y.jpg,
    // so the two are seen apart from each other.
    seed("archive_rar4", "flags.rar",
         makeRar4({{"x.jpg", "abc", false, true}, {"y.jpg", "de", false, false, true}}));

    TestPdfPage jpegPage;
    jpegPage.mediaBox = QRectF(0, 0, 20, 30);
    jpegPage.jpegs = {page};
    // A copy, so that turning on the watermark here leaves jpegPage as plain.pdf needs it.
    TestPdfPage watermarked = jpegPage;
    watermarked.watermark = true;
    TestPdfPage indexed;
    indexed.mediaBox = QRectF(0, 0, 8, 4);
    indexed.indexedImage = true;
    indexed.watermark = true;
    // The crop box is 5 by 5 at (2,2) inside a 10 by 10 media box, so the two differ in both size
    // and origin.
    TestPdfPage odd;
    odd.mediaBox = QRectF(0, 0, 10, 10);
    odd.cropBox = QRectF(2, 2, 5, 5);
    odd.unliftableImage = true;
    odd.fill = QColor(10, 200, 30);
    seed("archive_pdf", "plain.pdf", makeTestPdf({jpegPage}));
    seed("archive_pdf", "watermark.pdf", makeTestPdf({watermarked, indexed, odd}));
}

// Draws one small picture with transparency and encodes it in four formats; the JPEG, GIF and
// rotated seeds are made separately.
void writeImageSeeds() {
    QImage image(6, 4, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Without this fill the right half would be arbitrary
    // and the committed seeds could change from run to run.
    image.fill(Qt::transparent);
    // Covers the left three of six columns with half-transparent red (alpha 128 of 255), so the
    // image has both fully and partly transparent pixels. The painter is a temporary that ends
    // with this statement, before the image is encoded.
    QPainter(&image).fillRect(QRect(0, 0, 3, 4), QColor(200, 30, 30, 128));
    for (const char* format : {"png", "tiff", "bmp", "webp"})
        seed("image", QString("small.") + format, encodeImage(image, format));
    seed("image", "small.jpg", makeJpeg(6, 4));
    // Qt writes no GIF: a 1x1 one by hand.
    seed("image", "small.gif",
         QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
                    "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 43));
    // EXIF orientation 6 asks for a quarter turn, so the stored 6 by 4 pixels are to be shown as 4
    // by 6. A reader that mixes up stored and shown size differs here.
    seed("image", "exif6.jpg", withExifOrientation(makeJpeg(6, 4), 6));
}

void writeRecordSeeds() {
    seed("comicinfo", "full.xml", kComicInfo);
    // Holds an entity declared in the document itself, a numeric character reference, a negative
    // fraction as the number, and a year far above 2147483647, the largest 32-bit integer.
    seed("comicinfo", "entities.xml",
         "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY e \"x\">]><ComicInfo><Title>&e;&#233;</Title>"
         "<Number>-1.5</Number><Year>99999999999</Year></ComicInfo>");
    // A fixed time in place of the clock, so that a rerun does not change the committed record
    // just because time has passed.
    const auto record = ComicInfoXMLConverter::convert(kComicInfo,
                                                       QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
    // If the conversion gives no record, the seed is an empty object, which is still valid JSON.
    seed("metadata_json", "record.json", record.record.value_or("{}").toUtf8());
    // Numbers at the edges: 18446744073709551615 is the largest unsigned 64-bit value,
    // -9223372036854775808 the smallest signed one, and 1e308 is close to the largest double. The
    // escaped string includes a surrogate pair, two escapes that make one character.
    seed("metadata_json", "values.json",
         "[null,true,false,-0,1e308,-1.5e-7,18446744073709551615,-9223372036854775808,"
         "\"\\u00e9\\ud83d\\ude00\\n\",{\"a\":{\"b\":[]}}]");
}

// The texts serve twice: as they stand, placeholders included, for the parser, and then parsed
// with arguments and archived for the keyed decoder.
void writePredicateSeeds() {
    const char* texts[] = {
        "title == 'Batman' AND number > 3",
        "ANY tags.name LIKE[c] %@ OR NOT (rating BETWEEN {1, 4.5})",
        "%K CONTAINS[c] \"rie\" && read == YES || missing == nil",
        "series.volume < %@ AND number IN %@",
        "title BEGINSWITH 'B' OR title ENDSWITH[c] 'ONE' OR title != NULL",
        "added < CAST(\"2020-01-01T00:00:00Z\", \"date\") AND TRUEPREDICATE",
        "#in == 3 OR SELF == nil OR FALSEPREDICATE",
        "pages.@count == 3 AND tags.@distinctUnionOfObjects.name CONTAINS 'hero'",
    };
    int n = 0;
    for (const char* text : texts) seed("predicate", QString("p%1.txt").arg(++n), text);

    // Keyed archives of predicates, and of plain values.
    n = 0;
    // The number goes up only after a successful parse, so the names have no gaps: if the third
    // text failed, the fourth would become p3.bin.
    for (const char* text : texts) {
        Error error;
        const QString format = QString::fromUtf8(text);
        QVariantList args;
        // Arguments are taken in the order of the placeholders, so these lines must add them in
        // that order. That works because no text here mixes %K with %@.
        if (format.contains("%K")) args << QStringLiteral("series.name");
        if (format.contains("%@")) args << QStringLiteral("*an?a*");
        // Applies to the fourth text, where the first %@ gets the string and the one after IN gets
        // the list {2, 20}. The QVariant around the list matters: without it, << would append 2
        // and 20 as two separate arguments.
        if (format.count("%@") > 1) args << QVariant(QVariantList{2, 20});
        const PredicatePtr p = Predicate::parse(format, args, &error);
        if (!p) {
            std::fprintf(stderr, "predicate seed does not parse: %s: %s\n", text, qPrintable(error.message));
            ++failures;
            continue;
        }
        seed("keyed_archiver", QString("p%1.bin").arg(++n),
             KeyedArchiver::archivedData(QVariant::fromValue(p)).value_or(QByteArray()));
    }
}

// One map with many value types, nested containers and a null. The unsigned entry is 2 to the
// power 63, one more than a signed 64-bit integer can hold, and the byte array states its length
// because its first byte is zero.
QVariant sampleValue() {
    // A run of neighbours and a lone index, so the set has both a range and a gap.
    IndexSet indexes{1, 2, 3, 10};
    return QVariantMap{
        {"null", QVariant()},
        {"bool", true},
        {"int", qint64(-5)},
        {"uint", quint64(1) << 63},
        {"double", 2.5},
        {"string", QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
        {"bytes", QByteArray("\0\1\2", 3)},
        {"date", QDateTime::fromSecsSinceEpoch(1600000000, QTimeZone::utc())},
        {"list", QVariantList{1, "two", QVariantList{}}},
        {"color", QColor(1, 2, 3, 4)},
        {"rect", QRect(1, 2, 3, 4)},
        {"rectf", QRectF(0.5, 1.5, 2, 3)},
        {"indexes", QVariant::fromValue(indexes)},
    };
}

// Sends the same value through both coders, so the two corpora start from equal content. The
// colour on its own gives an archive whose root is not a map.
void writeArchiverSeeds() {
    const QVariant value = sampleValue();
    seed("archiver", "values.bin", Archiver::archivedData(value).value_or(QByteArray()));
    seed("archiver", "color.bin", Archiver::archivedData(QColor(200, 10, 10)).value_or(QByteArray()));
    seed("keyed_archiver", "values.bin", KeyedArchiver::archivedData(value).value_or(QByteArray()));
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call ends with status 2, apart from the 1 that stands for failed seeds.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Must come before the application object, which picks its platform plugin while it is
    // constructed. Offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    root = QString::fromLocal8Bit(argv[1]);
    // Has to be done before writePredicateSeeds, which archives predicate objects.
    Predicate::registerArchiveClasses();
    writeArchiveSeeds();
    writeImageSeeds();
    writeRecordSeeds();
    writePredicateSeeds();
    writeArchiverSeeds();
    return failures == 0 ? 0 : 1;
}
