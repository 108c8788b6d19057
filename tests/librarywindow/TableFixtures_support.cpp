#include "TableFixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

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

void send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace vlm::test
