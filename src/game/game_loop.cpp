// One game: the falling piece, the keys, the fall timing, landing, the next piece, game over.
#include <cmath>
#include <string>
#include <utility>

#include "display/display.h"
#include "game/game.h"
#include "platform/platform.h"

namespace {

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);

int16_t RandomKind() {
    return static_cast<int16_t>(std::floor(Random() * 7.0f + 1.0f));
}

bool IsQuitKey(const std::string& key) {
    return key == "q" || key == "Q" || key == "\x1b";
}

// The player's extra keys (a desktop's) count while a game runs, however it ends.
struct GameKeysWhilePlaying {
    GameKeysWhilePlaying() { SetGameKeysInForce(true); }
    ~GameKeysWhilePlaying() { SetGameKeysInForce(false); }
    GameKeysWhilePlaying(const GameKeysWhilePlaying&) = delete;
    GameKeysWhilePlaying& operator=(const GameKeysWhilePlaying&) = delete;
};

}  // namespace

int16_t FallInterval(int16_t level) {
    // floor(((L - 30)^2 * 10000 / 30 + 10000) / 30) in whole numbers: 9677 at level 1 down
    // to 333 at level 30.
    const int32_t distance = 30 - level;
    return static_cast<int16_t>(100 * (distance * distance + 30) / 9);
}

void PlayGame() {
    const GameKeysWhilePlaying gameKeys;
    if (StartLevel < 1) {
        StartLevel = 1;
    }
    if (StartLevel > 30) {
        StartLevel = 30;
    }
    int16_t level = StartLevel;
    ClearBoard();
    UpdateScore(-1, level);
    DrawPlayfield(level, -1);
    if (StartLines > 0) {
        AddStartLines();
    }
    int16_t nextKind = RandomKind();

    for (;;) {
        const int16_t lines = CheckLines();
        level = UpdateScore(lines, level);
        const int16_t interval = FallInterval(level);
        bool drop = false;
        bool landed = false;
        Piece current{nextKind, 1, 5, 1};
        Piece shown = current;
        nextKind = RandomKind();
        DrawNextPiece(nextKind);
        if (MovePiece(current, shown, 0) != kTrue) {
            return;  // the new piece does not fit: game over
        }

        while (!landed) {
            float start = Clock();
            for (;;) {
                const std::string key = PollKey();
                if (!key.empty()) {
                    if (IsQuitKey(key)) {
                        return;
                    }
                    if (key == kLeft || key == "4") {
                        --current.Col;
                    } else if (key == kRight || key == "6") {
                        ++current.Col;
                    } else if (key == kUp || key == "8") {
                        current.Rotation = static_cast<int16_t>(current.Rotation % 4 + 1);
                        PlaySound(1);
                    } else if (key == kDown || key == "5") {
                        drop = true;
                    } else if (key == "s" || key == "S") {
                        MovePiece(current, shown, -1);
                        std::swap(current.Kind, nextKind);
                        if (MovePiece(current, shown, 0) == kTrue) {
                            DrawNextPiece(nextKind);
                            PlaySound(6);
                        } else {
                            std::swap(current.Kind, nextKind);
                            MovePiece(current, shown, 0);
                            PlaySound(3);
                        }
                    } else if (key == "p" || key == "P") {
                        const float elapsed = SecondsSince(start);
                        PauseGame(level);
                        // The screen saver may have replaced the whole screen.
                        DrawNextPiece(nextKind);
                        UpdateScore(0, level);
                        // The row's wait goes on with the time that had passed before the pause.
                        start = Clock() - elapsed;
                    }
                    // Every key but quit ends here, so a pause or an unknown key repaints the
                    // piece in place.
                    if (MovePiece(current, shown, 0) == kTrue) {
                        shown.Col = current.Col;
                        shown.Rotation = current.Rotation;
                    } else {
                        current.Col = shown.Col;
                        current.Rotation = shown.Rotation;
                        PlaySound(3);
                    }
                }
                // Whole 1/10000 s since the wait began; a wait across midnight keeps its true
                // length, and a long one is simply long, never an overflow.
                const auto waited =
                    static_cast<int32_t>(std::floor(SecondsSince(start) * 10000.0f));
                if (waited > interval || drop) {
                    break;
                }
            }
            ++current.Row;
            if (MovePiece(current, shown, 0) == kTrue) {
                shown.Row = current.Row;
            } else {
                landed = true;
                PlaySound(2);
            }
        }
    }
}
