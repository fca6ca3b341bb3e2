// What the player reads on standard error when a file stands in the way: the file's whole
// path, the line and the value that were wrong, and nothing that could act on the terminal.
#include <sys/stat.h>

#include <string>

#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

class MessagesTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        InitTables();
    }
};

// The code an operation raises and what it wrote to standard error meanwhile.
std::pair<int, std::string> FailureOf(void (*operation)()) {
    ::testing::internal::CaptureStderr();
    const int code = ErrorOf(operation);
    return {code, ::testing::internal::GetCapturedStderr()};
}

void ReadScores() {
    HighScoreTable table{};
    ReadHighScores(table);
}

// Built by appending: g++ 12 at -O2 takes a prefix put before a temporary for an overlapping
// copy (-Wrestrict).
std::string Entry(const std::string& name, const std::string& score) {
    std::string entry = name;
    entry.append(20 - name.size(), ' ');
    entry.append("\r\n");
    entry.append(score);
    entry.append("\r\n");
    return entry;
}

std::string Entries(int count) {
    std::string file;
    for (int i = 0; i < count; ++i) {
        std::string score = " ";
        score.append(std::to_string(100 - i));
        score.append(" ");
        std::string name = "P";
        name.append(std::to_string(i + 1));
        file += Entry(name, score);
    }
    return file;
}

// A half-screen picture file: the header with its block length, then the block.
std::string Half(size_t blockLength, int widthBits, int height, size_t bytes) {
    std::string file = {'\xFD',
                        0,
                        0,
                        0,
                        0,
                        static_cast<char>(blockLength & 0xFF),
                        static_cast<char>(blockLength >> 8)};
    file += {static_cast<char>(widthBits & 0xFF), static_cast<char>(widthBits >> 8),
             static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    file.resize(bytes, '\x05');
    return file;
}

}  // namespace

TEST_F(MessagesTest, AFileThatCannotBeUsedIsNamedWithWhatWasWrong) {
    struct Case {
        const char* name;
        std::string content;
        void (*read)();
        int code;
        std::string problem;  // after "vorna: PATH: "
    };
    const std::string header = "[VORNA]\r\n";
    const Case cases[] = {
        {"vorna.ini", "", ReadSettings, 62, "line 1: the file ends too early"},
        {"vorna.ini", header + " 1 , 0 ", ReadSettings, 62,
         "line 2: the file ends too early, where a number should be"},
        {"vorna.ini", header + " 1 , 0 , -1\r\n99999 \r\n", ReadSettings, 6,
         "line 3: \"99999\" does not fit -32768..32767"},
        {"vorna.ini", header + std::string(40000, ' '), ReadSettings, 62,
         "line 2: the file goes on past the 32011 bytes a file of the game can have"},
        {"vorna.scr", Entries(3), ReadScores, 62, "line 7: the file ends too early"},
        {"vorna.scr", Entries(3) + "P4" + std::string(18, ' ') + "\r\n", ReadScores, 62,
         "line 8: the file ends too early, where a number should be"},
        {"vorna.scr", Entry("P1", " 1 ") + Entry("P2", "-40000"), ReadScores, 6,
         "line 4: \"-40000\" does not fit -32768..32767"},
        {"vorna.pce", std::string(20, '1'), InitPieces, 62,
         "piece 1, turn 2: the file ends before its 16 cells"},
        {"vorna.pce", std::string(16, '1') + std::string(16, '0'), InitPieces, 62,
         "piece 1, turn 2: not a single block"},
        {"Title_1.vrn", std::string("\xFD\x00\x00", 3), [] { LoadScreen(1); }, 54,
         "shorter (3 bytes) than its 7-byte header"},
        {"Title_1.vrn", Half(32004, 2560, 100, 100), [] { LoadScreen(1); }, 54,
         "its header tells of 32004 bytes, the file holds 93"},
        {"Title_1.vrn", Half(1004, 0, 100, 1011), [] { LoadScreen(1); }, 5,
         "a picture of 0 x 100 pixels does not fit its half of the screen"},
        {"Title_1.vrn", Half(1004, 2560, 100, 1011), [] { LoadScreen(1); }, 54,
         "a picture of 320 x 100 pixels needs more than its block of 1004 bytes"},
    };
    // The title's palette is there: only its picture files are at fault.
    WriteFile("Title.pal", std::string(768, '\0'));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.problem);
        WriteFile(c.name, c.content);
        const auto [code, said] = FailureOf(c.read);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(said, "vorna: " + dir + "/" + c.name + ": " + c.problem + "\n");
    }
}

TEST_F(MessagesTest, BytesThatCouldActOnTheTerminalAreShownEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text, 100 %", "plain text, 100 %"},
        {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
        {std::string("cut\0here?", 9), "cut\\x00here?"},
        {"\x1b]0;a title\x07\x1b[2J", "\\x1b]0;a title\\x07\\x1b[2J"},
        {"delete \x7f", "delete \\x7f"},
        {"V\xc3\xa4lja \xe2\x86\x92 \xf0\x9f\x8e\xae",
         "V\xc3\xa4lja \xe2\x86\x92 \xf0\x9f\x8e\xae"},
        // Bytes that are no UTF-8, the terminal's own C1 controls in it, an overlong slash.
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"cut \xe2\x86", "cut \\xe2\\x86"},
        // UTF-16's surrogates written as UTF-8 (alone, and as the pair of an emoji) are no
        // text; the characters just beside them are.
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xed\xbf\xbf", "\\xed\\xbf\\xbf"},
        {"\xed\xa0\xbd\xed\xb8\x80", "\\xed\\xa0\\xbd\\xed\\xb8\\x80"},
        {"\xed\x9f\xbf \xee\x80\x80", "\xed\x9f\xbf \xee\x80\x80"},
        // The edges of the C1 controls, of the overlong forms and of Unicode itself.
        {"\xc2\x80 \xc2\x9f \xc2\xa0", "\\xc2\\x80 \\xc2\\x9f \xc2\xa0"},
        {"\xe0\x9f\xbf \xe0\xa0\x80", "\\xe0\\x9f\\xbf \xe0\xa0\x80"},
        {"\xf0\x8f\xbf\xbf \xf0\x90\x80\x80", "\\xf0\\x8f\\xbf\\xbf \xf0\x90\x80\x80"},
        {"\xf4\x8f\xbf\xbf \xf4\x90\x80\x80", "\xf4\x8f\xbf\xbf \\xf4\\x90\\x80\\x80"},
        {"\xc1\xbf \xf5\x80\x80\x80", "\\xc1\\xbf \\xf5\\x80\\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapedText(c.text), c.shown);
        ::testing::internal::CaptureStderr();
        ReportProblem(c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vorna: " + c.shown + "\n");
    }
    // In a real message: a folder with a line end in its name, a value with escapes in it.
    const std::string folder = dir + "/two\nlines";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    UseOneFolder(folder);
    auto [code, said] = FailureOf([] { ReadFile("vorna.ini", kLongestFile); });
    EXPECT_EQ(code, 53);
    EXPECT_EQ(said,
              "vorna: cannot read " + dir + "/two\\nlines/vorna.ini: No such file or directory\n");
    WriteFile("two\nlines/vorna.ini", "[VORNA]\r\n99999\x1b[2J\r\n");
    std::tie(code, said) = FailureOf(ReadSettings);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(said, "vorna: " + dir +
                        "/two\\nlines/vorna.ini: line 2: \"99999\\x1b[2J\" does not fit "
                        "-32768..32767\n");
}
