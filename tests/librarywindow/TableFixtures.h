// Shared fixtures of the library-window table tests.
#pragma once

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QStringList>

#include "ListsLibrary.h"
#include "librarywindow/logic/TableColumnConfiguration.h"

class QWidget;

namespace vlm {
class ManagedObject;
}  // namespace vlm

namespace vlm::test {

// A comic of the list tests' library whose file is `path`.
ManagedObject* comicWithFile(ListsLibrary& library, const QString& title, const QString& path);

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
