// The rules of the reading window's view commands, as pure functions: which
// command is enabled and what its menu item reads, the zoom and rotation
// steps with their limits, and how the toolbar's two number fields read
// what was typed.
//
// Every rule works on a ComicViewState snapshot, so the menus, the toolbar,
// the shortcuts and the tests all decide the same way. Zoom arithmetic is
// single precision, as the stored factor is.
#pragma once

#include <QString>

#include <optional>

#include "reader/logic/ComicViewCommand.h"

namespace vlm {

struct ComicViewState {
    unsigned pageMode = 0;   // 0 single, 1 western pair, 2 manga pair
    unsigned scaleMode = 1;  // 0 actual size, 1 fit window, 2 fit page width
    float scaleFactor = 1.0f;
    float scaleFactorMin = 0.2f;
    float scaleFactorMax = 1.8f;
    bool canSelectNext = false;
    bool canSelectPrevious = false;
    bool nextComicExists = false;
    bool prevComicExists = false;
    bool drawerOpen = false;  // opening or open
    bool inFullScreen = false;
    bool showingLens = false;
    bool showFullScreenOSD = true;
    bool bookmarkExists = false;  // the selected page has a bookmark
};

// What a menu item shows: enabled, and the title and check state when the
// rule sets them (empty title / no value: left as the item has it).
struct ComicMenuValidation {
    bool enabled = true;
    QString title;
    std::optional<bool> checked;
};

class ComicViewRules {
public:
    static constexpr float kZoomStep = 0.3f;
    static constexpr float kDefaultScaleFactorMin = 0.2f;
    static constexpr float kDefaultScaleFactorMax = 1.8f;

    static ComicMenuValidation validateMenuItem(ComicViewCommand command, const ComicViewState& state);
    // Toolbar items only disable the four navigation commands.
    static bool validateToolbarItem(ComicViewCommand command, const ComicViewState& state);

    static bool canDoZoomIn(const ComicViewState& state);
    static bool canDoZoomOut(const ComicViewState& state);
    static float zoomedIn(float scaleFactor, float scaleFactorMax);
    static float zoomedOut(float scaleFactor, float scaleFactorMin);
    // Left turns add a quarter, right turns take one away; both stay in [0, 360)
    // for angles that were in it.
    static float rotatedLeft(float angle);
    static float rotatedRight(float angle);

    // The percentage shown for a factor: the integer part of factor x 100.
    static int scaleFactorPercent(float scaleFactor);
    // The factor typed into the percentage field, when it is usable: a whole
    // number other than 0 whose hundredth lies within the limits.
    static std::optional<float> scaleFactorForFieldText(const QString& text, float scaleFactorMin,
                                                        float scaleFactorMax);
    // The page-list index for the number typed into the go-to-page field: 1
    // to `visiblePages` give 0 to visiblePages - 1; anything else none.
    static std::optional<int> pageIndexForFieldText(const QString& text, int visiblePages);

    // The integer value of a field: the leading whole number of its text, as a
    // number field reads it ("12abc" is 12); none for empty or unreadable text.
    static std::optional<qint64> integerValue(const QString& text);
};

}  // namespace vlm
