/*
 * Keeps a set of indexes as sorted (first, length) runs with a gap of at least one index between
 * neighbours. Adding merges whatever overlaps or touches, and removing shrinks, splits or drops a
 * run, so equal sets have equal runs and lookups can rely on the order.
 */
#include "platform/IndexSet.h"

#include <algorithm>
#include <limits>

namespace vlm {

IndexSet IndexSet::fromRange(qint64 first, qint64 length) {
    IndexSet s;
    s.addRange(first, length);
    return s;
}

void IndexSet::add(qint64 index) { addRange(index, 1); }

void IndexSet::addRange(qint64 first, qint64 length) {
    // Bad ranges are ignored; the last test keeps first + length from overflowing.
    if (first < 0 || length <= 0 || first > std::numeric_limits<qint64>::max() - length) return;
    qint64 end = first + length;
    // Indexes added in ascending order (rows of a table, one after another)
    // extend the last run or follow it, without copying the others.
    if (runs_.empty() || first > runs_.back().first + runs_.back().second) {
        runs_.emplace_back(first, length);
        return;
    }
    // Starts inside or right at the end of the last run: (10, 5) plus (15, 2) becomes (10, 7).
    if (first >= runs_.back().first) {
        auto& last = runs_.back();
        last.second = std::max(last.first + last.second, end) - last.first;
        return;
    }
    // Runs (0, 3) and (10, 5) plus (3, 7) touch on both sides and become the single run (0, 15).
    std::vector<std::pair<qint64, qint64>> out;
    out.reserve(runs_.size() + 1);
    bool placed = false;
    for (const auto& [f, n] : runs_) {
        const qint64 e = f + n;
        if (e < first) {
            out.emplace_back(f, n);
        } else if (f > end) {
            if (!placed) {
                out.emplace_back(first, end - first);
                placed = true;
            }
            out.emplace_back(f, n);
        } else {
            // Overlapping or touching: merge into the new run.
            first = std::min(first, f);
            end = std::max(end, e);
        }
    }
    // No run lies beyond the new one, so it goes last.
    if (!placed) out.emplace_back(first, end - first);
    runs_ = std::move(out);
}

void IndexSet::remove(qint64 index) {
    for (auto it = runs_.begin(); it != runs_.end(); ++it) {
        const qint64 f = it->first, e = it->first + it->second;
        if (index < f) return;
        if (index >= e) continue;
        if (index == f && e - f == 1) {
            runs_.erase(it);
        } else if (index == f) {
            *it = {f + 1, e - f - 1};
        } else if (index == e - 1) {
            it->second -= 1;
        } else {
            *it = {f, index - f};
            // Removing 6 from (5, 4) leaves (5, 1) and (7, 2). The insertion can invalidate the
            // iterator, so the loop must not go on.
            runs_.insert(it + 1, {index + 1, e - index - 1});
        }
        return;
    }
}

bool IndexSet::contains(qint64 index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](qint64 i, const std::pair<qint64, qint64>& r) { return i < r.first; });
    if (it == runs_.begin()) return false;
    // The last run starting at or before the index is the only one that can hold it.
    --it;
    return index < it->first + it->second;
}

qint64 IndexSet::count() const {
    qint64 n = 0;
    for (const auto& r : runs_) n += r.second;
    return n;
}

qint64 IndexSet::countInRange(qint64 from, qint64 length) const {
    const qint64 to = from + length;
    qint64 n = 0;
    for (const auto& [f, len] : runs_) {
        // For runs (0, 3) and (10, 5), the range from 2 with length 10 overlaps by 1 and 2, giving
        // 3.
        const qint64 lo = std::max(f, from), hi = std::min(f + len, to);
        if (hi > lo) n += hi - lo;
    }
    return n;
}

QList<qint64> IndexSet::toList() const {
    QList<qint64> out;
    for (const auto& [f, n] : runs_)
        for (qint64 i = 0; i < n; ++i) out.append(f + i);
    return out;
}

}  // namespace vlm
