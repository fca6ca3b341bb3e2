// The main menu: five items on the menu picture, the selection shown by palette entries.
#include <string>

#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"

namespace {

const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
constexpr int16_t kItems = 5;

// Item i lights up through palette entry 100 + i, which the menu picture paints it with.
void MarkItem(int16_t item, const RGBTriple& colour) {
    SetPaletteEntry(static_cast<int16_t>(100 + item), colour);
}

}  // namespace

std::string WaitForKey() {
    for (;;) {
        std::string key = PollKey();
        if (!key.empty()) {
            return key;
        }
    }
}

int16_t MainMenu() {
    LoadScreen(2);
    SetPalette(1);
    int16_t chosen = 0;
    int16_t result = kFalse;
    int16_t selected = 1;
    // Entries 102..105 keep the picture's own colours until the selection has passed them.
    MarkItem(selected, HighlightRGB);
    while (chosen == 0) {
        const std::string key = WaitForKey();
        if (key == kUp || key == "8") {
            MarkItem(selected, DimRGB);
            selected = static_cast<int16_t>(selected == 1 ? kItems : selected - 1);
            MarkItem(selected, HighlightRGB);
        } else if (key == kDown || key == "2") {
            MarkItem(selected, DimRGB);
            selected = static_cast<int16_t>(selected == kItems ? 1 : selected + 1);
            MarkItem(selected, HighlightRGB);
        } else if (key == "\r") {
            chosen = selected;
        }
    }
    // Black while the next screen loads its picture.
    SetPalette(2);
    switch (chosen) {
        case 1:
            // A game the player quit is treated like one that ended.
            PlayGame();
            GameOverBox();
            CheckHighScore();
            ShowHighScores();
            break;
        case 2:
            ShowHighScores();
            break;
        case 3:
            OptionsScreen();
            break;
        case 4:
            HelpScreen();
            break;
        default:
            EndScreen();
            result = kTrue;
            break;
    }
    return result;
}
