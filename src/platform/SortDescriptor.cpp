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

#include <algorithm>
#include <cstring>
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
    if (v.typeId() == QMetaType::QDateTime) return DateRank;
    if (v.typeId() == QMetaType::QByteArray) return DataRank;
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
    case OtherRank: return threeWay(a.typeId(), b.typeId());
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

void SortDescriptor::sort(QVariantList& objects, const QVector<SortDescriptor>& descriptors) {
    if (descriptors.isEmpty() || objects.size() < 2) return;
    const qsizetype n = objects.size();
    const qsizetype k = descriptors.size();
    // keys[i * k + d]: object i's value for descriptor d, with its kind taken
    // out once. Texts are copied side by side into one buffer (the records'
    // own strings lie scattered over the heap, and reaching them from every
    // comparison made the sort wait on memory); for the numeric order the
    // buffer holds each text's byte key, so comparing is a memcmp.
    struct Key {
        Rank rank;
        qsizetype offset = 0, length = 0;
        QVariant value;
    };
    std::vector<Key> keys(static_cast<size_t>(n * k));
    QVector<CompiledKeyPath> paths;
    for (const SortDescriptor& d : descriptors) paths.push_back(CompiledKeyPath(d.keyPath_));
    QString texts;
    QByteArray numericKeys;
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype d = 0; d < k; ++d) {
            Key& key = keys[size_t(i * k + d)];
            key.value = paths[d].valueFrom(objects[i]);
            key.rank = rankOf(key.value);
            if (key.rank != TextRank) continue;
            const QString text = textValue(key.value);
            if (descriptors[d].comparator_ == Comparator::Numeric) {
                key.offset = numericKeys.size();
                appendNumericSortKey(text, numericKeys);
                key.length = numericKeys.size() - key.offset;
            } else {
                key.offset = texts.size();
                key.length = text.size();
                texts += text;
            }
            key.value = QVariant();  // a buffer holds it now
        }
    const QStringView buffer(texts);
    const char* numericBuffer = numericKeys.constData();

    std::optional<QCollator> collator;
    for (const SortDescriptor& d : descriptors)
        if (d.comparator_ == Comparator::LocalizedCaseInsensitive) collator = makeCollator();

    auto compareKeys = [&](Comparator comparator, const Key& a, const Key& b) {
        if (a.rank != b.rank) return threeWay(int(a.rank), int(b.rank));
        if (a.rank != TextRank) return compareByComparator(comparator, a.value, b.value, nullptr);
        if (comparator == Comparator::Numeric) {
            const int c = std::memcmp(numericBuffer + a.offset, numericBuffer + b.offset,
                                      size_t(std::min(a.length, b.length)));
            return c != 0 ? threeWay(c, 0) : threeWay(a.length, b.length);
        }
        return compareTexts(comparator, buffer.mid(a.offset, a.length), buffer.mid(b.offset, b.length),
                            collator ? &*collator : nullptr);
    };
    // Each entry carries the first eight bytes of its first numeric key, so
    // most comparisons end on one integer compare without touching the keys.
    struct Entry {
        quint64 prefix;
        qsizetype index;
    };
    const bool prefixed = descriptors[0].comparator_ == Comparator::Numeric;
    std::vector<Entry> order(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        quint64 prefix = 0;
        const Key& key = keys[size_t(i * k)];
        if (prefixed) {
            // Ranks first, so that values of other kinds keep their place.
            prefix = quint64(key.rank) << 56;
            if (key.rank == TextRank)
                for (qsizetype b = 0; b < 7 && b < key.length; ++b)
                    prefix |= quint64(quint8(numericBuffer[key.offset + b])) << (48 - 8 * b);
            if (!descriptors[0].ascending_) prefix = ~prefix;
        }
        order[size_t(i)] = {prefix, i};
    }
    std::stable_sort(order.begin(), order.end(), [&](const Entry& ex, const Entry& ey) {
        if (ex.prefix != ey.prefix) return ex.prefix < ey.prefix;
        const qsizetype x = ex.index, y = ey.index;
        for (qsizetype d = 0; d < k; ++d) {
            const SortDescriptor& desc = descriptors[d];
            int c = compareKeys(desc.comparator_, keys[size_t(x * k + d)], keys[size_t(y * k + d)]);
            if (!desc.ascending_) c = -c;
            if (c != 0) return c < 0;
        }
        return false;
    });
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
