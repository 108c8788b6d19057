// Key paths and the observation graph.
//
// An observation owns a tree of nodes. A node watches one key of one object;
// when the rest of its path is not empty it has child nodes on the object(s)
// the key currently leads to, rebuilt whenever that key changes, and it has
// dependency nodes for the key paths its key depends on. Every node reports
// to its observation, which evaluates the whole path before the first
// will-change and after the matching did-change and calls the observer once.
//
// Objects keep weak references to the nodes that watch them, and nodes keep
// plain pointers to their objects: a destroyed object clears those pointers
// from its destructor, and a removed observation unregisters its nodes, so
// neither side ever touches the other after it is gone. Notification walks
// work on strong copies, so callbacks may add or remove observations freely.
#include "platform/KeyValue.h"

#include <QDateTime>

#include "platform/CompiledKeyPath.h"
#include "platform/ValueCompare.h"
#include <QHash>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vlm {

namespace kvdetail {

// A bound on dependency chains, so that keys that depend on each other
// cannot recurse without end.
constexpr int kMaxDepth = 24;

struct Observation {
    const void* observer = nullptr;
    QString keyPath;
    const void* context = nullptr;
    unsigned options = ObserveNone;
    KeyValueObserverFn callback;
    KeyValueCoding* root = nullptr;
    bool alive = true;
    int depth = 0;
    QVariant oldValue;
    std::shared_ptr<Node> rootNode;

    void will();
    void did();
};

struct Node : std::enable_shared_from_this<Node> {
    KeyValueCoding* target = nullptr;
    QString key;
    QString rest;
    std::weak_ptr<Observation> observation;
    int level = 0;
    bool attached = false;
    std::vector<std::shared_ptr<Node>> children;      // on the objects `key` leads to
    std::vector<std::shared_ptr<Node>> dependencies;  // on `target`, for derived keys

    static std::shared_ptr<Node> make(KeyValueCoding* target, const QString& path,
                                      const std::weak_ptr<Observation>& observation, int level);
    void attach();
    void detach();
    void rebuildChildren();
    void targetDestroyed();
};

struct ObservationState {
    std::vector<std::weak_ptr<Node>> watchers;
    std::vector<std::shared_ptr<Observation>> observations;

    void removeWatcher(const Node* node) {
        std::erase_if(watchers, [node](const std::weak_ptr<Node>& w) {
            auto n = w.lock();
            return !n || n.get() == node;
        });
    }
};

void Observation::will() {
    if (!alive) return;
    if (depth++ > 0) return;
    oldValue = root ? root->valueForKeyPath(keyPath) : QVariant();
    if (options & ObservePrior) {
        KeyValueChange change;
        change.object = root;
        change.keyPath = keyPath;
        change.oldValue = oldValue;
        change.context = context;
        change.isPrior = true;
        callback(change);
    }
}

void Observation::did() {
    if (!alive) return;
    if (depth > 0 && --depth > 0) return;
    KeyValueChange change;
    change.object = root;
    change.keyPath = keyPath;
    change.oldValue = std::move(oldValue);
    oldValue = QVariant();
    change.newValue = root ? root->valueForKeyPath(keyPath) : QVariant();
    change.context = context;
    KeyValueObserverFn fn = callback;  // the callback may remove this observation
    fn(change);
}

std::shared_ptr<Node> Node::make(KeyValueCoding* target, const QString& path,
                                 const std::weak_ptr<Observation>& observation, int level) {
    auto node = std::make_shared<Node>();
    node->target = target;
    auto [first, rest] = splitKeyPath(path);
    node->key = first;
    node->rest = rest;
    node->observation = observation;
    node->level = level;
    return node;
}

namespace {

// The objects a value leads to: the object itself or the objects of a list.
std::vector<KeyValueCoding*> objectsIn(const QVariant& value) {
    std::vector<KeyValueCoding*> out;
    if (auto* o = objectFromValue(value)) {
        out.push_back(o);
    } else if (typeIdOf(value) == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList())
            if (auto* e = objectFromValue(v)) out.push_back(e);
    }
    return out;
}

}  // namespace

