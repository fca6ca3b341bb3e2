// Window geometry: the first window size, and where the 4:3 picture goes in any window.
#pragma once

namespace pc {

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// The largest whole multiple of 320 x 240 that fits in 80 % of the desktop, at least 1.
int InitialWindowScale(int desktopWidth, int desktopHeight);

// The largest 4:3 picture that fits the window, centred, with black bars on the other sides.
Rect PictureRect(int windowWidth, int windowHeight);

// The whole multiple a source of `source` pixels is enlarged by (nearest neighbour) before the
// smooth pass to `target` pixels: the smallest one that reaches the target, so the smooth pass
// only ever shrinks and keeps the pixel edges within one screen pixel.
int SharpFactor(int target, int source);

}  // namespace pc
