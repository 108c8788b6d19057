// Records of an object store.
//
// A record belongs to one context and is used on that context's thread only.
// Its keys are its entity's attributes and relationships; a to-one value is
// an ObjectRef (or null), a to-many value a QVariantList of ObjectRefs.
// Every change goes through the context, which keeps inverses in step,
// records the change for saving, notifications and undo, and announces it to
// key-value observers. A record fetched without its values (a fault) loads
// them on first access; a to-many relationship loads its members on first
// access, so a comic's pages are read only when asked for.
//
// Record classes derive from ManagedObject, add accessors and derived keys by
// overriding valueForKey / setValueForKey (falling back to these), declare
// derived-key dependencies through keyPathsForValuesAffectingValueForKey, and
// keep in-memory fields as ordinary members. A class whose valueForKey
// answers a stored key with something else than the stored value (a default
// in place of none, say) overrides storedValueForKey to answer null for that
// key, since filters and sorts read stored values in place.
#pragma once

#include <QVariant>
#include <memory>
#include <vector>

#include "platform/EntityDescription.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObjectID.h"

namespace vlm {

class ManagedObjectContext;

class ManagedObject : public KeyValueCoding {
public:
    ManagedObject();
    ~ManagedObject() override;

    const EntityDescription* entity() const { return entity_; }
    // Null once the record was removed from its context (reset, rollback of
    // an insert, a saved deletion).
    ManagedObjectContext* managedObjectContext() const { return context_; }
    // Made when first asked for: most records read in bulk never are.
    const ManagedObjectID& objectID() const;

    bool isFault() const { return fault_; }
    bool isInserted() const { return state_ == State::Inserted; }
    bool isUpdated() const { return updated_; }
    bool isDeleted() const { return deleted_; }
    bool hasChanges() const { return isInserted() || updated_ || deleted_; }

    // Stored keys, with inverse upkeep and change recording; other keys give
    // null / false. Subclasses add derived keys and fall back to these.
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    // Stored keys in place, loading them first as valueForKey does.
    const QVariant* storedValueForKey(const QString& key) const override;

    // A record equals its identifier, so "SELF IN %@" works over identifiers.
    bool isEqualToValue(const QVariant& value) const override;

    // The stored value without announcing anything (loads a fault).
    QVariant primitiveValueForKey(const QString& key) const;

    // Typed conveniences over valueForKey.
    ManagedObject* objectForKey(const QString& key) const;  // a to-one
    std::vector<ManagedObject*> objectsForKey(const QString& key) const;  // a to-many
    // To-many membership, with inverse upkeep; false for a non-to-many key
    // or an object of another context.
    bool addObject(const QString& key, ManagedObject* object);
    bool removeObject(const QString& key, ManagedObject* object);

    // The values as last saved (or fetched) for `keys` (all stored keys when
    // empty); an inserted record has none.
    QVariantMap committedValuesForKeys(const QStringList& keys = {}) const;
    // Stored keys changed since the last save, with their current values.
    QVariantMap changedValues() const;

    // Life-cycle hooks for record classes. willSave and didSave run for
    // deleted records too (didSave after the record left its context, so a
    // record that must act on its deletion notes what it needs in willSave);
    // didSave runs only after a save that succeeded.
    virtual void awakeFromInsert() {}
    virtual void awakeFromFetch() {}
    virtual void willSave() {}
    virtual void didSave() {}
    virtual void willTurnIntoFault() {}
    virtual void didTurnIntoFault() {}
    virtual void prepareForDeletion() {}

private:
    friend class ManagedObjectContext;
    friend struct ContextAccess;
    enum class State : quint8 { New, Inserted, Saved };

    // One flag per relationship (an entity has at most 64); the flags of
    // slots past an entity's relationships stay clear, so no size is kept.
    class RelationshipFlags {
    public:
        static constexpr size_t kCapacity = 64;
        size_t size() const { return kCapacity; }
        bool operator[](size_t i) const { return i < kCapacity && ((bits_ >> i) & 1u); }
        void set(size_t i, bool on) { bits_ = on ? bits_ | (quint64(1) << i) : bits_ & ~(quint64(1) << i); }
        // The first n flags set to `on`, the others clear.
        void assign(size_t n, bool on) { bits_ = on ? mask(n) : 0; }
        // The first n flags kept, the others clear (for callers that size
        // the flags before use: there is nothing to add).
        void resize(size_t n, bool /*on*/) { bits_ &= mask(n); }
        void clear() { bits_ = 0; }

    private:
        static quint64 mask(size_t n) { return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1; }
        quint64 bits_ = 0;
    };

    // Property indexes in the order first added. Most records never change,
    // so the list takes one pointer until it holds something.
    class IndexList {
    public:
        const int* begin() const { return list_ ? list_->data() : nullptr; }
        const int* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
        bool empty() const { return !list_ || list_->empty(); }
        void clear() { list_.reset(); }
        void push_back(int index) {
            if (!list_) list_ = std::make_unique<std::vector<int>>();
            list_->push_back(index);
        }
        operator std::vector<int>() const { return list_ ? *list_ : std::vector<int>(); }

    private:
        std::unique_ptr<std::vector<int>> list_;
    };

    const EntityDescription* entity_ = nullptr;
    ManagedObjectContext* context_ = nullptr;
    // A saved record's identifier is its primary key in the store named by
    // storeIdentifier_ (interned, so it outlives every context); id_ holds
    // the identifier object once asked for, and an inserted record's
    // temporary one from the start.
    qint64 primaryKey_ = 0;
    const QString* storeIdentifier_ = nullptr;
    mutable ManagedObjectID id_;
    // Values by property index; to-one slots may hold an unresolved key,
    // to-many slots are invalid until loaded.
    mutable std::vector<QVariant> values_;
    mutable RelationshipFlags loaded_;  // per to-many slot: members read
    std::unique_ptr<std::vector<QVariant>> committed_;  // before the first change
    IndexList changedSinceSave_;
    IndexList changedSinceNotice_;
    State state_ = State::New;
    bool fault_ = false;
    bool updated_ = false;
    bool deleted_ = false;
    quint32 walkMark_ = 0;  // the context's bulk loading: the last step that reached this record
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

}  // namespace vlm
