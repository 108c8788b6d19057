// vlm make-store: write a store of an older model filled with made-up comics.
// vlm make-library: write a library of the current model at benchmark size.
// vlm upgrade: run on a store the upgrade a start-up would run on it, with
// the user's answer to the question taken as "OK", and print the outcome.
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "VlmCommand.h"
#include "library/ComicAppDelegate.h"
#include "library/LegacyModels.h"
#include "library/LegacyStoreWriter.h"
#include "library/LibraryGenerator.h"
#include "library/LibraryModel.h"
#include "library/Prompter.h"
#include "library/ScriptedProgressSession.h"
#include "library/VLMMigrationHelper.h"
#include "platform/ManagedObjectContext.h"

namespace vlm::tool {
namespace {

// Writes made-up stores and libraries and carries an existing store through its upgrade.
// make-store and make-library read option and value pairs into an options struct and pass it to
// their writer. upgrade chooses its steps from the store's metadata: a store without a version key
// is first converted into a new file beside it, then a version below the application's is raised
// in one step. runStep performs each step and reports its last status, and printStore opens the
// result with the current model and counts its records.
int makeStore(const QStringList& args) {
    if (args.size() < 2) return usage("make-store");
    const auto kind = LegacyStoreWriter::kindNamed(args[0]);
    if (!kind) return usage("make-store");
    const QString path = args[1];
    LegacyStoreWriter::Options options;
    // The default folder follows the store, not the working directory: "/tmp/a/old.store" gives
    // "/tmp/a/Comics". A relative PATH is made absolute first.
    options.comicFolder = QFileInfo(path).absoluteDir().filePath(QStringLiteral("Comics"));
    // Options start after the kind and the path and come in pairs, so the index moves by two and a
    // last option without a value prints the usage.
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage("make-store");
        const QString& option = args[i];
        const QString& value = args[i + 1];
        // Starts as true because "--comic-folder" takes any text and never sets it; the two
        // numeric options overwrite it with the outcome of their conversion.
        bool ok = true;
        if (option == QLatin1String("--comics"))
            options.comics = value.toInt(&ok);
        else if (option == QLatin1String("--pages"))
            options.pagesPerComic = value.toInt(&ok);
        else if (option == QLatin1String("--comic-folder"))
            options.comicFolder = value;
        else
            return usage("make-store");
        if (!ok || options.comics < 0 || options.pagesPerComic < 0) return usage("make-store");
    }
    // Comes after the option loop so that it also overrides a "--comic-folder" given for a v4
    // store.
    if (*kind == LegacyStoreWriter::Kind::Version4) options.comicFolder.clear();
    Error error;
    if (!LegacyStoreWriter::write(*kind, path, options, &error)) return fail(error);
    out() << "wrote " << args[0] << " store " << QDir::toNativeSeparators(path) << " with " << options.comics
          << " comics\n";
    return 0;
}

VLM_COMMAND("make-store", "v4|beta0|beta1 PATH [--comics N] [--pages N] [--comic-folder DIR]",
            "write a store of an older model with N made-up comics (earlier-generation comic files go "
            "to DIR, by default Comics beside PATH)",
            makeStore);

int makeLibrary(const QStringList& args) {
    if (args.isEmpty()) return usage("make-library");
    const QString path = args[0];
    LibraryGenerator::Options options;
    // Maps each option to the field of options it sets, so the loop below can check and assign
    // them all in the same way. The pointers refer to the local struct, whose initial values stay
    // for options not given.
    const QList<QPair<QString, int*>> numbers = {
        {"--comics", &options.comics},   {"--pages", &options.pagesPerComic},
        {"--credits", &options.creditsPerComic}, {"--tags", &options.tagsPerComic},
        {"--series", &options.series},   {"--lists", &options.lists},
        {"--members", &options.membersPerList},
    };
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage("make-library");
        int* target = nullptr;
        for (const auto& [name, field] : numbers)
            if (args[i] == name) target = field;
        bool ok = false;
        const int value = args[i + 1].toInt(&ok);
        // One test covers an unknown name, a text that is no int and a negative number. A value
        // beyond the range of int, such as 3000000000, also fails the conversion; 0 is accepted.
        if (!target || !ok || value < 0) return usage("make-library");
        *target = value;
    }
    Error error;
    if (!LibraryGenerator::write(path, options, &error)) return fail(error);
    // The first factor is widened before the multiplication, so the product is computed in 64
    // bits: 200,000,000 comics of 20 pages make 4,000,000,000, more than an int can hold.
    out() << "wrote library " << QDir::toNativeSeparators(path) << " with " << options.comics << " comics and "
          << qint64(options.comics) * options.pagesPerComic << " pages\n";
    return 0;
}

VLM_COMMAND("make-library",
            "PATH [--comics N] [--pages N] [--credits N] [--tags N] [--series N] [--lists N] [--members N]",
            "write a library of made-up comics (by default 100,000 comics with 20 pages, 3 credits and 2 tags "
            "each, 5,000 series and 50 reading lists of 200)",
            makeLibrary);

// Prints every alert on stderr and presses "OK" where there is one.
class AgreeingPrompter : public Prompter {
public:
    // The answer is the button's index in the alert: with "Cancel" and "OK" in that order it is 1.
    // The title must match exactly, otherwise the alert counts as dismissed.
    int runAlert(const Alert& alert) override {
        err() << alert.message;
        if (!alert.informativeText.isEmpty()) err() << '\n' << alert.informativeText;
        err() << Qt::endl;
        const auto ok = alert.buttons.indexOf(QStringLiteral("OK"));
        return ok >= 0 ? int(ok) : Dismissed;
    }
};

