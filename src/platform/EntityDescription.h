// Entities of an object model: attributes, relationships and inheritance.
//
// An entity is described once, in code, while its model is built; after the
// model is finalized nothing changes, so descriptions may be read from any
// thread. A sub-entity inherits every property of its parent; an abstract
// entity has no records of its own but is fetched through its sub-entities.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace vlm {

class ManagedObject;
class ManagedObjectModel;
class EntityDescription;

// Attribute type codes (the numbers are the ones key-path introspection
// reports; 0 means no such attribute).
enum class AttributeType : quint32 {
    Undefined = 0,
    Integer16 = 100,
    Integer32 = 200,
    Integer64 = 300,
    Double = 500,
    Float = 600,
    String = 700,
    Boolean = 800,
    Date = 900,
    Binary = 1000,
};

enum class DeleteRule { Nullify, Cascade, NoAction };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    QVariant defaultValue;  // given to new records; null for none
    bool isTransient = false;  // kept in memory only, never stored

    // `value` converted to this attribute's stored form (qint64, double, bool,
    // QString, QDateTime in UTC, QByteArray) or null; nullopt when it cannot be.
    std::optional<QVariant> normalized(const QVariant& value) const;
};

struct RelationshipDescription {
    QString name;
    QString destinationEntityName;
    QString inverseName;  // empty: no inverse
    bool isToMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
    // Set when the model is finalized, so that resolving a reference needs
    // no lookup by name.
    const EntityDescription* destination = nullptr;
};

class EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    const QString& name() const { return name_; }
    bool isAbstract() const { return abstract_; }
    const EntityDescription* superentity() const { return super_; }
    const std::vector<const EntityDescription*>& subentities() const { return subs_; }
    // The topmost ancestor: records of a whole hierarchy share one table.
    const EntityDescription* rootEntity() const;
    // True when `other` is this entity or one of its descendants.
    bool isKindOfEntity(const EntityDescription* ancestor) const;

    // Every property, inherited ones first, in declaration order.
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
    const AttributeDescription* attribute(const QString& name) const;
    const RelationshipDescription* relationship(const QString& name) const;
    const EntityDescription* destinationEntity(const RelationshipDescription& r) const;
    const RelationshipDescription* inverseRelationship(const RelationshipDescription& r) const;
    QStringList attributeNames() const;
    QStringList relationshipNames() const;

    // Slot of a property in a record's value vector; -1 for unknown keys.
    // Attributes come first, then relationships.
    int propertyIndex(const QString& key) const { return index_.value(key, -1); }
    int propertyCount() const { return int(attributes_.size() + relationships_.size()); }

    // A digest of the entity's stored shape: name, parent, attributes with
    // types and relationships with destinations; unchanged by defaults.
    const QByteArray& versionHash() const { return versionHash_; }
    const ManagedObjectModel* model() const { return model_; }

    std::shared_ptr<ManagedObject> makeObject() const;

    // Building (before the model is finalized).
    EntityDescription& setAbstract(bool abstract) { abstract_ = abstract; return *this; }
    EntityDescription& setParent(const QString& parentName) { parentName_ = parentName; return *this; }
    EntityDescription& addAttribute(const QString& name, AttributeType type,
                                    const QVariant& defaultValue = {}, bool transient = false);
    EntityDescription& addToOne(const QString& name, const QString& destination,
                                const QString& inverse = {}, DeleteRule rule = DeleteRule::Nullify);
    EntityDescription& addToMany(const QString& name, const QString& destination,
                                 const QString& inverse = {}, DeleteRule rule = DeleteRule::Nullify);
    // The record class of the entity (sub-entities inherit it unless they set their own).
    EntityDescription& setFactory(Factory factory) { factory_ = std::move(factory); return *this; }
    template <typename T>
    EntityDescription& setClass() {
        return setFactory([] { return std::make_shared<T>(); });
    }

private:
    friend class ManagedObjectModel;
    explicit EntityDescription(QString name) : name_(std::move(name)) {}

    QString name_;
    QString parentName_;
    bool abstract_ = false;
    const EntityDescription* super_ = nullptr;
    std::vector<const EntityDescription*> subs_;
    std::vector<AttributeDescription> ownAttributes_;
    std::vector<RelationshipDescription> ownRelationships_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    QHash<QString, int> index_;
    QByteArray versionHash_;
    Factory factory_;
    const ManagedObjectModel* model_ = nullptr;
    friend struct EntityBuildAccess;
};

}  // namespace vlm
