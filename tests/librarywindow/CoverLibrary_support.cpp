/*
 * Builds the records the cover grid's tests show: comics with their document info and, when cover
 * bytes are given, a blob record, all in an SQLite store inside the private home. The adding
 * methods go through one insert step that does not save, and save afterwards, so a batch costs a
 * single save. The list model holds plain pointers to those records, which belong to the library's
 * context, so the library has to outlive the use of the model.
 */
#include "CoverLibrary.h"

#include <QBuffer>
#include <QImage>

#include "library/LibraryModel.h"
#include "librarywindow/logic/CoverGridRoles.h"
#include "platform/KeyValue.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

// The format has no alpha, and JPEG at quality 90 may shift the colour slightly, so compare
// decoded pixels with some tolerance.
QByteArray jpegCover(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// The context is made only after the store has been added to the coordinator.
CoverLibrary::CoverLibrary() {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                         home_.file("Vellumine.sqlstore")))
        context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

// Members go in reverse order: the context, then the coordinator, then the home with the store
// file.
CoverLibrary::~CoverLibrary() = default;

ManagedObject* CoverLibrary::addComic(const QString& title, const QByteArray& cover, const QString& path) {
    ManagedObject* comic = insertComic(title, cover, path);
    context_->save();
    return comic;
}

QList<ManagedObject*> CoverLibrary::addComics(int count, const QByteArray& cover) {
    QList<ManagedObject*> comics;
    for (int i = 0; i < count; ++i) comics << insertComic(QString::number(i), cover, {});
    context_->save();
    return comics;
}

// Leaves the save to the caller. An empty path or cover skips that part, so the comic then has no
// url or no cover record.
ManagedObject* CoverLibrary::insertComic(const QString& title, const QByteArray& cover, const QString& path) {
    ManagedObject* comic = context_->insertNewObject("ComicBook");
    comic->setValueForKey("title", title);
    ManagedObject* info = context_->insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    if (!path.isEmpty()) info->setValueForKey("url", path);
    if (!cover.isEmpty()) {
        ManagedObject* blob = context_->insertNewObject("BinaryBlob");
        comic->setValueForKey("coverThumbnail", blob->selfValue());
        blob->setValueForKey("data", cover);
        // As a library opened afresh holds it: in its file, not in memory.
        blob->setValueForKey("cachedData", QVariant());
    }
    return comic;
}

// The blob record is linked and saved without ever being given data.
ManagedObject* CoverLibrary::addComicWithMissingCoverFile(const QString& title) {
    ManagedObject* comic = addComic(title);
    ManagedObject* blob = context_->insertNewObject("BinaryBlob");
    comic->setValueForKey("coverThumbnail", blob->selfValue());
    context_->save();
    return comic;
}

ComicListModel::ComicListModel(QObject* parent) : QAbstractListModel(parent) {}

// The swap happens between the two reset calls, so attached views drop their old indexes.
void ComicListModel::setComics(const QList<ManagedObject*>& comics) {
    beginResetModel();
    comics_ = comics;
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int ComicListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(comics_.size()); }

QVariant ComicListModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid, foreign and out-of-range indexes before the row is used to read the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    ManagedObject* comic = comics_[index.row()];
    if (role == ComicRecordRole) return objectValue(comic);
    if (role == Qt::DisplayRole) return comic->valueForKey("title");
    return {};
}

}  // namespace vlm::test