void Node::attach() {
    if (attached || !target) return;
    attached = true;
    if (!target->kvo_) target->kvo_ = std::make_unique<ObservationState>();
    target->kvo_->watchers.push_back(weak_from_this());
    if (level < kMaxDepth && !key.startsWith('@')) {
        for (const QString& path : target->keyPathsForValuesAffectingValueForKey(key)) {
            if (path.isEmpty() || path == key) continue;
            auto dep = Node::make(target, path, observation, level + 1);
            dependencies.push_back(dep);
            dep->attach();
        }
    }
    rebuildChildren();
}

void Node::rebuildChildren() {
    for (auto& c : children) c->detach();
    children.clear();
    if (!attached || !target || rest.isEmpty() || level >= kMaxDepth) return;
    // Operators apply to the collection itself; nothing further to watch on
    // its elements except the path after the operator.
    QString childPath = rest;
    if (childPath.startsWith('@')) {
        auto [op, after] = splitKeyPath(childPath);
        if (after.isEmpty()) return;
        childPath = after;
    }
    for (KeyValueCoding* o : objectsIn(target->valueForKey(key))) {
        auto child = Node::make(o, childPath, observation, level + 1);
        children.push_back(child);
        child->attach();
    }
}

void Node::detach() {
    if (!attached) return;
    attached = false;
    if (target && target->kvo_) target->kvo_->removeWatcher(this);
    for (auto& c : children) c->detach();
    for (auto& d : dependencies) d->detach();
    children.clear();
    dependencies.clear();
}

void Node::targetDestroyed() {
    target = nullptr;
    attached = false;
    for (auto& c : children) c->detach();
    children.clear();
    // Dependency nodes sit on the same dying object; they are told directly.
    dependencies.clear();
}

}  // namespace kvdetail

using kvdetail::Node;
using kvdetail::Observation;

// ---------------------------------------------------------------------------
// Values

QVariant objectValue(const KeyValueCoding* object) {
    if (!object) return {};
    auto* mutableObject = const_cast<KeyValueCoding*>(object);
    std::shared_ptr<KeyValueCoding> owned = mutableObject->weak_from_this().lock();
    if (!owned) owned = std::shared_ptr<KeyValueCoding>(std::shared_ptr<void>(), mutableObject);
    return QVariant::fromValue(ObjectRef(std::move(owned)));
}

QVariant objectValue(const std::shared_ptr<KeyValueCoding>& object) {
    if (!object) return {};
    return QVariant::fromValue(ObjectRef(object));
}

KeyValueCoding* objectFromValue(const QVariant& value) {
    // Read in place: filters call this for every record they test.
    if (metaTypeOf(value) != QMetaType::fromType<ObjectRef>()) return nullptr;
    return static_cast<const ObjectRef*>(value.constData())->get();
}

bool isObjectValue(const QVariant& value) { return objectFromValue(value) != nullptr; }

bool isNullValue(const QVariant& value) {
    if (metaTypeOf(value) == QMetaType::fromType<ObjectRef>())
        return !static_cast<const ObjectRef*>(value.constData())->get();
    return !value.isValid() || value.isNull();
}

std::pair<QString, QString> splitKeyPath(const QString& keyPath) {
    const qsizetype dot = keyPath.indexOf('.');
    if (dot < 0) return {keyPath, QString()};
    return {keyPath.left(dot), keyPath.mid(dot + 1)};
}

namespace {

bool isList(const QVariant& v) {
    const int t = typeIdOf(v);
    return t == QMetaType::QVariantList || t == QMetaType::QStringList;
}

bool isMap(const QVariant& v) {
    const int t = typeIdOf(v);
    return t == QMetaType::QVariantMap || t == QMetaType::QVariantHash;
}

// One step: the value of `key` in `value`.
QVariant valueForKeyStep(const QVariant& value, const QString& key) {
    if (auto* o = objectFromValue(value)) return o->valueForKey(key);
    if (typeIdOf(value) == QMetaType::QVariantMap) return value.toMap().value(key);
    if (typeIdOf(value) == QMetaType::QVariantHash) return value.toHash().value(key);
    return {};
}

// The values of `path` for each element, flattening lists.
QVariantList mapElements(const QVariantList& list, const QString& path, bool dropNulls) {
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& e : list) {
        QVariant v = valueForKeyPath(e, path);
        if (isList(v)) {
            for (const QVariant& x : v.toList())
                if (!dropNulls || !isNullValue(x)) out.append(x);
        } else if (!dropNulls || !isNullValue(v)) {
            out.append(v);
        }
    }
    return out;
}

