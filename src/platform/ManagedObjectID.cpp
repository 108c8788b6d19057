// Record identifiers: temporary numbers drawn from one process-wide counter,
// permanent ones compared by store, entity hierarchy and primary key.
#include "platform/ManagedObjectID.h"

#include <atomic>

#include "platform/EntityDescription.h"

namespace vlm {

namespace {
// Makes and compares record identifiers as handles on shared, immutable data. A primary key of 0
// marks an identifier as temporary, and that one test decides how it is printed, compared and
// hashed. Both factories fill a fresh data block before the identifier takes hold of it, and
// nothing here changes the block afterwards.
std::atomic<quint64> nextTemporary{1};
const QString emptyString;

// Identifiers convert to their URI text, so that printed predicates and
// debug output tell them apart.
void registerConversion() {
    // The static initialiser runs once even when several threads make their first identifiers
    // together, so the converter is not registered twice.
    static const bool registered =
        QMetaType::registerConverter<ManagedObjectID, QString>(&ManagedObjectID::uriRepresentation);
    (void)registered;
}
}  // namespace

ManagedObjectID ManagedObjectID::temporary(const EntityDescription* entity) {
    registerConversion();
    ManagedObjectID id;
    auto d = std::make_shared<Data>();
    d->entity = entity;
    d->temporaryNumber = nextTemporary.fetch_add(1);
    id.d_ = std::move(d);
    return id;
}

ManagedObjectID ManagedObjectID::permanent(const EntityDescription* entity, const QString& store,
                                           qint64 primaryKey) {
    registerConversion();
    ManagedObjectID id;
    auto d = std::make_shared<Data>();
    d->entity = entity;
    d->store = store;
    d->primaryKey = primaryKey;
    id.d_ = std::move(d);
    return id;
}

QString ManagedObjectID::entityName() const { return d_ && d_->entity ? d_->entity->name() : QString(); }

// Returns a reference, so the null case needs an object that outlives the call.
const QString& ManagedObjectID::storeIdentifier() const { return d_ ? d_->store : emptyString; }

QString ManagedObjectID::uriRepresentation() const {
    if (!d_) return {};
    if (isTemporaryID())
        return QStringLiteral("x-vlm-store:///%1/t%2").arg(entityName()).arg(d_->temporaryNumber);
    return QStringLiteral("x-vlm-store://%1/%2/p%3").arg(d_->store, entityName()).arg(d_->primaryKey);
}

bool operator==(const ManagedObjectID& a, const ManagedObjectID& b) {
    if (a.d_ == b.d_) return true;
    if (!a.d_ || !b.d_) return false;
    // A temporary identifier equals only one with the same number; it never equals a permanent
    // one, whose key differs from 0.
    if (a.d_->primaryKey == 0 || b.d_->primaryKey == 0)
        return a.d_->primaryKey == b.d_->primaryKey && a.d_->temporaryNumber == b.d_->temporaryNumber;
    // Comparing roots lets a record named through its parent entity equal the same record named
    // through a subentity.
    const EntityDescription* ra = a.d_->entity ? a.d_->entity->rootEntity() : nullptr;
    const EntityDescription* rb = b.d_->entity ? b.d_->entity->rootEntity() : nullptr;
    return ra == rb && a.d_->primaryKey == b.d_->primaryKey && a.d_->store == b.d_->store;
}

size_t qHash(const ManagedObjectID& id, size_t seed) {
    if (!id.d_) return seed;
    if (id.d_->primaryKey == 0) return ::qHash(id.d_->temporaryNumber, seed);
    // The root entity is left out: key 7 in two hierarchies of one store collides here, and
    // operator== tells them apart.
    return ::qHash(id.d_->primaryKey, seed) ^ ::qHash(id.d_->store, seed);
}

}  // namespace vlm
