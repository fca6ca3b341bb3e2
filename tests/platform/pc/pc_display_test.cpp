// The desktop display's pure parts: colour levels, window geometry, frame composition, scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/memory/font.h"
#include "platform/pc/dac.h"
#include "platform/pc/frame_compose.h"
#include "platform/pc/picture_rect.h"

using namespace pc;

TEST(DesktopDac, EverySixBitValueRoundsToTheNearestEightBitLevel) {
    for (int c = 0; c < 64; ++c) {
        const auto expected = static_cast<int>(std::lround(c * 255.0 / 63.0));
        EXPECT_EQ(DacLevel(static_cast<uint8_t>(c)), expected) << "component " << c;
        if (c > 0) {
            EXPECT_GT(DacLevel(static_cast<uint8_t>(c)), DacLevel(static_cast<uint8_t>(c - 1)));
        }
    }
    // Fixed points a player can check against the text colours and the palette files.
    const int levels[][2] = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (const auto& [c, level] : levels) {
        EXPECT_EQ(DacLevel(static_cast<uint8_t>(c)), level) << "component " << c;
    }
}

TEST(DesktopDac, ByteAboveSixtyThreeShowsItsLowSixBits) {
    const int cases[][2] = {{64, 0}, {65, 1}, {127, 63}, {128, 0}, {170, 42}, {255, 63}};
    for (const auto& [byte, low] : cases) {
        EXPECT_EQ(DacLevel(static_cast<uint8_t>(byte)), DacLevel(static_cast<uint8_t>(low)))
            << "byte " << byte;
    }
    const uint8_t entry[3] = {255, 128, 42};
    EXPECT_EQ(DacColour(entry), 0xFFFF00AAu);
}

TEST(DesktopDac, SixteenTextColours) {
    const uint32_t expected[16] = {
        0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
        0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
        0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
    };
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(TextColour(i), expected[i]) << "colour " << i;
    }
    EXPECT_EQ(TextColour(16 + 14), expected[14]);  // only the low four bits choose
}

TEST(DesktopGeometry, FirstWindowIsTheLargestMultipleWithinEightyPercent) {
    const int cases[][3] = {
        {1920, 1080, 3},  // 864 / 240 = 3.6
        {1280, 1024, 3},  // 1024 / 320 = 3.2
        {3840, 2160, 7},  // 1728 / 240 = 7.2
        {2560, 1440, 4},  // 1152 / 240 = 4.8
        {800, 600, 2},    // exactly 640 x 480
        {640, 480, 1},    // too small for 2, never below 1
        {300, 200, 1},
    };
    for (const auto& [w, h, scale] : cases) {
        EXPECT_EQ(InitialWindowScale(w, h), scale) << w << " x " << h;
    }
}

