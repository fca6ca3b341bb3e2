// The playfield (a stand-in until the game screens land: it draws nothing).
#include "game/game.h"

void DrawPlayfield(int16_t, int16_t) {}
