// Window geometry: the first window size, and where the picture goes in any window.
#pragma once

namespace pc {

// How the picture fills the window: `kSharp` the largest 4:3 picture (a whole-multiple
// enlargement, then a smooth pass), `kInteger` whole multiples only, `kSquare` square pixels.
enum class Scaling { kSharp, kInteger, kSquare };

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// The largest whole multiple of 320 x 240 that fits in 80 % of the desktop, at least 1.
int InitialWindowScale(int desktopWidth, int desktopHeight);

// The first window's size in pixels on a display scaled to `scalePercent` (Windows' own setting
// for how large everything shows; 0 where the desktop has none, as 100): InitialWindowScale's
// multiple for the desktop's size in scaled units, enlarged by the scale, so the window looks
// as large as on a 100 % display of that size. Never larger than the desktop.
Rect InitialWindowSize(int desktopWidth, int desktopHeight, int scalePercent);

// The largest 4:3 picture that fits the window, centred, with black bars on the other sides.
Rect PictureRect(int windowWidth, int windowHeight);

// The picture's place for a scaling choice. `kInteger` shows every one of the 320 x 200 pixels
// as a block of whole screen pixels, as near to the monitor's 4:3 as whole numbers allow (5 x 6
// blocks and their multiples are exactly 4:3), the tallest that fits; `kSquare` is the largest
// 16:10 picture, square pixels. Both are centred with black bars around.
Rect PictureRect(int windowWidth, int windowHeight, Scaling scaling);

// The whole multiple a source of `source` pixels is enlarged by (nearest neighbour) before the
// smooth pass to `target` pixels: the smallest one that reaches the target, so the smooth pass
// only ever shrinks and keeps the pixel edges within one screen pixel.
int SharpFactor(int target, int source);

}  // namespace pc
