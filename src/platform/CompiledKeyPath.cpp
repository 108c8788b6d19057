#include "platform/CompiledKeyPath.h"

#include "platform/KeyValue.h"

namespace vlm {

namespace {

// The object of a reference, read in place (copying the reference would
// touch its shared count on every step).
const KeyValueCoding* objectIn(const QVariant& v) {
    if (v.metaType() != QMetaType::fromType<ObjectRef>()) return nullptr;
    return static_cast<const ObjectRef*>(v.constData())->get();
}

// The value at keys[from...] of `start`, with valueForKeyPath's rules: a list
// maps the rest of the path over its elements, flattening lists it gets back.
QVariant walk(const QVariant& start, const QStringList& keys, qsizetype from) {
    QVariant value = start;
    for (qsizetype i = from; i < keys.size(); ++i) {
        if (const KeyValueCoding* o = objectIn(value)) {
            value = o->valueForKey(keys[i]);
        } else if (value.typeId() == QMetaType::QVariantMap) {
            value = static_cast<const QVariantMap*>(value.constData())->value(keys[i]);
        } else if (value.typeId() == QMetaType::QVariantList) {
            const QVariantList& list = *static_cast<const QVariantList*>(value.constData());
            QVariantList out;
            out.reserve(list.size());
            for (const QVariant& element : list) {
                const QVariant v = walk(element, keys, i);
                if (v.typeId() == QMetaType::QVariantList)
                    out.append(*static_cast<const QVariantList*>(v.constData()));
                else if (v.typeId() == QMetaType::QStringList)
                    out.append(v.toList());
                else
                    out.append(v);
            }
            return out;
        } else if (isNullValue(value)) {
            return {};
        } else {
            return valueForKeyPath(value, keys.mid(i).join(u'.'));
        }
    }
    return value;
}

}  // namespace

CompiledKeyPath::CompiledKeyPath(const QString& path)
    : path_(path), keys_(path.isEmpty() ? QStringList() : path.split(u'.')), hasOperator_(path.contains(u'@')) {}

QVariant CompiledKeyPath::valueFrom(const QVariant& object) const {
    if (hasOperator_) return valueForKeyPath(object, path_);
    return walk(object, keys_, 0);
}

}  // namespace vlm
