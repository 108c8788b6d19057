/*
 * Imitates the dialog with a few flags and a log. The run count grows across sessions, while a
 * stop lasts until the next begin.
 */
#include "library/ScriptedProgressSession.h"

namespace vlm {

namespace {
QString keyOf(const QString& keyPath) {
    static const QString prefix = QStringLiteral("properties.");
    // A path without the prefix is taken whole, so "message" and "properties.message" name the
    // same value.
    return keyPath.startsWith(prefix) ? keyPath.mid(prefix.size()) : keyPath;
}
}  // namespace

void ScriptedProgressSession::beginModalSession() {
    ++sessions_;
    inSession_ = true;
    // Only the stop is cleared, not the run count: after a press at run 2 and a new begin, the
    // next run is number 3 and goes on.
    stopped_ = false;
    log_ << QStringLiteral("begin");
}

bool ScriptedProgressSession::runModalSession() {
    ++runs_;
    log_ << QStringLiteral("run");
    // A press that meets a hidden button is lost, not delayed, because its run number does not
    // come again.
    if (presses_.contains(runs_) && !properties_.value(QStringLiteral("isCancelHidden")).toBool())
        stopped_ = true;
    if (stopped_) log_ << QStringLiteral("stop");
    return inSession_ && !stopped_;
}

void ScriptedProgressSession::runUntilStopped() {
    log_ << QStringLiteral("wait");
    // Later runs report the stop until a new session begins.
    stopped_ = true;
}

void ScriptedProgressSession::endModalSession() {
    inSession_ = false;
    log_ << QStringLiteral("end");
}

void ScriptedProgressSession::closeWindow() {
    inSession_ = false;
    closed_ = true;
    log_ << QStringLiteral("close");
}

void ScriptedProgressSession::setValueForKeyPath(const QString& keyPath, const QVariant& value) {
    const QString key = keyOf(keyPath);
    properties_.insert(key, value);
    log_ << key + QLatin1Char('=') + value.toString();
}

QVariant ScriptedProgressSession::valueForKeyPath(const QString& keyPath) const {
    return properties_.value(keyOf(keyPath));
}

void ScriptedProgressSession::enableDefaultButtonCell() {
    defaultButton_ = true;
    log_ << QStringLiteral("default on");
}

void ScriptedProgressSession::disableDefaultButtonCell() {
    defaultButton_ = false;
    log_ << QStringLiteral("default off");
}

}  // namespace vlm
