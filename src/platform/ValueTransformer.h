// Named value transformers: small conversions that views look up by name to
// show a stored value in another form (a set as its count, a fraction as a
// percentage). Transformers are registered once at start-up; lookups by an
// unknown name answer null.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace vlm {

class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    // Only called when allowsReverseTransformation() is true.
    virtual QVariant reverseTransformedValue(const QVariant& value) const { return value; }

    static void setValueTransformer(const QString& name, std::shared_ptr<const ValueTransformer> transformer);
    static std::shared_ptr<const ValueTransformer> valueTransformerForName(const QString& name);
};

}  // namespace vlm
