// The library window's speed aims in one run, on the generated library
// (BenchLibrary.h: 100,000 comics with 3 credits and 2 tags each, 5,000
// series, 2 million pages, 50 reading lists of 200), offscreen.
//
// Every row is one measured step, run once, in this order; its time is the
// step's own, "aim_ms" the aim it is held to and "met" whether it met it
// (memory rows: "MB" and "aim_MB").
// A session is a new coordinator and main context with the filter chain
// over them, as the library window has them, so "first" steps load what
// they need from the store:
//
// Session "lists": the library list (first: the fetch of every comic and
// the default sort), a reading list, the library list again, a tags smart
// list (first and again); the three browser columns; header-click sorts by
// title, series, rating and pages with no rows, every row and 50,000 rows
// selected, the selection kept; select all. Then the comics table over the
// chain (1280 x 800, every column shown): what the model and the table add
// to a list switch, the longest paint of the viewport while scrolling, the
// same header clicks until the table has painted them with the selection,
// and a rating set on 50,000 selected comics as one undo step.
//
// One session per search scope: a search of 1, 2 and 3 characters typed
// one after the other ("first": the first of them loads what the scope
// reads), the search cleared, and the same three again. A search is timed
// from the end of the typing pause to the comics link's arranged objects.
//
// Session "smart lists": a persons and a location smart list and a bookmark
// rule that every page answers, each first (loading what its rule reads) and
// again.
//
// The last row gives the process's peak resident memory. VLM_BENCH_DETAIL
// set prints the parts of the header clicks and of the rating.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>
#include <functional>

#include "BenchLibrary.h"
#include "BenchTable.h"
#include "library/LibraryGenerator.h"
#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicSearchScope.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "platform/ArrayController.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UndoManager.h"

using namespace vlm;
using namespace vlm::bench;

namespace {

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "libraryaims_bench: %s\n", what);
    std::exit(1);
}

// The store comes before the chain that is made over it.
struct GeneratedStore {
    std::unique_ptr<OpenLibrary> library = openGeneratedStore();
};

struct Session : GeneratedStore, ShownComics {
    Session() : ShownComics(*library->context) { library->context->setUndoManager(std::make_shared<UndoManager>()); }
    ManualGroup* readingList(int i) {
        auto lists = library->context->executeFetchRequest(
            FetchRequest(QStringLiteral("ManualGroup"),
                         Predicate::parse("name == %@", {LibraryGenerator::listNameOf(i)})));
        if (!lists || lists->empty()) die("no reading list");
        return dynamic_cast<ManualGroup*>(lists->front());
    }
    SmartGroup* tagsSmartList() {
        return smartList(QStringLiteral("Noir"), Predicate::parse("ANY tags.name LIKE[c] %@", {QStringLiteral("noir")}));
    }
    SmartGroup* smartList(const QString& name, const PredicatePtr& rule) {
        auto* list = library->context->insertNewObject<SmartGroup>(QStringLiteral("SmartGroup"));
        list->setName(name);
        list->setPriority(3000);
        list->setIsEditable(true);
        list->setPredicate(QVariant::fromValue(rule));
        return list;
    }
    double search(const QString& text) {
        chain.setSearchText(text);
        QElapsedTimer t;
        t.start();
        chain.updateLibraryPredicateFromSearchField();
        comics().arrangedObjects();
        return ms(t);
    }
};

// --- The run: steps registered in order -------------------------------------

struct Step {
    std::string name;
    double aim;  // ms; 0: no aim
    std::function<double()> run;
};
std::vector<Step>& steps() {
    static std::vector<Step> list;
    return list;
}
void step(std::string name, double aim, std::function<double()> run) {
    steps().push_back({std::move(name), aim, std::move(run)});
}

std::unique_ptr<Session>& listsSession() {
    static std::unique_ptr<Session> s;
    return s;
}
// Made here too when a filtered run skipped the row that makes it.
Session& lists() {
    if (!listsSession()) listsSession() = std::make_unique<Session>();
    return *listsSession();
}

