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
// - SmartList_First / SmartList_Again: a smart list selected in the source
//   list, up to the table's repaint: first in a window just opened (the
//   library list shown), again after another list was shown. One rule each:
//   rating, tags, persons, bookmarks (answered from the Bookmark records),
//   location (the recorded path), and the built-in "Recently Added".
//   Aims: first <= 500 ms, again <= 150 ms.
// - ReadingList: a reading list of 200 comics selected after the library list.
// - ReadingOrderBeforeLibraryWindow: the order a reading window opened
//   before the library window steps through, made once on the main thread
//   after its first page is on screen: the library list's comics in its
//   stored sort, on a store just opened (nothing fetched yet).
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
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/LibraryReadingNavigator.h"
#include "librarywindow/window/LibraryWindowLists.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocumentController.h"

using namespace vlm;

namespace {

void addBuiltInLists(ManagedObjectContext& context) {
    auto* all = context.insertNewObject<ManualGroup>(QStringLiteral("ManualGroup"));
    all->setName(QStringLiteral("Library"));
    all->setPriority(Group::kLibraryPriority);
    all->setIsDefault(true);
    all->setIsEditable(false);
    auto* recent = context.insertNewObject<SmartGroup>(QStringLiteral("SmartGroup"));
    recent->setName(QStringLiteral("Recently Added"));
    recent->setPriority(Group::kBuiltInSmartListPriority);
    recent->setIsDefault(true);
    recent->setIsEditable(false);
    recent->setPredicate(QVariant::fromValue(BuiltInGroups::recentlyAddedPredicate(
        QDateTime::currentDateTime().addSecs(-BuiltInGroups::kCreationSpanSeconds))));
    recent->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor(QStringLiteral("dateAdded"), false)});
    context.processPendingChanges();
}

struct Window {
    Window() : layout(dir.filePath("layout.conf")), values(layout) { registerDefaultSettings(values); }
    QTemporaryDir dir;
    UserDefaults layout;
    UserDefaultsController values;
    ComicAppDelegate delegate;
    std::unique_ptr<bench::OpenLibrary> library;
    std::unique_ptr<LibraryWindowController> controller;

    // `withBuiltInLists`: the library list and "Recently Added", as start-up
    // adds them to a library that lacks them (here not saved: the
    // benchmark library stays as it was written).
    void openAndShow(bool withBuiltInLists = false) {
        library = bench::openGeneratedStore();
        if (withBuiltInLists) addBuiltInLists(*library->context);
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
        made->openAndShow(true);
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

// --- Lists -------------------------------------------------------------------

PredicatePtr ratingRule() { return Predicate::parse("rating >= 4"); }
PredicatePtr tagsRule() { return Predicate::parse("ANY tags.name LIKE[c] %@", {QStringLiteral("noir")}); }
PredicatePtr personsRule() { return Predicate::parse("ANY credits.person LIKE[c] %@", {QStringLiteral("*moore*")}); }
PredicatePtr bookmarkRule() { return Predicate::parse("ANY pages.bookmark.name LIKE[c] %@", {QStringLiteral("*panel 5*")}); }
PredicatePtr locationRule() {
    return Predicate::parse("docInfo.url BEGINSWITH[c] %@", {QStringLiteral("/home/reader/Comics/7/")});
}
// Null: the built-in "Recently Added".
PredicatePtr recentlyAdded() { return nullptr; }

VLMSourceListManager& manager(Window& w) { return w.controller->lists().sourceListManager(); }

Group* libraryList(Window& w) {
    for (const SourceListRow& row : manager(w).rows())
        if (row.group && row.group->priority() == Group::kLibraryPriority) return row.group;
    return nullptr;
}

// The list of `rule`, made once per window (not saved).
Group* smartList(Window& w, PredicatePtr (*rule)()) {
    const PredicatePtr p = rule();
    if (!p) {
        for (const SourceListRow& row : manager(w).rows())
            if (row.group && row.group->priority() == Group::kBuiltInSmartListPriority) return row.group;
        return nullptr;
    }
    const QString name = QStringLiteral("bench %1").arg(p->format());
    for (const SourceListRow& row : manager(w).rows())
        if (row.group && row.group->name() == name) return row.group;
    Group* list = GroupCommands(*w.library->context).doAddSmartList(name, p, std::nullopt);
    manager(w).reloadGroups();
    return list;
}

// Selects the list as a click would, and waits for the table's repaint.
int show(Window& w, Group* list) {
    manager(w).selectGroup(list);
    const int shown = w.controller->chain().oComicsController().count();
    w.controller->oDatabaseTableView()->viewport()->repaint();
    return shown;
}

void BM_SmartList_First(benchmark::State& state, PredicatePtr (*rule)()) {
    bench::generatedLibraryPath();
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        w.openAndShow(true);
        w.controller->chain().oComicsController().count();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Group* list = smartList(w, rule);
        state.ResumeTiming();
        state.counters["shown"] = show(w, list);
        state.PauseTiming();
        w.controller.reset();
        w.library.reset();
        state.ResumeTiming();
    }
}

void BM_SmartList_Again(benchmark::State& state, PredicatePtr (*rule)()) {
    Window& w = shared();
    Group* list = smartList(w, rule);
    show(w, list);
    for (auto _ : state) {
        state.PauseTiming();
        show(w, libraryList(w));
        state.ResumeTiming();
        state.counters["shown"] = show(w, list);
    }
}

#define SMART_LIST(name, rule)                                                                                    \
    BENCHMARK_CAPTURE(BM_SmartList_First, name, rule)->Unit(benchmark::kMillisecond)->Iterations(1);             \
    BENCHMARK_CAPTURE(BM_SmartList_Again, name, rule)->Unit(benchmark::kMillisecond)->Iterations(5)
SMART_LIST(rating, ratingRule);
SMART_LIST(tags, tagsRule);
SMART_LIST(persons, personsRule);
SMART_LIST(bookmarks, bookmarkRule);
SMART_LIST(location, locationRule);
SMART_LIST(recently_added, recentlyAdded);

void BM_ReadingList(benchmark::State& state) {
    Window& w = shared();
    Group* list = nullptr;
    for (const SourceListRow& row : manager(w).rows())
        if (row.group && row.group->priority() == Group::kReadingListPriority) list = row.group;
    for (auto _ : state) {
        state.PauseTiming();
        show(w, libraryList(w));
        state.ResumeTiming();
        state.counters["shown"] = show(w, list);
    }
}
BENCHMARK(BM_ReadingList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadingOrderBeforeLibraryWindow(benchmark::State& state) {
    bench::generatedLibraryPath();
    for (auto _ : state) {
        state.PauseTiming();
        auto library = bench::openGeneratedStore();
        addBuiltInLists(*library->context);
        QTemporaryDir dir;
        UserDefaults layout(dir.filePath("layout.conf"));
        ComicDocumentController documents;
        auto navigator = std::make_unique<LibraryReadingNavigator>(*library->context, documents, layout);
        state.ResumeTiming();
        state.counters["comics"] = double(navigator->arrangedComics().size());
        state.PauseTiming();
        navigator.reset();
        library.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadingOrderBeforeLibraryWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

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
