// The speaker: each tone becomes a square wave on the page's audio clock, at the moment of the
// game's time line where it starts, so a run of short tones keeps its rhythm exactly.
#include <emscripten.h>

#include "platform/pc/tone_synth.h"
#include "platform/web/web_backend.h"

// Start and end in seconds of the browser's clock; `now` is that clock when the tone is handed
// over. The page drops the tone while it has no audio yet (before the first key or click).
// clang-format off
EM_JS(void, VornaScheduleTone, (double start, double end, int hertz, double amplitude, double now), {
    Module.vornaTone(start, end, hertz, amplitude, now);
});
// clang-format on

namespace web {

void SoundTone(double start, double end, int hertz) {
    // As the synthesizer of the desktop: no tone at or above half the sample rate, none below 1.
    const bool audible = hertz > 0 && hertz * 2.0 < kSampleRate;
    VornaScheduleTone(start, end, audible ? hertz : 0, kToneAmplitude, Now());
}

}  // namespace web