// With VLM_BENCH_DETAIL: the comics link's pass that a browser choice leaves
// for the end of the turn (not part of the column's figure).
void printComicsPass(const char* after) {
    if (!qEnvironmentVariableIsSet("VLM_BENCH_DETAIL")) return;
    QElapsedTimer t;
    t.start();
    lists().comics().arrangedObjects();
    std::fprintf(stderr, "  after the %s column, the comics link: %.1f ms\n", after, ms(t));
}

const QStringList kTexts = {QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("man")};
const QStringList kSortColumns = {QStringLiteral("title"), QStringLiteral("series"), QStringLiteral("rating"),
                                  QStringLiteral("numPages")};

IndexSet fiftyThousandScattered(int rows) {
    IndexSet set;
    for (int row = 0, n = 0; row < rows && n < 50000; row += 2, ++n) set.add(row);
    return set;
}

// The selection before a sort: none, every row, 50,000 scattered rows.
IndexSet selectionOf(int kind, int rows) {
    if (kind == 0) return {};
    if (kind == 1) return IndexSet::fromRange(0, rows);
    return fiftyThousandScattered(rows);
}
const char* const kSelectionNames[] = {"no rows", "all rows", "50000 rows"};

// A header click on the chain alone: the new order and the kept selection.
double chainSort(const QString& column, int selection) {
    Session& s = lists();
    ArrayController& comics = s.comics();
    const IndexSet selected = selectionOf(selection, comics.count());
    comics.setSelectionIndexes(selected);
    s.settle();
    const bool reverse = !comics.sortDescriptors().isEmpty() &&
                         comics.sortDescriptors().first().keyPath() == comicTableColumn(column)->sortKey;
    QElapsedTimer t;
    t.start();
    comics.setSortDescriptors(*sortDescriptorsForHeaderClick(column, !reverse, false));
    comics.arrangedObjects();
    const qint64 kept = comics.selectionIndexes().count();
    const double took = ms(t);
    if (kept != selected.count()) die("a sort lost the selection");
    return took;
}

// The same through the table: clicked, arranged and painted with its selection.
double tableSort(const QString& column, int selection) {
    Session& s = lists();
    ArrayController& comics = s.comics();
    const IndexSet selected = selectionOf(selection, comics.count());
    comics.setSelectionIndexes(selected);
    s.settle();
    QElapsedTimer t;
    t.start();
    s.view->didClickTableColumn(s.model->columnOf(column));
    const double clicked = ms(t);
    QCoreApplication::processEvents();
    const double turn = ms(t);
    comics.arrangedObjects();
    s.view->viewport()->repaint();
    const double took = ms(t);
    if (qEnvironmentVariableIsSet("VLM_BENCH_DETAIL"))
        std::fprintf(stderr, "  header click %s: click %.1f, turn %.1f, painted %.1f ms\n", qPrintable(column), clicked,
                     turn, took);
    if (comics.selectionIndexes().count() != selected.count()) die("a header click lost the selection");
    return took;
}

