// The object store at library size: 100,000 comics with 20 pages each (2
// million page rows), their reading states, reference records and 50 lists.
// Measures opening the store and fetching every comic, a three-clause filter
// in memory, the numeric sort by title, saving one changed comic, and the
// resident memory with all comics loaded and no page loaded.
//
// The library is generated once into a file in the temporary folder
// (VLM_STORE_BENCH_FILE overrides the path) and reused by later runs. The
// model is the benchmark's own comic-shaped one; the library's model can be
// measured instead by naming it in VLM_STORE_BENCH_MODEL, provided it has
// the entities and keys named in kKeys (the reading state's "url" may be a
// derived key there).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <cstdio>
#include <random>

#include "library/LibraryModel.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

using namespace vlm;

namespace {

// Both counts are part of the default file name in storePath(), so changing either makes a new
// library. A change to another constant here, or to the values generate() writes, leaves the name
// alone, and a finished file is reused until it is deleted.
constexpr int kComics = 100000;
constexpr int kPagesPerComic = 20;
constexpr int kLists = 50;
constexpr int kMembersPerList = 200;
// One save covers kBatch comics with their reading states and pages: 2,000 + 2,000 + 2,000 × 20 =
// 44,000 new objects held at once.
constexpr int kBatch = 2000;

// Entity and key names the benchmark uses, so that another model can stand in.
struct Keys {
    const char* comic = "ComicBook";
    const char* page = "ComicPage";
    const char* docInfo = "ComicDocInfo";
    const char* series = "Series";
    const char* publisher = "Publisher";
    const char* genre = "Genre";
    const char* list = "ManualGroup";
    const char* member = "ManualGroupMember";
} kKeys;

// Registers both models before the lookup, since VLM_STORE_BENCH_MODEL may name either. open()
// calls this each time, so the work is part of what BM_OpenAndFetchAllComics times.
std::shared_ptr<const ManagedObjectModel> benchModel() {
    ManagedObjectModel::registerModel("VLMStoreBench", [] {
        auto m = std::make_shared<ManagedObjectModel>("VLMStoreBench");
        m->addEntity("ComicBook")
            .addAttribute("title", AttributeType::String)
            .addAttribute("issueLabel", AttributeType::String)
            .addAttribute("volume", AttributeType::Integer32)
            .addAttribute("rating", AttributeType::Integer32, 0)
            .addAttribute("comments", AttributeType::String)
            .addAttribute("datePublished", AttributeType::Date)
            .addAttribute("dateAdded", AttributeType::Date)
            .addAttribute("lastReadingDate", AttributeType::Date)
            .addAttribute("readingCount", AttributeType::Integer32, 0)
            .addAttribute("archiveType", AttributeType::Integer32)
            .addAttribute("archiveSize", AttributeType::Integer64)
            .addAttribute("archiveUncompressedSize", AttributeType::Integer64)
            .addAttribute("status", AttributeType::Integer32, 0)
            .addToOne("series", "Series")
            .addToOne("publisher", "Publisher")
            .addToOne("genre", "Genre")
            .addToMany("pages", "ComicPage", "book", DeleteRule::Cascade)
            .addToOne("docInfo", "ComicDocInfo", "owner", DeleteRule::Cascade)
            .addToMany("manualGroupMembers", "ManualGroupMember", "comicBook", DeleteRule::Cascade);
        m->addEntity("ComicPage")
            .addAttribute("name", AttributeType::String)
            .addAttribute("uncompressedSize", AttributeType::Integer64)
            .addAttribute("displayOrder", AttributeType::Integer32)
            .addAttribute("isHidden", AttributeType::Boolean, false)
            .addToOne("book", "ComicBook", "pages");
        m->addEntity("ComicDocInfo")
            .addAttribute("url", AttributeType::String)
            .addAttribute("pageMode", AttributeType::Integer32, 0)
            .addAttribute("scaleFactor", AttributeType::Float, 1.0)
            .addToOne("owner", "ComicBook", "docInfo");
        for (const char* name : {"Series", "Publisher", "Genre"})
            m->addEntity(name).addAttribute("name", AttributeType::String).addAttribute("isDefault", AttributeType::Boolean, false);
        m->addEntity("Group").setAbstract(true).addAttribute("name", AttributeType::String);
        m->addEntity("ManualGroup").setParent("Group").addToMany("members", "ManualGroupMember", "group", DeleteRule::Cascade);
        m->addEntity("ManualGroupMember")
            .addAttribute("displayOrder", AttributeType::Integer32)
            .addToOne("comicBook", "ComicBook", "manualGroupMembers")
            .addToOne("group", "ManualGroup", "members");
        return m;
    });
    LibraryModel::registerModel();
    const QByteArray name = qgetenv("VLM_STORE_BENCH_MODEL");
    Error e;
    auto model =
        ManagedObjectModel::modelNamed(name.isEmpty() ? QStringLiteral("VLMStoreBench") : QString::fromUtf8(name), &e);
    if (!model) {
        std::fprintf(stderr, "%s\n", qPrintable(e.describe()));
        std::exit(1);
    }
    return model;
}

QString storePath() {
    const QByteArray path = qgetenv("VLM_STORE_BENCH_FILE");
    if (!path.isEmpty()) return QString::fromUtf8(path);
    return QDir::temp().filePath(QStringLiteral("vlm_store_bench_%1x%2.sqlite").arg(kComics).arg(kPagesPerComic));
}

// Members are destroyed in reverse order, so the context goes before the coordinator it was made
// with. Keep them declared in this order.
struct Stack {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
};

Stack open(const QString& path) {
    Stack s;
    s.coordinator = std::make_shared<PersistentStoreCoordinator>(benchModel());
    Error e;
    if (!s.coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &e)) {
        std::fprintf(stderr, "cannot open the benchmark store: %s\n", qPrintable(e.describe()));
        std::exit(1);
    }
    s.context = std::make_unique<ManagedObjectContext>(s.coordinator);
    return s;
}

