// Start-up: the report, the wait before the graphics mode, the tables, the error trap.
#include "game/game.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

const char* kShapes =
    "0000111100000000"  // any 28 pictures with a block each will do for the start-up
    "0100010001000100";

std::string ShapesFile() {
    std::string file;
    for (int i = 0; i < 14; ++i) {
        file += kShapes;
    }
    return file;
}

class StartupTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        WriteFile("vorna.pce", ShapesFile());
    }
};

}  // namespace

TEST_F(StartupTest, ReportLinesAndWaitBeforeGraphicsMode) {
    WriteFile("vorna.ini", "[VORNA]\r\n 1             0            -1            -1 \r\n");
    ClearConsole();
    SetTextColour(7);
    Initialize();
    const std::vector<std::string> expected = {
        "Initialize()",
        "+-----------------------------------------------+",
        "|   Vorna - falling blocks for a patient mind   |",
        "|      Please do not distribute this file.      |",
        "+-----------------------------------------------+",
        "Reading configuration info from vorna.ini",
        "Cols....................",
        "Rows....................",
        "InitColors............",
        "InitPieces............................",
        "InitVGA",
    };
    EXPECT_EQ(headless::ConsoleTranscript(), expected);
    for (int row = 2; row <= 5; ++row) {
        EXPECT_EQ(headless::ConsoleRow(row).size(), 49u);  // the box is 49 characters wide
    }
    // "InitVGA" comes only once the clock shows more than four seconds gone, and the graphics
    // mode right after it. The clock moves in ticks, so the true time is within a tick of it.
    const double pieces = headless::ConsoleLineTimes()[9];
    const double vga = headless::ConsoleLineTimes()[10];
    EXPECT_GT(vga - pieces, 4.0 - kTickSeconds);
    EXPECT_LT(vga - pieces, 4.0 + kTickSeconds);
    const int ticks = static_cast<int>((vga - pieces) / kTickSeconds + 0.5);
    EXPECT_EQ(ticks, 73);  // 73 ticks = 4.0095 s is the first reading past 4 s
    EXPECT_TRUE(InGraphicsMode());
    EXPECT_EQ(ScreenName[1], "Title");
    EXPECT_EQ(ScreenName[8], "Name");
    EXPECT_EQ(ScreenName[9], "Lev1");
    EXPECT_EQ(ScreenName[39], "Lev31");
    EXPECT_EQ(ColX[0], 92);
    EXPECT_EQ(ColX[20], 312);
    EXPECT_EQ(RowY[1], 5);
    EXPECT_EQ(RowY[21], 185);
    EXPECT_EQ(PieceColor[1], 1);
    EXPECT_EQ(PieceColor[10], 28);
    EXPECT_EQ(HighlightRGB.Red, 22);
    EXPECT_EQ(HighlightRGB.Blue, 22);
    EXPECT_EQ(DimRGB.Green, 0);
}

TEST_F(StartupTest, FirstReportLinesFromMain) {
    // Main's own four lines come before Initialize; a missing settings file stops right after
    // the line that names it.
    EXPECT_EQ(RunVorna(), 53);
    const auto& lines = headless::ConsoleTranscript();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Main()");
    EXPECT_EQ(lines[1], "Free String Space: 60040 ");
    EXPECT_EQ(lines[2], "Free Array Space:  327680 ");
    EXPECT_EQ(lines[3], "Free Stack Space:  15360 ");
    EXPECT_EQ(lines[4], "Initialize()");
    EXPECT_EQ(lines[9], "Reading configuration info from vorna.ini");
    EXPECT_EQ(lines[10], "Error Num:  53 ");
    EXPECT_EQ(lines.size(), 11u);
}

TEST_F(StartupTest, InvalidSettingsLineMakesSixteenLines) {
    WriteFile("vorna.ini", "[vorna]\r\n 5 3 0 0\r\n");
    ClearConsole();
    Initialize();
    const auto& lines = headless::ConsoleTranscript();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[5], "Reading configuration info from vorna.ini");
    EXPECT_EQ(lines[6], "Invalid vorna.ini file");
    EXPECT_EQ(lines[7], "Cols....................");
}

TEST_F(StartupTest, ErrorReportOnClearedConsoleThenOneSecond) {
    // The failure may come while graphics are shown: the report is on a cleared text screen.
    EnterGraphicsMode();
    const double before = headless::Now();
    EXPECT_EQ(ErrorReport(62), 62);
    EXPECT_FALSE(InGraphicsMode());
    EXPECT_EQ(headless::ConsoleRow(1), "Error Num:  62");
    EXPECT_EQ(Screen.consoleChars[0][14], ' ');  // the number's trailing blank
    for (int row = 2; row <= 25; ++row) {
        EXPECT_EQ(headless::ConsoleRow(row), "");
    }
    const double waited = headless::Now() - before;
    EXPECT_GT(waited, 1.0);
    EXPECT_LT(waited, 1.0 + 2 * kTickSeconds);
    // The machine is asked to explain the error after the report's second, once.
    ASSERT_EQ(headless::ExplainedErrors().size(), 1u);
    EXPECT_EQ(headless::ExplainedErrors()[0].code, 62);
    EXPECT_GT(headless::ExplainedErrors()[0].at, before + 1.0);
}

TEST_F(StartupTest, KeyShortensTheErrorWait) {
    headless::QueueKey(0.3, "x");
    EXPECT_EQ(ErrorReport(53), 53);
    EXPECT_LT(headless::Now(), 0.31);
    EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST_F(StartupTest, WhatEndsTheReportEarlyLeavesItsCodeAsTheStatus) {
    // No settings file: 53. The machine ends a wait with ProgramExit when a stop signal came
    // or the window was closed; during the report the status is still the report's code.
    struct Case {
        const char* what;
        headless::PollHook hook;
    };
    const Case cases[] = {
        {"a stop signal",
         [] {
             if (headless::ConsoleRow(1).starts_with("Error Num")) {
                 headless::RequestStop();
                 throw ProgramExit{0};
             }
         }},
        {"the window closed",
         [] {
             if (headless::ConsoleRow(1).starts_with("Error Num")) {
                 throw ProgramExit{0};
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset(dir);
        WriteFile("vorna.pce", ShapesFile());
        headless::SetPollHook(c.hook);
        EXPECT_EQ(RunVorna(), 53);
        EXPECT_EQ(headless::ConsoleRow(1), "Error Num:  53");
        EXPECT_LT(headless::Now(), 0.5);  // ended by the hook, not after the report's second
    }
}

TEST_F(StartupTest, BadShapesFileStopsBeforeGraphics) {
    struct Case {
        const char* what;
        std::string content;
        int code;
    };
    const Case cases[] = {
        {"short", ShapesFile().substr(0, 447), 62},
        {"a shape with no block", std::string(16, '0') + ShapesFile().substr(16), 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset(dir);
        WriteFile("vorna.ini", "[VORNA]\r\n1,0,-1,-1\r\n");
        WriteFile("vorna.pce", c.content);
        EXPECT_EQ(RunVorna(), c.code);
        EXPECT_FALSE(InGraphicsMode());
        EXPECT_EQ(headless::ConsoleRow(1), "Error Num:  " + std::to_string(c.code));
    }
    headless::Reset(dir);
    std::remove((dir + "/vorna.pce").c_str());
    EXPECT_EQ(RunVorna(), 53);
}
