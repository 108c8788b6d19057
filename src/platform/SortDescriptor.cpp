// Sorting reads every object's values once (key paths may walk several
// records) and then sorts indices, so the cost of a comparison is that of the
// values alone; the localized order uses one collator per sort, made on the
// sorting thread, since collators are not shared between threads.
#include "platform/SortDescriptor.h"

#include "platform/CompiledKeyPath.h"
#include "platform/KeyValue.h"
#include "platform/Predicate.h"
#include "platform/StringCompare.h"
#include "platform/ValueCompare.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

namespace vlm {

namespace {

// Stored list orders must decode in every program that links sort descriptors.
const bool kArchiveClassesRegistered = (Predicate::registerArchiveClasses(), true);

// Kinds in the order that values of unrelated kinds take.
enum Rank { NullRank, NumberRank, TextRank, DateRank, DataRank, ObjectRank, OtherRank };

Rank rankOf(const QVariant& v) {
    if (isNullValue(v)) return NullRank;
    if (isNumberValue(v)) return NumberRank;
    if (isTextValue(v)) return TextRank;
    if (typeIdOf(v) == QMetaType::QDateTime) return DateRank;
    if (typeIdOf(v) == QMetaType::QByteArray) return DataRank;
    return isObjectValue(v) ? ObjectRank : OtherRank;
}

template <typename T>
int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

int compareNumbers(const QVariant& a, const QVariant& b) {
    if (const auto c = compareNumberValues(a, b)) return *c;
    // NaN sorts before every number so that the order stays total.
    const bool nanA = a.toDouble() != a.toDouble(), nanB = b.toDouble() != b.toDouble();
    return threeWay(int(!nanA), int(!nanB));
}

int compareTexts(SortDescriptor::Comparator comparator, QStringView x, QStringView y,
                 const QCollator* collator) {
    switch (comparator) {
    case SortDescriptor::Comparator::Standard: return threeWay(x.compare(y), 0);
    case SortDescriptor::Comparator::CaseInsensitive: return threeWay(x.compare(y, Qt::CaseInsensitive), 0);
    case SortDescriptor::Comparator::LocalizedCaseInsensitive:
        return collator ? threeWay(collator->compare(x, y), 0) : threeWay(x.compare(y, Qt::CaseInsensitive), 0);
    case SortDescriptor::Comparator::Numeric: return threeWay(compareNumerically(x, y), 0);
    }
    return 0;
}

int compareByComparator(SortDescriptor::Comparator comparator, const QVariant& a, const QVariant& b,
                        const QCollator* collator) {
    const Rank ra = rankOf(a), rb = rankOf(b);
    if (ra != rb) return threeWay(int(ra), int(rb));
    switch (ra) {
    case NullRank: return 0;
    case NumberRank: return compareNumbers(a, b);
    case TextRank: return compareTexts(comparator, textValue(a), textValue(b), collator);
    case DateRank: return threeWay(a.toDateTime(), b.toDateTime());
    case DataRank: return threeWay(a.toByteArray(), b.toByteArray());
    case ObjectRank: return threeWay(a.value<ObjectRef>(), b.value<ObjectRef>());
    case OtherRank: return threeWay(typeIdOf(a), typeIdOf(b));
    }
    return 0;
}

QCollator makeCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

struct Known {
    const char* name;
    SortDescriptor::Comparator comparator;
};

constexpr Known kComparators[] = {
    {"compare:", SortDescriptor::Comparator::Standard},
    {"caseInsensitiveCompare:", SortDescriptor::Comparator::CaseInsensitive},
    {"localizedCaseInsensitiveCompare:", SortDescriptor::Comparator::LocalizedCaseInsensitive},
    {"compareNumerically:", SortDescriptor::Comparator::Numeric},
};

}  // namespace

SortDescriptor::SortDescriptor(QString keyPath, bool ascending, const QString& selectorName)
    : keyPath_(std::move(keyPath)), ascending_(ascending), selectorName_(selectorName) {
    for (const Known& known : kComparators)
        if (selectorName == QLatin1String(known.name)) comparator_ = known.comparator;
}

QString SortDescriptor::selectorName() const {
    return selectorName_.isEmpty() ? QStringLiteral("compare:") : selectorName_;
}

SortDescriptor SortDescriptor::reversed() const {
    SortDescriptor copy = *this;
    copy.ascending_ = !ascending_;
    return copy;
}

int SortDescriptor::compareValues(const QVariant& a, const QVariant& b) const {
    std::optional<QCollator> collator;
    if (comparator_ == Comparator::LocalizedCaseInsensitive) collator = makeCollator();
    const int c = compareByComparator(comparator_, a, b, collator ? &*collator : nullptr);
    return ascending_ ? c : -c;
}

int SortDescriptor::compareObjects(const QVariant& a, const QVariant& b) const {
    return compareValues(valueForKeyPath(a, keyPath_), valueForKeyPath(b, keyPath_));
}

namespace {

// A number or date taken out of its QVariant once, so that comparing two is
// a few machine instructions (boxed values cost a type dispatch and
// conversions on every comparison).
struct Unboxed {
    enum Kind : quint8 { Signed, Unsigned, Floating } kind = Signed;
    union {
        qint64 i;
        quint64 u;
        double d;
    };
    Unboxed() : i(0) {}
};

Unboxed unboxNumber(const QVariant& v) {
    Unboxed n;
    switch (typeIdOf(v)) {
    case QMetaType::Double:
    case QMetaType::Float:
        n.kind = Unboxed::Floating;
        n.d = v.toDouble();
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        n.kind = Unboxed::Unsigned;
        n.u = v.toULongLong();
        break;
    default:
        n.i = v.toLongLong();
        break;
    }
    return n;
}

double asDouble(const Unboxed& n) {
    switch (n.kind) {
    case Unboxed::Signed: return double(n.i);
    case Unboxed::Unsigned: return double(n.u);
    case Unboxed::Floating: return n.d;
    }
    return 0;
}

// The order compareNumbers gives the boxed values.
int compareUnboxed(const Unboxed& a, const Unboxed& b) {
    if (a.kind == Unboxed::Floating || b.kind == Unboxed::Floating) {
        const double x = asDouble(a), y = asDouble(b);
        const bool nanA = x != x, nanB = y != y;
        if (nanA || nanB) return threeWay(int(!nanA), int(!nanB));
        return threeWay(x, y);
    }
    const bool ua = a.kind == Unboxed::Unsigned, ub = b.kind == Unboxed::Unsigned;
    if (ua && ub) return threeWay(a.u, b.u);
    if (ua) return b.i < 0 ? 1 : threeWay(a.u, quint64(b.i));
    if (ub) return a.i < 0 ? -1 : threeWay(quint64(a.i), b.u);
    return threeWay(a.i, b.i);
}

// An unsigned key that orders as the values do, or ties where they differ
// only beyond its precision: numbers by their double value (NaN first),
// dates by their instant (invalid ones first).
quint64 orderKey(const Unboxed& n) {
    double d = asDouble(n);
    if (d != d) return 0;
    if (d == 0) d = 0;  // -0 and 0 are equal
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

}  // namespace

void SortDescriptor::sort(QVariantList& objects, const QVector<SortDescriptor>& descriptors) {
    if (descriptors.isEmpty() || objects.size() < 2) return;
    const qsizetype n = objects.size();
    const qsizetype k = descriptors.size();
    // keys[i * k + d]: object i's value for descriptor d, with its kind taken
    // out once. Texts are copied side by side into one buffer (the records'
    // own strings lie scattered over the heap, and reaching them from every
    // comparison made the sort wait on memory); for the numeric order the
    // buffer holds each text's byte key, so comparing is a memcmp. Numbers
    // and dates are held unboxed.
    // Sixteen bytes each, so that the sort's random reads stay in cache.
    struct Key {
        union {
            qint64 i;  // a signed number, a date's milliseconds, a text's offset, another value's index
            quint64 u;
            double d;
        };
        quint32 length = 0;  // a text's
        quint8 rank = NullRank;
        Unboxed::Kind kind = Unboxed::Signed;
        Key() : i(0) {}
        Unboxed number() const {
            Unboxed n;
            n.kind = kind;
            n.u = u;
            return n;
        }
        qsizetype offset() const { return qsizetype(i); }
    };
    std::vector<Key> keys(static_cast<size_t>(n * k));
    std::vector<QVariant> others;  // values of other kinds
    QVector<CompiledKeyPath> paths;
    for (const SortDescriptor& d : descriptors) paths.push_back(CompiledKeyPath(d.keyPath_));
    QString texts;
    QByteArray numericKeys;
    QVariant buffered, restBuffer;
    // The key of a value for descriptor d, its text copied into the buffers.
    auto keyOf = [&](const QVariant& value, qsizetype d) {
        Key key;
        key.rank = quint8(rankOf(value));
        if (key.rank == NumberRank) {
            const Unboxed number = unboxNumber(value);
            key.kind = number.kind;
            key.u = number.u;
            return key;
        }
        if (key.rank == DateRank) {
            // Invalid dates come before every valid one, as QDateTime orders them.
            const QDateTime date = value.toDateTime();
            key.i = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            return key;
        }
        if (key.rank != TextRank) {
            key.i = qint64(others.size());
            others.push_back(value);
            return key;
        }
        QString converted;
        const QString& text = typeIdOf(value) == QMetaType::QString ? *static_cast<const QString*>(value.constData())
                                                                     : (converted = textValue(value));
        if (descriptors[d].comparator_ == Comparator::Numeric) {
            key.i = numericKeys.size();
            appendNumericSortKey(text, numericKeys);
            key.length = quint32(numericKeys.size() - key.i);
        } else {
            key.i = texts.size();
            key.length = quint32(text.size());
            texts += text;
        }
        return key;
    };
    // A path through a record ("series.name") reads the rest of the path
    // once per record it reaches: the comics of a series share the key of
    // its name. Paths whose first step reaches a different record for
    // almost every object stop sharing after a while.
    struct Shared {
        bool on = false;
        CompiledKeyPath first, rest;
        QHash<const KeyValueCoding*, quint32> slotOf;  // the record reached (null: none) -> slotKeys
        std::vector<Key> slotKeys;
        qsizetype looks = 0;
    };
    std::vector<Shared> shared(static_cast<size_t>(k));
    for (qsizetype d = 0; d < k; ++d) {
        const QString& path = descriptors[d].keyPath_;
        const qsizetype dot = path.indexOf(u'.');
        if (dot <= 0 || path.contains(u'@')) continue;
        Shared& s = shared[size_t(d)];
        s.on = true;
        s.first = CompiledKeyPath(path.left(dot));
        s.rest = CompiledKeyPath(path.mid(dot + 1));
    }
    // For the first key, every object's slot (objects that share no key
    // have one of their own): few slots are ranked once, and the objects
    // sorted by rank.
    const bool slotFirst = shared[0].on;
    std::vector<quint32> firstSlot(slotFirst ? size_t(n) : 0);
    // Object i's key for descriptor d. Unless the first key is shared, the
    // keys of a later descriptor are made only for objects that tie on
    // every key before it (for all of them when most do), so a sort by
    // titles reads little else. `at`, when given: where object i keeps its value of descriptor d's
    // path (a path of one key), or of the first step of a shared path.
    auto fill = [&](qsizetype i, qsizetype d, const QVariant* at = nullptr) {
        Key& key = keys[size_t(i * k + d)];
        Shared& s = shared[size_t(d)];
        if (s.on) {
            const QVariant& step = at ? *at : s.first.valueFrom(objects[i], buffered);
            const bool isRecord = metaTypeOf(step) == QMetaType::fromType<ObjectRef>();
            if (isRecord || isNullValue(step)) {
                const KeyValueCoding* via = isRecord ? static_cast<const ObjectRef*>(step.constData())->get() : nullptr;
                auto it = s.slotOf.constFind(via);
                if (it == s.slotOf.constEnd()) {
                    // In place where the objects keep it: no copy for most values.
                    s.slotKeys.push_back(via ? keyOf(s.rest.valueFrom(step, restBuffer), d) : Key());
                    it = s.slotOf.insert(via, quint32(s.slotKeys.size() - 1));
                }
                key = s.slotKeys[*it];
                if (d == 0) firstSlot[size_t(i)] = *it;
                if (++s.looks > 8192 && s.slotKeys.size() * 8 > size_t(s.looks) * 7) s.on = false;
                return;
            }
            at = nullptr;  // the first step's value only
        } else if (!shared[size_t(d)].first.path().isEmpty()) {
            at = nullptr;  // a shared path given up on: read whole
        }
        key = keyOf(at ? *at : paths[d].valueFrom(objects[i], buffered), d);
        if (d == 0 && slotFirst) {
            firstSlot[size_t(i)] = quint32(s.slotKeys.size());
            s.slotKeys.push_back(key);
        }
    };
    // A first key read through a record (a series) mostly ties: the other
    // keys are read in the same pass, while each object is in cache.
    const bool allAtOnce = slotFirst;
    const qsizetype passKeys = allAtOnce ? k : 1;
    // The objects lie scattered over the heap, and reading one waits on
    // memory three times: for the object, for the value it keeps, for the
    // text the value holds. So the pass asks for them ahead, in stages: the
    // object 16 ahead, where it keeps the key's value 8 ahead (for paths of
    // one key, and the first steps of shared ones), the text 4 ahead.
    std::vector<QString> direct(static_cast<size_t>(k));
    for (qsizetype d = 0; d < k; ++d) {
        const QString& path = descriptors[d].keyPath_;
        if (shared[size_t(d)].on)
            direct[size_t(d)] = shared[size_t(d)].first.path();
        else if (!path.isEmpty() && !path.contains(u'.') && !path.contains(u'@'))
            direct[size_t(d)] = path;
    }
    constexpr qsizetype kRing = 16;
    std::vector<const QVariant*> ahead(static_cast<size_t>(kRing * passKeys), nullptr);
    auto objectAt = [&](qsizetype i) -> const KeyValueCoding* {
        if (i >= n || metaTypeOf(objects[i]) != QMetaType::fromType<ObjectRef>()) return nullptr;
        return static_cast<const ObjectRef*>(objects[i].constData())->get();
    };
    auto askForObject = [&](qsizetype i) {
        if (const KeyValueCoding* o = objectAt(i)) {
            __builtin_prefetch(o);
            __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
        }
    };
    auto askForValues = [&](qsizetype i) {
        const KeyValueCoding* o = objectAt(i);
        for (qsizetype d = 0; d < passKeys; ++d) {
            const QVariant* at = o && !direct[size_t(d)].isEmpty() ? o->storedValueForKey(direct[size_t(d)]) : nullptr;
            ahead[size_t((i % kRing) * passKeys + d)] = at;
            if (at)
                __builtin_prefetch(at);
            else if (o)
                direct[size_t(d)].clear();  // a value made when asked (a page count): not asked ahead again
        }
    };
    auto askForTexts = [&](qsizetype i) {
        if (i >= n) return;
        for (qsizetype d = 0; d < passKeys; ++d)
            if (const QVariant* at = ahead[size_t((i % kRing) * passKeys + d)]; at && typeIdOf(*at) == QMetaType::QString)
                __builtin_prefetch(static_cast<const QString*>(at->constData())->constData());
    };
    for (qsizetype i = 0; i < 16; ++i) askForObject(i);
    for (qsizetype i = 0; i < 8 && i < n; ++i) askForValues(i);
    for (qsizetype i = 0; i < 4; ++i) askForTexts(i);
    for (qsizetype i = 0; i < n; ++i) {
        askForObject(i + 16);
        if (i + 8 < n) askForValues(i + 8);
        askForTexts(i + 4);
        for (qsizetype d = 0; d < passKeys; ++d) fill(i, d, ahead[size_t((i % kRing) * passKeys + d)]);
    }
    // Taken again after every round of filling: the buffers grow.
    QStringView buffer(texts);
    const char* numericBuffer = numericKeys.constData();

    std::optional<QCollator> collator;
    for (const SortDescriptor& d : descriptors)
        if (d.comparator_ == Comparator::LocalizedCaseInsensitive) collator = makeCollator();

    auto compareKeys = [&](Comparator comparator, const Key& a, const Key& b) {
        if (a.rank != b.rank) return threeWay(int(a.rank), int(b.rank));
        switch (a.rank) {
        case NumberRank: return compareUnboxed(a.number(), b.number());
        case DateRank: return threeWay(a.i, b.i);
        case TextRank: break;
        case NullRank: return 0;
        default: return compareByComparator(comparator, others[size_t(a.i)], others[size_t(b.i)], nullptr);
        }
        if (comparator == Comparator::Numeric) {
            const int c = std::memcmp(numericBuffer + a.offset(), numericBuffer + b.offset(),
                                      size_t(std::min(a.length, b.length)));
            return c != 0 ? threeWay(c, 0) : threeWay(a.length, b.length);
        }
        return compareTexts(comparator, buffer.mid(a.offset(), a.length), buffer.mid(b.offset(), b.length),
                            collator ? &*collator : nullptr);
    };
    // Each entry carries a prefix of its first key: the kind in the top
    // byte, then the first bytes of a numeric text key or the top bits of a
    // number's or date's order key. Most comparisons end on one integer
    // compare without touching the keys; equal prefixes compare in full.
    // A ranked first key is its rank: equal prefixes are equal keys.
    struct Entry {
        quint64 prefix;
        qsizetype index;
    };
    const bool numericText = descriptors[0].comparator_ == Comparator::Numeric;
    // Few distinct first keys (through shared records): each slot's place
    // among them is an exact prefix, so that the sort compares integers
    // only. Numbers of both integer and floating kinds are left out: their
    // equality is not transitive at the edge of double precision.
    std::vector<quint64> slotRank;
    if (slotFirst && shared[0].slotKeys.size() * 4 <= size_t(n)) {
        const std::vector<Key>& firstKeys = shared[0].slotKeys;
        bool floating = false, integral = false;
        for (const Key& key : firstKeys)
            if (key.rank == NumberRank) (key.kind == Unboxed::Floating ? floating : integral) = true;
        if (!(floating && integral)) {
            std::vector<quint32> byKey(firstKeys.size());
            std::iota(byKey.begin(), byKey.end(), 0u);
            const Comparator c = descriptors[0].comparator_;
            std::sort(byKey.begin(), byKey.end(),
                      [&](quint32 x, quint32 y) { return compareKeys(c, firstKeys[x], firstKeys[y]) < 0; });
            slotRank.resize(firstKeys.size());
            quint64 rank = 0;
            for (size_t j = 0; j < byKey.size(); ++j) {
                if (j > 0 && compareKeys(c, firstKeys[byKey[j - 1]], firstKeys[byKey[j]]) != 0) ++rank;
                slotRank[byKey[j]] = rank;
            }
        }
    }
    const bool exactPrefix = !slotRank.empty();
    std::vector<Entry> order(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Key& key = keys[size_t(i * k)];
        // Ranks first, so that values of other kinds keep their place.
        quint64 prefix = quint64(key.rank) << 56;
        if (exactPrefix) {
            prefix = slotRank[firstSlot[size_t(i)]];
        } else if (key.rank == TextRank && numericText) {
            for (qsizetype b = 0; b < 7 && b < qsizetype(key.length); ++b)
                prefix |= quint64(quint8(numericBuffer[key.offset() + b])) << (48 - 8 * b);
        } else if (key.rank == NumberRank) {
            prefix |= orderKey(key.number()) >> 8;
        } else if (key.rank == DateRank) {
            prefix |= (quint64(key.i) ^ (quint64(1) << 63)) >> 8;
        }
        if (!descriptors[0].ascending_) prefix = ~prefix;
        order[size_t(i)] = {prefix, i};
    }
    // Descriptor d's order of two entries.
    auto compareAt = [&](qsizetype d, const Entry& ex, const Entry& ey) {
        const SortDescriptor& desc = descriptors[d];
        const int c = compareKeys(desc.comparator_, keys[size_t(ex.index * k + d)], keys[size_t(ey.index * k + d)]);
        return desc.ascending_ ? c : -c;
    };
    std::stable_sort(order.begin(), order.end(), [&](const Entry& ex, const Entry& ey) {
        if (ex.prefix != ey.prefix) return ex.prefix < ey.prefix;
        return !exactPrefix && compareAt(0, ex, ey) < 0;
    });
    // Then each run of entries that tie on every key so far, by the next
    // key: a stable sort by one key after another gives the order of all.
    std::vector<std::pair<size_t, size_t>> runs, nextRuns;
    auto splitRun = [&](size_t from, size_t to, qsizetype d, std::vector<std::pair<size_t, size_t>>& out) {
        size_t begin = from;
        for (size_t j = from + 1; j <= to; ++j)
            if (j == to || (d == 0 && order[j - 1].prefix != order[j].prefix) ||
                ((d != 0 || !exactPrefix) && compareAt(d, order[j - 1], order[j]) != 0)) {
                if (j - begin > 1) out.emplace_back(begin, j);
                begin = j;
            }
    };
    if (k > 1) splitRun(0, size_t(n), 0, runs);
    // A run by the keys from `d` on, stably: by insertion when short (a
    // series' issues), which needs no buffer.
    auto sortRun = [&](size_t from, size_t to, qsizetype d, qsizetype last) {
        auto before = [&](const Entry& ex, const Entry& ey) {
            for (qsizetype e = d; e <= last; ++e)
                if (const int c = compareAt(e, ex, ey)) return c < 0;
            return false;
        };
        if (to - from <= 32) {
            for (size_t j = from + 1; j < to; ++j) {
                const Entry moving = order[j];
                size_t at = j;
                for (; at > from && before(moving, order[at - 1]); --at) order[at] = order[at - 1];
                order[at] = moving;
            }
        } else {
            std::stable_sort(order.begin() + qsizetype(from), order.begin() + qsizetype(to), before);
        }
    };
    size_t tied = 0;
    for (const auto& [from, to] : runs) tied += to - from;
    if (tied * 4 > size_t(n)) {
        // Most objects tie on the first key (a rating, a series): the other
        // keys of all of them, read in their own order (quicker than
        // reaching them in sorted order), then each run by all of them.
        if (!allAtOnce)
            for (qsizetype i = 0; i < n; ++i)
                for (qsizetype d = 1; d < k; ++d) fill(i, d);
        buffer = QStringView(texts);
        numericBuffer = numericKeys.constData();
        for (const auto& [from, to] : runs) sortRun(from, to, 1, k - 1);
        runs.clear();
    }
    for (qsizetype d = 1; d < k && !runs.empty(); ++d) {
        if (!allAtOnce)
            for (const auto& [from, to] : runs)
                for (size_t j = from; j < to; ++j) fill(order[j].index, d);
        buffer = QStringView(texts);
        numericBuffer = numericKeys.constData();
        nextRuns.clear();
        for (const auto& [from, to] : runs) {
            sortRun(from, to, d, d);
            if (d + 1 < k) splitRun(from, to, d, nextRuns);
        }
        std::swap(runs, nextRuns);
    }
    QVariantList result;
    result.reserve(n);
    for (const Entry& e : order) result.push_back(objects[e.index]);
    objects = std::move(result);
}

QVariantList SortDescriptor::sorted(QVariantList objects, const QVector<SortDescriptor>& descriptors) {
    sort(objects, descriptors);
    return objects;
}

}  // namespace vlm
