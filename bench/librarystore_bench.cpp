// The object store under the library window's filters and sorts, on the
// generated library (BenchLibrary.h: 100,000 comics with 3 credits, 2 tags
// and 20 pages each, 5,000 series, 50 reading lists of 200).
//
// "First" runs start from a new context holding every comic and nothing they
// lead to, as right after the library list was applied: they include loading
// the credits, tags, list memberships, pages or page counts the filter or
// sort needs. "Again" runs repeat the work on a context that has loaded it.
// Filters run in memory over the fetched comics, as the filter chain runs
// them; the fetch variants go through a fetch request. Every run reports the
// resident memory after it ("rss_MB") and the process's peak ("peak_MB");
// "First" runs also what their own context holds ("context_MB").
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "BenchLibrary.h"
#include "library/LibraryGenerator.h"
#include "platform/KeyValue.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

using namespace vlm;
using namespace vlm::bench;

namespace {

// The search predicates of the scope bar.
const QString kAllScope = QStringLiteral(
    "(comments contains[c] %@) OR (ANY credits.person LIKE[c] %@) OR (publisher.name contains[c] %@) OR "
    "(series.name contains[c] %@) OR (ANY tags.name LIKE[c] %@) OR (title contains[c] %@)");
const QStringList kSearchTexts = {QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("man")};

PredicatePtr allSearch(const QString& text) {
    const QString w = QStringLiteral("*%1*").arg(text);
    return Predicate::parse(kAllScope, {text, w, text, text, w, text});
}
PredicatePtr titleSearch(const QString& text) { return Predicate::parse("(title contains[c] %@)", {text}); }
// Smart lists of one rule each, as the rule translation makes them.
PredicatePtr tagsRule() { return Predicate::parse("ANY tags.name LIKE[c] %@", {QStringLiteral("noir")}); }
PredicatePtr personsRule() { return Predicate::parse("ANY credits.person LIKE[c] %@", {QStringLiteral("*moore*")}); }
PredicatePtr listRule() {
    return Predicate::parse("ANY manualGroupMembers.group.name LIKE[c] %@", {LibraryGenerator::listNameOf(6)});
}
PredicatePtr bookmarkRule() { return Predicate::parse("ANY pages.bookmark.name LIKE[c] %@", {QStringLiteral("*panel 5*")}); }

// The filter chain's way: what the predicate reads loaded for all objects
// at once, then the objects that pass, in order.
QVariantList filterInMemory(OpenLibrary& library, const QVariantList& objects, const PredicatePtr& predicate) {
    library.context->prefetchKeyPaths(objects, predicate->keyPaths());
    QVariantList kept;
    for (const QVariant& object : objects)
        if (predicate->evaluate(object)) kept.push_back(object);
    return kept;
}

size_t fetchCount(OpenLibrary& library, const PredicatePtr& predicate) {
    return library.context->executeFetchRequest(FetchRequest(QStringLiteral("ComicBook"), predicate))->size();
}

void reportMemory(benchmark::State& state) {
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["peak_MB"] = peakResidentMegabytes();
}

// Runs `work` once per iteration on a new context; only `work` is timed.
// "context_MB": what the context holds after the work, all comics included.
template <typename Work>
void onNewContext(benchmark::State& state, Work work) {
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreedMemory();
        const double before = residentMegabytes();
        auto library = openGeneratedLibrary();
        state.ResumeTiming();
        const double n = double(work(*library));
        state.PauseTiming();
        state.counters["result"] = n;
        state.counters["context_MB"] = residentMegabytes() - before;
        reportMemory(state);
        library.reset();
        releaseFreedMemory();
        state.ResumeTiming();
    }
}

// The context the "Again" runs share: every comic loaded, and whatever the
// earlier runs loaded through them.
OpenLibrary& shared() {
    static std::unique_ptr<OpenLibrary> library = openGeneratedLibrary();
    return *library;
}

template <typename Work>
void again(benchmark::State& state, Work work) {
    OpenLibrary& library = shared();
    double n = double(work(library));  // loads what the work needs, untimed
    for (auto _ : state) n = double(work(library));
    state.counters["result"] = n;
    reportMemory(state);
}

// --- The library list and searches ------------------------------------------

