// The library window over a library of 100,000 comics (1,000 series, 50
// publishers, 20 genres), on the offscreen platform at 1280 x 800.
//
// - OpenToFirstTablePaint: from opening the store to the table's first
//   paint of its rows, with every comic listed. Aim: <= 1 s.
// - SearchKeystroke: one key typed into the search field (the field's own
//   work and the scheduling of the filter pass). Aim: <= 16 ms.
// - SearchPass: the filter pass that follows the pause, with the table's
//   relayout (bounded by the chain's own aim).
//
// The library is generated once into VLM_LIBRARYWINDOW_BENCH_FILE (default:
// the temporary folder's "vlm_librarywindow_bench.sqlstore") and reused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <cstdio>

#include "library/ComicAppDelegate.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/UserDefaults.h"

using namespace vlm;

namespace {

constexpr int kComics = 100000;

QString storePath() {
    const QByteArray path = qgetenv("VLM_LIBRARYWINDOW_BENCH_FILE");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("vlm_librarywindow_bench.sqlstore"))
                          : QString::fromUtf8(path);
}

struct Stack {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
};

Stack open(const QString& path) {
    Stack s;
    s.coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    Error e;
    if (!s.coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &e)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.describe()));
        std::exit(1);
    }
    s.context = std::make_unique<ManagedObjectContext>(s.coordinator);
    return s;
}

void saveOrDie(ManagedObjectContext& c) {
    Error e;
    if (!c.save(&e)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.describe()));
        std::exit(1);
    }
}

const QString& library() {
    static const QString path = [] {
        const QString p = storePath();
        Error e;
        auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(p, &e);
        if (metadata && metadata->value("benchComplete") == "yes") return p;
        QFile::remove(p);
        std::fprintf(stderr, "generating %d comics in %s ...\n", kComics, qPrintable(p));
        Stack s = open(p);
        ManagedObjectContext& c = *s.context;
        auto records = [&c](const char* entity, const char* stem, int n) {
            QVariantList out;
            for (int i = 0; i < n; ++i) {
                ManagedObject* o = c.insertNewObject(QString::fromLatin1(entity));
                o->setValueForKey("name", QStringLiteral("%1 %2").arg(QLatin1String(stem)).arg(i));
                out << o->selfValue();
            }
            return out;
        };
        const QVariantList series = records("Series", "Series", 1000);
        const QVariantList publishers = records("Publisher", "Publisher", 50);
        const QVariantList genres = records("Genre", "Genre", 20);
        for (int i = 0; i < kComics; ++i) {
            ManagedObject* comic = c.insertNewObject("ComicBook");
            comic->setValueForKey("title", QStringLiteral("%1 %2").arg(i % 7 ? "Adventures" : "Chronicles").arg(i));
            comic->setValueForKey("issueLabel", QString::number(i % 120));
            comic->setValueForKey("rating", i % 6);
            comic->setValueForKey("series", series[i % series.size()]);
            comic->setValueForKey("publisher", publishers[i % publishers.size()]);
            comic->setValueForKey("genre", genres[i % genres.size()]);
            comic->setValueForKey("docInfo", c.insertNewObject("ComicDocInfo")->selfValue());
            if (i % 10000 == 9999) saveOrDie(c);
        }
        QVariantMap m = s.coordinator->metadata();
        m.insert("benchComplete", "yes");
        s.coordinator->setMetadata(m);
        saveOrDie(c);
        return p;
    }();
    return path;
}

struct Window {
    Window() : layout(dir.filePath("layout.conf")), values(layout) { registerDefaultSettings(values); }
    QTemporaryDir dir;
    UserDefaults layout;
    UserDefaultsController values;
    ComicAppDelegate delegate;
    Stack stack;
    std::unique_ptr<LibraryWindowController> controller;

    void openAndShow() {
        stack = open(library());
        controller = std::make_unique<LibraryWindowController>(delegate, *stack.context, layout, values);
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
    library();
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
    const QString text = QStringLiteral("Chronicles 1");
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
        field->setText(QStringLiteral("Chronicles %1").arg(i++ % 9));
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
