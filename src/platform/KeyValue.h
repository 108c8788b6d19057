// Dynamic values, key-value access and key-path observation.
//
// Values are QVariants: null (an invalid QVariant), bool, qint64, double,
// QString, QByteArray, QDateTime, QVariantList (arrays and to-many values),
// QVariantMap (dictionaries) and ObjectRef (a reference to a record or any
// other KeyValueCoding object). valueForKeyPath walks dotted paths through all
// of them; a missing link anywhere gives a null QVariant, never an error.
//
// Observation: an observer registers a key path on an object; whenever any
// link of the path changes (announced by will/didChangeValueForKey on the
// object that owns that link), the observer hears the old and new value of
// the whole path. The observation re-attaches itself to new intermediate
// objects as links change, follows keys that a key depends on
// (keyPathsForValuesAffectingValueForKey), and forgets objects that are
// destroyed. Removing an observation that is not registered does nothing and
// reports false. Objects and their observations are confined to one thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vlm {

class KeyValueCoding;

// A reference to an object held in a QVariant. Two references are equal when
// they point at the same object. A reference keeps an object alive when the
// object is owned by a shared_ptr; otherwise it is a plain pointer and the
// object's owner keeps it alive.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(std::shared_ptr<KeyValueCoding> object) : object_(std::move(object)) {}

    KeyValueCoding* get() const { return object_.get(); }
    const std::shared_ptr<KeyValueCoding>& shared() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }
    friend bool operator!=(const ObjectRef& a, const ObjectRef& b) { return a.get() != b.get(); }
    // An arbitrary but fixed order, so that references can be sorted and kept in sets.
    friend bool operator<(const ObjectRef& a, const ObjectRef& b) { return a.get() < b.get(); }

private:
    std::shared_ptr<KeyValueCoding> object_;
};

// Wraps an object as a value (a null QVariant for nullptr).
QVariant objectValue(const KeyValueCoding* object);
QVariant objectValue(const std::shared_ptr<KeyValueCoding>& object);
// The object a value refers to, or nullptr when it holds no object reference.
KeyValueCoding* objectFromValue(const QVariant& value);
template <typename T>
T* objectFromValue(const QVariant& value) {
    return dynamic_cast<T*>(objectFromValue(value));
}
bool isObjectValue(const QVariant& value);
// Null for an invalid QVariant, a null QVariant and an empty object reference.
bool isNullValue(const QVariant& value);

// What an observer hears.
struct KeyValueChange {
    KeyValueCoding* object = nullptr;  // the object the observer registered with
    QString keyPath;                   // the path it registered
    QVariant oldValue;                 // the path's value before the change
    QVariant newValue;                 // ... and after (null in a prior notice)
    const void* context = nullptr;     // the context given at registration
    bool isPrior = false;              // sent before the change (ObservePrior)
    bool isInitial = false;            // sent at registration (ObserveInitial)
};

enum ObservingOption : unsigned {
    ObserveNone = 0,
    ObserveInitial = 1,  // call once at registration with the current value
    ObservePrior = 2,    // call before each change too
};

using KeyValueObserverFn = std::function<void(const KeyValueChange&)>;

namespace kvdetail {
struct Observation;
struct Node;
struct ObservationState;
}  // namespace kvdetail

// The key-value access and observation interface of records and other
// observable objects.
class KeyValueCoding : public std::enable_shared_from_this<KeyValueCoding> {
public:
    KeyValueCoding();
    virtual ~KeyValueCoding();
    KeyValueCoding(const KeyValueCoding&) = delete;
    KeyValueCoding& operator=(const KeyValueCoding&) = delete;

    // The value of one key; a null QVariant for an unknown key.
    virtual QVariant valueForKey(const QString& key) const = 0;
    // The value valueForKey answers, read in place where the object keeps it
    // as it is, for key paths read over many objects (no copy, no shared
    // count touched); null where it does not, and valueForKey answers then.
    // The pointer stays good until the object changes. The default has none.
    virtual const QVariant* storedValueForKey(const QString& key) const;
    // Sets one key; false when the key cannot be set. The default refuses all.
    virtual bool setValueForKey(const QString& key, const QVariant& value);
    // Key paths whose changes change `key` too (derived keys), relative to this object.
    virtual QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const;

    QVariant valueForKeyPath(const QString& keyPath) const;
    // Sets the last key of the path on the object the rest of the path leads to.
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value);

    // Registers `observer` for `keyPath` with `context`. The same observer may
    // register the same path several times (with different contexts).
    void addObserver(const void* observer, const QString& keyPath, KeyValueObserverFn callback,
                     const void* context = nullptr, unsigned options = ObserveNone);
    // Removes the most recent matching registration; false (and nothing else)
    // when there is none. With `anyContext` the context is not compared.
    bool removeObserver(const void* observer, const QString& keyPath, const void* context = nullptr,
                        bool anyContext = false);
    // Removes every registration of `observer`; returns how many there were.
    int removeObserver(const void* observer);
    bool hasObservers() const;

    // Change announcements. Every change of an observable key is wrapped in a
    // will/did pair; pairs may nest.
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

    // This object as a value.
    QVariant selfValue() const { return objectValue(this); }
    // Whether a plain value stands for this object in comparisons (a record
    // and its identifier, say). The default knows none.
    virtual bool isEqualToValue(const QVariant& value) const;

private:
    friend struct kvdetail::Node;
    std::unique_ptr<kvdetail::ObservationState> kvo_;
};

// The value at `keyPath` from `root`. Each step looks the key up in a record
// (valueForKey), a dictionary (its entry) or, for a list, in every element,
// giving a list of the elements' values (lists of lists are flattened, so a
// path through two to-many links gives one list). Operators on a list:
// "@count", "@distinctUnionOfObjects.path", "@unionOfObjects.path",
// "@sum.path", "@avg.path", "@min.path", "@max.path". An empty path gives root.
// "@distinctUnionOfObjects" keeps the first of equal values (numbers by
// value, text by its characters, objects by identity, other values by their
// type's equality), in order, in time proportional to the number of values.
QVariant valueForKeyPath(const QVariant& root, const QString& keyPath);
// Splits off the first key: "a.b.c" -> {"a", "b.c"}.
std::pair<QString, QString> splitKeyPath(const QString& keyPath);

// A plain observable object whose keys are the entries of a dictionary;
// setValueForKey announces each change. Handy for view state and tests.
class KeyValueDictionary : public KeyValueCoding {
public:
    explicit KeyValueDictionary(QVariantMap values = {}) : values_(std::move(values)) {}

    QVariant valueForKey(const QString& key) const override { return values_.value(key); }
    bool setValueForKey(const QString& key, const QVariant& value) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override {
        return dependencies_.value(key);
    }
    // Declares that `key` changes whenever one of `affectingPaths` changes.
    void setDependencies(const QString& key, const QStringList& affectingPaths) {
        dependencies_.insert(key, affectingPaths);
    }
    const QVariantMap& values() const { return values_; }

private:
    QVariantMap values_;
    QMap<QString, QStringList> dependencies_;
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::ObjectRef)
