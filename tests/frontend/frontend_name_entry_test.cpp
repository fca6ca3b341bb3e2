// The name entry: its picture and texts, the typed line taken as one input field, and the
// "Redo from start" round for a line that holds more than one.
#include "frontend/frontend_fixture.h"

namespace {

class NameEntryTest : public FrontendTest {
   protected:
    void SetUp() override {
        FrontendTest::SetUp();
        SetTextColour(16);  // as the game-over box leaves it
    }
    // Types the lines, one key every hundredth of a second, and returns what EnterName gave.
    std::string Enter(const std::string& typed) {
        std::vector<std::string> keys;
        for (char ch : typed) {
            keys.emplace_back(1, ch);
        }
        QueueKeys(0.5, keys);
        std::string name = EnterName();
        EXPECT_EQ(headless::PendingKeys(), 0);
        return name;
    }
    // How many "Redo from start" rows the screen shows (at column 1 in colour 16).
    static int Redos() {
        int n = 0;
        for (int row = 1; row <= 25; ++row) {
            n += ScreenText(row, 1, 15, 16) == "Redo from start";
        }
        return n;
    }
};

}  // namespace

TEST_F(NameEntryTest, PictureTextsAndPrompt) {
    StopAt(1.0, [] { EnterName(); });
    EXPECT_EQ(ScreenText(1, 3, 36, 16), "You made it on the high scores list!");
    EXPECT_EQ(ScreenText(2, 3, 23, 16), "Please enter your name:");
    EXPECT_EQ(ScreenText(3, 3, 3, 16), "-> ");
    EXPECT_EQ(headless::Pixel(0, 0), kNameFill);
    EXPECT_EQ(headless::Pixel(15, 23), kNameFill);  // columns 1..2 stay the picture's
    EXPECT_EQ(headless::Pixel(319, 199), kNameFill);
    ExpectShowsSavedPalette();
    EXPECT_EQ(headless::Colour(200), PictureColour(kNameFill, 200));
    EXPECT_EQ(headless::RetraceCount(), 0);
    // The typed text is echoed after the prompt, at column 6.
    Restart();
    SetTextColour(16);
    QueueKeys(0.5, {"A", "b", "c"});
    StopAt(1.0, [] { EnterName(); });
    EXPECT_EQ(ScreenText(3, 3, 6, 16), "-> Abc");
}

TEST_F(NameEntryTest, TheLineAsOneField) {
    struct Case {
        const char* what;
        std::string typed;
        std::string name;
        int redos;
    };
    const Case cases[] = {
        {"plain", "Ann\r", "Ann", 0},
        {"empty line", "\r", "", 0},
        {"only blanks", "    \r", "", 0},
        {"blanks and tabs before, blanks after", " \t Ann Lee   \r", "Ann Lee", 0},
        {"20 characters", "abcdefghijklmnopqrst\r", "abcdefghijklmnopqrst", 0},
        {"25 characters are cut", "abcdefghijklmnopqrstuvwxy\r", "abcdefghijklmnopqrst", 0},
        {"Backspace edits", "Ab\bnn\r", "Ann", 0},
        {"quoted keeps commas and blanks", "\"Doe, Jane\"\r", "Doe, Jane", 0},
        {"quoted keeps its own blanks", "  \" spaced \"  \r", " spaced ", 0},
        {"quote without its end", "\"Open, end\r", "Open, end", 0},
        {"a long quoted name is cut", "\"abcdefghij, klmnopqrstuv\"\r", "abcdefghij, klmnopqr", 0},
        {"a quote inside a name is kept", "O\"Neil\r", "O\"Neil", 0},
        {"comma", "Doe, Jane\r\"Doe, Jane\"\r", "Doe, Jane", 1},
        {"comma at the end", "Ann,\rAnn\r", "Ann", 1},
        {"comma alone", ",\r\r", "", 1},
        {"text after the closing quote", "\"Ann\" Lee\rAnn Lee\r", "Ann Lee", 1},
        {"two rounds", "a,b\r\"x\"y\rdone\r", "done", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SetTextColour(16);
        EXPECT_EQ(Enter(c.typed), c.name);
        EXPECT_EQ(Redos(), c.redos);
    }
}

TEST_F(NameEntryTest, RedoFromStartLayout) {
    EXPECT_EQ(Enter("Doe, Jane\r\"Doe, Jane\"\r"), "Doe, Jane");
    // The first line stays where it was typed; a line end, the notice, a line end, then the
    // prompt again at the start of the new row.
    EXPECT_EQ(ScreenText(3, 3, 12, 16), "-> Doe, Jane");
    EXPECT_EQ(headless::Pixel(0, 8 * 3), kNameFill);  // row 4 is left alone
    EXPECT_EQ(ScreenText(5, 1, 15, 16), "Redo from start");
    EXPECT_EQ(ScreenText(6, 1, 14, 16), "-> \"Doe, Jane\"");
    EXPECT_EQ(Screen.textRow, 7);
    EXPECT_EQ(Screen.textColumn, 1);
}
