#include "TableFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "archives/ZipWriter.h"
#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

QList<TableColumn> comicLikeColumns() {
    return {
        {"status", "Status", 16, 16, 16},
        {"title", "Title", 200},
        {"series", "Series", 120},
        {"volume", "Volume", 60},
        {"rating", "My Rating", 80, 32, 80},
        {"readCount", "Read", 50},
        {"numPages", "Pages", 50},
    };
}

TableLibrary::TableLibrary() {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), dir_.filePath("Vellumine.sqlstore"));
    context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

TableLibrary::~TableLibrary() = default;

ManagedObject* TableLibrary::insertComic(const QString& title, const QString& path) {
    ManagedObject* comic = context_->insertNewObject("ComicBook");
    comic->setValueForKey("title", title);
    ManagedObject* info = context_->insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    if (!path.isEmpty()) info->setValueForKey("url", path);
    return comic;
}

ManualGroup* TableLibrary::insertReadingList(const QString& name, const QList<ManagedObject*>& comics) {
    auto* list = context_->insertNewObject<ManualGroup>("ManualGroup");
    list->setName(name);
    list->setPriority(ManualGroup::kReadingListPriority);
    list->setIsDefault(false);
    list->setIsEditable(true);
    list->addComicBooks(std::vector<ManagedObject*>(comics.begin(), comics.end()));
    return list;
}

bool writeZipComic(const QString& path, int pages) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    ZipWriter writer(path);
    if (!writer.open()) return false;
    for (int i = 1; i <= pages; ++i)
        if (!writer.addStoredEntry(QStringLiteral("p%1.png").arg(i), png.data())) return false;
    return writer.close();
}

void send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace vlm::test
