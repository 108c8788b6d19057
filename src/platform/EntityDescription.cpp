// Entity descriptions and the conversion of values to an attribute's stored form.
#include "platform/EntityDescription.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "platform/ValueCompare.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectModel.h"

namespace vlm {

namespace {

// Strings must hold a whole decimal number once trimmed: " 42 " gives 42, while "12.5" and "" give
// nullopt. Doubles lose their fraction toward zero, so -3.7 becomes -3.
std::optional<qint64> toInteger(const QVariant& v) {
    if (v.typeId() == QMetaType::ULongLong) return qint64(v.toULongLong());  // keeps all 64 bits
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Casting a double that qint64 cannot hold is undefined, as it is for NaN and infinity.
        // The bound sits just inside the limit of about 9.22e18.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return qint64(d);
    }
    if (isNumberValue(v)) return v.toLongLong();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QVariant> AttributeDescription::normalized(const QVariant& value) const {
    // Null is a successful result, an engaged optional holding an empty QVariant. Callers must
    // tell it apart from nullopt, which means the value was refused.
    if (!value.isValid() || value.isNull()) return QVariant();
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64: {
        auto n = toInteger(value);
        if (!n) return std::nullopt;
        // Out of range is refused rather than wrapped into another number.
        if (type == AttributeType::Integer16 && (*n < -32768 || *n > 32767)) return std::nullopt;
        if (type == AttributeType::Integer32 && (*n < -2147483648LL || *n > 2147483647LL)) return std::nullopt;
        return QVariant(*n);
    }
    case AttributeType::Double:
    case AttributeType::Float: {
        bool ok = false;
        double d = value.toDouble(&ok);
        if (!ok && !isNumberValue(value)) return std::nullopt;
        // The result stays a double but is rounded to what a float can hold, so 0.1 becomes about
        // 0.100000001.
        if (type == AttributeType::Float) d = double(float(d));
        return QVariant(d);
    }
    case AttributeType::Boolean:
        if (isNumberValue(value)) return QVariant(value.toBool());
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == "yes" || s == "true" || s == "1") return QVariant(true);
            if (s == "no" || s == "false" || s == "0") return QVariant(false);
        }
        return std::nullopt;
    case AttributeType::String:
        if (value.typeId() == QMetaType::QString) return value;
        // QVariant would turn bytes into text, so byte arrays are excluded by hand; they are
        // accepted only by Binary.
        if (value.canConvert<QString>() && value.typeId() != QMetaType::QByteArray)
            return QVariant(value.toString());
        return std::nullopt;
    case AttributeType::Date:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // A QVariant holding an invalid QDateTime is not itself null in Qt 6, so it gets past
            // the first check and is turned into null here.
            if (!dt.isValid()) return QVariant();
            return QVariant(dt.toUTC());  // as the store reads dates back
        }
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay(Qt::UTC));
        return std::nullopt;
    case AttributeType::Binary:
        if (value.typeId() == QMetaType::QByteArray) return value;
        return std::nullopt;
    case AttributeType::Undefined:
        break;
    }
    return std::nullopt;
}

const EntityDescription* EntityDescription::rootEntity() const {
    const EntityDescription* e = this;
    while (e->super_) e = e->super_;
    return e;
}

// Walks up from this entity, so the answer is true when `ancestor` is this entity or lies above
// it. A null ancestor gives false, because the loop ends before comparing null.
bool EntityDescription::isKindOfEntity(const EntityDescription* ancestor) const {
    for (const EntityDescription* e = this; e; e = e->super_)
        if (e == ancestor) return true;
    return false;
}

const AttributeDescription* EntityDescription::attribute(const QString& name) const {
    const int i = propertyIndex(name);
    return i >= 0 && i < int(attributes_.size()) ? &attributes_[size_t(i)] : nullptr;
}

// One index covers both kinds, with relationships numbered after the attributes. With 3
// attributes, index 4 becomes relationship slot 1, an attribute's index 2 becomes -1 and an
// unknown key's -1 becomes -4; negative results yield nullptr.
const RelationshipDescription* EntityDescription::relationship(const QString& name) const {
    const int i = propertyIndex(name) - int(attributes_.size());
    return i >= 0 && i < int(relationships_.size()) ? &relationships_[size_t(i)] : nullptr;
}

// The pointer is used when set. Before that the name is looked up through the model, and an entity
// without a model yields nullptr.
const EntityDescription* EntityDescription::destinationEntity(const RelationshipDescription& r) const {
    if (r.destination) return r.destination;
    return model_ ? model_->entity(r.destinationEntityName) : nullptr;
}

const RelationshipDescription* EntityDescription::inverseRelationship(
    const RelationshipDescription& r) const {
    if (r.inverseName.isEmpty()) return nullptr;
    const EntityDescription* d = destinationEntity(r);
    return d ? d->relationship(r.inverseName) : nullptr;
}

QStringList EntityDescription::attributeNames() const {
    QStringList out;
    for (const auto& a : attributes_) out << a.name;
    return out;
}

QStringList EntityDescription::relationshipNames() const {
    QStringList out;
    for (const auto& r : relationships_) out << r.name;
    return out;
}

// The nearest factory going up the chain wins, starting with the entity's own; with none set, a
// plain ManagedObject is made.
std::shared_ptr<ManagedObject> EntityDescription::makeObject() const {
    for (const EntityDescription* e = this; e; e = e->super_)
        if (e->factory_) return e->factory_();
    return std::make_shared<ManagedObject>();
}

// The new attribute goes into ownAttributes_, while attribute() and attributeNames() read
// attributes_, so this call alone does not make it visible to them.
EntityDescription& EntityDescription::addAttribute(const QString& name, AttributeType type,
                                                   const QVariant& defaultValue, bool transient) {
    AttributeDescription a;
    a.name = name;
    a.type = type;
    a.isTransient = transient;
    // normalized() reads `type`, so the type must be assigned first. A default that cannot be
    // converted silently becomes null: 70000 for an Integer16 is dropped.
    a.defaultValue = a.normalized(defaultValue).value_or(QVariant());
    ownAttributes_.push_back(std::move(a));
    return *this;
}

EntityDescription& EntityDescription::addToOne(const QString& name, const QString& destination,
                                               const QString& inverse, DeleteRule rule) {
    // The braces fill RelationshipDescription in field order, so reordering its fields would break
    // this line and the one in addToMany(). `destination` is left null.
    ownRelationships_.push_back({name, destination, inverse, false, rule});
    return *this;
}

EntityDescription& EntityDescription::addToMany(const QString& name, const QString& destination,
                                                const QString& inverse, DeleteRule rule) {
    ownRelationships_.push_back({name, destination, inverse, true, rule});
    return *this;
}

}  // namespace vlm
