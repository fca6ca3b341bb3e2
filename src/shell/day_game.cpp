// The game of the day: started by the program's entry, it comes straight after the title and
// before the menu. Its pieces come from the date alone and it starts at level 1 with no start
// rows, so that every player's game of the day is the same game; the player's sound and fades
// stay theirs, and vorna.ini is not touched.
#include <utility>

#include "base/player_defaults.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/replay/replay.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {
std::string wantedDay;
}  // namespace

void WantDayGame(const std::string& day) {
    wantedDay = day;
}

void PlayWantedDayGame() {
    if (wantedDay.empty()) {
        return;
    }
    const std::string day = std::exchange(wantedDay, {});
    const int16_t startLevel = StartLevel;
    const int16_t startLines = StartLines;
    // The ordinary games after it go on with the generator as the clock seeded it.
    const uint32_t ordinaryState = RandomState();
    StartLevel = 1;
    StartLines = 0;
    NoteDayGame(day, SettingsFileText(StartLevel, StartLines, SoundOn, LevelFades));
    // As the menu's first item does it: black, the game, its box, the table.
    SetPalette(2);
    SetRandomState(DailyRandomState(day));
    DayGameInPlay = true;
    PlayGame();
    DayGameInPlay = false;
    GameOverBox();
    CheckHighScore();
    ShowHighScores();
    StartLevel = startLevel;
    StartLines = startLines;
    SetRandomState(ordinaryState);
}
