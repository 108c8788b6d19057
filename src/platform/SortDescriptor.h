// Sort descriptors: one key path, a direction and a comparison named as the
// stored list orders name it, applied to records, dictionaries or plain
// values, and a stable sort of a list by several of them.
//
// Comparisons: "compare:" (the standard order: numbers by value, text by code
// units, dates as instants), "caseInsensitiveCompare:", "localizedCaseInsensitiveCompare:"
// (the user's collation) and "compareNumerically:" (see StringCompare.h);
// the last three fall back to the standard order for values that are not
// text. An unknown name compares like "compare:". A missing value orders
// before every present one in ascending order (after them in descending);
// values of unrelated kinds order by kind so that the order stays total.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace vlm {

class SortDescriptor {
public:
    enum class Comparator { Standard, CaseInsensitive, LocalizedCaseInsensitive, Numeric };

    SortDescriptor() = default;
    // `selectorName` is one of the comparison names above.
    explicit SortDescriptor(QString keyPath, bool ascending = true,
                            const QString& selectorName = QStringLiteral("compare:"));

    const QString& keyPath() const { return keyPath_; }  // empty: the object itself
    bool ascending() const { return ascending_; }
    QString selectorName() const;
    Comparator comparator() const { return comparator_; }
    SortDescriptor reversed() const;

    // Three-way comparison of two objects' values at the key path, in this
    // descriptor's direction.
    int compareObjects(const QVariant& a, const QVariant& b) const;
    // The same for values already taken from the objects.
    int compareValues(const QVariant& a, const QVariant& b) const;

    // Sorts in place by the descriptors in turn; objects that tie on all of
    // them keep their order.
    static void sort(QVariantList& objects, const QVector<SortDescriptor>& descriptors);
    static QVariantList sorted(QVariantList objects, const QVector<SortDescriptor>& descriptors);

    bool operator==(const SortDescriptor& other) const {
        return keyPath_ == other.keyPath_ && ascending_ == other.ascending_ && comparator_ == other.comparator_;
    }

private:
    QString keyPath_;
    bool ascending_ = true;
    Comparator comparator_ = Comparator::Standard;
    QString selectorName_;  // kept as given, so an unknown name survives a round trip
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::SortDescriptor)
