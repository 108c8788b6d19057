/*
 * Turns loosely typed values into the integers the views show; input that cannot be read as the
 * expected kind comes out as 0. The two number conversions share one truncation, so both cut
 * toward zero and stop at the ends of the 32-bit range. Views refer to the transformers by name,
 * so registration has to come before a lookup.
 */
#include "library/ZEPHValueTransformers.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <limits>

namespace vlm {

namespace {

// Truncation toward zero that saturates instead of overflowing (a NaN is 0).
qint32 truncatedInt32(double value) {
    // NaN goes first: it fails both range tests and would reach the cast, which is undefined for
    // values outside the range. -2.7 gives -2 and 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    return qint32(std::trunc(value));
}

}  // namespace

QVariant ZEPHSetCounterValueTransformer::transformedValue(const QVariant& value) const {
    // Text and bytes are shut out by type, so "abc" counts as 0, not 3.
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString &&
        value.typeId() != QMetaType::QByteArray)
        return QVariant::fromValue<quint32>(quint32(value.value<QVariantList>().size()));
    if (value.typeId() == QMetaType::QVariantMap)
        return QVariant::fromValue<quint32>(quint32(value.toMap().size()));
    return QVariant::fromValue<quint32>(0);
}

QVariant ZEPHNumberToIntValueTransformer::transformedValue(const QVariant& value) const {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return QVariant::fromValue<qint32>(ok ? truncatedInt32(number) : 0);
}

QVariant ZEPHFloatToPercentageValueTransformer::transformedValue(const QVariant& value) const {
    bool ok = false;
    const float fraction = float(value.toDouble(&ok));
    if (!ok) return QVariant::fromValue<qint32>(0);
    // The precision decides edge cases: 0.29 gives 29 here, while in double precision it would be
    // 28.999... and be cut to 28.
    const float percent = fraction * 100.0f;  // in single precision, as the views expect: 0.756 gives 75
    return QVariant::fromValue<qint32>(truncatedInt32(double(percent)));
}

void registerLibraryValueTransformers() {
    ValueTransformer::setValueTransformer(QStringLiteral("SetCounter"),
                                          std::make_shared<ZEPHSetCounterValueTransformer>());
    ValueTransformer::setValueTransformer(QStringLiteral("NumberToInt"),
                                          std::make_shared<ZEPHNumberToIntValueTransformer>());
    ValueTransformer::setValueTransformer(QStringLiteral("FloatToPercentage"),
                                          std::make_shared<ZEPHFloatToPercentageValueTransformer>());
}

}  // namespace vlm
