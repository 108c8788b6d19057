/*
 * Gives tests a SQLite-backed library whose comics are real folders or ZIP files on disk. The
 * constructor registers the default settings, opens the store and, through reference(), inserts
 * the default language and country. folderComic() and zipComic() then write a one-page comic and
 * pass its path to comicAt(), which turns the archive into a record in the same context.
 * fileRecord(), writeFileRecord() and fileTitle() work from the record back to the disk: they take
 * its path and open the archive there, so a test can compare what the file holds with what the
 * library holds.
 */
#include "EditorLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "library/SettingsKeys.h"
#include "platform/FetchRequest.h"
#include "platform/FileSystem.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/Predicate.h"
#include "platform/UserDefaults.h"

namespace vlm::test {

namespace {

QByteArray png() { return encodedImage(24, 32, "PNG"); }

ZEPHArchivePtr archiveOf(const ManagedObject* comic) {
    return ZEPHArchiveManager::defaultManager().archiveFromPath(EditorLibrary::pathOf(comic));
}

}  // namespace

void typeInto(QLineEdit* field, const QString& text) {
    if (!field) return;
    field->selectAll();
    // Backspace deletes the selection, so an empty `text` still clears the field; keyClicks alone
    // would type nothing and leave the old value.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    // keyClicks sends neither Return nor a focus change, the events on which a QLineEdit emits
    // this signal itself.
    emit field->editingFinished();
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

EditorLibrary::EditorLibrary() {
    // Has to run before the loop below, which reads the language and country names from these
    // settings.
    registerDefaultSettings(UserDefaultsController::shared());
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), file("Vellumine.sqlstore")))
        context_ = std::make_unique<ManagedObjectContext>(coordinator_);
    // The default language and country of the settings, as a new library has them.
    const std::pair<const char*, const char*> defaults[] = {{"Language", settings::defaultComicInfoLanguage},
                                                             {"Country", settings::defaultComicInfoCountry}};
    for (const auto& [entity, key] : defaults)
        reference(entity, UserDefaultsController::shared().value(key).toString())->setValueForKey("isDefault", true);
}

// Releases the context first, whatever the order in which the other members are destroyed.
EditorLibrary::~EditorLibrary() { context_.reset(); }

ManagedObject* EditorLibrary::comicAt(const QString& path) {
    ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    if (!archive) return nullptr;
    ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenamesInArchive(*archive);
    return ComicBookUtils::createComicBookFromArchive(*archive, files, {}, false, *context_);
}

ManagedObject* EditorLibrary::folderComic(const QString& name) {
    // <home>/<name>/1.png
    const QString path = file(name);
    QFile page(path + "/1.png");
    if (!QDir().mkpath(path) || !page.open(QIODevice::WriteOnly) || page.write(png()) < 0) return nullptr;
    // Writes out the buffered page, because comicAt() reads the folder straight after.
    page.close();
    return comicAt(path);
}

ManagedObject* EditorLibrary::zipComic(const QString& name) {
    // <home>/<name>: a ZIP holding 1.png, no comment
    const QString path = file(name);
    ZipWriter zip(path);
    // The ZIP has to be closed before comicAt() reads it, since its directory stands at the end of
    // the file.
    if (!zip.open() || !zip.addStoredEntry("1.png", png()) || !zip.close()) return nullptr;
    return comicAt(path);
}

// Finds a record by name and inserts one when the fetch fails or comes back empty. With several
// matches the first is returned.
ManagedObject* EditorLibrary::reference(const QString& entity, const QString& name) {
    FetchRequest request(entity, Predicate::parse("name == %@", {name}));
    if (const auto found = context_->executeFetchRequest(request); found && !found->empty()) return found->front();
    ManagedObject* record = context_->insertNewObject(entity);
    record->setValueForKey("name", name);
    return record;
}

QString EditorLibrary::pathOf(const ManagedObject* comic) {
    return comic->valueForKeyPath("docInfo.url").toString();
}

std::optional<QString> EditorLibrary::fileRecord(const ManagedObject* comic) {
    ZEPHArchivePtr archive = archiveOf(comic);
    return archive ? archive->metadata() : std::nullopt;
}

bool EditorLibrary::writeFileRecord(const ManagedObject* comic, const QString& title, const QDateTime& stamp) {
    ZEPHArchivePtr archive = archiveOf(comic);
    // `title` goes into the JSON text as it is, so it must not hold quotes or backslashes.
    const QString record = QString(R"({"appID":"Other/1","lastModified":"%1","ComicBookInfo/1.0":{"title":"%2"}})")
                               .arg(dateText(stamp), title);
    return archive && archive->writeMetadata(record);
}

// Empty when the file has no record, when the record is not a JSON object or when the title is
// absent: each lookup on a missing value yields an empty one.
QString EditorLibrary::fileTitle(const ManagedObject* comic) {
    const auto record = fileRecord(comic);
    if (!record) return {};
    return QJsonDocument::fromJson(record->toUtf8())
        .object()
        .value("ComicBookInfo/1.0")
        .toObject()
        .value("title")
        .toString();
}

}  // namespace vlm::test
