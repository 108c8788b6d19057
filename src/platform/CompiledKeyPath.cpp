#include "platform/CompiledKeyPath.h"

#include "platform/KeyValue.h"
#include "platform/ValueCompare.h"

namespace vlm {

namespace {

// The object of a reference, read in place (copying the reference would
// touch its shared count on every step).
const KeyValueCoding* objectIn(const QVariant& v) {
    if (metaTypeOf(v) != QMetaType::fromType<ObjectRef>()) return nullptr;
    return static_cast<const ObjectRef*>(v.constData())->get();
}

// One step from an object: in place where it keeps the value (records keep
// their stored values; their context keeps them alive), else into `holder`.
// The step's value is made before `holder` changes, so `o` may live in it.
const QVariant* step(const KeyValueCoding* o, const QString& key, QVariant& holder) {
    if (const QVariant* v = o->storedValueForKey(key)) return v;
    QVariant next = o->valueForKey(key);
    holder = std::move(next);
    return &holder;
}

// The value at keys[from...] of `start`, with valueForKeyPath's rules: a list
// maps the rest of the path over its elements, flattening lists it gets back.
// The value is read in place when it can be, else made in `holder`.
const QVariant& walk(const QVariant& start, const QStringList& keys, qsizetype from, QVariant& holder) {
    const QVariant* value = &start;
    for (qsizetype i = from; i < keys.size(); ++i) {
        if (const KeyValueCoding* o = objectIn(*value)) {
            value = step(o, keys[i], holder);
        } else if (typeIdOf(*value) == QMetaType::QVariantMap) {
            QVariant next = static_cast<const QVariantMap*>(value->constData())->value(keys[i]);
            holder = std::move(next);
            value = &holder;
        } else if (typeIdOf(*value) == QMetaType::QVariantList) {
            // A shared copy: the elements' own keys may be derived ones that
            // change records, and the list must outlive that.
            const QVariantList list = *static_cast<const QVariantList*>(value->constData());
            QVariantList out;
            out.reserve(list.size());
            for (const QVariant& element : list) {
                QVariant elementHolder;
                const QVariant& v = walk(element, keys, i, elementHolder);
                if (typeIdOf(v) == QMetaType::QVariantList)
                    out.append(*static_cast<const QVariantList*>(v.constData()));
                else if (typeIdOf(v) == QMetaType::QStringList)
                    out.append(v.toList());
                else
                    out.append(v);
            }
            holder = std::move(out);
            return holder;
        } else if (isNullValue(*value)) {
            holder = QVariant();
            return holder;
        } else {
            QVariant rest = valueForKeyPath(*value, keys.mid(i).join(u'.'));
            holder = std::move(rest);
            return holder;
        }
    }
    return *value;
}

using Test = std::function<bool(const QVariant&)>;

// The values a finished walk stands for: a list's items, else the value
// (a missing one only inside a list: of the whole path it is no value).
bool visitFinal(const QVariant& v, bool whole, const Test& test) {
    if (typeIdOf(v) == QMetaType::QVariantList) {
        for (const QVariant& item : *static_cast<const QVariantList*>(v.constData()))
            if (test(item)) return true;  // the tests only compare
        return false;
    }
    if (typeIdOf(v) == QMetaType::QStringList) {
        for (const QVariant& item : v.toList())
            if (test(item)) return true;
        return false;
    }
    if (whole && isNullValue(v)) return false;
    return test(v);
}

// walk(), visiting what it would collect instead of collecting it: a list
// met on the way visits, for each element, what walk() would add to its
// result for that element.
bool visit(const QVariant& start, const QStringList& keys, qsizetype from, bool whole, const Test& test) {
    const QVariant* value = &start;
    QVariant holder;
    for (qsizetype i = from; i < keys.size(); ++i) {
        if (const KeyValueCoding* o = objectIn(*value)) {
            value = step(o, keys[i], holder);
            continue;
        } else if (typeIdOf(*value) == QMetaType::QVariantMap) {
            QVariant next = static_cast<const QVariantMap*>(value->constData())->value(keys[i]);
            holder = std::move(next);
        } else if (typeIdOf(*value) == QMetaType::QVariantList) {
            const QVariantList list = *static_cast<const QVariantList*>(value->constData());  // as in walk()
            for (const QVariant& element : list)
                if (visit(element, keys, i, false, test)) return true;
            return false;
        } else if (isNullValue(*value)) {
            return whole ? false : test(QVariant());
        } else {
            QVariant rest = valueForKeyPath(*value, keys.mid(i).join(u'.'));
            holder = std::move(rest);
            value = &holder;
            break;
        }
        value = &holder;
    }
    return visitFinal(*value, whole, test);
}

}  // namespace

bool CompiledKeyPath::anyValueFrom(const QVariant& object, const std::function<bool(const QVariant&)>& test) const {
    if (hasOperator_) return visitFinal(valueForKeyPath(object, path_), true, test);
    return visit(object, keys_, 0, true, test);
}

CompiledKeyPath::CompiledKeyPath(const QString& path)
    : path_(path), keys_(path.isEmpty() ? QStringList() : path.split(u'.')), hasOperator_(path.contains(u'@')) {}

QVariant CompiledKeyPath::valueFrom(const QVariant& object) const {
    if (hasOperator_) return valueForKeyPath(object, path_);
    QVariant holder;
    return walk(object, keys_, 0, holder);
}

const QVariant& CompiledKeyPath::valueFrom(const QVariant& object, QVariant& buffer) const {
    if (hasOperator_) {
        buffer = valueForKeyPath(object, path_);
        return buffer;
    }
    return walk(object, keys_, 0, buffer);
}

}  // namespace vlm
