// The game: board and pieces, motion, line clearing, scoring, playfield, game loop, pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/globals.h"

// ---- board.cpp --------------------------------------------------------------------------
// The shapes file: 7 kinds x 4 rotations x 16 cells; bytes after them are never read.
constexpr size_t kShapeBytes = 448;
// The cells a piece may stand on; for a piece there, every cell outside is solid.
struct CellArea {
    int16_t firstCol, lastCol, firstRow, lastRow;
};
constexpr CellArea kWellArea{1, 11, 1, 20};
constexpr CellArea kPreviewArea{14, 17, 4, 7};

void InitPieces();
int16_t PieceFits(const Piece& piece);  // in the well; -1 or 0
int16_t PieceFitsIn(const Piece& piece, const CellArea& area);
void ClearBoard();

// ---- piece_motion.cpp -------------------------------------------------------------------
int16_t MovePiece(const Piece& newPlace, const Piece& oldPlace, int16_t mode);  // -1 or 0
void DrawNextPiece(int16_t kind);
void RedrawRows(int16_t first, int16_t last);

// ---- line_clearing.cpp ------------------------------------------------------------------
int16_t CheckLines();
void AddStartLines();

// ---- scoring.cpp ------------------------------------------------------------------------
struct Stats {
    int16_t Lines;
    int16_t Points;
    int16_t Level;
};
int16_t UpdateScore(int16_t n, int16_t level);
void ShowStats(const Stats& stats);
// The counters as the last game left them (rows, points, level), for a replay's report.
Stats GameStats();

// ---- playfield.cpp ----------------------------------------------------------------------
void DrawPlayfield(int16_t level, int16_t mode);

// ---- game_loop.cpp ----------------------------------------------------------------------
// How long a piece waits in each row at a level, in 1/10000 s.
int16_t FallInterval(int16_t level);
void PlayGame();

// ---- pause.cpp --------------------------------------------------------------------------
void PauseGame(int16_t level);
