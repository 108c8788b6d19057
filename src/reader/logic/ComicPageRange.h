// Spreads: which one or two pages of a comic's visible page list show
// together.
//
// Pages pair up counting from the cover (the cover alone when it is shown
// as a single page). An oversized page always stands alone and pairing
// starts afresh after it; a page left without a partner (the last page, or
// one just before an oversized page) stands alone. The rule does not depend
// on reading direction: a right-to-left pair is the same two pages, only
// drawn the other way round. Pure functions, usable without a window.
#pragma once

#include <QString>

#include <functional>
#include <limits>
#include <vector>

namespace vlm {

struct PageRange {
    unsigned location = 0;
    unsigned length = 0;
    unsigned end() const { return location + length; }
    bool operator==(const PageRange&) const = default;
};

// The index that stands for "no page": it gives the empty spread {0, 0}.
inline constexpr unsigned kNoPageIndex = unsigned(std::numeric_limits<int>::max());

// The spread of page `index` in a list of `count` pages. `isOversized`
// answers for indices below `count`; `pageMode` 0 shows single pages, 1 and
// 2 show pairs. An index at or past `count` (other than kNoPageIndex) gives
// {index, 1}, as a single page would.
PageRange spreadForIndex(unsigned index, unsigned count, const std::function<bool(unsigned)>& isOversized,
                         unsigned pageMode, bool showCoverAsSinglePage);

// Every spread of the list, in order, starting from page 0.
std::vector<PageRange> spreadsOfList(unsigned count, const std::function<bool(unsigned)>& isOversized,
                                     unsigned pageMode, bool showCoverAsSinglePage);

// "{location, length}", as the probes print spreads.
QString describePageRange(const PageRange& range);

}  // namespace vlm
