// The desktop keyboard: PC key codes, the 15-key buffer, and the PC's own repeat.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pc/key_buffer.h"
#include "platform/pc/key_codes.h"

using namespace pc;

namespace {

std::string Ext(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

std::vector<std::string> Drain(Keyboard& keyboard) {
    std::vector<std::string> keys;
    for (std::string key = TakeKey(keyboard); !key.empty(); key = TakeKey(keyboard)) {
        keys.push_back(key);
    }
    return keys;
}

constexpr int kKeyA = 4;  // any distinct numbers for physical keys
constexpr int kKeyB = 5;
constexpr int kKeyLeft = 80;

}  // namespace

TEST(DesktopKeys, KeysGiveTheirPcCodes) {
    struct Case {
        DeskKey key;
        std::string code;
    };
    const Case cases[] = {
        {DeskKey::kEnter, "\r"},       {DeskKey::kKeypadEnter, "\r"}, {DeskKey::kEscape, "\x1B"},
        {DeskKey::kBackspace, "\b"},   {DeskKey::kTab, "\t"},         {DeskKey::kUp, Ext(72)},
        {DeskKey::kDown, Ext(80)},     {DeskKey::kLeft, Ext(75)},     {DeskKey::kRight, Ext(77)},
        {DeskKey::kHome, Ext(71)},     {DeskKey::kEnd, Ext(79)},      {DeskKey::kPageUp, Ext(73)},
        {DeskKey::kPageDown, Ext(81)}, {DeskKey::kInsert, Ext(82)},   {DeskKey::kDelete, Ext(83)},
        {DeskKey::kF1, Ext(59)},       {DeskKey::kF2, Ext(60)},       {DeskKey::kF9, Ext(67)},
        {DeskKey::kF10, Ext(68)},      {DeskKey::kF11, Ext(133)},     {DeskKey::kF12, Ext(134)},
        {DeskKey::kNone, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PcKeyCode(c.key, false), c.code) << static_cast<int>(c.key);
        EXPECT_EQ(PcKeyCode(c.key, true), c.code) << static_cast<int>(c.key) << " with NumLock";
        if (c.code.size() == 2) {
            EXPECT_EQ(c.code[0], '\0');  // an extended key is two characters, 0 first
        }
    }
}

TEST(DesktopKeys, KeypadIsDigitsWithNumLockAndTheCursorBlockWithout) {
    const struct {
        DeskKey key;
        std::string without;
    } cases[] = {
        {DeskKey::kKeypad0, Ext(82)},      {DeskKey::kKeypad1, Ext(79)},
        {DeskKey::kKeypad2, Ext(80)},      {DeskKey::kKeypad3, Ext(81)},
        {DeskKey::kKeypad4, Ext(75)},      {DeskKey::kKeypad5, ""},
        {DeskKey::kKeypad6, Ext(77)},      {DeskKey::kKeypad7, Ext(71)},
        {DeskKey::kKeypad8, Ext(72)},      {DeskKey::kKeypad9, Ext(73)},
        {DeskKey::kKeypadPeriod, Ext(83)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PcKeyCode(c.key, false), c.without) << static_cast<int>(c.key);
        const int digit = static_cast<int>(c.key) - static_cast<int>(DeskKey::kKeypad0);
        const std::string with = c.key == DeskKey::kKeypadPeriod ? "" : std::to_string(digit);
        EXPECT_EQ(PcKeyCode(c.key, true), with) << "the digit by its place, the point as text";
    }
}

TEST(DesktopKeys, TopRowDigitKeysGiveTheirDigits) {
    for (int digit = 0; digit <= 9; ++digit) {
        const auto key = static_cast<DeskKey>(static_cast<int>(DeskKey::kDigit0) + digit);
        EXPECT_EQ(PcKeyCode(key, false), std::to_string(digit));
        EXPECT_EQ(PcKeyCode(key, true), std::to_string(digit));
    }
}

TEST(DesktopKeys, TextBecomesThePcCharacterSet) {
    const struct {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"a", "a"},
        {"Z~ ", "Z~ "},
        {"\xC3\xA4", "\x84"},  // a with umlaut
        {"\xC3\x9F", "\xE1"},  // sharp s
        {"\xC3\xA9t\xC3\xA9", "\x82t\x82"},
        {"\xC2\xB0", "\xF8"},        // degree sign
        {"\xE2\x82\xAC", ""},        // the euro sign is not in the set
        {"\x7F", ""},                // delete is no character
        {"\xC3", ""},                // a broken sequence is dropped
        {"\xF0\x9F\x98\x80x", "x"},  // four-byte characters are dropped, the rest stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToPcBytes(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(DesktopKeys, BufferHoldsFifteenAndDropsTheSixteenth) {
    Keyboard keyboard;
    for (int i = 0; i < 16; ++i) {
        KeyDown(keyboard, 100 + i, false, std::string(1, static_cast<char>('a' + i)), 0.0);
        KeyUp(keyboard, 100 + i);
    }
    const std::vector<std::string> keys = Drain(keyboard);
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), "a");
    EXPECT_EQ(keys.back(), "o");  // "p", the 16th, was lost
    // Room again after taking one.
    for (int i = 0; i < 15; ++i) {
        StoreKey(keyboard, "x");
    }
    StoreKey(keyboard, "y");
    EXPECT_EQ(TakeKey(keyboard), "x");
    StoreKey(keyboard, "z");
    EXPECT_EQ(Drain(keyboard).back(), "z");
}

