/*
 * Decides from a state snapshot which commands are available and how their menu items look, and
 * does the arithmetic for zooming, turning and reading typed numbers. Nothing here keeps state, so
 * a caller takes a fresh snapshot, asks, and applies the result itself. Both text fields go
 * through integerValue() first and then apply their own range.
 */
#include "reader/logic/ComicViewRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Localized.h"

namespace vlm {

using C = ComicViewCommand;

ComicMenuValidation ComicViewRules::validateMenuItem(ComicViewCommand command, const ComicViewState& state) {
    ComicMenuValidation v;
    // Page and scale modes are settled first: such an item is always enabled, and since one mode
    // number is compared with each command, at most one item of a group is checked.
    if (const auto mode = pageModeForCommand(command)) {
        v.checked = state.pageMode == *mode;
        return v;
    }
    if (const auto mode = scaleModeForCommand(command)) {
        v.checked = state.scaleMode == *mode;
        return v;
    }
    switch (command) {
    case C::ToggleThumbnailDrawer:
        v.title = state.drawerOpen ? L("Hide Thumbnail Drawer") : L("Show Thumbnail Drawer");
        break;
    case C::ToggleFullScreen:
        v.title = state.inFullScreen ? L("Exit Full Screen") : L("Full Screen");
        break;
    case C::GoToNextPage:
        v.enabled = state.canSelectNext;
        break;
    case C::GoToPreviousPage:
        v.enabled = state.canSelectPrevious;
        break;
    case C::ZoomIn:
    case C::ZoomInIfPossible:
        v.enabled = canDoZoomIn(state);
        break;
    case C::ZoomOut:
        v.enabled = canDoZoomOut(state);
        break;
    case C::ToggleShowFullScreenOSD:
        v.checked = state.showFullScreenOSD;
        break;
    case C::GoToNextComic:
        v.enabled = state.nextComicExists;
        break;
    case C::GoToPreviousComic:
        v.enabled = state.prevComicExists;
        break;
    case C::ToggleMagnifyingLens:
        v.checked = state.showingLens;
        v.title = state.showingLens ? L("Hide Magnifying Lens") : L("Show Magnifying Lens");
        break;
    case C::EditBookmark:
    case C::RemoveBookmark:
        v.enabled = state.bookmarkExists;
        break;
    // Other commands keep the defaults: enabled, with title and check mark untouched.
    default:
        break;
    }
    return v;
}

bool ComicViewRules::validateToolbarItem(ComicViewCommand command, const ComicViewState& state) {
    switch (command) {
    case C::GoToNextPage:
        return state.canSelectNext;
    case C::GoToPreviousPage:
        return state.canSelectPrevious;
    case C::GoToNextComic:
        return state.nextComicExists;
    case C::GoToPreviousComic:
        return state.prevComicExists;
    default:
        return true;
    }
}

// Zooming needs actual-size mode and room left before the limit; a factor already equal to the
// limit disables the command.
bool ComicViewRules::canDoZoomIn(const ComicViewState& state) {
    return state.scaleMode == 0 && state.scaleFactor < state.scaleFactorMax;
}

bool ComicViewRules::canDoZoomOut(const ComicViewState& state) {
    return state.scaleMode == 0 && state.scaleFactor > state.scaleFactorMin;
}

// The last step is cut short at the limit: 1.0, 1.3, 1.6, then 1.8 with a maximum of 1.8. Zooming
// out from there gives 1.5, so the steps do not retrace themselves.
float ComicViewRules::zoomedIn(float scaleFactor, float scaleFactorMax) {
    return std::min(float(scaleFactor + kZoomStep), scaleFactorMax);
}

float ComicViewRules::zoomedOut(float scaleFactor, float scaleFactorMin) {
    return std::max(float(scaleFactor - kZoomStep), scaleFactorMin);
}

// 270 becomes 360 and wraps to 0. Only one full turn is taken off, so the angle passed in must
// already be below 360.
float ComicViewRules::rotatedLeft(float angle) {
    float a = angle + 90.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

float ComicViewRules::rotatedRight(float angle) {
    float a = angle - 90.0f;
    if (a < 0.0f) a += 360.0f;
    return a;
}

int ComicViewRules::scaleFactorPercent(float scaleFactor) {
    const float percent = scaleFactor * 100.0f;
    // A damaged record's factor must not make the conversion undefined.
    if (!std::isfinite(percent)) return 0;
    // The largest int is not exact as a float and rounds up to 2147483648, so the test must
    // include equality to keep the cast in range.
    if (percent >= float(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (percent <= float(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(percent);
}

// Skips outer spaces, takes one optional sign and then ASCII digits up to the first other
// character: " -7x" gives -7. A sign alone, or a sign followed by a space, gives none.
std::optional<qint64> ComicViewRules::integerValue(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    bool saturated = false;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        const int digit = t[i].unicode() - u'0';
        // Tests before multiplying, because signed overflow would be undefined. The loop still
        // runs on over the remaining digits.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) saturated = true;
        if (!saturated) value = value * 10 + digit;
    }
    if (i == digitsStart) return std::nullopt;
    // A number too long for the field saturates, so it still reads as too large.
    if (saturated) value = std::numeric_limits<qint64>::max();
    // The value is at most the largest qint64, whose negative also fits, so the negation cannot
    // overflow.
    return negative ? -value : value;
}

// With limits 0.2 and 1.8, "150" gives 1.5 while "200" gives 2.0 and is refused rather than
// clamped.
std::optional<float> ComicViewRules::scaleFactorForFieldText(const QString& text, float scaleFactorMin,
                                                             float scaleFactorMax) {
    const std::optional<qint64> c = integerValue(text);
    if (!c || *c == 0) return std::nullopt;
    const float d = float(*c) / 100.0f;
    // Written as a negated range test so that a limit that is not a number refuses the input too.
    if (!(scaleFactorMin <= d && d <= scaleFactorMax)) return std::nullopt;
    return d;
}

std::optional<int> ComicViewRules::pageIndexForFieldText(const QString& text, int visiblePages) {
    const std::optional<qint64> n = integerValue(text);
    // Read as unsigned, a negative number is far beyond any page count.
    if (!n || *n <= 0 || *n > qint64(std::max(visiblePages, 0))) return std::nullopt;
    // With 12 pages, "12" gives 11 and "13" gives none. The range check above also makes the cast
    // to int fit.
    return int(*n - 1);
}

}  // namespace vlm
