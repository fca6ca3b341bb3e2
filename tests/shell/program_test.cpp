// The whole program through RunVorna: one scripted session from the start-up report to the
// closing picture, a start without its settings file, and a data folder without a palette.
#include <filesystem>
#include <memory>

#include "frontend/frontend_fixture.h"
#include "platform/system/files.h"
#include "shell/shell.h"

namespace {

// A look at the whole display at a moment of the session, taken at the first keyboard poll
// at or after `at`.
struct Probe {
    double at;
    bool taken = false;
    std::unique_ptr<ScreenMemory> screen = std::make_unique<ScreenMemory>();
};
std::vector<Probe>* probes = nullptr;

void TakeProbes() {
    for (Probe& probe : *probes) {
        if (!probe.taken && headless::Now() >= probe.at) {
            *probe.screen = Screen;
            probe.taken = true;
        }
    }
}

const std::string kFreshSettings =
    "[VORNA]\r\n"
    " 1            "
    " 0            "
    "-1            "
    "-1 \r\n";

std::string FreshScores() {
    std::string file;
    for (int i = 0; i < 10; ++i) {
        file += ScoreEntry("", 0);
    }
    return file;
}

class ProgramTest : public FrontendTest {
   protected:
    void SetUp() override {
        FrontendTest::SetUp();  // the palette and the screens' pictures on disk
        headless::Reset(dir);
        ResetGlobals();
        WritePicture("Lev1", kLevelOneFill);
        WriteFile("vorna.pce", StandingBars());
        WritePlayerFiles();
    }
    // The player's files as a fresh installation has them (the game folder's own may have
    // been played with).
    void WritePlayerFiles() {
        WriteFile("vorna.ini", kFreshSettings);
        WriteFile("vorna.scr", FreshScores());
    }
    void TearDown() override {
        probes = nullptr;
        FrontendTest::TearDown();
    }
    // Puts the probe's display back, so the screen checks look at that moment.
    static void Show(const Probe& probe) {
        ASSERT_TRUE(probe.taken);
        Screen = *probe.screen;
    }
};

}  // namespace

