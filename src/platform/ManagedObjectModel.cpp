// Model building, the model registry and key-path introspection.
#include "platform/ManagedObjectModel.h"

#include <QCryptographicHash>
#include <mutex>

#include "platform/Localized.h"

namespace vlm {

namespace {

// One mutex guards both maps, so a look-up that finds no finished model and the build that then
// fills the entry are a single step to other threads.
struct Registry {
    std::mutex mutex;
    QMap<QString, ManagedObjectModel::Builder> builders;
    QMap<QString, std::shared_ptr<const ManagedObjectModel>> models;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

ManagedObjectModel::ManagedObjectModel(QString name) : name_(std::move(name)) {}

QString ManagedObjectModel::errorDomain() { return QStringLiteral("VLMStoreErrorDomain"); }

const EntityDescription* ManagedObjectModel::entity(const QString& name) const {
    auto it = entities_.find(name);
    return it == entities_.end() ? nullptr : it->second.get();
}

std::vector<const EntityDescription*> ManagedObjectModel::entities() const {
    std::vector<const EntityDescription*> out;
    for (const auto& [name, e] : entities_) out.push_back(e.get());
    return out;
}

QMap<QString, QByteArray> ManagedObjectModel::entityVersionHashes() const {
    QMap<QString, QByteArray> out;
    for (const auto& [name, e] : entities_) out.insert(name, e->versionHash());
    return out;
}

// A repeated name gives back the description made before, so an entity can be filled in several
// steps. The map owns its descriptions through unique_ptr, and the returned reference therefore
// stays valid while further entities are added.
EntityDescription& ManagedObjectModel::addEntity(const QString& name) {
    auto& slot = entities_[name];
    if (!slot) slot.reset(new EntityDescription(name));
    return *slot;
}

bool ManagedObjectModel::finalize(Error* error) {
    if (finalized_) return true;
    auto failWith = [&](const QString& message) {
        setError(error, errorDomain(), 1, message);
        return false;
    };
    // Every super_ link has to be in place before the next loop climbs them, as an entity may sort
    // before its own parent.
    for (auto& [name, e] : entities_) {
        e->model_ = this;
        if (!e->parentName_.isEmpty()) {
            auto it = entities_.find(e->parentName_);
            if (it == entities_.end())
                return failWith(QStringLiteral("Entity %1 has an unknown parent %2").arg(name, e->parentName_));
            e->super_ = it->second.get();
            it->second->subs_.push_back(e.get());
        }
    }
    // Inherited properties first, in ancestor order; a cycle of parents is refused.
    for (auto& [name, e] : entities_) {
        // Inserting at the front leaves the root first: C under B under A gives A, B, C. A chain
        // without a cycle cannot hold more entries than there are entities, so with two entities
        // that name each other as parent the walk is refused once three entries have piled up.
        std::vector<EntityDescription*> chain;
        for (EntityDescription* p = e.get(); p; p = const_cast<EntityDescription*>(p->super_)) {
            if (chain.size() > entities_.size()) return failWith("Entity " + name + " inherits from itself");
            chain.insert(chain.begin(), p);
        }
        e->attributes_.clear();
        e->relationships_.clear();
        for (EntityDescription* p : chain) {
            e->attributes_.insert(e->attributes_.end(), p->ownAttributes_.begin(), p->ownAttributes_.end());
            e->relationships_.insert(e->relationships_.end(), p->ownRelationships_.begin(),
                                     p->ownRelationships_.end());
        }
        // The index numbers attributes first and relationships after them, so three attributes and
        // two relationships get 0 to 2 and 3 to 4; the store's column maps rely on that split. One
        // index for both kinds also refuses a key that a subentity declares again after inheriting
        // it.
        e->index_.clear();
        int i = 0;
        for (const auto& a : e->attributes_) {
            if (e->index_.contains(a.name)) return failWith("Entity " + name + " repeats the key " + a.name);
            e->index_.insert(a.name, i++);
        }
        for (const auto& r : e->relationships_) {
            if (e->index_.contains(r.name)) return failWith("Entity " + name + " repeats the key " + r.name);
            e->index_.insert(r.name, i++);
        }
        // A record keeps one bit per relationship.
        if (e->relationships_.size() > 64) return failWith("Entity " + name + " has more than 64 relationships");
    }
    for (auto& [name, e] : entities_) {
        for (const auto& r : e->ownRelationships_) {
            auto dest = entities_.find(r.destinationEntityName);
            if (dest == entities_.end())
                return failWith(QStringLiteral("Relationship %1.%2 leads to an unknown entity %3")
                                    .arg(name, r.name, r.destinationEntityName));
            if (r.inverseName.isEmpty()) continue;
            const RelationshipDescription* inv = dest->second->relationship(r.inverseName);
            // The inverse must name this relationship back, and lead to this entity or to one of
            // its ancestors. An inverse that leads to A is thus accepted for a relationship
            // declared on B when B inherits from A.
            if (!inv || inv->inverseName != r.name ||
                !e->isKindOfEntity(entities_.at(inv->destinationEntityName).get()))
                return failWith(QStringLiteral("Relationship %1.%2 and its inverse %3.%4 do not match")
                                    .arg(name, r.name, r.destinationEntityName, r.inverseName));
        }
    }
    for (auto& [name, e] : entities_)
        for (auto& r : e->relationships_) r.destination = entities_.at(r.destinationEntityName).get();
    // The digest is fed in property order and covers inherited properties too, so a change in a
    // parent's stored properties alters the hashes of its descendants. Transient attributes are
    // left out: adding one keeps existing stores readable, since openStore compares these hashes
    // with the ones saved in the file.
    for (auto& [name, e] : entities_) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(name.toUtf8());
        h.addData(QByteArray("|") + e->parentName_.toUtf8());
        h.addData(e->abstract_ ? "|abstract" : "|concrete");
        for (const auto& a : e->attributes_) {
            if (a.isTransient) continue;
            h.addData(QStringLiteral("|a:%1:%2").arg(a.name).arg(quint32(a.type)).toUtf8());
        }
        for (const auto& r : e->relationships_)
            h.addData(QStringLiteral("|r:%1:%2:%3:%4")
                          .arg(r.name, r.destinationEntityName, r.inverseName)
                          .arg(r.isToMany ? 1 : 0)
                          .toUtf8());
        e->versionHash_ = h.result();
    }
    finalized_ = true;
    return true;
}

void ManagedObjectModel::registerModel(const QString& name, Builder builder) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.builders.insert(name, std::move(builder));
    r.models.remove(name);
}

// The lock is held while the builder runs, which keeps two threads from building the same model
// twice; a builder must therefore not call back into the registry. A failed build or finalize is
// not remembered, and the next request tries again.
std::shared_ptr<const ManagedObjectModel> ManagedObjectModel::modelNamed(const QString& name,
                                                                         Error* error) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto m = r.models.value(name)) return m;
    auto builder = r.builders.value(name);
    std::shared_ptr<ManagedObjectModel> model = builder ? builder() : nullptr;
    if (!model) {
        setError(error, "MissingResourceException", 0, L("Can't find model %1!").arg(name));
        return nullptr;
    }
    Error finalizeError;
    if (!model->finalize(&finalizeError)) {
        setError(error, errorDomain(), finalizeError.code, finalizeError.message);
        return nullptr;
    }
    r.models.insert(name, model);
    return model;
}

// All parts but the last must name relationships, and the last an attribute: for a.b.c the walk
// follows a and b, then looks up c. *isToMany is reset first and may be true even when the result
// is Undefined, if a to-many link came before the part that failed.
AttributeType ManagedObjectModel::typeOfAttribute(const QString& keyPath, const QString& entityName,
                                                  bool* isToMany) const {
    if (isToMany) *isToMany = false;
    const EntityDescription* e = entity(entityName);
    if (!e) return AttributeType::Undefined;
    const QStringList parts = keyPath.split('.');
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const RelationshipDescription* r = e->relationship(parts[i]);
        if (!r) return AttributeType::Undefined;
        if (r->isToMany && isToMany) *isToMany = true;
        e = e->destinationEntity(*r);
        if (!e) return AttributeType::Undefined;
    }
    const AttributeDescription* a = e->attribute(parts.last());
    return a ? a->type : AttributeType::Undefined;
}

}  // namespace vlm
