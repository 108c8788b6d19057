/*
 * Supplies what the table tests start from: a column set, a library comic tied to a path, a ZIP
 * comic on disk and left-button mouse events.
 */
#include "TableFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "archives/ZipWriter.h"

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

ManagedObject* comicWithFile(ListsLibrary& library, const QString& title, const QString& path) {
    ManagedObject* comic = library.comic(title);
    library.location(comic, path);
    return comic;
}

// Encodes one picture once and stores the same bytes under each name, so pages differ only by
// name; 2 gives p1.png and p2.png. The first failing archive step ends it with false.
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
    // A move is caused by no button; a drag shows its held button in `buttons` alone.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // Delivery is synchronous, so the handlers have run on return and the event can live on the
    // stack.
    QApplication::sendEvent(target, &event);
}

}  // namespace vlm::test
