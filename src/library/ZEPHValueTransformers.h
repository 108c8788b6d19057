// The three value transformers the library's views bind through:
// "SetCounter", "NumberToInt" and "FloatToPercentage". None can be reversed.
#pragma once

#include "platform/ValueTransformer.h"

namespace vlm {

// The number of elements of a collection (list, map, set of records); 0 for
// anything that is not a collection.
class ZEPHSetCounterValueTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// The 32-bit integer value of a number, truncated toward zero.
class ZEPHNumberToIntValueTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// A fraction as a whole percentage: single precision times 100, truncated.
class ZEPHFloatToPercentageValueTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// Registers the three under their names; safe to call more than once.
void registerLibraryValueTransformers();

}  // namespace vlm
