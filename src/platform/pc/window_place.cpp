// The window's size and place on the displays, before it is made.
#include "platform/pc/window_place.h"

#include <algorithm>

namespace pc {
namespace {

// The area two rectangles share.
long long SharedArea(const Rect& a, const Rect& b) {
    // Disjoint rectangles give a negative extent here; both extents must be positive before
    // multiplying, since two negative ones would give a positive area.
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

Rect FitWindowSize(int width, int height, const Rect& usable) {
    // The floor of 1 keeps the size positive even where the usable area is empty.
    return {0, 0, std::max(1, std::min(width, usable.w)), std::max(1, std::min(height, usable.h))};
}

bool PlaceShowsWindow(const Rect& place, const Rect& display) {
    // A window lower than the strip counts with its whole height as title bar.
    const Rect titleBar{place.x, place.y, place.w, std::min(kTitleBarHeight, place.h)};
    const long long area = static_cast<long long>(place.w) * place.h;
    // Doubling the shared area avoids halving an odd area in integers, which would drop the
    // remainder.
    return Inside(titleBar, display) && SharedArea(place, display) * 2 >= area;
}

Rect ScaledWindowSize(const Rect& remembered, int scale, int displayScale) {
    if (scale <= 0 || displayScale <= 0 || scale == displayScale) {
        return remembered;
    }
    const auto scaled = [&](int pixels) {
        // Adding half the divisor rounds to nearest: 100 pixels from 150 to 100 percent give
        // (10000 + 75) / 150 = 67. The product is taken in 64 bits and clamped before it is
        // narrowed to int.
        const long long size = (static_cast<long long>(pixels) * displayScale + scale / 2) / scale;
        return static_cast<int>(std::clamp<long long>(size, 1, 1 << 30));
    };
    return {remembered.x, remembered.y, scaled(remembered.w), scaled(remembered.h)};
}

WindowPlan PlanWindow(const Rect& remembered, bool placed, const std::vector<Rect>& displays) {
    std::vector<DisplayArea> areas;
    for (const Rect& display : displays) {
        // Scale 0 makes ScaledWindowSize return the remembered pixels unchanged.
        areas.push_back({display, 0});
    }
    return PlanWindow(remembered, 0, placed, areas);
}

WindowPlan PlanWindow(const Rect& remembered, int rememberedScale, bool placed,
                      const std::vector<DisplayArea>& displays) {
    if (displays.empty()) {
        return {remembered, !placed};
    }
    if (placed) {
        // The first display in list order that passes wins. Size is worked out anew for each one,
        // while the remembered corner is never scaled.
        for (const DisplayArea& display : displays) {
            const Rect wished = ScaledWindowSize(remembered, rememberedScale, display.scale);
            const Rect size = FitWindowSize(wished.w, wished.h, display.usable);
            const Rect place{remembered.x, remembered.y, size.w, size.h};
            if (PlaceShowsWindow(place, display.usable)) {
                return {place, false};
            }
        }
    }
    const DisplayArea& main = displays.front();
    const Rect wished = ScaledWindowSize(remembered, rememberedScale, main.scale);
    const Rect size = FitWindowSize(wished.w, wished.h, main.usable);
    const Rect& usable = main.usable;
    // Centring adds the usable area's own offset: x 100, width 1920 and a 1280 window give 100 +
    // 320 = 420.
    return {
        {usable.x + (usable.w - size.w) / 2, usable.y + (usable.h - size.h) / 2, size.w, size.h},
        true};
}

}  // namespace pc
