// SIGTERM and SIGINT as Qt signals: the handler only writes the signal's
// number into a pipe (the self-pipe pattern), and a socket notifier on the
// main thread reads it and emits received(), so whatever follows runs as
// ordinary main-loop work. While the object lives, the two signals no longer
// end the process by themselves; its destruction restores their previous
// handlers.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vlm {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vlm
