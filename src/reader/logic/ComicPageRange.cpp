#include "reader/logic/ComicPageRange.h"

namespace vlm {

PageRange spreadForIndex(unsigned index, unsigned count, const std::function<bool(unsigned)>& isOversized,
                         unsigned pageMode, bool showCoverAsSinglePage) {
    if (index == kNoPageIndex) return {0, 0};
    if (pageMode == 0 || index >= count) return {index, 1};
    const auto oversized = [&](unsigned i) { return i < count && isOversized && isOversized(i); };
    if (oversized(index)) return {index, 1};

    // The page that last stood alone before this one: an oversized page,
    // else the cover when it stands alone, else "before the first page".
    long long alone = showCoverAsSinglePage ? 0 : -1;
    for (long long i = (long long)index - 1; i >= 0; --i) {
        if (oversized(unsigned(i))) {
            alone = i;
            break;
        }
    }
    const long long distance = (long long)index - alone;
    if (distance % 2 == 1) {
        // This page opens a pair when a partner follows it.
        return {index, index + 1 < count && !oversized(index + 1) ? 2u : 1u};
    }
    if (index == 0) return {0, 1};  // the cover standing alone
    return {index - 1, 2};
}

std::vector<PageRange> spreadsOfList(unsigned count, const std::function<bool(unsigned)>& isOversized,
                                     unsigned pageMode, bool showCoverAsSinglePage) {
    std::vector<PageRange> spreads;
    for (unsigned i = 0; i < count;) {
        const PageRange range = spreadForIndex(i, count, isOversized, pageMode, showCoverAsSinglePage);
        spreads.push_back(range);
        i = range.end() > i ? range.end() : i + 1;
    }
    return spreads;
}

QString describePageRange(const PageRange& range) {
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

}  // namespace vlm
