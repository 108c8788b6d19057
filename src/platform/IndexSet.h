// A set of non-negative indexes (rows of a table), kept as sorted runs.
//
// Drags carry the dragged rows as an index set; it is a value type that a
// QVariant can hold and that archives store.
#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace vlm {

class IndexSet {
public:
    IndexSet() = default;
    IndexSet(std::initializer_list<qint64> indexes) {
        for (qint64 i : indexes) add(i);
    }
    static IndexSet fromRange(qint64 first, qint64 length);

    void add(qint64 index);
    void addRange(qint64 first, qint64 length);
    void remove(qint64 index);
    bool contains(qint64 index) const;
    qint64 count() const;
    bool isEmpty() const { return runs_.empty(); }
    // -1 when empty.
    qint64 first() const { return runs_.empty() ? -1 : runs_.front().first; }
    qint64 last() const { return runs_.empty() ? -1 : runs_.back().first + runs_.back().second - 1; }
    // How many indexes lie in [from, from + length).
    qint64 countInRange(qint64 from, qint64 length) const;
    QList<qint64> toList() const;
    // The runs as (first, length), ascending and never touching.
    const std::vector<std::pair<qint64, qint64>>& runs() const { return runs_; }

    friend bool operator==(const IndexSet& a, const IndexSet& b) { return a.runs_ == b.runs_; }
    friend bool operator!=(const IndexSet& a, const IndexSet& b) { return !(a == b); }

private:
    std::vector<std::pair<qint64, qint64>> runs_;
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::IndexSet)
