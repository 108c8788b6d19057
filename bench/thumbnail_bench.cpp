// Thumbnails per second for 2000x3000 JPEG pages on one and on every core, and
// the cost of serving one PDF page as its lifted image versus a rendering.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <thread>

#include "archives/TSRThumbnailMaker.h"
#include "archives/ZEPHArchivePDF.h"

// The fixture writers of the archive tests, shared rather than copied.
#include "../tests/archives/ImageFixtures_support.cpp"
#include "../tests/archives/PdfWriter_support.cpp"

namespace {

const QByteArray& pageJpeg() {
    // A page with some structure, so the decoder has real work to do.
    static const QByteArray jpeg = [] {
        QImage image(2000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x + y) / 5) & 255);
        }
        return vlm::test::encodeImage(image, "jpeg");
    }();
    return jpeg;
}

void BM_PageThumbnail(benchmark::State& state) {
    const QByteArray& jpeg = pageJpeg();
    for (auto _ : state) {
        QVariantMap props;
        QString type;
        auto thumb = vlm::TSRThumbnailMaker::thumbnailDataForImageData(jpeg, &props, &type, 384, 10240);
        if (!thumb) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(thumb);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageThumbnail)->Threads(1)->Threads(int(std::max(2u, std::thread::hardware_concurrency())))
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// A one-page comic (600x900 points) showing the page JPEG; with the hidden
// layer its page is lifted, without it rendered.
std::shared_ptr<vlm::ZEPHArchivePDF> pdfComic(bool watermark) {
    static QTemporaryDir dir;
    vlm::test::TestPdfPage page;
    page.mediaBox = QRectF(0, 0, 600, 900);
    page.jpegs = {pageJpeg()};
    page.watermark = watermark;
    const QString path = dir.filePath(watermark ? "lifted.pdf" : "rendered.pdf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(vlm::test::makeTestPdf({page}));
    f.close();
    auto archive = vlm::ZEPHArchivePDF::open(path);
    if (archive) archive->archivedFiles();
    return archive;
}

void BM_PdfPage(benchmark::State& state) {
    const bool lift = state.range(0) == 1;
    const auto archive = pdfComic(lift);
    if (!archive || archive->watermarkFlag() != lift) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state) {
        auto bytes = archive->extractArchivedFilename("0.tif");
        if (!bytes) state.SkipWithError("no page");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(lift ? "lifted JPEG" : "rendered TIFF");
}
BENCHMARK(BM_PdfPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