TEST_F(ProgramTest, WholeSession) {
    // The script, in virtual seconds. Start-up takes 4 s and the title fades in by about 5 s.
    headless::QueueKey(6.0, "x");   // ends the title's wait
    headless::QueueKey(8.5, "\r");  // menu item 1: a game; its first piece comes at about 10.5 s
    // Eleven bars, one per column 1..11 from the start column 5, each dropped: four full rows.
    for (int k = 0; k <= 10; ++k) {
        std::vector<std::string> keys;
        for (int c = 5; c > k + 1; --c) {
            keys.push_back(c % 2 ? kLeftKey : "4");
        }
        for (int c = 5; c < k + 1; ++c) {
            keys.push_back(c % 2 ? kRightKey : "6");
        }
        keys.push_back(k % 2 ? kDownKey : "5");
        QueueKeys(12.0 + 2 * k, keys);
    }
    // Four more dropped in column 5 and a fifth that stops at the top: the next does not fit.
    for (int k = 0; k < 4; ++k) {
        headless::QueueKey(34.0 + 2 * k, "5");
    }
    // The game-over box runs from about 41 s to 47 s, then the name is asked for.
    QueueKeys(50.0, {"D", "o", "e", ",", " ", "J", "a", "n", "e", "\r"});
    QueueKeys(52.0, {"\"", "D", "o", "e", ",", " ", "J", "a", "n", "e", "\"", "\r"});
    headless::QueueKey(56.0, "x");           // ends the table's wait
    QueueKeys(58.0, {kDownKey, "2", "\r"});  // item 3: options
    QueueKeys(60.0, {kRightKey, "6", kDownKey, kRightKey, "5", kLeftKey, kDownKey, "4"});
    headless::QueueKey(62.0, "\r");
    QueueKeys(64.0, {kDownKey, kDownKey, kDownKey, "\r"});  // item 4: help
    headless::QueueKey(66.0, "x");
    QueueKeys(68.0, {kUpKey, "\r"});  // item 5: the closing picture and the end

    std::vector<Probe> moments(9);
    const double times[] = {44.0, 51.0, 54.0, 61.5, 63.0, 65.0, 70.0, 5.5, 8.0};
    for (size_t i = 0; i < moments.size(); ++i) {
        moments[i].at = times[i];
    }
    probes = &moments;
    headless::SetPollHook(TakeProbes);

    const int status = RunVorna();
    headless::SetPollHook(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headless::PendingKeys(), 0);
    EXPECT_GT(headless::Now(), 73.0);
    EXPECT_LT(headless::Now(), 76.0);

    // The start-up report, then nothing more on the console: it ends cleared in text mode.
    const auto& lines = headless::ConsoleTranscript();
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "Main()");
    EXPECT_EQ(lines[4], "Initialize()");
    EXPECT_EQ(lines[6].size(), 49u);
    EXPECT_EQ(lines[9], "Reading configuration info from vorna.ini");
    EXPECT_EQ(lines[12], "InitColors............");
    EXPECT_EQ(lines[13], "InitPieces............................");
    EXPECT_EQ(lines[14], "InitVGA");
    EXPECT_FALSE(InGraphicsMode());
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(headless::ConsoleRow(row), "") << "row " << row;
    }

    // What the session leaves on disk: the edited settings and the new best score.
    EXPECT_EQ(ReadBack("vorna.ini"),
              "[VORNA]\r\n"
              " 3            "
              " 1            "
              " 0            "
              " 0 \r\n");
    std::string scores = ScoreEntry("Doe, Jane", 70);
    for (int i = 0; i < 9; ++i) {
        scores += ScoreEntry("", 0);
    }
    EXPECT_EQ(ReadBack("vorna.scr"), scores);

    // The well as the game ended: the four full rows gone, column 5 filled to the top.
    for (int r = 1; r <= 20; ++r) {
        for (int c = 1; c <= 11; ++c) {
            if (c == 5) {
                EXPECT_GT(Board(c, r), 32) << c << "," << r;
            } else {
                EXPECT_EQ(Board(c, r), 0) << c << "," << r;
            }
        }
    }
    // The clear of four rows at once sounded its ten random tones, the box its two.
    int randomTones = 0;
    for (const auto& tone : headless::Tones()) {
        randomTones += tone.ticks == 0.5f && tone.hertz >= 100 && tone.hertz <= 299;
    }
    EXPECT_EQ(randomTones, 10);
    ASSERT_GE(headless::Tones().size(), 2u);
    EXPECT_EQ(headless::Tones().back().hertz, 50);
    EXPECT_EQ(headless::Tones().back().ticks, 5.0f);

    // The title during its wait, then the menu with item 1 selected.
    Show(moments[7]);
    EXPECT_EQ(headless::Pixel(0, 0), kTitleFill);
    EXPECT_EQ(headless::Colour(200), PictureColour(kTitleFill, 200));
    EXPECT_EQ(headless::Colour(39), StartColour(39));
    Show(moments[8]);
    EXPECT_EQ(headless::Pixel(0, 0), kMenuFill);
    EXPECT_EQ(headless::Colour(101), kHighlight);
    EXPECT_EQ(headless::Colour(102), PictureColour(kMenuFill, 102));
    // The game-over box over the finished playfield with its counters.
    Show(moments[0]);
    EXPECT_EQ(headless::Pixel(0, 0), kLevelOneFill);
    EXPECT_EQ(ScreenText(12, 16, 11, 16), " GAME OVER ");
    EXPECT_EQ(ScreenText(13, 16, 11, 16), "Press a key");
    EXPECT_EQ(ScreenText(13, 31, 6, 1), "     4");
    EXPECT_EQ(ScreenText(16, 31, 6, 4), "     1");
    EXPECT_EQ(ScreenText(19, 31, 6, 7), "    70");
    EXPECT_EQ(headless::Colour(200), PictureColour(kLevelOneFill, 200));
    // The name entry after a name with a comma.
    Show(moments[1]);
    EXPECT_EQ(headless::Pixel(319, 199), kNameFill);
    EXPECT_EQ(ScreenText(1, 3, 36, 16), "You made it on the high scores list!");
    EXPECT_EQ(ScreenText(3, 3, 12, 16), "-> Doe, Jane");
    EXPECT_EQ(ScreenText(5, 1, 15, 16), "Redo from start");
    EXPECT_EQ(ScreenText(6, 1, 3, 16), "-> ");
    // The table with the new entry on top.
    Show(moments[2]);
    EXPECT_EQ(ScreenText(11, 3, 31, 1), "Doe, Jane" + std::string(20, ' ') + "70");
    EXPECT_EQ(ScreenText(12, 3, 31, 1), std::string(30, ' ') + "0");
    EXPECT_EQ(headless::Colour(200), PictureColour(kHighFill, 200));
    // The options being edited, the marker on the last field.
    Show(moments[3]);
    EXPECT_EQ(ScreenText(3, 22, 2, 13), " 3");
    EXPECT_EQ(ScreenText(8, 22, 2, 13), " 1");
    EXPECT_EQ(ScreenText(13, 22, 3, 13), "No ");
    EXPECT_EQ(ScreenText(18, 22, 3, 13), "No ");
    EXPECT_EQ(headless::Pixel(160, 133), 4);
    EXPECT_EQ(headless::Pixel(160, 13), 0);
    // Back in the menu, item 1 selected again.
    Show(moments[4]);
    EXPECT_EQ(headless::Pixel(0, 0), kMenuFill);
    EXPECT_EQ(headless::Colour(101), kHighlight);
    EXPECT_EQ(headless::Colour(103), PictureColour(kMenuFill, 103));
    // Help, then the closing picture.
    Show(moments[5]);
    EXPECT_EQ(headless::Pixel(0, 0), kHelpFill);
    EXPECT_EQ(headless::Colour(200), PictureColour(kHelpFill, 200));
    Show(moments[6]);
    EXPECT_EQ(headless::Pixel(0, 0), kEndFill);
    EXPECT_EQ(headless::Colour(200), PictureColour(kEndFill, 200));
}

