// The program entry with its error trap, Main, the start-up sequence and its report.
#include <new>
#include <string>

#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "base/errors.h"
#include "base/formats.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

void PrintLine(const std::string& text) { PrintText(text, true); }

// 47 dashes and two corners make 49 characters, the width of both lines inside the box; a changed
// text must keep it.
const std::string kBoxEdge = "+" + std::string(47, '-') + "+";
const std::string kNoticeLine = "|   Vorna - falling blocks for a patient mind   |";
const std::string kDistributionLine = "|      Please do not distribute this file.      |";

void FillScreenNames() {
    const char* fixedNames[] = {"Title", "Menu", "End", "Help", "Option", "Save", "High", "Name"};
    for (int i = 1; i <= 8; ++i) {
        ScreenName[i] = fixedNames[i - 1];
    }
    for (int i = 9; i <= 39; ++i) {
        // Entries 9 to 39 follow the eight fixed names: 9 becomes "Lev1" and 39 "Lev31".
        ScreenName[i] = "Lev" + std::to_string(i - 8);
    }
}

}  // namespace

// Gives the tables the same values as Initialize, without its dots, for WatchReplay; a change to a
// start value or step belongs in both. Columns run from 92 in steps of 11 up to 312 at ColX[20],
// rows from 5 in steps of 9 up to 185 at RowY[21].
void BuildTables() {
    ColX[0] = 92;
    RowY[1] = 5;
    FillScreenNames();
    for (int c = 1; c <= 20; ++c) {
        ColX[c] = static_cast<int16_t>(ColX[c - 1] + 11);
    }
    for (int r = 2; r <= 21; ++r) {
        RowY[r] = static_cast<int16_t>(RowY[r - 1] + 9);
    }
}

int RunVorna() {
    try {
        Main();
        return 0;
    } catch (const VornaError& error) {
        // Kept in the global because the report is made after the handlers, where the exception no
        // longer exists.
        ErrorNum = error.code;
    } catch (const std::bad_alloc&) {
        ErrorNum = kOutOfMemory;
    } catch (const ProgramExit& exit) {
        // A ProgramExit carries its own status and skips the error report.
        return exit.status;
    }
    // A call broken off by a stop signal fails; the player asked for the stop, so it is one.
    if (StopRequested()) {
        return 0;
    }
    // Whatever ends the report early (a failure of its own, a stop, the window closed), the
    // code still reaches the exit status.
    try {
        return ErrorReport(ErrorNum);
    } catch (const VornaError&) {
    } catch (const std::bad_alloc&) {
    } catch (const ProgramExit&) {
    }
    return ErrorNum;
}

void Main() {
    ClearConsole();
    SetTextColour(7);
    const MemoryFigures memory = FreeMemory();
    PrintLine("Main()");
    PrintLine("Free String Space:" + NumberText(memory.stringSpace));
    PrintLine("Free Array Space: " + NumberText(memory.arraySpace));
    PrintLine("Free Stack Space: " + NumberText(memory.stackSpace));
    Initialize();
    TitleScreen();
    PlayWantedDayGame();
    // Each pass is one visit to the menu; 0 asks for another, any other value ends the program.
    // Errors leave the loop as exceptions, caught in RunVorna.
    while (MainMenu() == 0) {
    }
    EnterTextMode();
}

void Initialize() {
    // Seeded before the title, so the generator already has its ordinary state when
    // PlayWantedDayGame saves it and later puts it back.
    SeedRandom(Clock());
    PrintLine("Initialize()");
    PrintLine(kBoxEdge);
    PrintLine(kNoticeLine);
    PrintLine(kDistributionLine);
    PrintLine(kBoxEdge);
    PrintLine("Reading configuration info from vorna.ini");
    ReadSettings();
    ColX[0] = 92;
    RowY[1] = 5;
    FillScreenNames();
    PrintText("Cols", false);
    for (int c = 1; c <= 20; ++c) {
        PrintText(".", false);
        ColX[c] = static_cast<int16_t>(ColX[c - 1] + 11);
    }
    PrintText("", true);
    PrintText("Rows", false);
    for (int r = 2; r <= 21; ++r) {
        PrintText(".", false);
        RowY[r] = static_cast<int16_t>(RowY[r - 1] + 9);
    }
    PrintText("", true);
    InitColors();
    InitPieces();
    Delay(400);
    InitVGA();
}

void InitColors() {
    PrintText("InitColors", false);
    for (int i = 1; i <= 10; ++i) {
        PrintText(".", false);
        // Gives 1, 4, 7 and so on up to 28, so neighbouring block colours lie three palette
        // entries apart.
        PieceColor[i] = static_cast<int16_t>(3 * i - 2);
    }
    HighlightRGB = {22, 22, 22};
    PrintText(".", false);
    DimRGB = {0, 0, 0};
    PrintText(".", true);
}

int ErrorReport(int16_t code) {
    EnterTextMode();
    SetTextPosition(1, 1);
    PrintLine("Error Num: " + NumberText(code));
    // Waits before ExplainError, so the bare number shows first, until the time is up or a key is
    // pressed.
    DelayOrKey(100);
    ExplainError(code);
    // A failure never ends with the status of success.
    return code;
}