// On a display Windows scales, the multiple comes from the display's size in scaled units and
// the window is that many scaled units: the share of the display a 100 % display gives it; never
// smaller than the multiple the display's own pixels allow.
TEST(DesktopGeometry, FirstWindowOnAScaledDisplayIsTheScaledMultiple) {
    const struct {
        int w, h, percent;
        Rect size;
    } cases[] = {
        {1280, 1024, 0, {0, 0, 960, 720}},  // no scale: as InitialWindowScale
        {1280, 1024, 100, {0, 0, 960, 720}},
        {1280, 1024, 125, {0, 0, 960, 720}},    // 1024 x 819 scaled: 2, 800 x 600 is less
        {1280, 1024, 150, {0, 0, 960, 720}},    // 853 x 682: 2, 640 x 480 scaled
        {1280, 1024, 200, {0, 0, 960, 720}},    // 640 x 512: 1, 640 x 480 is less
        {2560, 1392, 150, {0, 0, 1440, 1080}},  // 1706 x 928: 3; the pixels' 4 is 1280 x 960
        {1920, 1040, 150, {0, 0, 960, 720}},    // 1280 x 693: 2
        {3840, 2080, 150, {0, 0, 1920, 1440}},  // 2560 x 1386: 4
        {3840, 2080, 200, {0, 0, 1920, 1440}},  // 1920 x 1040: 3
        {2560, 1400, 175, {0, 0, 1280, 960}},   // 1462 x 800: 2 is 1120 x 840, the pixels' 4
        {2000, 1500, 125, {0, 0, 1600, 1200}},  // 1600 x 1200 scaled: 4 exactly at 4/5
        {1999, 1500, 125, {0, 0, 1280, 960}},   // a pixel less: 3 is 1200 x 900, the pixels' 4
        {1920, 1080, 110, {0, 0, 1056, 792}},   // 352 x 264 a multiple: 3
        {1000, 700, 300, {0, 0, 960, 700}},     // never below 1, never past the desktop
        {300, 200, 500, {0, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InitialWindowSize(c.w, c.h, c.percent), c.size)
            << c.w << " x " << c.h << " at " << c.percent << " %";
    }
    // At 100 % the rule is the unscaled one, whatever the desktop.
    for (int w = 300; w <= 4000; w += 37) {
        for (int h = 200; h <= 2400; h += 41) {
            const int scale = InitialWindowScale(w, h);
            const Rect unscaled{0, 0, std::min(320 * scale, w), std::min(240 * scale, h)};
            ASSERT_EQ(InitialWindowSize(w, h, 100), unscaled) << w << " x " << h;
        }
    }
}

TEST(DesktopGeometry, PictureKeepsFourToThreeCentredWithBlackBars) {
    struct Case {
        int w, h;
        Rect picture;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},      // exact
        {320, 240, {0, 0, 320, 240}},        // the smallest window
        {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
        {1366, 768, {171, 0, 1024, 768}},    // odd bar split: the extra pixel goes right
        {1024, 1024, {0, 128, 1024, 768}},   // bars above and below
        {640, 200, {186, 0, 267, 200}},      // 266.67 rounds to 267
        {321, 241, {0, 0, 321, 241}},        // nearest 4:3 that fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureRect(c.w, c.h), c.picture) << c.w << " x " << c.h;
    }
}

TEST(DesktopGeometry, ScalingChoicesPlaceThePicture) {
    struct Case {
        Scaling scaling;
        int w, h;
        Rect picture;
    };
    const Case cases[] = {
        // Sharp is the 4:3 picture above.
        {Scaling::kSharp, 1920, 1080, {240, 0, 1440, 1080}},
        // Whole pixel blocks only: 5 x 6 blocks are exactly 4:3 ...
        {Scaling::kInteger, 1600, 1200, {0, 0, 1600, 1200}},
        {Scaling::kInteger, 3200, 2400, {0, 0, 3200, 2400}},  // 10 x 12
        // ... and where they do not fit, the tallest blocks nearest to that shape.
        {Scaling::kInteger, 1920, 1080, {320, 40, 1280, 1000}},  // 4 x 5
        {Scaling::kInteger, 1280, 1024, {0, 12, 1280, 1000}},    // 4 x 5
        {Scaling::kInteger, 1024, 800, {32, 0, 960, 800}},       // 3 x 4
        {Scaling::kInteger, 960, 720, {0, 60, 960, 600}},        // 3 x 3
        {Scaling::kInteger, 640, 480, {0, 40, 640, 400}},        // 2 x 2
        {Scaling::kInteger, 320, 240, {0, 20, 320, 200}},        // 1 x 1
        {Scaling::kInteger, 2560, 1440, {320, 20, 1920, 1400}},  // 6 x 7
        // A narrow window takes shorter blocks rather than ones taller than 3:2.
        {Scaling::kInteger, 700, 1200, {30, 300, 640, 600}},  // 2 x 3
        {Scaling::kInteger, 639, 1000, {159, 400, 320, 200}},
        // Square pixels: 16:10.
        {Scaling::kSquare, 1920, 1080, {96, 0, 1728, 1080}},
        {Scaling::kSquare, 1280, 1024, {0, 112, 1280, 800}},
        {Scaling::kSquare, 1920, 1200, {0, 0, 1920, 1200}},
        {Scaling::kSquare, 320, 240, {0, 20, 320, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureRect(c.w, c.h, c.scaling), c.picture)
            << static_cast<int>(c.scaling) << ": " << c.w << " x " << c.h;
    }
    EXPECT_EQ(PictureRect(1366, 768, Scaling::kSharp), PictureRect(1366, 768));
}

TEST(DesktopGeometry, SharpFactorIsTheSmallestWholeMultipleReachingTheTarget) {
    const int cases[][3] = {
        {1280, 320, 4},  // exact: the smooth pass has nothing to do
        {960, 200, 5},   // 4.8 -> 5, then shrunk to 960
        {1080, 200, 6},  // 5.4 -> 6
        {240, 200, 2},   // 1.2 -> 2
        {200, 200, 1},
        {100, 200, 1},  // a picture smaller than the frame still gets the frame once
        {768, 400, 2},  // the text console's 400 rows at 768
    };
    for (const auto& [target, source, factor] : cases) {
        EXPECT_EQ(SharpFactor(target, source), factor) << target << " from " << source;
    }
}

namespace {

std::unique_ptr<ScreenMemory> BlankScreen(bool graphics) {
    auto screen = std::make_unique<ScreenMemory>();
    screen->graphics = graphics;
    std::memset(screen->consoleChars, ' ', sizeof screen->consoleChars);
    std::memset(screen->consoleColours, 7, sizeof screen->consoleColours);
    return screen;
}

}  // namespace

TEST(DesktopFrame, GraphicsPixelsGoThroughTheColourTable) {
    auto screen = BlankScreen(true);
    screen->colours[1][0] = 63;    // red
    screen->colours[200][1] = 42;  // green 170
    screen->colours[200][2] = 85;  // 85 & 63 = 21 -> 85
    screen->frame[0][0] = 1;
    screen->frame[199][319] = 200;
    screen->frame[100][160] = 1;
    std::vector<uint32_t> pixels(static_cast<size_t>(330) * 200, 0x12345678u);
    ComposeGraphics(*screen, pixels.data(), 330);  // a pitch wider than the frame
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1], 0xFF000000u);
    EXPECT_EQ(pixels[100 * 330 + 160], 0xFFFF0000u);
    EXPECT_EQ(pixels[199 * 330 + 319], 0xFF00AA55u);
    EXPECT_EQ(pixels[199 * 330 + 320], 0x12345678u);  // beyond the row: untouched
}

