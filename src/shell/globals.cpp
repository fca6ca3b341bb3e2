// The definitions of the game's globals; globals.h says what each holds.
#include "shell/globals.h"

int16_t ErrorNum = 0;
std::string ScreenName[40];
int16_t ColX[21] = {};
int16_t RowY[22] = {};
int16_t PieceColor[11] = {};
RGBTriple HighlightRGB = {};
RGBTriple DimRGB = {};

int16_t StartLevel = 0;
int16_t StartLines = 0;
int16_t SoundOn = 0;
int16_t LevelFades = 0;
bool DayGameInPlay = false;

int16_t SavedPalette[256][4] = {};

BoardGrid Board = {};
int16_t PieceShape[8][5][5][5] = {};
