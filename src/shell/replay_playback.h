// Watching a recorded game: the replay file read and checked, the game played from it, and what
// it came to.
#pragma once

#include <cstdint>
#include <string>

#include "game/game.h"

struct ReplayOutcome {
    std::string refusal;      // why the replay was not played; "" when it was
    std::string difference;   // how the game parted from the recording; "" when it did not
    int16_t failure = 0;      // the error that ended the game (the machine failed), or 0
    bool stopped = false;     // a key of the watcher ended it
    bool asRecorded = false;  // every answer given, none asked past them, the same last picture
    Stats stats{};            // rows, points and level as the game stood at its end
    uint64_t picture = 0;     // the digest of the last picture
    double gameSeconds = 0;   // from the game's first clock reading to its last
    std::string day;          // a game of the day: its date ("2027-01-02"); else ""
};

// Plays the replay at `path` (a path as the player gives it) on this machine, from the game's
// start to its game-over box: paced, in real time, until any key; else as fast as it goes. The
// data folder must be chosen; the player's files are neither read nor written. A replay naming
// a day it was not played as is refused, with the reason.
ReplayOutcome WatchReplay(const std::string& path, bool paced);

// The line for the outcome on standard error, escaped as every line there is: "PLAYER: FILE:
// refused: ...", "... did not end as recorded: ..." or "... cannot be played here (error N)";
// "" when it ended as recorded or by a key.
std::string OutcomeLine(const std::string& player, const std::string& path,
                        const ReplayOutcome& outcome);

// "score 120 rows 12 level 2", with the picture's digest on a second line when asked; a game of
// the day has "game of 2027-01-02" on a line before them.
std::string ReplayFigures(const ReplayOutcome& outcome, bool withPicture);
