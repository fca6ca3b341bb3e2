// The window's size and place before it opens: a place kept only where the window shows well,
// and never a window larger than its display.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/window_place.h"

using namespace pc;

TEST(WindowPlace, APlaceIsKeptOnlyWhereHalfTheWindowAndItsTitleBarShow) {
    const Rect screen{0, 0, 1280, 1024};
    const struct {
        Rect place;
        bool shows;
    } cases[] = {
        {{100, 180, 640, 480}, true},   {{0, 0, 1280, 1024}, true},  // the whole display
        {{1200, 780, 960, 720}, false},  // a corner of 80 x 244 on the display
        {{320, 664, 960, 720}, true},    // exactly half on it, the title bar whole
        {{320, 665, 960, 720}, false},   // a row less than half
        {{321, 100, 960, 720}, false},   // the title bar's last pixel off the right edge
        {{-1, 100, 960, 720}, false},    // and off the left edge
        {{300, -1, 960, 720}, false},    // its top row above the display
        {{300, 992, 960, 720}, false},   // the title bar just on, the rest below
        {{-700, 300, 960, 720}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceShowsWindow(c.place, screen), c.shows)
            << c.place.x << "," << c.place.y << " " << c.place.w << "x" << c.place.h;
    }
}

TEST(WindowPlace, TheWindowOpensWhereItWasLeftOrCentredAndNeverLargerThanItsDisplay) {
    const std::vector<Rect> two = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    const struct {
        const char* what;
        Rect remembered;
        bool placed;
        std::vector<Rect> displays;
        WindowPlan plan;
    } cases[] = {
        {"kept", {100, 180, 640, 480}, true, two, {{100, 180, 640, 480}, false}},
        {"kept on the second display",
         {1500, 50, 1600, 1000},
         true,
         two,
         {{1500, 50, 1600, 1000}, false}},
        {"mostly off every display: centred on the main one",
         {1200, 780, 960, 720},
         true,
         two,
         {{160, 152, 960, 720}, true}},
        {"never placed: centred", {0, 0, 960, 720}, false, two, {{160, 152, 960, 720}, true}},
        {"a display unplugged since",
         {2000, 100, 800, 600},
         true,
         {{0, 0, 1280, 1024}},
         {{240, 212, 800, 600}, true}},
        {"larger than the display: made to fit",
         {0, 0, 1600, 1200},
         true,
         {{0, 0, 1280, 1024}},
         {{0, 0, 1280, 1024}, false}},
        {"a 320 x 200 display: no window of 320 x 240 at y = -20",
         {0, 0, 320, 240},
         false,
         {{0, 0, 320, 200}},
         {{0, 0, 320, 200}, true}},
        {"centred in the usable area beside a panel",
         {0, 0, 640, 480},
         false,
         {{0, 30, 1280, 994}},
         {{320, 287, 640, 480}, true}},
        // The main display to the right of and lower than the other one, which is at 0,0.
        {"centred on a main display away from 0,0",
         {0, 0, 960, 720},
         false,
         {{1920, 56, 1280, 1024}, {0, 0, 1920, 1080}},
         {{2080, 208, 960, 720}, true}},
        {"off every display: centred on that main display",
         {-3000, 40, 800, 600},
         true,
         {{1920, 56, 1280, 1024}, {0, 0, 1920, 1080}},
         {{2160, 268, 800, 600}, true}},
    };
    for (const auto& c : cases) {
        const WindowPlan plan = PlanWindow(c.remembered, c.placed, c.displays);
        EXPECT_EQ(plan.place, c.plan.place) << c.what << ": " << plan.place.x << "," << plan.place.y
                                            << " " << plan.place.w << "x" << plan.place.h;
        EXPECT_EQ(plan.centred, c.plan.centred) << c.what;
    }
}

// A size kept with the scale it was left at looks as large on a display of another scale; a
// size without a scale, or a desktop without scales, keeps its pixels; and whatever the
// scales, the window never opens larger than the display's usable area.
TEST(WindowPlace, ASizeLeftAtOneScaleIsScaledToTheDisplaysAndStillFits) {
    const Rect screen{0, 0, 1280, 1024};
    const std::vector<DisplayArea> mixed = {{{0, 0, 1920, 1040}, 100},
                                            {{1920, 0, 3840, 2120}, 200}};
    const struct {
        const char* what;
        Rect remembered;
        int scale;
        bool placed;
        std::vector<DisplayArea> displays;
        WindowPlan plan;
    } cases[] = {
        {"the same scale",
         {100, 180, 960, 720},
         150,
         true,
         {{screen, 150}},
         {{100, 180, 960, 720}, false}},
        {"left at 100 %, opened at 150 %",
         {100, 180, 640, 480},
         100,
         true,
         {{screen, 150}},
         {{100, 180, 960, 720}, false}},
        {"left at 200 %, opened at 100 %: centred as it was",
         {0, 0, 1280, 960},
         200,
         false,
         {{screen, 100}},
         {{320, 272, 640, 480}, true}},
        {"left at 125 %, opened at 175 %",
         {0, 0, 800, 600},
         125,
         false,
         {{screen, 175}},
         {{80, 92, 1120, 840}, true}},
        {"an older file: the pixels as they were",
         {100, 180, 640, 480},
         0,
         true,
         {{screen, 200}},
         {{100, 180, 640, 480}, false}},
        {"a desktop without scales",
         {100, 180, 640, 480},
         150,
         true,
         {{screen, 0}},
         {{100, 180, 640, 480}, false}},
        {"left at 100 %, too large at 300 %: the usable area at most",
         {10, 40, 960, 720},
         100,
         true,
         {{screen, 300}},
         {{0, 0, 1280, 1024}, true}},
        {"never placed, too large: the whole usable area",
         {0, 0, 960, 720},
         100,
         false,
         {{{0, 30, 1280, 994}, 200}},
         {{0, 30, 1280, 994}, true}},
        // The place decides the display, and that display's scale the size.
        {"kept on the 200 % display",
         {2000, 100, 640, 480},
         100,
         true,
         mixed,
         {{2000, 100, 1280, 960}, false}},
        {"kept on the 100 % display",
         {100, 100, 1280, 960},
         200,
         true,
         mixed,
         {{100, 100, 640, 480}, false}},
        {"on no display: centred on the main one at its scale",
         {-5000, 100, 1280, 960},
         200,
         true,
         mixed,
         {{640, 280, 640, 480}, true}},
    };
    for (const auto& c : cases) {
        const WindowPlan plan = PlanWindow(c.remembered, c.scale, c.placed, c.displays);
        EXPECT_EQ(plan.place, c.plan.place) << c.what << ": " << plan.place.x << "," << plan.place.y
                                            << " " << plan.place.w << "x" << plan.place.h;
        EXPECT_EQ(plan.centred, c.plan.centred) << c.what;
    }
}
