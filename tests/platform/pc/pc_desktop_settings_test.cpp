// desktop.ini: good, odd and bad lines, and a written file that reads back as it was.
#include <gtest/gtest.h>

#include "platform/pc/desktop_settings.h"

using namespace pc;

namespace {

DesktopSettings Defaults() {
    return {};
}

}  // namespace

TEST(DesktopSettingsFile, LinesSetTheirKeysAndBadOnesFallBackWithOneReport) {
    struct Case {
        const char* text;
        DesktopSettings (*expected)();
        size_t problems;
    };
    // Key names are assigned as ready strings: g++ 12 at -O2 takes the assignment of a literal
    // for an overlapping copy (-Wrestrict).
    const Case cases[] = {
        // Good lines.
        {"", Defaults, 0},
        {"volume = 35\n",
         [] {
             auto s = Defaults();
             s.volume = 35;
             return s;
         },
         0},
        {"volume=0",
         [] {
             auto s = Defaults();
             s.volume = 0;
             return s;
         },
         0},
        {"volume = 100\r\n",
         [] {
             auto s = Defaults();
             s.volume = 100;
             return s;
         },
         0},
        {"pause_when_inactive = no\n",
         [] {
             auto s = Defaults();
             s.pauseWhenInactive = false;
             return s;
         },
         0},
        {"scaling = integer\n",
         [] {
             auto s = Defaults();
             s.scaling = Scaling::kInteger;
             return s;
         },
         0},
        {"scaling = square\n",
         [] {
             auto s = Defaults();
             s.scaling = Scaling::kSquare;
             return s;
         },
         0},
        {"fullscreen = yes\n",
         [] {
             auto s = Defaults();
             s.fullScreen = true;
             return s;
         },
         0},
        {"window_width = 1280\nwindow_height = 960\n",
         [] {
             auto s = Defaults();
             s.windowWidth = 1280;
             s.windowHeight = 960;
             return s;
         },
         0},
        {"window_width = 1440\nwindow_height = 1080\nwindow_scale = 150\n",
         [] {
             auto s = Defaults();
             s.windowWidth = 1440;
             s.windowHeight = 1080;
             s.windowScale = 150;
             return s;
         },
         0},
        {"window_x = -1200\nwindow_y = 40\n",
         [] {
             auto s = Defaults();
             s.windowPlaced = true;
             s.windowX = -1200;
             s.windowY = 40;
             return s;
         },
         0},
        {"pad_y = space\npad_start = P\n",
         [] {
             auto s = Defaults();
             s.padKeys[kPadY] = std::string("space");
             s.padKeys[kPadStart] = std::string("p");
             return s;
         },
         0},
        {"pad_a = =\n",
         [] {
             auto s = Defaults();
             s.padKeys[kPadA] = std::string("=");
             return s;
         },
         0},
        {"pad_back = none\n",
         [] {
             auto s = Defaults();
             s.padKeys[kPadBack] = std::string("none");
             return s;
         },
         0},
        // Keys of the player's own for the game's actions, one or several, in any case.
        {"key_left = A\nkey_drop = space, LCtrl kp0\nkey_end = none\nkey_swap = =\n",
         [] {
             auto s = Defaults();
             s.extraKeys[kGameLeft] = std::string("a");
             s.extraKeys[kGameDrop] = std::string("space, lctrl, kp0");
             s.extraKeys[kGameSwap] = std::string("=");
             return s;
         },
         0},
        // One key for two actions: the first does it, and the player is told.
        {"key_right = a\nkey_left = a, j\n",
         [] {
             auto s = Defaults();
             s.extraKeys[kGameLeft] = std::string("a, j");
             s.extraKeys[kGameRight] = std::string("a");
             return s;
         },
         1},
        {"key_turn = w,w\n",
         [] {
             auto s = Defaults();
             s.extraKeys[kGameTurn] = std::string("w");
             return s;
         },
         0},
        // Odd but fine: comments, blank lines, case, spaces, tabs, a repeated key.
        {"# volume = 10\n; volume = 20\n\n   \n", Defaults, 0},
        {"  VOLUME\t=\t55  \n",
         [] {
             auto s = Defaults();
             s.volume = 55;
             return s;
         },
         0},
        {"Scaling = Square\n",
         [] {
             auto s = Defaults();
             s.scaling = Scaling::kSquare;
             return s;
         },
         0},
        {"volume = +40\n",
         [] {
             auto s = Defaults();
             s.volume = 40;
             return s;
         },
         0},
        {"volume = 10\nvolume = 90\n",  // the last wins, and the player is told
         [] {
             auto s = Defaults();
             s.volume = 90;
             return s;
         },
         1},
        {"fullscreen = ON",
         [] {
             auto s = Defaults();
             s.fullScreen = true;
             return s;
         },
         0},
        // Bad lines: each one reported, its setting left at the default, the rest still read.
        {"volume = 101\n", Defaults, 1},
        {"volume = -1\n", Defaults, 1},
        {"volume = loud\n", Defaults, 1},
        {"volume = 5 0\n", Defaults, 1},
        {"volume = \n", Defaults, 1},
        {"volume = 99999999999999999999\n", Defaults, 1},
        {"volume 50\n", Defaults, 1},
        {"colour = blue\n", Defaults, 1},
        {"= 5\n", Defaults, 1},
        {"scaling = blurry\n", Defaults, 1},
        {"pause_when_inactive = maybe\n", Defaults, 1},
        {"pad_a = fire\n", Defaults, 1},
        // A key that names nothing, a window key, or one of the game's own keys (which keep
        // their meaning): the whole line is left out.
        {"key_left = fire\n", Defaults, 1},
        {"key_left = a, f12\n", Defaults, 1},
        {"key_pause = f8\n", Defaults, 1},
        {"key_turn = up\n", Defaults, 1},
        {"key_left = s\n", Defaults, 1},
        {"key_drop = 5\n", Defaults, 1},
        {"key_drop = kp5\n", Defaults, 1},
        {"key_up = w\n", Defaults, 1},
        {"window_width = 100\nwindow_height = 100\n", Defaults, 2},
        {"window_width = 1280\n", Defaults, 0},  // half a size is no size
        // Windows' scales run from 100 % to 500 %; a scale without a size scales nothing.
        {"window_width = 640\nwindow_height = 480\nwindow_scale = 100\n",
         [] {
             auto s = Defaults();
             s.windowWidth = 640;
             s.windowHeight = 480;
             s.windowScale = 100;
             return s;
         },
         0},
        {"window_width = 640\nwindow_height = 480\nwindow_scale = 99\n",
         [] {
             auto s = Defaults();
             s.windowWidth = 640;
             s.windowHeight = 480;
             return s;
         },
         1},
        {"window_width = 640\nwindow_height = 480\nwindow_scale = 501\n",
         [] {
             auto s = Defaults();
             s.windowWidth = 640;
             s.windowHeight = 480;
             return s;
         },
         1},
        {"window_scale = 200\n", Defaults, 0},
        {"volume = 30\nnonsense\nscaling = integer\n",
         [] {
             auto s = Defaults();
             s.volume = 30;
             s.scaling = Scaling::kInteger;
             return s;
         },
         1},
        {"\xFF\xFE garbage \x01\n", Defaults, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const DesktopSettings got = ParseDesktopSettings(c.text, problems);
        EXPECT_TRUE(got == c.expected()) << '"' << c.text << '"';
        EXPECT_EQ(problems.size(), c.problems) << '"' << c.text << '"';
    }
}

TEST(DesktopSettingsFile, AProblemNamesItsLine) {
    std::vector<std::string> problems;
    ParseDesktopSettings("volume = 20\n\nvolume = many\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 3"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("many"), std::string::npos) << problems[0];
}

// What each problem line says is what is then in force: a refused value leaves an earlier
// line's, a repeated key's later line replaces the earlier one, and a key named for two
// actions names the lines of both.
TEST(DesktopSettingsFile, EachProblemSaysWhatIsInForce) {
    struct Case {
        const char* text;
        std::vector<std::string> said;
        std::string left, right;  // the extra keys in force
        int volume;
    };
    const Case cases[] = {
        {"key_left = q\n",
         {"desktop.ini line 1: \"q\" is no value for key_left, the default is used"},
         "",
         "",
         70},
        {"key_left = a\n\nkey_left = q\n",
         {"desktop.ini line 3: \"q\" is no value for key_left, line 1's value stays"},
         "a",
         "",
         70},
        {"key_right = d\nkey_right = a\n",
         {"desktop.ini line 2: key_right again: this line's value replaces line 1's"},
         "",
         "a",
         70},
        {"volume = 30\nvolume = 300\nvolume = 40\n",
         {"desktop.ini line 2: \"300\" is no value for volume, line 1's value stays",
          "desktop.ini line 3: volume again: this line's value replaces line 1's"},
         "",
         "",
         40},
        {"key_right = a\n# a comment\nkey_left = j, a\n",
         {"desktop.ini line 3: \"a\" is named for both key_left (line 3) and key_right (line 1); "
          "it does key_left"},
         "j, a",
         "a",
         70},
        {"key_left = a\nkey_right = b\nkey_right = a\n",
         {"desktop.ini line 3: key_right again: this line's value replaces line 2's",
          "desktop.ini line 3: \"a\" is named for both key_left (line 1) and key_right (line 3); "
          "it does key_left"},
         "a",
         "a",
         70},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const DesktopSettings got = ParseDesktopSettings(c.text, problems);
        EXPECT_EQ(problems, c.said) << c.text;
        EXPECT_EQ(got.extraKeys[kGameLeft], c.left) << c.text;
        EXPECT_EQ(got.extraKeys[kGameRight], c.right) << c.text;
        EXPECT_EQ(got.volume, c.volume) << c.text;
    }
}

// The game's own keys (an arrow, 4 5 6 8 on either row or the keypad, S, P, Q, Esc) and the
// window's (F8, F11, F12) are never given to an action; their neighbours are.
TEST(DesktopSettingsFile, TheGamesOwnKeysAreNoExtraKeys) {
    std::vector<std::string> names;
    for (const char* own : {"4", "5", "6",   "8",  "kp4",  "kp5",  "kp6",   "kp8", "s",   "S",  "p",
                            "q", "Q", "esc", "up", "down", "left", "right", "f8",  "f11", "f12"}) {
        EXPECT_FALSE(ParseExtraKeys(own, names)) << own;
        EXPECT_FALSE(ParseExtraKeys(std::string("a, ") + own, names)) << own;
        EXPECT_TRUE(names.empty()) << own;
    }
    for (const char* free : {"1", "2", "3", "7", "9", "0", "kp2", "kp7", "a", "r", "f9"}) {
        EXPECT_TRUE(ParseExtraKeys(free, names)) << free;
        EXPECT_EQ(names, std::vector<std::string>{free}) << free;
    }
}

TEST(DesktopSettingsFile, WrittenSettingsReadBackTheSame) {
    DesktopSettings changed;
    changed.pauseWhenInactive = false;
    changed.volume = 0;
    changed.scaling = Scaling::kInteger;
    changed.fullScreen = true;
    changed.windowWidth = 1600;
    changed.windowHeight = 1200;
    changed.windowScale = 500;
    changed.windowPlaced = true;
    changed.windowX = -5;
    changed.windowY = 0;
    changed.padKeys = {"space", "none", "left", "q", "=", "tab"};
    changed.extraKeys = {"a, kp1", "d", "w", "lctrl, space", "e", "enter", "f10"};
    // The smallest window the game allows, and the square pixels.
    DesktopSettings least;
    least.scaling = Scaling::kSquare;
    least.windowWidth = 320;
    least.windowHeight = 240;
    for (const DesktopSettings& settings : {DesktopSettings{}, changed, least}) {
        std::vector<std::string> problems;
        const std::string text = FormatDesktopSettings(settings);
        EXPECT_TRUE(ParseDesktopSettings(text, problems) == settings) << text;
        EXPECT_TRUE(problems.empty()) << text;
    }
    // The scale is explained where it is written.
    EXPECT_NE(FormatDesktopSettings(changed).find(
                  "# The display's scale in percent that size was left at.\nwindow_scale = 500\n"),
              std::string::npos);
    // Where the desktop has no scale, the file has none: it reads as it did before there was
    // one.
    EXPECT_EQ(FormatDesktopSettings(least).find("window_scale"), std::string::npos);
    // A window never placed leaves the place out, so the desktop centres it again.
    EXPECT_EQ(FormatDesktopSettings(DesktopSettings{}).find("window_x"), std::string::npos);
}

TEST(DesktopSettingsFile, AnUpdateKeepsThePlayersLinesAndChangesOnlyWhatChanged) {
    DesktopSettings small;
    small.windowWidth = 640;
    small.windowHeight = 480;
    DesktopSettings loud;
    loud.volume = 100;
    DesktopSettings scaled;
    scaled.windowWidth = 960;
    scaled.windowHeight = 720;
    scaled.windowScale = 150;
    const struct {
        const char* before;
        DesktopSettings settings;
        const char* after;
    } cases[] = {
        // Nothing changed: the player's spelling, comments and unknown lines stay.
        {"# mine\nVolume=70\nscaling = SHARP\nfoo = bar\n", DesktopSettings{},
         "# mine\nVolume=70\nscaling = SHARP\nfoo = bar\npause_when_inactive = yes\n"
         "fullscreen = no\npad_a = enter\npad_b = down\npad_x = up\npad_y = s\npad_start = p\n"
         "pad_back = esc\n"},
        // A changed value takes its line's place; keys the file lacks come at the end.
        {"volume = 20 \r\n; quiet\r\n", loud,
         "volume = 100\r\n; quiet\r\npause_when_inactive = yes\nscaling = sharp\n"
         "fullscreen = no\npad_a = enter\npad_b = down\npad_x = up\npad_y = s\npad_start = p\n"
         "pad_back = esc\n"},
        // A bad value is put right; every line of a repeated key gets the value.
        {"volume = loud\nvolume = 5\nwindow_width = 800\nwindow_height=600", small,
         "volume = 70\nvolume = 70\nwindow_width = 640\nwindow_height = 480\n"
         "pause_when_inactive = yes\nscaling = sharp\nfullscreen = no\npad_a = enter\n"
         "pad_b = down\npad_x = up\npad_y = s\npad_start = p\npad_back = esc\n"},
        // A size left at another scale gets the scale it is at now, beside it or at the end.
        {"window_width = 800\nwindow_height = 600\nwindow_scale = 100\nvolume = 70\n", scaled,
         "window_width = 960\nwindow_height = 720\nwindow_scale = 150\nvolume = 70\n"
         "pause_when_inactive = yes\nscaling = sharp\nfullscreen = no\npad_a = enter\n"
         "pad_b = down\npad_x = up\npad_y = s\npad_start = p\npad_back = esc\n"},
        {"window_width = 960\nwindow_height = 720\n", scaled,
         "window_width = 960\nwindow_height = 720\n"
         "pause_when_inactive = yes\nvolume = 70\nscaling = sharp\nfullscreen = no\n"
         "window_scale = 150\npad_a = enter\npad_b = down\npad_x = up\npad_y = s\n"
         "pad_start = p\npad_back = esc\n"},
    };
    for (const auto& c : cases) {
        const std::string after = UpdateDesktopSettings(c.before, c.settings);
        EXPECT_EQ(after, c.after) << c.before;
        std::vector<std::string> problems;
        EXPECT_TRUE(ParseDesktopSettings(after, problems) == c.settings) << after;
    }
    // No file yet: the whole file with its comments.
    EXPECT_EQ(UpdateDesktopSettings("", loud), FormatDesktopSettings(loud));
    EXPECT_EQ(UpdateDesktopSettings(" \n", loud), FormatDesktopSettings(loud));
}

TEST(DesktopSettingsFile, PadKeyNamesTypeTheGamesKeys) {
    const struct {
        const char* name;
        std::string code;
    } cases[] = {
        {"enter", "\r"},
        {"ESC", "\x1B"},
        {"space", " "},
        {"tab", "\t"},
        {"backspace", "\b"},
        {"up", std::string{'\0', 72}},
        {"down", std::string{'\0', 80}},
        {"left", std::string{'\0', 75}},
        {"right", std::string{'\0', 77}},
        {"S", "s"},
        {"p", "p"},
        {"8", "8"},
        {"none", ""},
        {"fire", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadKeyCode(c.name), c.code) << c.name;
    }
    EXPECT_TRUE(IsPadKeyName("none"));
    EXPECT_FALSE(IsPadKeyName("fire"));
}

TEST(DesktopSettingsFile, EachGameActionTypesTheGamesOwnKeystroke) {
    const std::string ext(1, '\0');
    const struct {
        GameAction action;
        std::string code;
    } cases[] = {
        {kGameLeft, ext + "K"}, {kGameRight, ext + "M"}, {kGameTurn, ext + "H"},
        {kGameDrop, ext + "P"}, {kGameSwap, "s"},        {kGamePause, "p"},
        {kGameEnd, "q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameActionCode(c.action), c.code) << c.action;
    }
}
