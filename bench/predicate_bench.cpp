// Filtering and sorting a library-sized list of records in memory: a
// three-clause search predicate over 100,000 records with a to-one and a
// to-many link each, and the numeric-aware sort by title.
#include "platform/KeyValue.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <random>
#include <vector>

using namespace vlm;

namespace {

constexpr int kRecords = 100000;

struct Library {
    // Holds a shared pointer to each record made, so the records live as long as the Library,
    // whatever the variants in the lists keep alive themselves.
    std::vector<std::shared_ptr<KeyValueDictionary>> owned;  // series, tags and comics
    QVariantList comics;
    QVariantList dictionaries;  // the same comics as plain dictionaries
};

const Library& library() {
    static const Library lib = [] {
        Library l;
        // The fixed seed keeps the records the same between runs. Draws are taken in sequence, so
        // adding or removing one changes the records after it and makes new figures hard to
        // compare with old ones.
        std::mt19937 random(42);
        const QStringList words = {"Batman", "Saga", "Watchmen", "Sandman", "Maus", "Akira", "Hellboy",
                                   "Bone", "Fables", "Preacher", "Y", "Locke", "Monstress", "Paper", "Girls"};
        const QStringList tagNames = {"manga", "noir", "superhero", "horror", "humour", "western"};
        QVariantList series;
        // Names cycle through the 15 words: series 12 is "Monstress Vol. 12", and 33 of the 500
        // series carry that word.
        for (int s = 0; s < 500; ++s) {
            auto record = std::make_shared<KeyValueDictionary>(
                QVariantMap{{"name", words[s % words.size()] + QStringLiteral(" Vol. %1").arg(s)}});
            series.push_back(objectValue(record));
            l.owned.push_back(record);
        }
        for (int i = 0; i < kRecords; ++i) {
            QVariantList tags;
            QVariantList tagMaps;
            // A comic gets 0, 1 or 2 tags, and the same name can come up twice. Tag records are
            // made afresh for each comic, whereas series records are shared.
            const int tagCount = int(random() % 3);
            for (int t = 0; t < tagCount; ++t) {
                const QString name = tagNames[random() % tagNames.size()];
                auto tag = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", name}});
                tags.push_back(objectValue(tag));
                tagMaps.push_back(QVariantMap{{"name", name}});
                l.owned.push_back(tag);
            }
            // 15 words and 400 numbers allow only 6,000 titles for 100,000 comics, so many comics
            // share a title and a sort by title alone leaves long runs of ties.
            const QString title = words[random() % words.size()] + QStringLiteral(" #%1").arg(random() % 400);
            const QVariant s = series[random() % series.size()];
            const qint64 readingCount = qint64(random() % 4);
            auto comic = std::make_shared<KeyValueDictionary>(QVariantMap{
                {"title", title}, {"series", s}, {"tags", tags}, {"readingCount", readingCount}});
            l.comics.push_back(objectValue(comic));
            l.owned.push_back(comic);
            // Built from the same draws and in the same order as the record above, with the series
            // link replaced by a map holding its name. Keep the two in step: the filter benchmarks
            // compare like with like only while both lists carry equal values.
            l.dictionaries.push_back(QVariantMap{
                {"title", title},
                {"series", QVariantMap{{"name", objectFromValue(s)->valueForKey("name")}}},
                {"tags", tagMaps},
                {"readingCount", readingCount}});
        }
        return l;
    }();
    return lib;
}

// The arguments fill the %@ markers from left to right. [c] ignores case, so "preach" finds
// "Preacher #12", and the stars let LIKE match "western" from its middle.
PredicatePtr searchPredicate() {
    // The "All"-style search with a text that few records hold.
    return Predicate::parse(
        "(title contains[c] %@) OR (ANY tags.name LIKE[c] %@) OR (series.name contains[c] %@)",
        {"preach", "*west*", "monstress"});
}

// Parses the predicate once before the loop, so the time is that of evaluation alone.
void filter(benchmark::State& state, const QVariantList& objects) {
    const PredicatePtr p = searchPredicate();
    qsizetype kept = 0;
    for (auto _ : state) {
        // Reset on each pass so that the counter reports the matches of one pass, not a sum that
        // grows with the iterations.
        kept = 0;
        for (const QVariant& object : objects)
            if (p->evaluate(object)) ++kept;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = double(kept);
    state.counters["records"] = double(objects.size());
}

void BM_FilterRecords(benchmark::State& state) { filter(state, library().comics); }
void BM_FilterDictionaries(benchmark::State& state) { filter(state, library().dictionaries); }

void BM_SortByTitleNumerically(benchmark::State& state) {
    const QVector<SortDescriptor> byTitle{SortDescriptor("title", true, "compareNumerically:")};
    for (auto _ : state) {
        // Sorting works in place, so each pass needs a fresh unsorted list. The assignment only
        // shares the data; the real copy of the list is made when the sort first writes to it, and
        // so counts in the time.
        QVariantList copy = library().comics;
        SortDescriptor::sort(copy, byTitle);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["records"] = double(library().comics.size());
}

// The series name is consulted only between equal titles, which this library has plenty of, so the
// second key adds real work over the sort by title alone.
void BM_SortDefaultOrder(benchmark::State& state) {
    // Title, then series name, both numeric-aware: the library's default order.
    const QVector<SortDescriptor> order{SortDescriptor("title", true, "compareNumerically:"),
                                        SortDescriptor("series.name", true, "compareNumerically:")};
    for (auto _ : state) {
        QVariantList copy = library().comics;
        SortDescriptor::sort(copy, order);
        benchmark::DoNotOptimize(copy);
    }
}

// Covers both reading the format text and putting in the three arguments; no record is evaluated.
void BM_ParseSearchPredicate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(searchPredicate());
}

}  // namespace

// Registration happens before main runs, but the functions are called only from
// RunSpecifiedBenchmarks, by which time main has built the library.
BENCHMARK(BM_FilterRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDictionaries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByTitleNumerically)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDefaultOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSearchPredicate)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    library();  // built once, outside the timings
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