// Ends the process on failure, so no benchmark reports timings from a save that did not happen.
// During generation this leaves the store without its benchComplete mark, and library() builds it
// again on the next run.
void saveOrDie(ManagedObjectContext& c) {
    Error e;
    if (!c.save(&e)) {
        std::fprintf(stderr, "cannot save the benchmark store: %s\n", qPrintable(e.describe()));
        std::exit(1);
    }
}

// Builds the library in batches, dropping each batch's objects after saving.
void generate(const QString& path) {
    // Whatever is at path is deleted first, including a file named by VLM_STORE_BENCH_FILE that
    // lacks the benchComplete mark.
    QFile::remove(path);
    Stack s = open(path);
    auto& c = *s.context;
    // The fixed seed gives every generated library the same numbers. Each comic draws three in
    // order, rating, archiveSize and archiveUncompressedSize, so adding or moving a draw changes
    // the values that follow.
    std::mt19937 random(7);
    // Makes n named objects and returns their IDs, because the pointers in made are of no use
    // after the c.reset() below, while an ID can be turned back into an object with objectWithID.
    auto referenceIDs = [&](const char* entity, int n, const char* stem) {
        std::vector<ManagedObject*> made;
        for (int i = 0; i < n; ++i) {
            ManagedObject* o = c.insertNewObject(entity);
            o->setValueForKey("name", QStringLiteral("%1 %2").arg(stem).arg(i));
            made.push_back(o);
        }
        saveOrDie(c);
        std::vector<ManagedObjectID> ids;
        for (auto* o : made) ids.push_back(o->objectID());
        return ids;
    };
    const auto series = referenceIDs(kKeys.series, 2000, "Series");
    const auto publishers = referenceIDs(kKeys.publisher, 100, "Publisher");
    const auto genres = referenceIDs(kKeys.genre, 30, "Genre");
    const auto lists = referenceIDs(kKeys.list, kLists, "List");
    c.reset();
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1262304000, QTimeZone::utc());
    std::vector<ManagedObjectID> memberComics;
    for (int i = 0; i < kComics; ++i) {
        ManagedObject* comic = c.insertNewObject(kKeys.comic);
        // The numbers repeat, so the sort meets equal titles: comics 8 and 5008 are both
        // "Adventures 8", while 5005, a multiple of 7, is "Chronicles 5".
        comic->setValueForKey("title", QStringLiteral("%1 %2").arg(i % 7 ? "Adventures" : "Chronicles").arg(i % 5000));
        comic->setValueForKey("issueLabel", QString::number(i % 120));
        comic->setValueForKey("volume", i % 12);
        comic->setValueForKey("rating", int(random() % 6));
        comic->setValueForKey("comments", QStringLiteral("Generated comic number %1.").arg(i));
        comic->setValueForKey("dateAdded", base.addSecs(i * 60));
        comic->setValueForKey("datePublished", base.addDays(-(i % 3000)));
        comic->setValueForKey("archiveType", i % 4);
        comic->setValueForKey("archiveSize", qint64(20000000 + (random() % 50000000)));
        comic->setValueForKey("archiveUncompressedSize", qint64(20000000 + (random() % 50000000)));
        // Series are dealt out in turn: comic 2001 gets series[1], and each of the 2,000 ends up
        // with 50 comics. The lookup by ID is repeated because the reset after a batch drops the
        // objects found earlier.
        comic->setValueForKey("series", objectValue(c.objectWithID(series[size_t(i) % series.size()])));
        comic->setValueForKey("publisher", objectValue(c.objectWithID(publishers[size_t(i) % publishers.size()])));
        comic->setValueForKey("genre", objectValue(c.objectWithID(genres[size_t(i) % genres.size()])));
        ManagedObject* info = c.insertNewObject(kKeys.docInfo);
        // The comic number makes every url unique, so a predicate on docInfo.url can match at most
        // one comic. Comic 12345 gets /home/reader/Comics/45/comic-12345.cbz.
        info->setValueForKey("url", QStringLiteral("/home/reader/Comics/%1/comic-%2.cbz").arg(i % 100).arg(i));
        comic->setValueForKey("docInfo", objectValue(info));
        for (int p = 1; p <= kPagesPerComic; ++p) {
            ManagedObject* page = c.insertNewObject(kKeys.page);
            page->setValueForKey("name", QStringLiteral("page%1.jpg").arg(p, 3, 10, QChar('0')));
            page->setValueForKey("uncompressedSize", qint64(500000 + p));
            page->setValueForKey("displayOrder", p);
            page->setValueForKey("book", objectValue(comic));
        }
        if ((i + 1) % kBatch == 0) {
            saveOrDie(c);
            // List members come from the first comics saved: 50 × 200 = 10,000 are needed, which
            // five batches supply, and later batches skip the scan. The context also holds pages
            // and reading states, hence the entity test. This has to run between the save and the
            // reset.
            if (memberComics.size() < size_t(kLists * kMembersPerList)) {
                for (auto* o : c.registeredObjects())
                    if (o->entity()->name() == kKeys.comic && memberComics.size() < size_t(kLists * kMembersPerList))
                        memberComics.push_back(o->objectID());
            }
            c.reset();
        }
    }
    // Saves a last partial batch. With 100,000 comics in batches of 2,000 nothing is left over,
    // but other counts may leave some.
    saveOrDie(c);
    c.reset();
    for (int l = 0; l < kLists; ++l) {
        ManagedObject* list = c.objectWithID(lists[size_t(l)]);
        // List l takes the slice starting at l × 200, so list 3 holds memberComics[600] to [799]
        // and no slot is used twice. The size test leaves later lists short or empty when fewer
        // comics were collected.
        for (int m = 0; m < kMembersPerList && size_t(l * kMembersPerList + m) < memberComics.size(); ++m) {
            ManagedObject* member = c.insertNewObject(kKeys.member);
            member->setValueForKey("displayOrder", m + 1);
            member->setValueForKey("group", objectValue(list));
            member->setValueForKey("comicBook", objectValue(c.objectWithID(memberComics[size_t(l * kMembersPerList + m)])));
        }
    }
    saveOrDie(c);
}

