// The soak's players of whole runs of the game on the headless machine: one presses keys at
// random on every screen, the other plays each piece where a simple board evaluation likes it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct SoakFigures {
    int64_t games = 0;
    int64_t rows = 0;
    int highestLevel = 0;
    int64_t pieces = 0;
};

// What a player does at each keyboard poll; keys go into the headless machine's queue.
struct SoakPlayer {
    bool bot = false;
    std::mt19937 random{1};
    // The bot plays this many pieces well in a game, then drops each one where it spawns.
    int64_t budget = 0;
    int64_t placed = 0;
    // Games this run of the bot plays before it chooses Quit in the menu.
    int gamesLeft = 0;
    bool overShown = false;  // the game-over box of the current game has been seen
    uint64_t seenChanges = ~uint64_t{0};
};

// The piece of this kind and rotation with its box's top-left at (col, row) fits the cells
// settled on the board (walls, floor and settled blocks are solid; anything outside the well's
// interior too).
bool SoakFits(int kind, int rotation, int col, int row);

// The keys that turn a piece from its place where it spawns to `rotation` and move it to column
// `col`, then drop it: empty when some step of the way does not fit.
std::vector<std::string> SoakPath(int kind, int rotation, int col);

// The bot's choice for a piece of `kind` just spawned: the keys to press.
std::vector<std::string> SoakBotKeys(int kind);