void registerSteps() {
    // The lists session.
    step("lists/library list first", 300, [] {
        listsSession() = std::make_unique<Session>();
        return lists().apply(nullptr);
    });
    step("lists/reading list first", 300, [] { return lists().apply(lists().readingList(6)); });
    step("lists/library list again", 300, [] { return lists().apply(nullptr); });
    step("lists/reading list again", 300, [] { return lists().apply(lists().readingList(6)); });
    static SmartGroup* smart = nullptr;
    step("lists/tags smart list first", 500, [] {
        lists().apply(nullptr);
        smart = lists().tagsSmartList();
        lists().settle();
        return lists().apply(smart);
    });
    step("lists/tags smart list again", 150, [] {
        lists().apply(nullptr);
        return lists().apply(smart);
    });
    step("browser/genre column", 20, [] {
        lists().apply(nullptr);
        QElapsedTimer t;
        t.start();
        lists().chain.activateBrowserPane();
        const double took = ms(t);
        printComicsPass("genre");
        return took;
    });
    step("browser/publisher column", 20, [] {
        QElapsedTimer t;
        t.start();
        lists().chain.browserSelectRow(ComicFilterChain::GenreColumn, ComicFilterChain::FirstNamedRow);
        const double took = ms(t);
        printComicsPass("publisher");
        return took;
    });
    step("browser/series column", 20, [] {
        QElapsedTimer t;
        t.start();
        lists().chain.browserSelectRow(ComicFilterChain::PublisherColumn, ComicFilterChain::FirstNamedRow);
        const double took = ms(t);
        printComicsPass("series");
        lists().chain.deactivateBrowserPane();
        lists().settle();
        return took;
    });
    for (int selection = 0; selection < 3; ++selection)
        for (const QString& column : kSortColumns)
            step(QStringLiteral("sort/%1, %2").arg(column, kSelectionNames[selection]).toStdString(), 150,
                 [=] { return chainSort(column, selection); });
    step("select all", 30, [] {
        ArrayController& comics = lists().comics();
        comics.setSelectionIndexes({});
        lists().settle();
        QElapsedTimer t;
        t.start();
        comics.setSelectionIndexes(IndexSet::fromRange(0, comics.count()));
        comics.selectedObjects();
        return ms(t);
    });

    // The table over the same chain.
    static double bareSwitch = 0;
    step("table/list switch, chain alone", 0, [] {
        Session& s = lists();
        s.comics().setSelectionIndexes({});
        s.comics().setSortDescriptors(BuiltInGroups::defaultComicSortDescriptors());
        s.settle();
        double worst = 0;
        for (int round = 0; round < 3; ++round)
            for (Group* g : {static_cast<Group*>(s.readingList(6)), static_cast<Group*>(nullptr)}) {
                worst = std::max(worst, s.apply(g));
                s.settle();
            }
        bareSwitch = worst;
        return worst;
    });
    step("table/list switch, added by model and table", 20, [] {
        Session& s = lists();
        s.showTable();
        double worst = 0;
        for (int round = 0; round < 3; ++round)
            for (Group* g : {static_cast<Group*>(s.readingList(6)), static_cast<Group*>(nullptr)}) {
                worst = std::max(worst, s.apply(g));
                s.settle();
            }
        return std::max(0.0, worst - bareSwitch);
    });
    for (int selection = 0; selection < 2; ++selection)
        step(QStringLiteral("table/longest scroll paint, %1").arg(kSelectionNames[selection * 2]).toStdString(), 16,
             [=] {
                 Session& s = lists();
                 s.comics().setSelectionIndexes(selectionOf(selection * 2, s.comics().count()));
                 s.settle();
                 const ScrollPaint paint = scrollPaint(*s.view);
                 std::fprintf(stderr, "  scroll paint: mean %.1f ms, longest at frame %d of 120\n", paint.mean,
                              paint.longestFrame);
                 s.view->verticalScrollBar()->setValue(0);
                 return paint.longest;
             });
    for (int selection = 0; selection < 3; ++selection)
        for (const QString& column : kSortColumns)
            step(QStringLiteral("table/header click %1, %2").arg(column, kSelectionNames[selection]).toStdString(),
                 150, [=] { return tableSort(column, selection); });
    step("table/rating on 50000 selected comics", 200, [] {
        Session& s = lists();
        UndoManager& undo = *s.library->context->undoManager();
        s.comics().setSortDescriptors(BuiltInGroups::defaultComicSortDescriptors());
        s.comics().setSelectionIndexes(IndexSet::fromRange(0, 50000));
        s.settle();
        double worst = 0;
        for (int rating = 1; rating <= 3; ++rating) {
            undo.removeAllActions();
            QElapsedTimer t;
            t.start();
            s.view->setRatingOfRows(IndexSet::fromRange(0, 50000), rating);
            const double set = ms(t);
            QCoreApplication::processEvents();
            const double notices = ms(t) - set;
            s.view->viewport()->repaint();
            worst = std::max(worst, ms(t));
            if (qEnvironmentVariableIsSet("VLM_BENCH_DETAIL"))
                std::fprintf(stderr, "  rating %d: set %.1f ms, the turn's end %.1f ms, painted at %.1f ms\n", rating,
                             set, notices, ms(t));
            if (!undo.canUndo()) die("no undo step");
            undo.undo();
            if (undo.canUndo()) die("more than one undo step");
            undo.redo();
        }
        return worst;
    });
    step("lists/resident memory at the end, MB", 400, [] {
        lists().settle();
        return residentMegabytes();
    });
    step("lists/session closed", 0, [] {
        listsSession().reset();
        releaseFreedMemory();
        return 0.0;
    });

    // One session per scope.
    for (const SearchScopeItem& item : searchScopeItems()) {
        const SearchScope scope = item.scope;
        const std::string name = item.name.toStdString();
        const bool toMany = scope == SearchScope::All || scope == SearchScope::Person || scope == SearchScope::Tags;
        for (int pass = 0; pass < 2; ++pass)
            for (int n = 0; n < 3; ++n) {
                const double aim = pass == 0 && n == 0 && toMany ? 1000 : toMany ? 100 : 50;
                step("search " + name + (pass ? " again/" : " first/") + std::to_string(n + 1) + " characters", aim,
                     [=] {
                         if (pass == 0 && n == 0) {
                             listsSession() = std::make_unique<Session>();
                             lists().apply(nullptr);
                             lists().chain.setSearchScope(scope);
                         }
                         if (pass == 1 && n == 0) {
                             lists().search(QString());
                             lists().settle();
                         }
                         const double took = lists().search(kTexts[n]);
                         if (pass == 1 && n == 2) {
                             lists().search(QString());
                             std::fprintf(stderr, "  %s: resident %.0f MB\n", name.c_str(), residentMegabytes());
                             listsSession().reset();
                             releaseFreedMemory();
                         }
                         return took;
                     });
            }
    }
    // A session of its own for the smart lists whose rules read credits and
    // reading states, so that each first step loads what its rule reads.
    static SmartGroup* persons = nullptr;
    static SmartGroup* location = nullptr;
    step("smart lists/persons smart list first", 500, [] {
        listsSession() = std::make_unique<Session>();
        lists().apply(nullptr);
        persons = lists().smartList(QStringLiteral("Moore"),
                                    Predicate::parse("ANY credits.person LIKE[c] %@", {QStringLiteral("*moore*")}));
        location = lists().smartList(
            QStringLiteral("Folder 7"),
            Predicate::parse("docInfo.url BEGINSWITH[c] %@", {QStringLiteral("/home/reader/Comics/7/")}));
        lists().settle();
        return lists().apply(persons);
    });
    step("smart lists/persons smart list again", 150, [] {
        lists().apply(nullptr);
        return lists().apply(persons);
    });
    step("smart lists/location smart list first", 500, [] {
        lists().apply(nullptr);
        return lists().apply(location);
    });
    step("smart lists/location smart list again", 150, [] {
        lists().apply(nullptr);
        return lists().apply(location);
    });
    // Every comic with a page that has no bookmark named so: what the
    // bookmark rule "is not" asks of every page.
    static SmartGroup* bookmarks = nullptr;
    step("smart lists/bookmark rule through every page first", 500, [] {
        lists().apply(nullptr);
        bookmarks = lists().smartList(QStringLiteral("Not panel 5"), Predicate::parse("ANY pages.bookmark.name != %@",
                                                                                     {QStringLiteral("Panel 5")}));
        lists().settle();
        return lists().apply(bookmarks);
    });
    step("smart lists/bookmark rule through every page again", 150, [] {
        lists().apply(nullptr);
        const double took = lists().apply(bookmarks);
        listsSession().reset();
        releaseFreedMemory();
        return took;
    });
    step("peak resident memory, MB", 400, [] { return peakResidentMegabytes(); });

    for (const Step& s : steps()) {
        benchmark::RegisterBenchmark(s.name.c_str(), [&s](benchmark::State& state) {
            double figure = 0;
            const bool memory = s.name.ends_with(", MB");
            for (auto _ : state) {
                figure = s.run();
                state.SetIterationTime(memory ? 0 : figure / 1000.0);
            }
            state.counters[memory ? "aim_MB" : "aim_ms"] = s.aim;
            if (memory) state.counters["MB"] = figure;
            if (s.aim > 0) state.counters["met"] = figure <= s.aim ? 1 : 0;
        })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LibraryModel::registerModel();
    generatedLibraryPath();  // written once, outside the timings
    registerSteps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
