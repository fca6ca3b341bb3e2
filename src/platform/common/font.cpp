// The game's own 8 x 8 font (to be drawn: every glyph is blank for now).
#include "platform/common/font.h"

const uint8_t Font8x8[256][8] = {};