TEST(DesktopFrame, TextCellsAreTheFontWithEveryRowShownTwice) {
    auto screen = BlankScreen(false);
    const char sample[] = {'A', 'g', '#', '\x01', '\xDB'};
    for (int i = 0; i < 5; ++i) {
        screen->consoleChars[24][75 + i] = sample[i];
        screen->consoleColours[24][75 + i] = static_cast<uint8_t>(10 + i);
    }
    const HostFrame frame = ComposeScreen(*screen);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 400);
    for (int i = 0; i < 5; ++i) {
        const auto ch = static_cast<unsigned char>(sample[i]);
        for (int line = 0; line < 16; ++line) {
            for (int dx = 0; dx < 8; ++dx) {
                const bool ink = (Font8x8[ch][line / 2] & (0x80 >> dx)) != 0;
                const uint32_t expected = ink ? TextColour(10 + i) : 0xFF000000u;
                ASSERT_EQ(frame.pixels[static_cast<size_t>(384 + line) * 640 + 600 + i * 8 + dx],
                          expected)
                    << "char " << int(ch) << " line " << line << " dot " << dx;
            }
        }
    }
    // A blank cell is black whatever its colour.
    EXPECT_EQ(frame.pixels[0], 0xFF000000u);
}

TEST(DesktopFrame, ScreenshotScaleIsSharpAcrossAndSmoothOnlyAtRowEdgesDown) {
    auto screen = BlankScreen(true);
    screen->colours[1][0] = 63;
    screen->frame[0][0] = 1;  // one red pixel in the top-left corner
    screen->frame[199][319] = 1;
    const std::vector<uint8_t> rgb = ScaleFrame(ComposeScreen(*screen), 1280, 960);
    ASSERT_EQ(rgb.size(), 1280u * 960u * 3u);
    auto red = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * 1280 + x) * 3]; };
    // Across, 320 -> 1280 is exactly 4: four full columns, then black, no blending.
    EXPECT_EQ(red(0, 0), 255);
    EXPECT_EQ(red(3, 0), 255);
    EXPECT_EQ(red(4, 0), 0);
    // Down, 200 -> 960 goes through 1000 rows: rows 0..3 are pixel row 0, row 4 straddles the
    // edge (u = 4.1875: 81.25 % red), row 5 is already pixel row 1.
    EXPECT_EQ(red(0, 3), 255);
    EXPECT_EQ(red(0, 4), 207);
    EXPECT_EQ(red(0, 5), 0);
    // The opposite corner mirrors it.
    EXPECT_EQ(red(1279, 959), 255);
    EXPECT_EQ(red(1276, 956), 255);
    EXPECT_EQ(red(1275, 959), 0);
    EXPECT_EQ(red(1279, 955), 207);
    EXPECT_EQ(red(1279, 954), 0);
    EXPECT_EQ(rgb[1], 0);  // green and blue of the red pixel stay 0
    EXPECT_EQ(rgb[2], 0);
}
