// The main menu (a stand-in until the menu screens land: it leaves at once).
#include "frontend/frontend.h"

void TitleScreen() {}
int16_t MainMenu() { return -1; }