// Finds or generates the library once per process. The benchmarks call this, directly or through
// loaded(), before their loops, so generation is not timed.
const QString& library() {
    static const QString path = [] {
        const QString p = storePath();
        Error e;
        auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(p, &e);
        if (!metadata || metadata->value("benchComplete") != "yes") {
            std::fprintf(stderr, "generating %d comics with %d pages each in %s ...\n", kComics, kPagesPerComic,
                         qPrintable(p));
            generate(p);
            // The mark is written only after generate() has returned with its saves done, so a run
            // stopped halfway does not pass as complete. This save has no changed objects; it is
            // there to write the metadata.
            Stack s = open(p);
            QVariantMap m = s.coordinator->metadata();
            m.insert("benchComplete", "yes");
            s.coordinator->setMetadata(m);
            saveOrDie(*s.context);
        }
        return p;
    }();
    return path;
}

// Parses the VmRSS line of Linux's /proc: "VmRSS: 204800 kB" loses its six-character label, and
// the first word is divided by 1024 to give 200. Returns 0 when the file or the line is missing.
double residentMegabytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The loaded library the in-memory benchmarks share.
struct Loaded {
    // The objects that comics and values refer to belong to this stack's context, so it must not
    // be reset while they are in use.
    Stack stack;
    std::vector<ManagedObject*> comics;
    QVariantList values;
    double rssBefore = 0, rssAfter = 0;
};

// library() comes before the first memory reading, so generating the store does not fall between
// the two. The second reading includes the values list as well as the fetched objects.
Loaded& loaded() {
    static Loaded l = [] {
        Loaded x;
        const QString& path = library();
        x.rssBefore = residentMegabytes();
        x.stack = open(path);
        x.comics = *x.stack.context->executeFetchRequest(FetchRequest(kKeys.comic));
        x.values = ManagedObjectContext::values(x.comics);
        x.rssAfter = residentMegabytes();
        return x;
    }();
    return l;
}

