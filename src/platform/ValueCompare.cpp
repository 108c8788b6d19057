/*
 * Classifies variants by their exact type id as number, text or neither, and puts two numbers in
 * order. compareNumberValues turns away non-numbers first, then takes the floating path if either
 * side is floating, so the integer branches after it only choose between signed and unsigned
 * 64-bit comparison. No state is kept between calls.
 */
#include "platform/ValueCompare.h"

#include <QUrl>

namespace vlm {

namespace {

template <typename T>
int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

bool isUnsigned64(const QVariant& v) {
    return typeIdOf(v) == QMetaType::ULongLong || typeIdOf(v) == QMetaType::ULong;
}

bool isFloating(const QVariant& v) {
    return typeIdOf(v) == QMetaType::Double || typeIdOf(v) == QMetaType::Float;
}

}  // namespace

bool isNumberValue(const QVariant& v) {
    switch (typeIdOf(v)) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isTextValue(const QVariant& v) {
    return typeIdOf(v) == QMetaType::QString || typeIdOf(v) == QMetaType::QUrl;
}

QString textValue(const QVariant& v) {
    if (typeIdOf(v) == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    if (typeIdOf(v) == QMetaType::QUrl) {
        const QUrl url = v.toUrl();
        return url.isLocalFile() ? url.toLocalFile() : url.toString();
    }
    return v.toString();
}

std::optional<int> compareNumberValues(const QVariant& a, const QVariant& b) {
    if (!isNumberValue(a) || !isNumberValue(b)) return std::nullopt;
    if (isFloating(a) || isFloating(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        // NaN is the one value unequal to itself. Without this test threeWay would call it equal
        // to everything, since both of its less-than checks fail.
        if (x != x || y != y) return std::nullopt;
        return threeWay(x, y);
    }
    const bool ua = isUnsigned64(a), ub = isUnsigned64(b);
    if (ua && ub) return threeWay(a.toULongLong(), b.toULongLong());
    // A negative b must be settled before the cast: as unsigned, -1 becomes 18446744073709551615
    // and would sort above a = 5.
    if (ua) return b.toLongLong() < 0 ? 1 : threeWay(a.toULongLong(), qulonglong(b.toLongLong()));
    if (ub) return a.toLongLong() < 0 ? -1 : threeWay(qulonglong(a.toLongLong()), b.toULongLong());
    return threeWay(a.toLongLong(), b.toLongLong());
}

}  // namespace vlm
