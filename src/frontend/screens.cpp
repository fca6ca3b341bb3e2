// The picture screens (title, help, closing) and the game-over box.
#include "display/display.h"
#include "frontend/frontend.h"
#include "platform/platform.h"

namespace {

// Every picture screen: load it, reveal it, wait a while or until a key (taken), hide it.
void ShowPicture(int16_t picture, int16_t reveal, float hundredths, int16_t hide) {
    LoadScreen(picture);
    SetPalette(reveal);
    DelayOrKey(hundredths);
    SetPalette(hide);
}

}  // namespace

void TitleScreen() {
    ShowPicture(1, 3, 500, 4);
}

void HelpScreen() {
    ShowPicture(4, 1, 10000, 2);
}

void EndScreen() {
    ShowPicture(3, 1, 500, 4);
}

void GameOverBox() {
    // Drawn over the last playfield, whose colours are still showing.
    DrawFrame(106, 75, 220, 115);
    // The colour stays 16 afterwards: the name entry prints in it.
    PrintAt(12, 16, 16, " GAME OVER ");
    PrintAt(13, 16, 16, "Press a key");
    PlaySound(5);
    DelayOrKey(500);
    SetPalette(4);
}
