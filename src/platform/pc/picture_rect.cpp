// Window geometry for the 4:3 picture.
#include "platform/pc/picture_rect.h"

#include <algorithm>
#include <cmath>

namespace pc {

// Computes window and picture sizes in whole pixels, from nothing but its arguments. The
// three-argument PictureRect picks a fitting rule by scaling mode, and the integer rule falls back
// to the plain 4:3 fit when whole blocks cannot fit. A 1920 x 1080 desktop gives an initial scale
// of min(1536 / 320, 864 / 240) = 3.
int InitialWindowScale(int desktopWidth, int desktopHeight) {
    const int byWidth = desktopWidth * 4 / 5 / 320;
    const int byHeight = desktopHeight * 4 / 5 / 240;
    return std::max(1, std::min(byWidth, byHeight));
}

Rect InitialWindowSize(int desktopWidth, int desktopHeight, int scalePercent) {
    const long long percent = scalePercent > 0 ? scalePercent : 100;
    // 320 k scaled pixels within 4/5 of the width: 320 k percent <= 80 width, in whole numbers
    // so that 100 % picks exactly the multiple InitialWindowScale does.
    const long long byWidth = desktopWidth * 80LL / (320 * percent);
    const long long byHeight = desktopHeight * 80LL / (240 * percent);
    const long long scale = std::max(1LL, std::min(byWidth, byHeight));
    const int w =
        static_cast<int>(std::min<long long>((320 * scale * percent + 50) / 100, desktopWidth));
    const int h =
        static_cast<int>(std::min<long long>((240 * scale * percent + 50) / 100, desktopHeight));
    // Scaled units come in coarser steps: where their multiple falls short of the one the
    // display's own pixels allow, a scaled display would show a smaller window than an unscaled
    // one of the same pixels. The larger of the two.
    const int pixels = InitialWindowScale(desktopWidth, desktopHeight);
    const int pw = std::min(320 * pixels, desktopWidth);
    const int ph = std::min(240 * pixels, desktopHeight);
    if (static_cast<long long>(pw) * ph > static_cast<long long>(w) * h) {
        return {0, 0, pw, ph};
    }
    return {0, 0, std::max(1, w), std::max(1, h)};
}

Rect PictureRect(int windowWidth, int windowHeight) {
    int w = windowWidth;
    int h = windowHeight;
    // Cross-multiplying compares the shapes without rounding: 1920 x 1080 gives 5760 > 4320, so
    // the width becomes 1440.
    if (windowWidth * 3 > windowHeight * 4) {
        w = static_cast<int>(std::lround(windowHeight * 4.0 / 3.0));  // bars left and right
    } else {
        h = static_cast<int>(std::lround(windowWidth * 3.0 / 4.0));  // bars above and below
    }
    // An empty window still yields a 1 x 1 picture; the inner max keeps clamp's upper bound from
    // falling below its lower one.
    w = std::clamp(w, 1, std::max(1, windowWidth));
    h = std::clamp(h, 1, std::max(1, windowHeight));
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

namespace {

Rect Centred(int windowWidth, int windowHeight, int w, int h) {
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

// The tallest whole-multiple blocks whose shape (height over width) lies between square and
// 3:2, the width chosen nearest to the 6:5 of a 4:3 picture.
Rect IntegerRect(int windowWidth, int windowHeight) {
    const int widest = windowWidth / 320;
    for (int tall = windowHeight / 200; tall >= 1 && widest >= 1; --tall) {
        // At 1920 x 1080, tall 5 gives wide 4, hence 1280 x 1000. In a narrow window `widest` caps
        // the width, and `tall` drops until the shape passes.
        const int wide = std::clamp(static_cast<int>(std::lround(tall / 1.2)), 1, widest);
        if (tall >= wide && tall * 2 <= wide * 3) {
            return Centred(windowWidth, windowHeight, 320 * wide, 200 * tall);
        }
    }
    return PictureRect(windowWidth, windowHeight);  // smaller than one pixel a pixel
}

Rect SquareRect(int windowWidth, int windowHeight) {
    int w = windowWidth;
    int h = windowHeight;
    if (windowWidth * 10 > windowHeight * 16) {
        w = windowHeight * 16 / 10;
    } else {
        h = windowWidth * 10 / 16;
    }
    w = std::clamp(w, 1, std::max(1, windowWidth));
    h = std::clamp(h, 1, std::max(1, windowHeight));
    return Centred(windowWidth, windowHeight, w, h);
}

}  // namespace

Rect PictureRect(int windowWidth, int windowHeight, Scaling scaling) {
    switch (scaling) {
        case Scaling::kInteger:
            return IntegerRect(windowWidth, windowHeight);
        case Scaling::kSquare:
            return SquareRect(windowWidth, windowHeight);
        default:
            return PictureRect(windowWidth, windowHeight);
    }
}

int SharpFactor(int target, int source) {
    if (source <= 0) {
        return 1;
    }
    // Rounds up: 1440 from 320 gives 5, since 4 reaches only 1280.
    return std::max(1, (target + source - 1) / source);
}

}  // namespace pc