TEST(DesktopKeys, HeldKeyRepeatsAfterHalfASecondThenThirtyTimesASecond) {
    // Held from t = 0: the press itself, then repeats at 0.5, 0.5 + 1/30, ...
    const struct {
        double at;
        size_t keys;
    } cases[] = {
        {0.0, 1},  {0.499, 1}, {0.5, 2}, {0.5 + 1.0 / 30 - 1e-6, 2}, {0.5 + 1.0 / 30, 3},
        {0.9, 14},  // 0.5 + 12/30 = 0.9: repeats 0..12
    };
    for (const auto& c : cases) {
        Keyboard keyboard;
        KeyDown(keyboard, kKeyLeft, false, Ext(75), 0.0);
        RepeatHeldKey(keyboard, c.at);
        const std::vector<std::string> keys = Drain(keyboard);
        EXPECT_EQ(keys.size(), c.keys) << "at " << c.at;
        for (const std::string& key : keys) {
            EXPECT_EQ(key, Ext(75));
        }
    }
    // Held for two seconds without anyone reading: the buffer fills and stops at 15.
    Keyboard keyboard;
    KeyDown(keyboard, kKeyLeft, false, Ext(75), 0.0);
    RepeatHeldKey(keyboard, 2.0);
    EXPECT_EQ(Drain(keyboard).size(), 15u);
}

