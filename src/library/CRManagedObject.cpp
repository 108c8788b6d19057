/*
 * Brings attributes and related records over from a source record, which may belong to another
 * store. Both relationship helpers go through counterpartOf, which asks the related record first
 * for a match in this record's context and then for a copy. Where neither exists, nothing is
 * linked.
 */
#include "library/CRManagedObject.h"

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

ManagedObject* CRManagedObject::similarObjectInContext(ManagedObjectContext* context,
                                                       const PersistentStoreCoordinator* store) const {
    if (!context || !entity()) return nullptr;
    if (store && context->persistentStoreCoordinator() != store) return nullptr;
    const PredicatePtr predicate = predicateForSimilarObject();
    if (!predicate) return nullptr;
    const auto found = context->executeFetchRequest(FetchRequest(entity()->name(), predicate, {}, 1));
    if (!found || found->empty()) return nullptr;
    return found->front();
}

ManagedObject* CRManagedObject::copyToContext(ManagedObjectContext*, const PersistentStoreCoordinator*) const {
    return nullptr;
}

void CRManagedObject::copyAttributesFromObject(const ManagedObject* source) {
    if (!source || !entity()) return;
    for (const AttributeDescription& attribute : entity()->attributes()) {
        // Transient attributes are skipped, so this record keeps its own values for them.
        if (attribute.isTransient) continue;
        // The base setter is called by name, so a subclass's override of setValueForKey does not
        // run for copied values.
        ManagedObject::setValueForKey(attribute.name, source->primitiveValueForKey(attribute.name));
    }
}

bool CRManagedObject::addObjectToToManyRelationshipForKey(ManagedObject* object, const QString& key) {
    return object && addObject(key, object);
}

ManagedObject* CRManagedObject::counterpartOf(const ManagedObject* related, bool useExisting) {
    // The search and copy hooks belong to this class, so a related record of another kind has no
    // counterpart.
    const auto* copyable = dynamic_cast<const CRManagedObject*>(related);
    if (!copyable) return nullptr;
    ManagedObjectContext* context = managedObjectContext();
    const PersistentStoreCoordinator* store = context ? context->persistentStoreCoordinator() : nullptr;
    ManagedObject* counterpart = useExisting ? copyable->similarObjectInContext(context, store) : nullptr;
    if (!counterpart) counterpart = copyable->copyToContext(context, store);
    return counterpart;
}

void CRManagedObject::copyToOneRelationshipForKey(const QString& key, const ManagedObject* source, bool useExisting) {
    if (!source) return;
    const ManagedObject* related = source->objectForKey(key);
    // A source without a related record leaves this record's own link alone and does not clear it.
    if (!related) return;
    // Setting the key keeps the inverse (to-one or to-many) in step.
    if (ManagedObject* counterpart = counterpartOf(related, useExisting))
        ManagedObject::setValueForKey(key, counterpart->selfValue());
}

void CRManagedObject::copyToManyRelationshipForKey(const QString& key, const ManagedObject* source,
                                                   bool useExisting) {
    if (!source) return;
    // Counterparts are added to the members already present; a related record without a
    // counterpart is passed over.
    for (const ManagedObject* related : source->objectsForKey(key))
        if (ManagedObject* counterpart = counterpartOf(related, useExisting))
            addObjectToToManyRelationshipForKey(counterpart, key);
}

}  // namespace vlm