// Distinct values keep the first of each group of equal ones: numbers by
// value whatever their kind, text by its characters, objects by identity,
// other values by their type's own equality. Values are found by a hash of
// what equality looks at, so the cost grows with the number of values, not
// with values times distinct values.
bool sameDistinctValue(const QVariant& a, const QVariant& b) {
    const bool na = isNumberValue(a), nb = isNumberValue(b);
    if (na || nb) return na && nb && compareNumberValues(a, b) == 0;
    const bool ta = typeIdOf(a) == QMetaType::QString, tb = typeIdOf(b) == QMetaType::QString;
    if (ta || tb) return ta && tb && *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
    if (isObjectValue(a) || isObjectValue(b)) return objectFromValue(a) == objectFromValue(b);
    return typeIdOf(a) == typeIdOf(b) && a == b;
}

size_t distinctHash(const QVariant& v) {
    if (isNumberValue(v)) {
        const double d = v.toDouble();
        return d == 0 ? 0 : qHash(d);  // 0 and -0 are one number
    }
    if (typeIdOf(v) == QMetaType::QString) return qHash(*static_cast<const QString*>(v.constData()));
    if (const KeyValueCoding* o = objectFromValue(v)) return qHash(quintptr(o));
    if (typeIdOf(v) == QMetaType::QDateTime) return qHash(v.toDateTime());
    if (typeIdOf(v) == QMetaType::QByteArray) return qHash(v.toByteArray());
    return size_t(typeIdOf(v));
}

class DistinctValues {
public:
    void add(const QVariant& v) {
        // Objects, the browser's case, by identity alone.
        if (metaTypeOf(v) == QMetaType::fromType<ObjectRef>()) {
            if (objects_.insert(static_cast<const ObjectRef*>(v.constData())->get()).second) out_.append(v);
            return;
        }
        const size_t h = distinctHash(v);
        auto [first, last] = seen_.equal_range(h);
        if (std::any_of(first, last, [&](const auto& entry) { return sameDistinctValue(out_[entry.second], v); }))
            return;
        seen_.emplace(h, out_.size());
        out_.append(v);
    }
    QVariantList take() { return std::move(out_); }

private:
    QVariantList out_;
    std::unordered_set<const KeyValueCoding*> objects_;
    std::unordered_multimap<size_t, qsizetype> seen_;  // other values: hash -> index in out_
};

// The distinct values of `path` over the elements, as mapElements(list,
// path, true) collects them; each value read in place where it can be.
QVariantList distinctValues(const QVariantList& list, const QString& path) {
    DistinctValues distinct;
    if (path.isEmpty()) {
        for (const QVariant& v : list) distinct.add(v);
        return distinct.take();
    }
    const CompiledKeyPath compiled(path);
    QVariant buffer;
    for (const QVariant& e : list) {
        const QVariant& v = compiled.valueFrom(e, buffer);
        if (isList(v)) {
            for (const QVariant& x : v.toList())
                if (!isNullValue(x)) distinct.add(x);
        } else if (!isNullValue(v)) {
            distinct.add(v);
        }
    }
    return distinct.take();
}

