// Helpers shared by the platform tests.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

namespace vlm::test {

// Creates or replaces a file with the given bytes; false when it cannot.
bool writeTestFile(const QString& path, const QByteArray& bytes = {});

// Turns the main loop until pred() holds or five seconds pass; answers pred().
template <typename Pred>
bool spinUntil(Pred pred) {
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

}  // namespace vlm::test
