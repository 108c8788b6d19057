// The base of records that can be copied from one store into another: hooks
// for finding a matching record and making a copy, and the helpers that copy
// attributes and relationships with them. No record class supplies the hooks
// yet; they are what a subclass builds on.
#pragma once

#include "platform/ManagedObject.h"
#include "platform/Predicate.h"

namespace vlm {

class PersistentStoreCoordinator;

class CRManagedObject : public ManagedObject {
public:
    // Hook: a predicate that finds the matching record in another store.
    virtual PredicatePtr predicateForSimilarObject() const { return nullptr; }
    // The first record of this entity in `context` that the hook's predicate
    // finds; with `store`, only when the context reads that store. Null when
    // there is no predicate, nothing matches or the fetch fails.
    ManagedObject* similarObjectInContext(ManagedObjectContext* context,
                                          const PersistentStoreCoordinator* store = nullptr) const;
    // Hook: a copy of this record made in `context`. The base makes none.
    virtual ManagedObject* copyToContext(ManagedObjectContext* context,
                                         const PersistentStoreCoordinator* store = nullptr) const;

    // Copies every attribute value of `source` (a record of the same entity).
    void copyAttributesFromObject(const ManagedObject* source);
    // Adds `object` to the to-many relationship `key`; false when it cannot.
    bool addObjectToToManyRelationshipForKey(ManagedObject* object, const QString& key);
    // Takes the related record of `source` under the to-one `key`, finds a
    // similar one here (when `useExisting`) or makes a copy, and links it;
    // the inverse follows from the model.
    void copyToOneRelationshipForKey(const QString& key, const ManagedObject* source, bool useExisting);
    // The same for every record of the source's to-many set under `key`.
    void copyToManyRelationshipForKey(const QString& key, const ManagedObject* source, bool useExisting);

private:
    ManagedObject* counterpartOf(const ManagedObject* related, bool useExisting);
};

}  // namespace vlm
