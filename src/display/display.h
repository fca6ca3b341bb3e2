// The display: palette and fades, pictures, cells, frames, waits, sound effects, screen saver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/globals.h"

// ---- palette.cpp ------------------------------------------------------------------------
// A palette file: 256 entries of red, green and blue; bytes after them are never read.
constexpr size_t kPaletteFileBytes = 768;
void InitVGA();
// 1 restore, 2 black, 3 fade in, 4 fade out; any other mode does nothing.
void SetPalette(int16_t mode);
void SetPaletteEntry(int16_t index, RGBTriple colour);

// ---- pictures.cpp -----------------------------------------------------------------------
// Picture n of ScreenName: its colours into SavedPalette 40..255, the colour table black,
// both halves drawn.
void LoadScreen(int16_t n);

// ---- drawing.cpp ------------------------------------------------------------------------
void DrawCell(int16_t col, int16_t row, int16_t colour, int16_t mode, int16_t value);
void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Sets the text colour and position, then prints (the usual three steps of every screen).
void PrintAt(int row, int column, int colour, const std::string& text, bool lineEnd = true);

// ---- timing.cpp -------------------------------------------------------------------------
void Delay(float hundredths);
void DelayOrKey(float hundredths);
// Seconds from a clock reading to now, correct across midnight, in single precision.
float SecondsSince(float start);

// ---- sound.cpp --------------------------------------------------------------------------
void PlaySound(int16_t effect);

// ---- screen_saver.cpp -------------------------------------------------------------------
void ScreenSaver(int16_t level);
void CyclePalette(const std::string& fileName);
