/*
 * Layers initial values held in memory, and notices of change, over settings kept in an INI file.
 * A controller write goes to the store first and then through announce(), which reads the key back
 * by the same lookup that readers use and hands the result to the matching observers. The
 * controller may call the store while it holds its own lock; the store never calls the controller,
 * so the two locks are taken in one order only.
 */
#include "platform/UserDefaults.h"

#include <QSettings>
#include <vector>

#include "platform/StandardFolders.h"

namespace vlm {

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(configFolder() + QStringLiteral("/Vellumine.conf"));
    return defaults;
}

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() { settings_->sync(); }

QString UserDefaults::filePath() const { return settings_->fileName(); }

QVariant UserDefaults::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    const QVariant v = settings_->value(key);
    // The settings file writes an empty list as an invalid value; a null value
    // is never stored (setValue removes the key), so this is the empty list.
    if (!v.isValid() && settings_->contains(key)) return QStringList();
    return v;
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    if (value.isNull())
        settings_->remove(key);
    else
        settings_->setValue(key, value);
}

void UserDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    settings_->remove(key);
}

QStringList UserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    return settings_->allKeys();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

// Naming standard() as the argument finishes the store before the controller, so at exit the
// controller, which holds a reference to it, is destroyed first.
UserDefaultsController& UserDefaultsController::shared() {
    static UserDefaultsController controller(UserDefaults::standard());
    return controller;
}

UserDefaultsController::UserDefaultsController(UserDefaults& store) : store_(store) {}

// Announces just the keys whose answer changes: when an initial value goes from 10 to 12,
// observers hear 12, but a key with a stored value stays quiet because that value hides both. Keys
// missing from the new map count as changed too.
void UserDefaultsController::setInitialValues(const QVariantMap& values) {
    QStringList changed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (initial_.value(it.key()) != it.value() && !store_.contains(it.key())) changed << it.key();
        for (auto it = initial_.begin(); it != initial_.end(); ++it)
            if (!values.contains(it.key()) && !store_.contains(it.key())) changed << it.key();
        initial_ = values;
    }
    // Runs after the lock is released, since announce() takes mutex_ itself and the mutex is not
    // recursive.
    for (const QString& key : changed) announce(key);
}

QVariantMap UserDefaultsController::initialValues() const {
    std::lock_guard lock(mutex_);
    return initial_;
}

QVariant UserDefaultsController::value(const QString& key) const {
    const QVariant stored = store_.value(key);
    // A stored empty list is not null, so it wins over the initial value.
    if (!stored.isNull()) return stored;
    std::lock_guard lock(mutex_);
    return initial_.value(key);
}

void UserDefaultsController::setValue(const QString& key, const QVariant& value) {
    store_.setValue(key, value);
    announce(key);
}

void UserDefaultsController::revertToInitialValue(const QString& key) {
    if (!store_.contains(key)) return;
    store_.remove(key);
    announce(key);
}

quint64 UserDefaultsController::addObserver(const QString& key, Observer observer) {
    std::lock_guard lock(mutex_);
    const quint64 token = nextToken_++;
    observers_[token] = Entry{key, std::make_shared<Observer>(std::move(observer))};
    return token;
}

void UserDefaultsController::removeObserver(quint64 token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void UserDefaultsController::announce(const QString& key) {
    // The callbacks are collected under the lock and run without it, so an observer may itself
    // read settings or add and remove observers. The shared pointers keep a callback alive if it
    // is removed during the round.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, entry] : observers_)
            if (entry.key.isEmpty() || entry.key == key) targets.push_back(entry.fn);
    }
    // Read back rather than passed in: after a null write or a revert, observers get the initial
    // value.
    const QVariant now = value(key);
    for (const auto& fn : targets) (*fn)(key, now);
}

}  // namespace vlm
