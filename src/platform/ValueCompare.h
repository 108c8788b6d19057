// The kinds of plain values that filters and sorts compare, and the one
// numeric order they share: integers, floating numbers and booleans by value,
// unsigned 64-bit sizes without wrapping against negative numbers.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vlm {

// QVariant::typeId() and metaType() without their out-of-line call: filters
// and sorts ask them of every value they touch.
inline int typeIdOf(const QVariant& v) { return v.data_ptr().typeId(); }
inline QMetaType metaTypeOf(const QVariant& v) { return v.data_ptr().type(); }

bool isNumberValue(const QVariant& v);
// Text is a string or a URL (a file URL stands for its path).
bool isTextValue(const QVariant& v);
// The text of a string or URL, read in place for strings (QVariant's
// conversions are slow on a filter's hot path); other values convert.
QString textValue(const QVariant& v);
// Three-way order of two numbers; nullopt when one is not a number (NaN).
std::optional<int> compareNumberValues(const QVariant& a, const QVariant& b);

}  // namespace vlm
