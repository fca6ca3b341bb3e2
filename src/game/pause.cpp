// Holding a game: the well blacked out, "Paused", and the screen saver after ten seconds.
#include <cmath>

#include "display/display.h"
#include "game/game.h"
#include "platform/platform.h"

void PauseGame(int16_t level) {
    // The well is hidden on screen only; the board keeps everything for the repaint below.
    FillRect(ColX[1], RowY[1], ColX[12] - 1, RowY[21] - 1, 0);
    PrintAt(21, 31, 10, "Paused");
    const float pauseStart = Clock();
    bool done = false;
    while (!done) {
        // Counted with the day's wrap in mind, so a pause across midnight keeps its length.
        const auto seconds = static_cast<int32_t>(std::floor(SecondsSince(pauseStart)));
        if (seconds > 10) {
            ScreenSaver(level);
            done = true;
        }
        // The key is used up here: it only ends the pause and never reaches the game.
        if (!PollKey().empty()) {
            done = true;
        }
    }
    // The text colour stays as it is; blanks look the same in every colour.
    SetTextPosition(21, 31);
    PrintText("      ", true);
    RedrawRows(1, 20);
}
