// Acting on a modal dialog that the code under test runs with exec(): the
// action runs on the dialog as soon as it is the active modal widget.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace vlm::test {

template <class Dialog>
void whenModalShows(std::function<void(Dialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

}  // namespace vlm::test
