// The soak's replays: each game's replay taken from the player's folder once its table is
// written, and played back on a fresh machine after the run, to the end the game really had.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/game.h"

// A game as it ended: its number in the soak and its counters at the game-over box.
struct SoakGameEnd {
    int64_t game = 0;
    Stats stats{};
};

struct SoakReplays {
    std::string folder;  // the player's folder, where the game keeps last.vrp
    // Where every game's replay is kept as gameN.vrp, for vorna-replay (VORNA_SOAK_REPLAYS);
    // "" keeps none.
    std::string keepIn;
    std::string lastSeen;  // last.vrp as it was last read
    // Games ended whose replay has not appeared yet (one at most while the game saves its table).
    std::deque<SoakGameEnd> waiting;
    struct Kept {
        SoakGameEnd end;
        std::string bytes;
    };
    std::vector<Kept> kept;  // this run's games with their replays, not yet played back
};

// Reads last.vrp, outside the game's file layer; when it holds a replay not seen before, it is
// the replay of the game waiting longest. Returns whether one came.
bool TakeNewReplay(SoakReplays& replays);

// Plays back each of the run's kept replays on a fresh machine (the game's own playback, as
// vorna-replay has it) and forgets them: "" when every one ended as recorded, at the counters its
// game ended with; else what went wrong with the first that did not. Leaves the machine reset.
std::string PlayBackKeptReplays(SoakReplays& replays);