// Each pass opens a new stack with its own context, and taking it down at the end of the pass is
// timed too.
void BM_OpenAndFetchAllComics(benchmark::State& state) {
    const QString& path = library();
    size_t n = 0;
    for (auto _ : state) {
        Stack s = open(path);
        auto comics = s.context->executeFetchRequest(FetchRequest(kKeys.comic));
        n = comics->size();
        benchmark::DoNotOptimize(comics);
    }
    state.counters["comics"] = double(n);
}
BENCHMARK(BM_OpenAndFetchAllComics)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterThreeClausesInMemory(benchmark::State& state) {
    Loaded& l = loaded();
    ManagedObject* target = l.comics[l.comics.size() / 2];
    const QVariant size = target->valueForKey("archiveSize");
    const QVariant uncompressed = target->valueForKey("archiveUncompressedSize");
    const QVariant url = target->valueForKeyPath("docInfo.url");
    // Sizes and url come from the same comic, so the whole predicate holds for it. In the
    // generated library the url is unique, which makes the expected count 1.
    auto predicate = Predicate::parse(
        "((archiveUncompressedSize == %@) OR (archiveSize == %@)) AND (docInfo.url == %@)", {uncompressed, size, url});
    size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const QVariant& v : l.values) matches += predicate->evaluate(v);
    }
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_FilterThreeClausesInMemory)->Unit(benchmark::kMillisecond);

// The key reads a filter makes: two numbers of every comic.
void BM_ReadTwoKeysOfEveryComic(benchmark::State& state) {
    Loaded& l = loaded();
    const QString a = QStringLiteral("archiveUncompressedSize"), b = QStringLiteral("archiveSize");
    qint64 sum = 0;
    for (auto _ : state) {
        for (const QVariant& v : l.values)
            sum += valueForKeyPath(v, a).toLongLong() + valueForKeyPath(v, b).toLongLong();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ReadTwoKeysOfEveryComic)->Unit(benchmark::kMillisecond);

// Matching a file to its record: a fetch whose predicate pins a number, in a
// context that already holds every comic.
void BM_FetchMatchingRecord(benchmark::State& state) {
    Loaded& l = loaded();
    ManagedObject* target = l.comics[l.comics.size() / 3];
    FetchRequest request(kKeys.comic, Predicate::parse("(archiveSize == %@) AND (docInfo.url == %@)",
                                                       {target->valueForKey("archiveSize"),
                                                        target->valueForKeyPath("docInfo.url")}));
    size_t found = 0;
    for (auto _ : state) found = l.stack.context->executeFetchRequest(request)->size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FetchMatchingRecord)->Unit(benchmark::kMillisecond);

void BM_SortByTitleNumerically(benchmark::State& state) {
    Loaded& l = loaded();
    const QVector<SortDescriptor> order{SortDescriptor("title", true, "compareNumerically:")};
    for (auto _ : state) {
        // Sorting works in place, so each pass starts from a copy in the original order; sorting
        // l.values itself would hand later passes sorted input.
        QVariantList list = l.values;
        SortDescriptor::sort(list, order);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_SortByTitleNumerically)->Unit(benchmark::kMillisecond);

void BM_SaveOneChangedComic(benchmark::State& state) {
    Loaded& l = loaded();
    int i = 0;
    for (auto _ : state) {
        ManagedObject* comic = l.comics[size_t(i++ % 1000)];
        // (rating + 1) % 6 differs from the old rating, 5 going to 0, so each save has a real
        // change to write, and the change stays in the file for later runs. The index goes round
        // the first 1,000 comics, so the library needs at least that many.
        comic->setValueForKey("rating", (comic->valueForKey("rating").toInt() + 1) % 6);
        saveOrDie(*l.stack.context);
    }
}
BENCHMARK(BM_SaveOneChangedComic)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryWithAllComicsLoaded(benchmark::State& state) {
    Loaded& l = loaded();
    // Fetching comics is meant to leave their pages unloaded; this counts the page objects the
    // shared context holds.
    int pages = 0;
    for (auto* o : l.stack.context->registeredObjects()) pages += o->entity()->name() == kKeys.page;
    // The loop only satisfies the framework: the memory figures were taken in loaded(), whichever
    // benchmark called it first.
    for (auto _ : state) benchmark::DoNotOptimize(l.comics.size());
    state.counters["rss_MB"] = l.rssAfter;
    state.counters["loaded_by_fetch_MB"] = l.rssAfter - l.rssBefore;
    state.counters["pages_loaded"] = pages;
}
BENCHMARK(BM_ResidentMemoryWithAllComicsLoaded)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
