// Info editor timings on a library of 5,000 folder comics (one small page
// each) in a private home, the records saved and read back through a fresh
// context as the library window would hold them:
// - MultiEditorOpens: the multi-comic editor opening on all 5,000 (the
//   template from the common values, the panel's fields filled), for comics
//   that differ in everything (the common-value walks stop early) and for
//   comics that share title, series, tags and credits (every walk goes to
//   the end);
// - MultiEditorApplies: OK (the folders holding no record yet) with title, series, a running volume, a tag and a
//   credit ticked, on every comic, each one's record written into its
//   folder's extended attribute, with the undo step recorded;
//   "per_comic" is the time per comic; "and_undone" adds the undo of that
//   step (every record written again);
// - FolderRecordWrites: the file side of that alone (open the archive, read
//   its record, write one), so that Applies minus this is the library work;
// - ZipRecordWrite: one record written into a stored ZIP comic of 64 or
//   256 MB (the comment is rewritten with the whole file); the slope gives
//   the cost per gigabyte.
// Run a release build; "Time" is wall-clock time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "library/ComicBookUtils.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "library/Prompter.h"
#include "library/ScriptedProgressSession.h"
#include "librarywindow/logic/MultiComicInfoEditing.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"

using namespace vlm;

namespace {

constexpr int kComics = 5000;
namespace K = MultiComicKeys;

// Answers every alert with its first button, silently.
class QuietPrompter : public Prompter {
public:
    int runAlert(const Alert&) override { return 0; }
};

QByteArray tinyPng() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    QuietPrompter prompter;
    ScopedPrompter scope{&prompter};