TEST(DesktopKeys, RepeatsFallDueHalfASecondAfterThePressThenThirtyASecond) {
    // Pressed at a moment of its own, read by a loop that looks every millisecond and wakes
    // when the next repeat is due: the keys come at the press, at half a second after it and
    // then every thirtieth of a second, 30 in the second that follows.
    const double pressed = 100.25;
    Keyboard keyboard;
    KeyDown(keyboard, kKeyLeft, false, Ext(75), pressed);
    EXPECT_EQ(NextRepeatDue(keyboard), pressed + 0.5);
    std::vector<double> typed;
    for (int ms = 0; ms <= 1500; ++ms) {
        const double now = pressed + ms / 1000.0;
        RepeatHeldKey(keyboard, now);
        for (size_t n = Drain(keyboard).size(); n > 0; --n) {
            typed.push_back(now);
        }
        EXPECT_GT(NextRepeatDue(keyboard), now) << "after " << ms << " ms";
        EXPECT_LE(NextRepeatDue(keyboard), std::max(pressed + 0.5, now + 1.0 / 30 + 1e-9))
            << "after " << ms << " ms";
    }
    ASSERT_EQ(typed.size(), 32u);  // the press, then repeats at 0.5 + k / 30 for k = 0..30
    EXPECT_EQ(typed[0], pressed);
    for (size_t k = 0; k + 1 < typed.size(); ++k) {
        const double due = pressed + 0.5 + static_cast<double>(k) / 30.0;
        // Taken at the first look at or after the moment it was due.
        EXPECT_GE(typed[k + 1], due - 1e-9) << "repeat " << k;
        EXPECT_LT(typed[k + 1], due + 0.001 + 1e-9) << "repeat " << k;
    }
    // Released: nothing is due any more.
    KeyUp(keyboard, kKeyLeft);
    EXPECT_GT(NextRepeatDue(keyboard), 1e100);
    // A key that types through text has nothing to repeat until its text came.
    KeyDown(keyboard, kKeyA, false, "", 200.0);
    EXPECT_GT(NextRepeatDue(keyboard), 1e100);
    TextTyped(keyboard, "a");
    EXPECT_EQ(NextRepeatDue(keyboard), 200.5);
}

TEST(DesktopKeys, DesktopRepeatsAndTheirTextAreIgnored) {
    Keyboard keyboard;
    KeyDown(keyboard, kKeyA, false, "", 0.0);
    TextTyped(keyboard, "a");
    KeyDown(keyboard, kKeyA, true, "", 0.03);  // the desktop's own repeat, with its text
    TextTyped(keyboard, "a");
    KeyDown(keyboard, kKeyA, true, "", 0.06);
    TextTyped(keyboard, "a");
    EXPECT_EQ(Drain(keyboard), std::vector<std::string>{"a"});
    // Our repeat types the text the key typed.
    RepeatHeldKey(keyboard, 0.5);
    EXPECT_EQ(Drain(keyboard), std::vector<std::string>{"a"});
    // Released: no more.
    KeyUp(keyboard, kKeyA);
    RepeatHeldKey(keyboard, 5.0);
    EXPECT_TRUE(Drain(keyboard).empty());
    // An arrow's desktop repeat brings no text; the next key's text is not swallowed.
    KeyDown(keyboard, kKeyLeft, false, Ext(75), 6.0);
    KeyDown(keyboard, kKeyLeft, true, Ext(75), 6.03);
    KeyDown(keyboard, kKeyB, false, "", 6.04);
    TextTyped(keyboard, "b");
    EXPECT_EQ(Drain(keyboard), (std::vector<std::string>{Ext(75), "b"}));
}

TEST(DesktopKeys, LastPressedKeyRepeatsAndReleasingAnotherKeyDoesNotStopIt) {
    Keyboard keyboard;
    KeyDown(keyboard, kKeyLeft, false, Ext(75), 0.0);
    KeyDown(keyboard, kKeyA, false, "", 0.2);
    TextTyped(keyboard, "a");
    RepeatHeldKey(keyboard, 0.69);  // "a" repeats from 0.7, the arrow no longer
    EXPECT_EQ(Drain(keyboard), (std::vector<std::string>{Ext(75), "a"}));
    KeyUp(keyboard, kKeyLeft);
    RepeatHeldKey(keyboard, 0.7);
    EXPECT_EQ(Drain(keyboard), std::vector<std::string>{"a"});
    ReleaseAll(keyboard);  // the window lost the keyboard
    RepeatHeldKey(keyboard, 3.0);
    EXPECT_TRUE(Drain(keyboard).empty());
    EXPECT_GT(NextRepeatDue(keyboard), 1e100);
    // Composed text (several characters at once) is typed but does not repeat.
    KeyDown(keyboard, kKeyB, false, "", 4.0);
    TextTyped(keyboard, "xy");
    RepeatHeldKey(keyboard, 6.0);
    EXPECT_EQ(Drain(keyboard), (std::vector<std::string>{"x", "y"}));
}
