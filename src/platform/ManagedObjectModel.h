// Object models: named sets of entities, registered in code.
//
// A model is built (entities, then finalize()) once and is immutable from
// then on. Models are found by name in a process-wide registry; a builder is
// registered at start-up and the model is made on first request.
#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/EntityDescription.h"
#include "platform/Error.h"

namespace vlm {

class ManagedObjectModel {
public:
    explicit ManagedObjectModel(QString name);
    ManagedObjectModel(const ManagedObjectModel&) = delete;
    ManagedObjectModel& operator=(const ManagedObjectModel&) = delete;

    static QString errorDomain();  // "VLMStoreErrorDomain"

    const QString& name() const { return name_; }
    const EntityDescription* entity(const QString& name) const;
    // All entities, sorted by name.
    std::vector<const EntityDescription*> entities() const;
    // Entity name -> version hash.
    QMap<QString, QByteArray> entityVersionHashes() const;

    // Building.
    EntityDescription& addEntity(const QString& name);
    // Resolves parents, inherited properties, destinations and inverses.
    // False with an error naming the first inconsistency.
    bool finalize(Error* error = nullptr);
    bool isFinalized() const { return finalized_; }

    // The registry. A registered builder makes and finalizes its model.
    using Builder = std::function<std::shared_ptr<ManagedObjectModel>()>;
    static void registerModel(const QString& name, Builder builder);
    // The model of that name, made once; null with "Can't find model %@!"
    // when no builder is registered under the name.
    static std::shared_ptr<const ManagedObjectModel> modelNamed(const QString& name,
                                                               Error* error = nullptr);

    // Introspection of a key path from an entity: the type of its last key
    // (an attribute), with *isToMany set when any link on the way is to-many.
    // Undefined (0) for a path that names no attribute.
    AttributeType typeOfAttribute(const QString& keyPath, const QString& entityName,
                                  bool* isToMany = nullptr) const;

private:
    QString name_;
    std::map<QString, std::unique_ptr<EntityDescription>> entities_;
    bool finalized_ = false;
};

}  // namespace vlm