    Fixture() {
        for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(var, home.filePath(QString::fromLatin1(var)).toUtf8());
        registerDefaultSettings(UserDefaultsController::shared());
        coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), home.filePath("lib.sqlstore"));
        ManagedObjectContext context(coordinator);
        const QByteArray page = tinyPng();
        const auto named = [&](const char* entity, const QString& name) {
            ManagedObject* r = context.insertNewObject(entity);
            r->setValueForKey("name", name);
            return r;
        };
        ManagedObject* writer = named("Role", "Writer");
        ManagedObject* artist = named("Role", "Artist");
        QList<ManagedObject*> series;
        for (int s = 0; s < 50; ++s) series << named("Series", QStringLiteral("Series %1").arg(s));
        named("Language", "English")->setValueForKey("isDefault", true);
        named("Country", "United States")->setValueForKey("isDefault", true);
        // Two sets over the same folders: "varied" comics differ in
        // everything, "shared" ones agree in everything.
        for (const char* group : {"varied", "shared"}) {
            const bool shared = qstrcmp(group, "shared") == 0;
            for (int i = 0; i < kComics; ++i) {
                const QString folder = home.filePath(QStringLiteral("comics/%1").arg(i, 4, 10, QLatin1Char('0')));
                if (!shared) {
                    QDir().mkpath(folder);
                    QFile f(folder + "/1.png");
                    f.open(QIODevice::WriteOnly);
                    f.write(page);
                }
                ManagedObject* comic = context.insertNewObject("ComicBook");
                ManagedObject* info = context.insertNewObject("ComicDocInfo");
                comic->setValueForKey("docInfo", info->selfValue());
                info->setValueForKey("url", folder);
                comic->setValueForKey("comments", QString::fromLatin1(group));
                comic->setValueForKey("title", shared ? QStringLiteral("Same") : QStringLiteral("Comic %1").arg(i));
                comic->setValueForKey("series", series[shared ? 0 : i % 50]->selfValue());
                comic->setValueForKey("volume", shared ? 1 : i);
                for (int t = 0; t < 3; ++t) {
                    ManagedObject* tag = context.insertNewObject("Tag");
                    tag->setValueForKey("name", shared ? QStringLiteral("tag %1").arg(t) : QStringLiteral("tag %1-%2").arg(i).arg(t));
                    comic->addObject("tags", tag);
                }
                for (ManagedObject* role : {writer, artist}) {
                    ManagedObject* credit = context.insertNewObject("Credit");
                    credit->setValueForKey("person", shared ? QStringLiteral("Person") : QStringLiteral("Person %1").arg(i));
                    credit->setValueForKey("role", role->selfValue());
                    comic->addObject("credits", credit);
                }
            }
        }
        context.save();
    }

    QString folder(int i) const { return home.filePath(QStringLiteral("comics/%1").arg(i, 4, 10, QLatin1Char('0'))); }

    // Every folder without a record, as before the first apply.
    void clearRecords() const {
        for (int i = 0; i < kComics; ++i) xattr::remove(folder(i), ZEPHArchiveMetadataAttribute);
    }

    // The comics of a group in a fresh context, as the library window holds them.
    QList<ManagedObject*> comics(ManagedObjectContext& context, const char* group) {
        FetchRequest request("ComicBook", Predicate::parse("comments == %@", {QString::fromLatin1(group)}),
                             {SortDescriptor("title", true, "compareNumerically:")});
        const auto found = context.executeFetchRequest(request);
        return found ? QList<ManagedObject*>(found->begin(), found->end()) : QList<ManagedObject*>();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void MultiEditorOpens(benchmark::State& state, const char* group) {
    Fixture& f = fixture();
    MultiComicInfoWindowController panel({{}, {}, [] { return std::make_unique<ScriptedProgressSession>(); }});
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<ManagedObjectContext>(f.coordinator);
        const QList<ManagedObject*> comics = f.comics(*context, group);
        state.ResumeTiming();
        panel.setComicsBeingEdited(comics);
        state.PauseTiming();
        panel.cancel();
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(MultiEditorOpens, varied, "varied")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(MultiEditorOpens, shared, "shared")->Unit(benchmark::kMillisecond)->Iterations(5);

void MultiEditorApplies(benchmark::State& state, bool undone) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearRecords();  // the library's records are the newer ones, as the store's were never stamped
        auto context = std::make_unique<ManagedObjectContext>(f.coordinator);
        context->setUndoManager(std::make_shared<UndoManager>());  // as the application's, recording the step
        const QList<ManagedObject*> comics = f.comics(*context, "varied");
        MultiComicInfoEditing editor({{}, [] { return std::make_unique<ScriptedProgressSession>(); }});
        editor.setComicsBeingEdited(comics);
        editor.setTitle("Applied");
        editor.setReferenceName(K::series, "Applied Series");
        editor.autoFill().setValueForKey(K::autoFillVolumeFlag, true);
        editor.autoFill().setValueForKey(K::autoFillVolumeStartNumber, 1);
        editor.renameTag(editor.addTag(), "applied");
        KeyValueCoding* credit = editor.addCredit();
        editor.setCreditPerson(credit, "Applier");
        editor.setCreditRole(credit, "Writer");
        state.ResumeTiming();
        const MultiComicApplyResult result = editor.okay();
        state.PauseTiming();
        if (result.applied != kComics) state.SkipWithError("not every comic was applied");
        if (undone) {
            state.ResumeTiming();
            context->undoManager()->undo();
            state.PauseTiming();
        }
        context.reset();  // the changes are dropped, never saved
        state.ResumeTiming();
    }
    state.counters["per_comic"] = benchmark::Counter(double(kComics), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(MultiEditorApplies, applied, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MultiEditorApplies, and_undone, true)->Unit(benchmark::kMillisecond)->Iterations(3);

void FolderRecordWrites(benchmark::State& state) {
    Fixture& f = fixture();
    const QString record = QStringLiteral(
        R"({"appID":"Vellumine/5","lastModified":"2020-01-01 00:00:00 +0000","ComicBookInfo/1.0":{"title":"x"}})");
    for (auto _ : state)
        for (int i = 0; i < kComics; ++i) {
            ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(f.folder(i));
            if (!archive || !archive->canWriteMetadata()) continue;
            benchmark::DoNotOptimize(archive->metadata());
            benchmark::DoNotOptimize(archive->metadata());  // the sync's read and the write's read
            archive->writeMetadata(record);
        }
    state.counters["per_comic"] = benchmark::Counter(double(kComics), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}
BENCHMARK(FolderRecordWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

void ZipRecordWrite(benchmark::State& state) {
    Fixture& f = fixture();
    const qint64 megabytes = state.range(0);
    const QString path = f.home.filePath(QStringLiteral("big-%1.cbz").arg(megabytes));
    {
        ZipWriter zip(path);
        zip.open();
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 m = 0; m < megabytes; m += 16) {
            for (char& c : chunk) c = char(QRandomGenerator::global()->generate());
            QByteArray entry;
            for (int k = 0; k < 16; ++k) entry += chunk;
            zip.addStoredEntry(QStringLiteral("%1.png").arg(m), entry);
        }
        zip.close();
    }
    ManagedObjectContext context(f.coordinator);
    ManagedObject* comic = context.insertNewObject("ComicBook");
    ManagedObject* info = context.insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    info->setValueForKey("url", path);
    comic->setValueForKey("title", "Big");
    int n = 0;
    for (auto _ : state) {
        comic->setValueForKey("title", QStringLiteral("Big %1").arg(++n));
        if (ComicBookUtils::updateMetadata(comic) != ComicMetadataSync::WrittenToFile) state.SkipWithError("not written");
    }
    QFile::remove(path);
}
BENCHMARK(ZipRecordWrite)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();  // the comics and the library before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
