// The window's size and place on the displays, before it is made.
#include "platform/pc/window_place.h"

#include <algorithm>

namespace pc {
namespace {

// The area two rectangles share.
long long SharedArea(const Rect& a, const Rect& b) {
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    // Rectangles lying apart give negative sides, and two of those would multiply to a positive
    // area, so both are tested.
    return w > 0 && h > 0 ? w * h : 0;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

Rect FitWindowSize(int width, int height, const Rect& usable) {
    // The least of 1 is applied last, so it wins even over an empty usable area.
    return {0, 0, std::max(1, std::min(width, usable.w)), std::max(1, std::min(height, usable.h))};
}

bool PlaceShowsWindow(const Rect& place, const Rect& display) {
    const Rect titleBar{place.x, place.y, place.w, std::min(kTitleBarHeight, place.h)};
    const long long area = static_cast<long long>(place.w) * place.h;
    // The strip spans the window's full width, so only the bottom may hang out: on a display 1040
    // high from y 0, a window 960 high passes down to y 560, where 480 rows show.
    return Inside(titleBar, display) && SharedArea(place, display) * 2 >= area;
}

WindowPlan PlanWindow(const Rect& remembered, bool placed, const std::vector<Rect>& displays) {
    if (displays.empty()) {
        return {remembered, !placed};
    }
    if (placed) {
        for (const Rect& display : displays) {
            // Fitted before the test, so an oversized window is judged at its reduced size; the
            // first display that passes wins.
            const Rect size = FitWindowSize(remembered.w, remembered.h, display);
            const Rect place{remembered.x, remembered.y, size.w, size.h};
            if (PlaceShowsWindow(place, display)) {
                return {place, false};
            }
        }
    }
    const Rect& main = displays.front();
    const Rect size = FitWindowSize(remembered.w, remembered.h, main);
    // Half the spare room goes before the window: 1280 x 960 on 1920 x 1040 at 0, 0 opens at 320,
    // 40.
    return {{main.x + (main.w - size.w) / 2, main.y + (main.h - size.h) / 2, size.w, size.h}, true};
}

}  // namespace pc