// A silent progress session that keeps the last status line for the report.
class RecordingSession : public ScriptedProgressSession {
public:
    // The text is shared with runStep because the session itself is handed over to the migration
    // helper, and the text must still be readable after the session is gone.
    explicit RecordingSession(std::shared_ptr<QString> status) : status_(std::move(status)) {}
    void setValueForKeyPath(const QString& keyPath, const QVariant& value) override {
        // Each new status replaces the one before. The value is passed on to the base class as
        // well, so recording takes nothing away from it.
        if (keyPath == QLatin1String("properties.statusString")) *status_ = value.toString();
        ScriptedProgressSession::setValueForKeyPath(keyPath, value);
    }

private:
    std::shared_ptr<QString> status_;
};

bool runStep(const QString& step, const QString& question, const QString& from, const QString& to) {
    out() << question << ": OK\n";
    auto status = std::make_shared<QString>();
    // The factory holds its own reference to the text, so however many sessions the step asks for,
    // they write to the same one.
    VLMMigrationHelper::setProgressSessionFactory([status] { return std::make_unique<RecordingSession>(status); });
    Error error;
    const bool ok = VLMMigrationHelper::perform(step, from, to, &error);
    // Cleared before either outcome is handled, so the recording factory does not stay installed
    // after a failed step.
    VLMMigrationHelper::setProgressSessionFactory({});
    if (!status->isEmpty()) out() << "progress: " << *status << '\n';
    if (!ok) {
        // Results and errors go to different streams; flushing first puts the question and the
        // progress line ahead of the error message.
        out().flush();
        fail(error);
    }
    return ok;
}

int printStore(const QString& path) {
    Error error;
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &error))
        return fail(error);
    ManagedObjectContext context(coordinator);
    out() << "store: " << QDir::toNativeSeparators(path) << '\n';
    out() << "version: " << coordinator->metadata().value(ComicAppDelegate::versionKey()).toString() << '\n';
    for (const char* entity : {"ComicBook", "ComicPage", "ComicDocInfo", "Bookmark", "Credit", "Tag", "BinaryBlob",
                               "ManualGroup", "SmartGroup", "ManualGroupMember"}) {
        FetchRequest request{QString::fromLatin1(entity)};
        const auto count = context.countForFetchRequest(request, &error);
        // Stops only when the count itself fails; an entity with no records is printed as 0. Lines
        // already written for earlier entities stay in the output.
        if (!count) return fail(error);
        out() << entity << ": " << *count << '\n';
    }
    return 0;
}

int upgrade(const QStringList& args) {
    if (args.size() != 1) return usage("upgrade");
    const QString path = QFileInfo(args[0]).absoluteFilePath();
    AgreeingPrompter prompter;
    // Declared after the prompter it points to, so it is destroyed first and never refers to a
    // prompter that is gone.
    ScopedPrompter scope(&prompter);
    LegacyModels::registerModels();
    Error error;
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(path, &error);
    if (!metadata) return fail(error);
    const int application = ComicAppDelegate::applicationStoreVersion();
    QString store = path;
    if (!metadata->contains(ComicAppDelegate::versionKey())) {
        // The earlier generation's store: the library is written beside it,
        // as a start-up writes it at its own place, and then taken on.
        store = QFileInfo(path).absoluteDir().filePath(ComicAppDelegate::storeFileName());
        // exists() follows a link and is false when its target is missing, so the second test is
        // what catches a dangling link at the library's place.
        if (QFileInfo(store).exists() || QFileInfo(store).isSymLink()) {
            setError(&error, "vlm", 1, "a library store is already beside the earlier store", store);
            return fail(error);
        }
        if (!runStep(VLMMigrationHelper::betaStepName(), QStringLiteral("Data Model Beta --> V%1").arg(application),
                     path, store))
            return 1;
    }
    // Read from store, not path: after the step above that is the newly written file, whose
    // version decides whether a further step follows.
    const auto version = PersistentStoreCoordinator::metadataForPersistentStore(store, &error);
    if (!version) return fail(error);
    bool ok = false;
    const int stored = version->value(ComicAppDelegate::versionKey()).toString().toInt(&ok);
    // Refuses a version that is missing or not a whole number, and one newer than this application
    // knows. An equal version passes and goes straight to the report.
    if (!ok || stored > application) {
        setError(&error, "vlm", 1, QStringLiteral("a store of version '%1' is not upgraded by this version")
                                       .arg(version->value(ComicAppDelegate::versionKey()).toString()), store);
        return fail(error);
    }
    if (stored < application) {
        const QString step = VLMMigrationHelper::stepName(stored, application);
        // Asked before runStep, so an unsupported pair of versions ends in an error without the
        // question being printed as agreed to.
        if (!VLMMigrationHelper::respondsToSelector(step)) {
            setError(&error, "vlm", 1,
                     QStringLiteral("Unsupported migration from model %1 to %2.").arg(stored).arg(application), store);
            return fail(error);
        }
        // Source and target are the same path here, unlike in the step above, which writes a
        // separate file.
        if (!runStep(step, QStringLiteral("Data Model V%1 --> V%2").arg(stored).arg(application), store, store))
            return 1;
    }
    return printStore(store);
}

VLM_COMMAND("upgrade", "PATH",
            "run on the store at PATH the upgrade a start-up would run, agreeing to it, and print the "
            "upgraded store's version and record counts",
            upgrade);

}  // namespace
}  // namespace vlm::tool