int compareForMinMax(const QVariant& a, const QVariant& b) {
    if (isNumberValue(a) && isNumberValue(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (typeIdOf(a) == QMetaType::QDateTime && typeIdOf(b) == QMetaType::QDateTime) {
        const auto x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

QVariant applyOperator(const QVariant& collection, const QString& op, const QString& path) {
    QVariantList list;
    if (isList(collection)) {
        list = collection.toList();
    } else if (isMap(collection)) {
        if (op == "@count") return qint64(collection.toMap().size());
        return {};
    } else if (isNullValue(collection)) {
        return op == "@count" ? QVariant(qint64(0)) : QVariant();
    } else {
        list = {collection};
    }
    if (op == "@count") {
        if (path.isEmpty()) return qint64(list.size());
        return qint64(mapElements(list, path, true).size());
    }
    if (op == "@distinctUnionOfObjects") return distinctValues(list, path);
    const QVariantList values = path.isEmpty() ? list : mapElements(list, path, true);
    if (op == "@unionOfObjects") return values;
    if (op == "@sum" || op == "@avg") {
        double sum = 0;
        bool allIntegral = true;
        qint64 isum = 0;
        int n = 0;
        for (const QVariant& v : values) {
            if (!isNumberValue(v)) continue;
            ++n;
            sum += v.toDouble();
            if (typeIdOf(v) == QMetaType::Double || typeIdOf(v) == QMetaType::Float)
                allIntegral = false;
            else
                isum += v.toLongLong();
        }
        if (op == "@sum") return allIntegral ? QVariant(isum) : QVariant(sum);
        return n ? QVariant(sum / n) : QVariant();
    }
    if (op == "@min" || op == "@max") {
        QVariant best;
        for (const QVariant& v : values) {
            if (isNullValue(v)) continue;
            if (!best.isValid()) {
                best = v;
                continue;
            }
            const int c = compareForMinMax(v, best);
            if ((op == "@min" && c < 0) || (op == "@max" && c > 0)) best = v;
        }
        return best;
    }
    return {};
}

}  // namespace

QVariant valueForKeyPath(const QVariant& root, const QString& keyPath) {
    if (keyPath.isEmpty()) return root;
    // The common case, one plain key of a record, without splitting the path.
    if (KeyValueCoding* o = objectFromValue(root)) {
        if (!keyPath.contains(u'.') && !keyPath.startsWith(u'@')) return o->valueForKey(keyPath);
    }
    QVariant value = root;
    QString path = keyPath;
    while (!path.isEmpty()) {
        auto [key, rest] = splitKeyPath(path);
        if (key.startsWith('@')) return applyOperator(value, key, rest);
        if (isNullValue(value)) return {};
        if (isList(value)) {
            // The rest of the path maps over the elements, except that an
            // operator further on applies to the collected list.
            const qsizetype at = rest.indexOf('@');
            QString mapped = key, after;
            if (at >= 0) {
                mapped = at == 0 ? key : key + '.' + rest.left(at - 1);
                after = rest.mid(at);
            } else {
                mapped = path;
            }
            QVariant collected = mapElements(value.toList(), mapped, false);
            if (after.isEmpty()) return collected;
            value = collected;
            path = after;
            continue;
        }
        value = valueForKeyStep(value, key);
        path = rest;
    }
    return value;
}

// ---------------------------------------------------------------------------
// KeyValueCoding

KeyValueCoding::KeyValueCoding() = default;

KeyValueCoding::~KeyValueCoding() {
    if (!kvo_) return;
    // Nodes of other objects' observations that watch this object.
    std::vector<std::shared_ptr<Node>> watching;
    for (auto& w : kvo_->watchers)
        if (auto n = w.lock()) watching.push_back(n);
    kvo_->watchers.clear();
    for (auto& n : watching) n->targetDestroyed();
    // This object's own observations.
    auto observations = std::move(kvo_->observations);
    for (auto& o : observations) {
        o->alive = false;
        o->root = nullptr;
        if (o->rootNode) o->rootNode->detach();
    }
}

bool KeyValueCoding::setValueForKey(const QString&, const QVariant&) { return false; }

const QVariant* KeyValueCoding::storedValueForKey(const QString&) const { return nullptr; }

bool KeyValueCoding::isEqualToValue(const QVariant&) const { return false; }

QStringList KeyValueCoding::keyPathsForValuesAffectingValueForKey(const QString&) const { return {}; }

QVariant KeyValueCoding::valueForKeyPath(const QString& keyPath) const {
    auto [key, rest] = splitKeyPath(keyPath);
    if (key.startsWith('@')) return vlm::valueForKeyPath(selfValue(), keyPath);
    if (rest.isEmpty()) return valueForKey(key);
    return vlm::valueForKeyPath(valueForKey(key), rest);
}

bool KeyValueCoding::setValueForKeyPath(const QString& keyPath, const QVariant& value) {
    const qsizetype dot = keyPath.lastIndexOf('.');
    if (dot < 0) return setValueForKey(keyPath, value);
    KeyValueCoding* target = objectFromValue(valueForKeyPath(keyPath.left(dot)));
    return target && target->setValueForKey(keyPath.mid(dot + 1), value);
}

void KeyValueCoding::addObserver(const void* observer, const QString& keyPath,
                                 KeyValueObserverFn callback, const void* context,
                                 unsigned options) {
    if (keyPath.isEmpty() || !callback) return;
    if (!kvo_) kvo_ = std::make_unique<kvdetail::ObservationState>();
    auto o = std::make_shared<Observation>();
    o->observer = observer;
    o->keyPath = keyPath;
    o->context = context;
    o->options = options;
    o->callback = std::move(callback);
    o->root = this;
    o->rootNode = Node::make(this, keyPath, o, 0);
    kvo_->observations.push_back(o);
    o->rootNode->attach();
    if (options & ObserveInitial) {
        KeyValueChange change;
        change.object = this;
        change.keyPath = keyPath;
        change.newValue = valueForKeyPath(keyPath);
        change.context = context;
        change.isInitial = true;
        KeyValueObserverFn fn = o->callback;
        fn(change);
    }
}

bool KeyValueCoding::removeObserver(const void* observer, const QString& keyPath,
                                    const void* context, bool anyContext) {
    if (!kvo_) return false;
    auto& list = kvo_->observations;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& o = *it;
        if (o->observer == observer && o->keyPath == keyPath && (anyContext || o->context == context)) {
            auto keep = o;
            list.erase(std::next(it).base());
            keep->alive = false;
            keep->rootNode->detach();
            return true;
        }
    }
    return false;
}

int KeyValueCoding::removeObserver(const void* observer) {
    if (!kvo_) return 0;
    std::vector<std::shared_ptr<Observation>> removed;
    std::erase_if(kvo_->observations, [&](const std::shared_ptr<Observation>& o) {
        if (o->observer != observer) return false;
        removed.push_back(o);
        return true;
    });
    for (auto& o : removed) {
        o->alive = false;
        o->rootNode->detach();
    }
    return int(removed.size());
}

bool KeyValueCoding::hasObservers() const { return kvo_ && !kvo_->observations.empty(); }

namespace {

std::vector<std::pair<std::shared_ptr<Node>, std::shared_ptr<Observation>>> watchersOf(
    kvdetail::ObservationState* state, const QString& key) {
    std::vector<std::pair<std::shared_ptr<Node>, std::shared_ptr<Observation>>> out;
    if (!state) return out;
    for (auto& w : state->watchers) {
        auto n = w.lock();
        if (!n || !n->attached || n->key != key) continue;
        if (auto o = n->observation.lock()) out.emplace_back(std::move(n), std::move(o));
    }
    return out;
}

}  // namespace

void KeyValueCoding::willChangeValueForKey(const QString& key) {
    for (auto& [node, observation] : watchersOf(kvo_.get(), key))
        if (node->attached && observation->alive) observation->will();
}

void KeyValueCoding::didChangeValueForKey(const QString& key) {
    auto list = watchersOf(kvo_.get(), key);
    // Re-attach first, so that every observer already follows the new links
    // when the first one hears of the change.
    for (auto& [node, observation] : list)
        if (node->attached && observation->alive) node->rebuildChildren();
    for (auto& [node, observation] : list)
        if (observation->alive) observation->did();
}

// ---------------------------------------------------------------------------

bool KeyValueDictionary::setValueForKey(const QString& key, const QVariant& value) {
    willChangeValueForKey(key);
    if (isNullValue(value))
        values_.remove(key);
    else
        values_.insert(key, value);
    didChangeValueForKey(key);
    return true;
}

}  // namespace vlm
