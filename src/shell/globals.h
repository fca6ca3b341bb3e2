// Every global of the game: the fixed tables, the settings, the board, the shapes, the palette.
#pragma once

#include <cstdint>
#include <string>

// Truth values of the game: true is -1, false is 0.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

struct RGBTriple {
    int16_t Red;
    int16_t Green;
    int16_t Blue;
};

struct Piece {
    int16_t Kind;      // 1..7
    int16_t Row;       // board row of the top edge of the 4 x 4 box
    int16_t Col;       // board column of the left edge of the box
    int16_t Rotation;  // 1..4
};

// The well and its surroundings, columns -4..23 by rows 0..24.
//   -2 row awaiting removal, -1 wall or frame, 0 empty, 1..25 unsettled block (its base
//   colour), 28 flashing full row, 33..57 settled block (base colour + 32).
struct BoardGrid {
    static constexpr int kFirstColumn = -4;
    static constexpr int kLastColumn = 23;
    static constexpr int kLastRow = 24;
    int16_t cells[kLastColumn - kFirstColumn + 1][kLastRow + 1];
    int16_t& operator()(int col, int row) { return cells[col - kFirstColumn][row]; }
};

// ---- Shell ------------------------------------------------------------------------------
extern int16_t ErrorNum;
extern std::string ScreenName[40];  // 1..39
extern int16_t ColX[21];            // 0..20: left pixel edge of a board column
extern int16_t RowY[22];            // 1..21: top pixel edge of a board row
extern int16_t PieceColor[11];      // 1..10: base palette index of each block colour
extern RGBTriple HighlightRGB;
extern RGBTriple DimRGB;

// ---- Settings ---------------------------------------------------------------------------
extern int16_t StartLevel;
extern int16_t StartLines;
extern int16_t SoundOn;
extern int16_t LevelFades;
// A game of the day is being played or watched: it deals every player the same pieces, so
// the sound setting must not change what the generator gives (see PlaySound).
extern bool DayGameInPlay;

// ---- Display ----------------------------------------------------------------------------
// Entry 0..255, component 1..3 (red, green, blue); each one byte of a palette file.
extern int16_t SavedPalette[256][4];

// ---- Game -------------------------------------------------------------------------------
extern BoardGrid Board;
// Kind 1..7, rotation 1..4, x 1..4, y 1..4; exactly 1 means occupied.
extern int16_t PieceShape[8][5][5][5];
