// The six sound effects, as sequences of speaker tones.
#include <cmath>

#include "display/display.h"
#include "platform/platform.h"

void PlaySound(int16_t effect) {
    // Only exactly -1 means on; any other value is silence.
    if (SoundOn != -1) {
        // The four-row effect's tones take ten numbers from the one generator. A game of the
        // day takes them silently too, so a player without sound gets the same pieces after it.
        if (effect == 4 && DayGameInPlay) {
            for (int i = 0; i < 10; ++i) {
                Random();
            }
        }
        return;
    }
    switch (effect) {
        case 1:
            for (int hz = 50; hz <= 500; hz += 10) {
                Tone(hz, 0.05f);
            }
            return;
        case 2:
            Tone(50, 0.8f);
            return;
        case 3:
            Tone(500, 0.1f);
            return;
        case 4:
            for (int i = 0; i < 10; ++i) {
                Tone(static_cast<int>(std::floor(Random() * 200.0f)) + 100, 0.5f);
            }
            return;
        case 5:
            Tone(150, 5.0f);
            Tone(50, 5.0f);
            return;
        case 6:
            for (int hz = 50; hz <= 1000; hz += 10) {
                Tone(hz, 0.05f);
            }
            for (int hz = 1000; hz >= 500; hz -= 10) {
                Tone(hz, 0.05f);
            }
            return;
        default:
            return;
    }
}
