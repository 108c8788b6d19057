// The library window over the generated benchmark library (100,000 comics,
// 5,000 series, 2 million pages; BenchLibrary.h), on the offscreen platform
// at 1280 x 800.
//
// - OpenToFirstTablePaint: from opening the store to the table's first
//   paint of its rows, with every comic listed. Aim: <= 1 s.
// - SearchKeystroke: one key typed into the search field (the field's own
//   work and the scheduling of the filter pass). Aim: <= 16 ms.
// - SearchPass: the filter pass that follows the pause, with the table's
//   relayout (bounded by the chain's own aim).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <cstdio>

#include "BenchLibrary.h"
#include "library/ComicAppDelegate.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UserDefaults.h"

using namespace vlm;

namespace {

struct Window {
    Window() : layout(dir.filePath("layout.conf")), values(layout) { registerDefaultSettings(values); }
    QTemporaryDir dir;
    UserDefaults layout;
    UserDefaultsController values;
    ComicAppDelegate delegate;
    std::unique_ptr<bench::OpenLibrary> library;
    std::unique_ptr<LibraryWindowController> controller;

    void openAndShow() {
        library = bench::openGeneratedStore();
        controller = std::make_unique<LibraryWindowController>(delegate, *library->context, layout, values);
        controller->window()->resize(1280, 800);
        controller->showWindow();
    }
};

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
};

void BM_OpenToFirstTablePaint(benchmark::State& state) {
    bench::generatedLibraryPath();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Window w;
        FirstPaint probe;
        w.openAndShow();
        w.controller->oDatabaseTableView()->viewport()->installEventFilter(&probe);
        while (!probe.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["rows"] = w.controller->oDatabaseTableView()->model()->rowCount();
        w.controller->oDatabaseTableView()->viewport()->removeEventFilter(&probe);
    }
}
BENCHMARK(BM_OpenToFirstTablePaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

Window& shared() {
    static Window* w = [] {
        auto* made = new Window;
        made->openAndShow();
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return made;
    }();
    return *w;
}

void BM_SearchKeystroke(benchmark::State& state) {
    Window& w = shared();
    QLineEdit* field = w.controller->oSearchField();
    field->clear();
    w.controller->chain().updateLibraryPredicateFromSearchField();
    const QString text = LibraryGenerator::titleOf(1).section(QLatin1Char(' '), 1);
    int i = 0;
    for (auto _ : state) {
        const QChar c = text.at(i % text.size());
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
        if (++i % text.size() == 0) {
            state.PauseTiming();
            field->clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_SearchPass(benchmark::State& state) {
    Window& w = shared();
    QLineEdit* field = w.controller->oSearchField();
    int i = 0;
    for (auto _ : state) {
        field->setText(LibraryGenerator::titleOf(16 * (i++ % 9)).section(QLatin1Char(' '), 1));
        w.controller->chain().updateLibraryPredicateFromSearchField();
        state.counters["shown"] = double(w.controller->chain().oComicsController().count());
        w.controller->oDatabaseTableView()->viewport()->repaint();
    }
}
BENCHMARK(BM_SearchPass)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LibraryModel::registerModel();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
