// Window geometry for the 4:3 picture.
#include "platform/pc/picture_rect.h"

#include <algorithm>
#include <cmath>

namespace pc {

int InitialWindowScale(int desktopWidth, int desktopHeight) {
    const int byWidth = desktopWidth * 4 / 5 / 320;
    const int byHeight = desktopHeight * 4 / 5 / 240;
    return std::max(1, std::min(byWidth, byHeight));
}

Rect PictureRect(int windowWidth, int windowHeight) {
    int w = windowWidth;
    int h = windowHeight;
    if (windowWidth * 3 > windowHeight * 4) {
        w = static_cast<int>(std::lround(windowHeight * 4.0 / 3.0));  // bars left and right
    } else {
        h = static_cast<int>(std::lround(windowWidth * 3.0 / 4.0));  // bars above and below
    }
    w = std::clamp(w, 1, std::max(1, windowWidth));
    h = std::clamp(h, 1, std::max(1, windowHeight));
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

int SharpFactor(int target, int source) {
    if (source <= 0) {
        return 1;
    }
    return std::max(1, (target + source - 1) / source);
}

}  // namespace pc
