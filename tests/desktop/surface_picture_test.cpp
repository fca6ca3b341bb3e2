// The picture drawn by the processor into a window's own pixels, as presented: on SDL's dummy
// display, whose windows have pixels in memory like an X window's shared image.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/screen_memory.h"
#include "platform/pc/frame_compose.h"
#include "platform/pc/picture_rect.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"

using namespace desktop;

namespace {

class SurfacePicture : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("surface", 0, 0, 960, 720, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        std::string reason;
        ASSERT_TRUE(OpenSurfacePicture(window, reason)) << reason;
        Desk.scaling = Scaling::kSharp;
        // A picture with every colour-table entry different, and every row different.
        Screen.graphics = true;
        for (int i = 0; i < 256; ++i) {
            Screen.colours[i][0] = static_cast<uint8_t>(i % 64);
            Screen.colours[i][1] = static_cast<uint8_t>((i * 7) % 64);
            Screen.colours[i][2] = static_cast<uint8_t>((i * 13) % 64);
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                Screen.frame[y][x] = static_cast<uint8_t>((x * 3 + y * 11 + x * y) & 255);
            }
        }
    }
    void TearDown() override {
        CloseSurfacePicture();
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Desk = DesktopSettings{};
    }

    // Every pixel of the window against the screen memory scaled to its picture, black around.
    void ExpectWindowShowsScreen(const std::string& what) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        const Rect picture = PictureRect(surface->w, surface->h, Desk.scaling);
        const std::vector<uint8_t> rgb = ScaleFrame(ComposeScreen(Screen), picture.w, picture.h);
        int wrong = 0;
        for (int y = 0; y < surface->h && wrong < 5; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                  static_cast<ptrdiff_t>(y) * surface->pitch);
            for (int x = 0; x < surface->w && wrong < 5; ++x) {
                uint32_t expected = 0;
                if (x >= picture.x && x < picture.x + picture.w && y >= picture.y &&
                    y < picture.y + picture.h) {
                    const uint8_t* p =
                        &rgb[(static_cast<size_t>(y - picture.y) * picture.w + (x - picture.x)) *
                             3];
                    expected = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                }
                if ((row[x] & 0xFFFFFFu) != expected) {
                    ADD_FAILURE() << what << ": pixel " << x << ", " << y << " is " << std::hex
                                  << (row[x] & 0xFFFFFFu) << ", expected " << expected;
                    ++wrong;
                }
            }
        }
    }

    SDL_Window* window = nullptr;
};

}  // namespace

TEST_F(SurfacePicture, EveryWindowSizeShowsTheScaledPictureBetweenBlackBars) {
    const int sizes[][2] = {{960, 720}, {1000, 750}, {1366, 768}, {1024, 1024},
                            {321, 241}, {640, 480},  {2240, 1680}};
    for (const auto& [w, h] : sizes) {
        SDL_SetWindowSize(window, w, h);
        // A resized window's pixels are new: the picture is drawn whole without being asked.
        PresentSurfacePicture(false);
        ExpectWindowShowsScreen(std::to_string(w) + " x " + std::to_string(h));
    }
    Screen.graphics = false;
    std::memset(Screen.consoleChars, 'W', sizeof Screen.consoleChars);
    std::memset(Screen.consoleColours, 14, sizeof Screen.consoleColours);
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("the text console at 2240 x 1680");
    // A line of the console written again: it changes in the window, the rest stays.
    std::memset(Screen.consoleChars[12], 'A', sizeof Screen.consoleChars[12]);
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("a line of the console changed");
}

TEST_F(SurfacePicture, ChangedRowsAndColoursReachTheWindow) {
    SDL_SetWindowSize(window, 1000, 750);
    PresentSurfacePicture(true);
    ExpectWindowShowsScreen("first");
    // A few rows: only they are drawn again, the rest stays as it was.
    for (int x = 0; x < kScreenWidth; ++x) {
        Screen.frame[0][x] = 1;
        Screen.frame[120][x] = static_cast<uint8_t>(x);
        Screen.frame[199][x] = 2;
    }
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("three rows changed");
    // A fade step: only the colour table changes, every pixel with it.
    for (auto& entry : Screen.colours) {
        entry[0] = static_cast<uint8_t>(entry[0] / 2);
        entry[2] = static_cast<uint8_t>(63 - entry[2]);
    }
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("colour table changed");
    // One colour that shows in a single pixel of one row: that pixel changes with it.
    std::memset(Screen.frame, 7, sizeof Screen.frame);
    Screen.frame[60][10] = 9;
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("one colour everywhere but a pixel");
    Screen.colours[9][0] = static_cast<uint8_t>(Screen.colours[9][0] ^ 32);
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("the colour of one pixel changed");
    // The text console in between: the graphics frame comes back whole, though its indices
    // and colours are those it had.
    Screen.graphics = false;
    PresentSurfacePicture(false);
    Screen.graphics = true;
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("back from the text console");
}

TEST_F(SurfacePicture, AnotherScalingMovesTheBarsAndClearsWhereThePictureWas) {
    SDL_SetWindowSize(window, 1280, 960);
    PresentSurfacePicture(true);
    ExpectWindowShowsScreen("sharp");
    // Whole multiples: 4 x 4 blocks, 1280 x 800 with bars above and below where the sharp
    // picture had pixels.
    Desk.scaling = Scaling::kInteger;
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("integer");
    Desk.scaling = Scaling::kSharp;
    PresentSurfacePicture(false);
    ExpectWindowShowsScreen("sharp again");
}
