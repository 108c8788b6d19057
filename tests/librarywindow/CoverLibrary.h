// A small library for the cover grid's tests: the application's model over
// a store in a private home (so cover files land in its blob folder),
// comics with or without covers, and a list model over them that answers
// ComicRecordRole, as the comic item model of the library window does.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>
#include <memory>

#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "support/TestSupport.h"

namespace vlm::test {

// JPEG bytes of a flat picture of that size and colour.
QByteArray jpegCover(QSize size, QColor color = Qt::red);

class CoverLibrary {
public:
    CoverLibrary();
    ~CoverLibrary();
    ManagedObjectContext& context() { return *context_; }
    // The private home (its folders are the XDG ones while the library lives).
    const TempHome& home() const { return home_; }

    // A comic titled `title`; with `cover` bytes it gets a cover record and
    // file, saved. `path` is its file.
    ManagedObject* addComic(const QString& title, const QByteArray& cover = {}, const QString& path = {});
    // `count` comics titled by their number, all with `cover` (none when
    // empty), saved at once.
    QList<ManagedObject*> addComics(int count, const QByteArray& cover = {});
    // A comic whose cover record names a file that is not there.
    ManagedObject* addComicWithMissingCoverFile(const QString& title);

private:
    ManagedObject* insertComic(const QString& title, const QByteArray& cover, const QString& path);

    TempHome home_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
};

// One row per comic, in order; a refill replaces them all (a model reset).
class ComicListModel : public QAbstractListModel {
public:
    explicit ComicListModel(QObject* parent = nullptr);
    void setComics(const QList<ManagedObject*>& comics);
    const QList<ManagedObject*>& comics() const { return comics_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ManagedObject*> comics_;
};

}  // namespace vlm::test
