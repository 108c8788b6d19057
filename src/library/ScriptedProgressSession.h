// A progress session without a window, for tests and headless runs: it keeps
// the values set on it, counts the runs, and presses its button at the runs a
// test names. A press while the button is hidden does nothing, as with the
// real dialog. With nothing scripted every run reports that the session goes
// on, and runUntilStopped() returns at once as if OK were pressed.
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include "library/ProgressSession.h"

namespace vlm {

class ScriptedProgressSession : public ProgressSession {
public:
    // The button is pressed just before run number `run` (counted from 1 over
    // the whole life of the session object).
    void pressButtonAtRun(int run) { presses_.insert(run); }

    void beginModalSession() override;
    bool runModalSession() override;
    void runUntilStopped() override;
    void endModalSession() override;
    void closeWindow() override;
    void setValueForKeyPath(const QString& keyPath, const QVariant& value) override;
    QVariant valueForKeyPath(const QString& keyPath) const override;
    void enableDefaultButtonCell() override;
    void disableDefaultButtonCell() override;

    int runs() const { return runs_; }
    int sessionsBegun() const { return sessions_; }
    bool isClosed() const { return closed_; }
    bool isDefaultButtonEnabled() const { return defaultButton_; }
    QVariantMap properties() const { return properties_; }
    // Every call in order: "begin", "run", "stop", "end", "close", "default on",
    // "default off", "wait", or "<key>=<value>" for a value set.
    const QStringList& log() const { return log_; }

private:
    QSet<int> presses_;
    QVariantMap properties_;
    QStringList log_;
    int runs_ = 0;
    int sessions_ = 0;
    bool inSession_ = false;
    bool stopped_ = false;
    bool closed_ = false;
    bool defaultButton_ = false;
};

}  // namespace vlm
