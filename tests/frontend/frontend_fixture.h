// What the front end's tests share: the graphics mode with a known start palette, a picture for
// every screen, exact score files, runs stopped part way, and the colour-table checks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "shell/globals.h"
#include "support/fixture.h"

// Each screen's picture fills the whole frame with an index of its own.
constexpr uint8_t kTitleFill = 41;
constexpr uint8_t kMenuFill = 42;
constexpr uint8_t kEndFill = 43;
constexpr uint8_t kHelpFill = 44;
constexpr uint8_t kHighFill = 45;
constexpr uint8_t kNameFill = 46;
constexpr uint8_t kLevelOneFill = 109;

// Entry i of a picture's palette as WritePicture makes it.
inline headless::Rgb PictureColour(uint8_t fill, int i) {
    return {fill & 63, i & 63, (63 - i) & 63};
}
// Entry i (0..39) of the start palette the tests load: (i, 2i, 3i) in six bits.
inline headless::Rgb StartColour(int i) {
    return {i & 63, (2 * i) & 63, (3 * i) & 63};
}

const headless::Rgb kHighlight{22, 22, 22};
const headless::Rgb kDim{0, 0, 0};

// Seven kinds that are all one standing bar in every rotation, so a game can be steered
// without knowing which kinds the generator deals.
inline std::string StandingBars() {
    std::string file;
    for (int i = 0; i < 28; ++i) {
        file += "1000100010001000";
    }
    return file;
}

inline const std::string kUpKey("\0H", 2);
inline const std::string kDownKey("\0P", 2);
inline const std::string kLeftKey("\0K", 2);
inline const std::string kRightKey("\0M", 2);

// The settings file as the program writes it: four values in 14-column zones. Built by appending:
// g++ 12 at -O2 takes the insert of a prefix into a temporary for an overlapping copy
// (-Wrestrict).
inline std::string SettingsFileText(int level, int lines, int sound, int fades) {
    auto number = [](int v) {
        std::string text = v < 0 ? "-" : " ";
        text += std::to_string(std::abs(v));
        text += ' ';
        return text;
    };
    auto zone = [&](int v) {
        std::string text = number(v);
        text.resize(14, ' ');
        return text;
    };
    return "[VORNA]\r\n" + zone(level) + zone(lines) + zone(sound) + number(fades) + "\r\n";
}

// One entry of a score file as the program writes it: the name padded to 20, CR LF, the score
// with its sign position and trailing blank, CR LF.
inline std::string ScoreEntry(const std::string& name, int score) {
    std::string padded = name;
    if (padded.size() < 20) {
        padded.append(20 - padded.size(), ' ');
    }
    return padded + "\r\n" + (score < 0 ? "-" : " ") + std::to_string(std::abs(score)) + " \r\n";
}
struct Score {
    std::string name;
    int score;
};
inline std::string ScoreFile(const std::vector<Score>& entries) {
    std::string file;
    for (const Score& e : entries) {
        file += ScoreEntry(e.name, e.score);
    }
    return file;
}

class FrontendTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        InitTables();
        WriteTestStartPalette();
        WritePicture("Title", kTitleFill);
        WritePicture("Menu", kMenuFill);
        WritePicture("End", kEndFill);
        WritePicture("Help", kHelpFill);
        WritePicture("High", kHighFill);
        WritePicture("Name", kNameFill);
        InitVGA();
    }

    // A fresh machine (clock, keys, tones, screen) in the graphics mode; files and settings stay.
    void Restart() {
        headless::Reset(dir);
        InitVGA();
    }

    // Runs `body` until the virtual clock passes `at`, which stops it wherever it is waiting.
    template <typename Body>
    void StopAt(double at, Body body) {
        headless::SetTimeLimit(at);
        EXPECT_THROW(body(), headless::TimeLimitReached);
        headless::SetTimeLimit(3600.0);
    }

    // The points of a finished game, through the game's own counters (level 30: no rises).
    static void GivePoints(int points) {
        const int wanted = points;
        UpdateScore(-1, 30);
        for (; points >= 70; points -= 70) {
            UpdateScore(4, 30);
        }
        for (; points >= 10; points -= 10) {
            UpdateScore(1, 30);
        }
        ASSERT_EQ(points, 0) << "points come in tens";
        ASSERT_EQ(UpdateScore(-2, 0), wanted);
    }

    // Each key a hundredth of a second after the one before, from `from` on; the buffer holds
    // only 15, so a long script must not arrive all at once.
    static double QueueKeys(double from, const std::vector<std::string>& keys) {
        double at = from;
        for (const std::string& key : keys) {
            headless::QueueKey(at, key);
            at += 0.01;
        }
        return at;
    }

    // The colour table shows the saved palette as it stands (a restore).
    static void ExpectShowsSavedPalette() {
        for (int i = 0; i < 256; ++i) {
            const headless::Rgb saved{SavedPalette[i][1], SavedPalette[i][2], SavedPalette[i][3]};
            ASSERT_EQ(headless::Colour(i), saved) << "entry " << i;
        }
    }
    // The colour table as a fade out leaves it: every component that is not 0 stops at 1.
    static void ExpectFadedOut() {
        for (int i = 0; i < 256; ++i) {
            const headless::Rgb faded{SavedPalette[i][1] > 0 ? 1 : 0,
                                      SavedPalette[i][2] > 0 ? 1 : 0,
                                      SavedPalette[i][3] > 0 ? 1 : 0};
            ASSERT_EQ(headless::Colour(i), faded) << "entry " << i;
        }
    }
    static void ExpectBlack() {
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(headless::Colour(i), kDim) << "entry " << i;
        }
    }
    // Every pixel of the rectangle holds `index`.
    static void ExpectFilled(int x1, int y1, int x2, int y2, int index) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                ASSERT_EQ(headless::Pixel(x, y), index) << "pixel " << x << "," << y;
            }
        }
    }
};
