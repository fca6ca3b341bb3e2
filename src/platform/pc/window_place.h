// Where the window opens: its size on the display it opens on, and whether a place it was left
// at still shows it well enough to keep.
#pragma once

#include <vector>

#include "platform/pc/picture_rect.h"

namespace pc {

// The height of a window manager's title bar, as far as the place's test needs it: the strip
// the player takes hold of to move the window.
constexpr int kTitleBarHeight = 32;

// The wished size, made no larger than the display's usable area (a small display gets a
// window smaller than the game's usual least).
Rect FitWindowSize(int width, int height, const Rect& usable);

// True when a window at `place` (the top left of its frame, and its size) shows on `display`
// with at least half of its area and the whole strip of its title bar, so the player sees it
// and can take hold of it.
bool PlaceShowsWindow(const Rect& place, const Rect& display);

// The window's size and place from the one it was left at (`remembered`, `placed` when it has
// a place at all) on the displays' usable areas (the first is the main one): kept where it
// shows well on a display (its size fitted to that display), else `centred` set and the size
// fitted to the main display. An empty list keeps everything.
struct WindowPlan {
    Rect place;
    bool centred;
};
WindowPlan PlanWindow(const Rect& remembered, bool placed, const std::vector<Rect>& displays);

// A display's usable area and its scale in percent (how large Windows shows everything on it;
// 0 where the desktop has no such setting).
struct DisplayArea {
    Rect usable;
    int scale = 0;
};

// The remembered size in pixels at `scale` percent on a display of `displayScale` percent: the
// same size in scaled units, so the window looks as large as it was left. Either scale unknown
// (0) keeps the pixels.
Rect ScaledWindowSize(const Rect& remembered, int scale, int displayScale);

// PlanWindow with each display's scale: the size remembered at `rememberedScale` percent is
// scaled to each display's before it is fitted to it and its place tested there.
WindowPlan PlanWindow(const Rect& remembered, int rememberedScale, bool placed,
                      const std::vector<DisplayArea>& displays);

}  // namespace pc
