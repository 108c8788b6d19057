// User settings: the persistent store and the shared controller that reads it.
//
// UserDefaults keeps values in a Qt settings file, by default
// configFolder() + "/Vellumine.conf" (the XDG config folder, read when the
// store is first used). UserDefaultsController holds the initial value of every
// setting in memory only: a read answers the stored value, else the initial
// value, and initial values never reach the file, so a fresh account stores
// nothing. All reads and writes that the program makes go through the
// controller; writes through it tell the observers of that key. Both classes
// are thread-safe; observers run on the thread that made the change.
// Values read back from the file come as the file keeps them: numbers and
// booleans as text and lists of texts as string lists, so readers convert
// with toInt(), toBool(), toStringList() and so on; bytes, colours and
// dictionaries keep their type.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QSettings;

namespace vlm {

class UserDefaults {
public:
    static UserDefaults& standard();

    // A store in the given settings file (tests, tools).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;
    QVariant value(const QString& key) const;  // null when absent
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);  // a null value removes the key
    void remove(const QString& key);
    QStringList keys() const;
    // Writes pending changes to the file; false when the file cannot be written.
    bool synchronize();

private:
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

class UserDefaultsController {
public:
    using Observer = std::function<void(const QString& key, const QVariant& newValue)>;

    static UserDefaultsController& shared();

    explicit UserDefaultsController(UserDefaults& store);

    UserDefaults& defaults() const { return store_; }
    void setInitialValues(const QVariantMap& values);
    QVariantMap initialValues() const;

    // The stored value, else the initial value, else null.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // Drops the stored value, so the key answers its initial value again.
    void revertToInitialValue(const QString& key);

    // `key` empty observes every key. Answers a token for removeObserver (safe to repeat).
    quint64 addObserver(const QString& key, Observer observer);
    void removeObserver(quint64 token);

private:
    void announce(const QString& key);

    UserDefaults& store_;
    mutable std::mutex mutex_;
    QVariantMap initial_;
    struct Entry {
        QString key;
        std::shared_ptr<Observer> fn;
    };
    std::map<quint64, Entry> observers_;
    quint64 nextToken_ = 1;
};

}  // namespace vlm
