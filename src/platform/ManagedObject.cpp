// Record key access; the context does the bookkeeping.
#include "platform/ManagedObject.h"

#include "platform/ManagedObjectContext.h"
#include "platform/ValueCompare.h"

namespace vlm {

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

// The identifier is built from the entity, the interned store name and the primary key on first
// request, then kept in id_. An inserted record already has its temporary identifier there. None
// of this needs the context, so a saved record that was cut loose can still be identified.
const ManagedObjectID& ManagedObject::objectID() const {
    if (id_.isNull() && primaryKey_ != 0 && entity_)
        id_ = ManagedObjectID::permanent(entity_, storeIdentifier_ ? *storeIdentifier_ : QString(), primaryKey_);
    return id_;
}

QVariant ManagedObject::valueForKey(const QString& key) const {
    if (!entity_) return {};
    const int index = entity_->propertyIndex(key);
    if (index < 0) return {};
    // Loaded attributes, the hot path of filters and sorts, need no bookkeeping.
    if (!fault_ && index < int(entity_->attributes().size()) && size_t(index) < values_.size())
        return values_[size_t(index)];
    if (context_) return context_->valueForKey(this, index);
    // Cut loose from its context: what is left in memory, resolved links only.
    if (size_t(index) >= values_.size()) return {};
    const QVariant& v = values_[size_t(index)];
    // A number in a relationship slot is a primary key that was not resolved to a record. With no
    // context left to look it up, the key gives null and does not leak out as if it were a value.
    if (index >= int(entity_->attributes().size()) && typeIdOf(v) == QMetaType::LongLong) return {};
    return v;
}

// Returns the address of the slot itself, so the pointer is good until values_ is changed or
// cleared. Without a context the answer is null, which sends the caller to valueForKey and its
// rule for leftover values.
const QVariant* ManagedObject::storedValueForKey(const QString& key) const {
    if (!entity_ || !context_) return nullptr;
    const int index = entity_->propertyIndex(key);
    if (index < 0) return nullptr;
    if (!fault_ && index < int(entity_->attributes().size()) && size_t(index) < values_.size())
        return &values_[size_t(index)];
    return &context_->storedValue(this, index);
}

bool ManagedObject::setValueForKey(const QString& key, const QVariant& value) {
    if (!entity_ || !context_) return false;
    const int index = entity_->propertyIndex(key);
    if (index < 0) return false;
    return context_->setValue(this, index, value, true);
}

// Only a value holding exactly a ManagedObjectID can match; a plain number equal to the primary
// key does not.
bool ManagedObject::isEqualToValue(const QVariant& value) const {
    return metaTypeOf(value) == QMetaType::fromType<ManagedObjectID>() && value.value<ManagedObjectID>() == objectID();
}

// The qualified call skips a subclass's override of valueForKey, so derived keys and substituted
// defaults do not show here. objectForKey, objectsForKey and changedValues read in the same way.
QVariant ManagedObject::primitiveValueForKey(const QString& key) const { return ManagedObject::valueForKey(key); }

ManagedObject* ManagedObject::objectForKey(const QString& key) const {
    return objectFromValue<ManagedObject>(ManagedObject::valueForKey(key));
}

std::vector<ManagedObject*> ManagedObject::objectsForKey(const QString& key) const {
    std::vector<ManagedObject*> out;
    const QVariant v = ManagedObject::valueForKey(key);
    if (typeIdOf(v) != QMetaType::QVariantList) return out;
    const QVariantList list = v.toList();
    out.reserve(size_t(list.size()));
    for (const QVariant& e : list)
        if (auto* o = objectFromValue<ManagedObject>(e)) out.push_back(o);
    return out;
}

// An unknown key gives index -1 but also no relationship, so it is refused before the index is
// used.
bool ManagedObject::addObject(const QString& key, ManagedObject* object) {
    if (!entity_ || !context_) return false;
    const int index = entity_->propertyIndex(key);
    const RelationshipDescription* r = entity_->relationship(key);
    if (!r || !r->isToMany) return false;
    return context_->addToMany(this, index, object, true);
}

bool ManagedObject::removeObject(const QString& key, ManagedObject* object) {
    if (!entity_ || !context_) return false;
    const int index = entity_->propertyIndex(key);
    const RelationshipDescription* r = entity_->relationship(key);
    if (!r || !r->isToMany) return false;
    return context_->removeFromToMany(this, index, object, true);
}

QVariantMap ManagedObject::committedValuesForKeys(const QStringList& keys) const {
    QVariantMap out;
    if (!entity_ || !context_ || state_ != State::Saved) return out;
    // A fault has no slots yet; without loading it here, the reads of values_ below would be out
    // of range.
    context_->fireFault(this);
    const QStringList wanted = keys.isEmpty() ? entity_->attributeNames() + entity_->relationshipNames() : keys;
    const int attributeCount = int(entity_->attributes().size());
    for (const QString& key : wanted) {
        const int index = entity_->propertyIndex(key);
        if (index < 0) continue;
        // Only slots listed in changedSinceSave_ hold a meaningful copy in committed_; its other
        // slots are just blank. If 3 was saved and 5 set since, the answer is the copied 3.
        const bool changed = committed_ && std::find(changedSinceSave_.begin(), changedSinceSave_.end(), index) !=
                                               changedSinceSave_.end();
        if (index < attributeCount) {
            if (entity_->attributes()[size_t(index)].isTransient) continue;
            out.insert(key, changed ? (*committed_)[size_t(index)] : values_[size_t(index)]);
            continue;
        }
        const RelationshipDescription& r = entity_->relationships()[size_t(index - attributeCount)];
        // An unchanged link is read through the context, which resolves or loads it first, so the
        // caller gets records and not a raw key.
        if (!changed) {
            out.insert(key, context_->valueForKey(this, index));
        } else if (!r.isToMany) {
            const QVariant& v = (*committed_)[size_t(index)];
            // The copy may have been taken while the link was still a key. It is turned into the
            // registered record, or into a fault that loads on first access.
            if (typeIdOf(v) == QMetaType::LongLong) {
                const EntityDescription* dest = entity_->destinationEntity(r);
                out.insert(key, objectValue(context_->objectWithID(ManagedObjectID::permanent(
                                    dest, context_->persistentStoreCoordinator()->storeIdentifier(), v.toLongLong()))));
            } else {
                out.insert(key, v);
            }
        } else {
            out.insert(key, (*committed_)[size_t(index)]);
        }
    }
    return out;
}

// markUpdated lists changes since the last save for saved records only, so an inserted record
// gives an empty map.
QVariantMap ManagedObject::changedValues() const {
    QVariantMap out;
    if (!entity_) return out;
    const int attributeCount = int(entity_->attributes().size());
    for (int index : changedSinceSave_) {
        const QString key = index < attributeCount
                                ? entity_->attributes()[size_t(index)].name
                                : entity_->relationships()[size_t(index - attributeCount)].name;
        out.insert(key, ManagedObject::valueForKey(key));
    }
    return out;
}

}  // namespace vlm
