// The running counters of a game (rows, points, level), level rises, and their display.
#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "game/game.h"
#include "base/formats.h"

namespace {

// Kept for the whole run: the points of the last game are still asked for after it ends.
Stats Counters{0, 0, 0};
int16_t LevelUpLines = 0;  // 10 x the rises so far in this game

// The score file holds a 16-bit score: a counter stops at the top instead of turning negative.
int16_t Saturated(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

int16_t UpdateScore(int16_t n, int16_t level) {
    if (n == -1) {
        Counters.Lines = 0;
        Counters.Points = 0;
        LevelUpLines = 0;
        n = 0;
    } else if (n == -2) {
        return Counters.Points;
    }
    Counters.Level = level;
    Counters.Lines = Saturated(Counters.Lines + n);
    if (Counters.Lines - 10 >= LevelUpLines && Counters.Level < 30) {
        ++Counters.Level;
        LevelUpLines = static_cast<int16_t>(LevelUpLines + 10);
        SetPalette(LevelFades != 0 ? 4 : 2);
        DrawPlayfield(Counters.Level, -1);
        RedrawRows(1, 20);
    }
    // Several rows at once earn more: 10, 30, 50, 70 for one to four rows.
    int32_t points = 10 * n;
    if (n > 1) {
        points += 10 * (n - 1);
    }
    Counters.Points = Saturated(Counters.Points + points);
    ShowStats(Counters);
    return Counters.Level;
}

Stats GameStats() {
    return Counters;
}

void ShowStats(const Stats& stats) {
    PrintAt(13, 31, 1, FieldText(stats.Lines, 6));
    PrintAt(16, 31, 4, FieldText(stats.Level, 6));
    PrintAt(19, 31, 7, FieldText(stats.Points, 6));
}
