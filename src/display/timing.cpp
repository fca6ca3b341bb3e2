// Waits on the seconds-since-midnight clock: fixed, or ended early by a key.
#include "display/display.h"
#include "platform/platform.h"

float SecondsSince(float start) {
    float elapsed = Clock() - start;
    // The clock starts again at 0 at midnight; a wait across it keeps its true length.
    if (elapsed < 0.0f) {
        elapsed += static_cast<float>(kDaySeconds);
    }
    return elapsed;
}

void Delay(float hundredths) {
    const float seconds = hundredths / 100.0f;
    const float start = Clock();
    while (!(SecondsSince(start) > seconds)) {
    }
}

void DelayOrKey(float hundredths) {
    const float seconds = hundredths / 100.0f;
    const float start = Clock();
    for (;;) {
        const bool over = SecondsSince(start) > seconds;
        // One poll every pass, the last one too: a key waiting when time runs out is taken.
        const bool key = !PollKey().empty();
        if (over || key) {
            return;
        }
    }
}
