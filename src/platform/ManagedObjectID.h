// Identifiers of records, valid across the contexts of one coordinator.
//
// A record inserted and not yet saved has a temporary identifier; its first
// save gives it a permanent one made of the store's identifier, its entity
// and its primary key. Identifiers are immutable values, safe to hand from
// one thread to another.
#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <memory>

namespace vlm {

class EntityDescription;

class ManagedObjectID {
public:
    ManagedObjectID() = default;
    static ManagedObjectID temporary(const EntityDescription* entity);
    static ManagedObjectID permanent(const EntityDescription* entity, const QString& storeIdentifier,
                                     qint64 primaryKey);

    bool isNull() const { return !d_; }
    bool isTemporaryID() const { return d_ && d_->primaryKey == 0; }
    const EntityDescription* entity() const { return d_ ? d_->entity : nullptr; }
    QString entityName() const;
    qint64 primaryKey() const { return d_ ? d_->primaryKey : 0; }
    const QString& storeIdentifier() const;
    quint64 temporaryNumber() const { return d_ ? d_->temporaryNumber : 0; }
    // "x-vlm-store://<store>/<Entity>/p<key>" (or ".../t<n>" while temporary).
    QString uriRepresentation() const;

    friend bool operator==(const ManagedObjectID& a, const ManagedObjectID& b);
    friend bool operator!=(const ManagedObjectID& a, const ManagedObjectID& b) { return !(a == b); }
    friend size_t qHash(const ManagedObjectID& id, size_t seed);

private:
    struct Data {
        const EntityDescription* entity = nullptr;
        QString store;
        qint64 primaryKey = 0;
        quint64 temporaryNumber = 0;
    };
    std::shared_ptr<const Data> d_;
};

size_t qHash(const ManagedObjectID& id, size_t seed = 0);

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::ManagedObjectID)