void BM_OpenAndFetchAllComics(benchmark::State& state) {
    for (auto _ : state) {
        auto library = openGeneratedLibrary();
        state.PauseTiming();
        state.counters["result"] = double(library->comics.size());
        reportMemory(state);
        library.reset();
        releaseFreedMemory();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndFetchAllComics)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SearchAll_First(benchmark::State& state) {
    const PredicatePtr p = allSearch(kSearchTexts[state.range(0) - 1]);
    onNewContext(state, [&](OpenLibrary& l) { return filterInMemory(l, l.values, p).size(); });
}
BENCHMARK(BM_SearchAll_First)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchAll_Again(benchmark::State& state) {
    const PredicatePtr p = allSearch(kSearchTexts[state.range(0) - 1]);
    again(state, [&](OpenLibrary& l) { return filterInMemory(l, l.values, p).size(); });
}
BENCHMARK(BM_SearchAll_Again)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_SearchTitle_Again(benchmark::State& state) {
    const PredicatePtr p = titleSearch(kSearchTexts[state.range(0) - 1]);
    again(state, [&](OpenLibrary& l) { return filterInMemory(l, l.values, p).size(); });
}
BENCHMARK(BM_SearchTitle_Again)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_FetchSearchAll_First(benchmark::State& state) {
    const PredicatePtr p = allSearch(kSearchTexts[1]);
    onNewContext(state, [&](OpenLibrary& l) { return fetchCount(l, p); });
}
BENCHMARK(BM_FetchSearchAll_First)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FetchSearchAll_Again(benchmark::State& state) {
    const PredicatePtr p = allSearch(kSearchTexts[1]);
    again(state, [&](OpenLibrary& l) { return fetchCount(l, p); });
}
BENCHMARK(BM_FetchSearchAll_Again)->Unit(benchmark::kMillisecond);

// --- Smart lists and reading lists --------------------------------------------

// A smart list as the library window applies one: every comic, filtered by
// the list's predicate.
void BM_SmartList_First(benchmark::State& state, PredicatePtr (*rule)()) {
    const PredicatePtr p = rule();
    onNewContext(state, [&](OpenLibrary& l) { return filterInMemory(l, l.values, p).size(); });
}
void BM_SmartList_Again(benchmark::State& state, PredicatePtr (*rule)()) {
    const PredicatePtr p = rule();
    again(state, [&](OpenLibrary& l) { return filterInMemory(l, l.values, p).size(); });
}
#define SMART_LIST(name, rule)                                                                        \
    BENCHMARK_CAPTURE(BM_SmartList_First, name, rule)->Unit(benchmark::kMillisecond)->Iterations(1); \
    BENCHMARK_CAPTURE(BM_SmartList_Again, name, rule)->Unit(benchmark::kMillisecond)
SMART_LIST(tags, tagsRule);
SMART_LIST(persons, personsRule);
SMART_LIST(list_membership_rule, listRule);
SMART_LIST(bookmarks_through_pages, bookmarkRule);

// A reading list as the library window applies one: its members' comics,
// filtered by membership.
size_t applyReadingList(OpenLibrary& l) {
    auto lists = l.context->executeFetchRequest(FetchRequest(
        QStringLiteral("ManualGroup"), Predicate::parse("name == %@", {LibraryGenerator::listNameOf(6)})));
    const QVariant list = objectValue(lists->front());
    const QVariant comics = valueForKeyPath(list, QStringLiteral("members.comicBook"));
    const PredicatePtr p = Predicate::parse("(ANY manualGroupMembers.comicBook == SELF) AND (ANY manualGroupMembers.group == %@)", {list});
    return filterInMemory(l, comics.toList(), p).size();
}

void BM_ReadingList_First(benchmark::State& state) { onNewContext(state, applyReadingList); }
BENCHMARK(BM_ReadingList_First)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadingList_Again(benchmark::State& state) { again(state, applyReadingList); }
BENCHMARK(BM_ReadingList_Again)->Unit(benchmark::kMillisecond);

// --- The browser's columns ------------------------------------------------------

void distinct(benchmark::State& state, const char* key) {
    const QString path = QStringLiteral("@distinctUnionOfObjects.") + QLatin1String(key);
    again(state, [&](OpenLibrary& l) { return valueForKeyPath(QVariant(l.values), path).toList().size(); });
}
void BM_DistinctGenres(benchmark::State& state) { distinct(state, "genre"); }
void BM_DistinctPublishers(benchmark::State& state) { distinct(state, "publisher"); }
void BM_DistinctSeries(benchmark::State& state) { distinct(state, "series"); }
BENCHMARK(BM_DistinctGenres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctPublishers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctSeries)->Unit(benchmark::kMillisecond);

// --- Sorts -------------------------------------------------------------------------

// The library's default order and the orders a header click makes from it.
QVector<SortDescriptor> defaultOrder() {
    return {SortDescriptor("title", true, "compareNumerically:"), SortDescriptor("series.name", true, "compareNumerically:"),
            SortDescriptor("volume"), SortDescriptor("issueLabel", true, "compareNumerically:")};
}
QVector<SortDescriptor> headerClick(const SortDescriptor& first) {
    QVector<SortDescriptor> order{first};
    const QVector<SortDescriptor> d = defaultOrder();
    order += first.keyPath() == QLatin1String("title") ? d.mid(1) : d;
    return order;
}

size_t sortComics(OpenLibrary& l, const QVector<SortDescriptor>& order) {
    QStringList paths;
    for (const SortDescriptor& d : order) paths << d.keyPath();
    l.context->prefetchKeyPaths(l.values, paths);
    QVariantList list = l.values;
    SortDescriptor::sort(list, order);
    return size_t(list.size());
}

void BM_SortByNumPages_First(benchmark::State& state) {
    const QVector<SortDescriptor> order{SortDescriptor("numPages")};
    onNewContext(state, [&](OpenLibrary& l) { return sortComics(l, order); });
}
BENCHMARK(BM_SortByNumPages_First)->Unit(benchmark::kMillisecond)->Iterations(1);

struct NamedOrder {
    const char* name;
    QVector<SortDescriptor> order;
};
const std::vector<NamedOrder>& orders() {
    static const std::vector<NamedOrder> list = {
        {"numPages", {SortDescriptor("numPages")}},
        {"numPages header click", headerClick(SortDescriptor("numPages"))},
        {"rating", {SortDescriptor("rating")}},
        {"rating header click", headerClick(SortDescriptor("rating"))},
        {"title", {SortDescriptor("title", true, "compareNumerically:")}},
        {"title header click", headerClick(SortDescriptor("title", true, "compareNumerically:"))},
        {"dateAdded descending", {SortDescriptor("dateAdded", false)}},
    };
    return list;
}

void BM_Sort_Again(benchmark::State& state) {
    const NamedOrder& order = orders()[size_t(state.range(0))];
    state.SetLabel(order.name);
    again(state, [&](OpenLibrary& l) { return sortComics(l, order.order); });
}
BENCHMARK(BM_Sort_Again)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(shared().comics.size());
    reportMemory(state);
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    generatedLibraryPath();  // written once, outside the timings
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
