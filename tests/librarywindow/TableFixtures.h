// Shared fixtures of the library-window table tests.
#pragma once

#include <QEvent>
#include <QList>
#include <QTemporaryDir>
#include <memory>
#include <QPoint>
#include <QStringList>

#include "librarywindow/logic/TableColumnConfiguration.h"

class QWidget;

namespace vlm {
class ManagedObject;
class ManagedObjectContext;
class ManualGroup;
class PersistentStoreCoordinator;
}  // namespace vlm

namespace vlm::test {

// The library's model over a store file in a temporary folder.
class TableLibrary {
public:
    TableLibrary();
    ~TableLibrary();
    ManagedObjectContext& context() { return *context_; }
    const QTemporaryDir& folder() const { return dir_; }

    // A comic with reading state; `path` is its file when given.
    ManagedObject* insertComic(const QString& title, const QString& path = {});
    // A user reading list holding the comics, numbered 1, 2, 3, ... in that order.
    ManualGroup* insertReadingList(const QString& name, const QList<ManagedObject*>& comics);

private:
    QTemporaryDir dir_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
};

// The columns of a comics-like table: two permanent ones first, a rating
// column with a maximum, two columns hidden by default.
//   status(16, fixed) title(200) series(120) volume(60) rating(80, 32..80) readCount(50) numPages(50)
QList<TableColumn> comicLikeColumns();
inline const QStringList kComicLikeHidden{"readCount", "numPages"};
inline const QStringList kComicLikePermanent{"status", "title"};

// A ZIP comic of `pages` small PNG pages ("p1.png", ...) at `path`.
bool writeZipComic(const QString& path, int pages = 1);

// Sends a mouse event with the left button (a press, a release or a move
// with `buttons` held) to the widget at `pos`.
void send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons);

}  // namespace vlm::test