TEST_F(ProgramTest, MissingSettingsFileEndsWithItsCode) {
    std::remove((dir + "/vorna.ini").c_str());
    const int status = RunVorna();
    EXPECT_EQ(status, 53);
    const auto& lines = headless::ConsoleTranscript();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[9], "Reading configuration info from vorna.ini");
    EXPECT_EQ(lines[10], "Error Num:  53 ");
    EXPECT_EQ(headless::ConsoleRow(1), "Error Num:  53");
    EXPECT_EQ(Screen.consoleChars[0][14], ' ');
    for (int row = 2; row <= 25; ++row) {
        EXPECT_EQ(headless::ConsoleRow(row), "");
    }
    EXPECT_FALSE(InGraphicsMode());
    // One second on the report, no graphics and no start-up wait before it.
    EXPECT_GT(headless::Now(), 1.0 - kTickSeconds);
    EXPECT_LT(headless::Now(), 1.0 + kTickSeconds);
    EXPECT_EQ(headless::RetraceCount(), 0);
}

TEST_F(ProgramTest, SessionWithTheShippedData) {
    // Every file of the game folder: the real pictures, palettes and shapes.
    CopyGameData();
    WritePlayerFiles();
    headless::QueueKey(6.0, "x");
    headless::QueueKey(8.5, "\r");
    headless::QueueKey(12.0, "q");  // quits the game at once: no points, nothing enters
    headless::QueueKey(25.0, "x");  // ends the table's wait
    QueueKeys(27.0, {kDownKey, kDownKey, kDownKey, "\r"});
    headless::QueueKey(29.0, "x");
    QueueKeys(31.0, {kUpKey, "\r"});
    std::vector<Probe> moments(1);
    moments[0].at = 26.0;
    probes = &moments;
    headless::SetPollHook(TakeProbes);
    const int status = RunVorna();
    headless::SetPollHook(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headless::PendingKeys(), 0);
    EXPECT_FALSE(InGraphicsMode());
    EXPECT_EQ(ReadBack("vorna.ini"), kFreshSettings);
    EXPECT_EQ(ReadBack("vorna.scr"), FreshScores());
    // The menu picture paints its five items with entries 101..105, so the selection shows.
    Show(moments[0]);
    EXPECT_EQ(headless::Colour(101), kHighlight);
    for (int index = 101; index <= 105; ++index) {
        int pixels = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                pixels += headless::Pixel(x, y) == index;
            }
        }
        EXPECT_GT(pixels, 100) << "entry " << index;
    }
}

// An installed game's data folder, which the player may not write, without the menu's palette:
// the menu shows its picture with those colours black, as a missing palette always gave, one
// line names the file however often the menu is shown, and nothing is made in the data folder.
TEST_F(ProgramTest, AMissingPaletteInAReadOnlyDataFolderIsBlackAndNamedOnce) {
    namespace fs = std::filesystem;
    const std::string data = dir + "/data";
    fs::create_directory(data);
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "vorna.ini" && name != "vorna.scr") {
            fs::rename(entry.path(), data + "/" + name);
        }
    }
    fs::remove(data + "/Menu.pal");
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(data, readOnly);
    ChooseFolders("", data, dir);
    const std::string menuPalette = ResolveFileName("Menu.pal", false);
    headless::QueueKey(6.0, "x");                          // ends the title's wait
    QueueKeys(8.5, {kDownKey, kDownKey, kDownKey, "\r"});  // item 4: help
    headless::QueueKey(10.5, "x");                         // back to the menu
    QueueKeys(13.0, {kUpKey, "\r"});                       // item 5: the end
    std::vector<Probe> moments(2);
    moments[0].at = 8.0;
    moments[1].at = 12.5;
    probes = &moments;
    headless::SetPollHook(TakeProbes);
    ::testing::internal::CaptureStderr();
    const int status = RunVorna();
    const std::string said = ::testing::internal::GetCapturedStderr();
    headless::SetPollHook(nullptr);
    fs::permissions(data, readOnly | fs::perms::owner_write);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headless::PendingKeys(), 0);
    EXPECT_EQ(said, "vorna: " + menuPalette + " is missing: its colours are black\n");
    EXPECT_EQ(fs::path(menuPalette).filename(), "Menu.pal");
    EXPECT_TRUE(fs::equivalent(fs::path(menuPalette).parent_path(), data));
    EXPECT_FALSE(fs::exists(data + "/Menu.pal"));
    EXPECT_FALSE(fs::exists(dir + "/Menu.pal"));
    for (const Probe& moment : moments) {
        Show(moment);
        EXPECT_EQ(headless::Pixel(0, 0), kMenuFill);
        EXPECT_EQ(headless::Colour(200), (headless::Rgb{0, 0, 0}));
        EXPECT_EQ(headless::Colour(101), kHighlight);  // the selection still shows
        EXPECT_EQ(headless::Colour(20), StartColour(20));
    }
}
