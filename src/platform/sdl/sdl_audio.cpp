// The speaker: an SDL audio stream at 48 kHz in buffers of about 10 ms, fed by the synthesizer.
// Without a sound device the game keeps the same tone timing, silently.
//
// SDL's audio thread wakes for every buffer, even while the device is paused (it then writes
// silence itself): a hundred wake-ups a second for nothing. So once the last tone has played
// out, the game holds the device's lock, the thread stops before its next buffer and sleeps,
// and the next tone lets it go, with the stream lined up with the game's time again so that the
// tone starts exactly where the game put it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

SDL_AudioDeviceID device = 0;
ToneSynth synth;
std::vector<float> scratch;
bool held = false;       // the game holds the lock: the audio thread sleeps
double quietFrom = 0.0;  // when the last tone has played out (the stream's lead, a margin)

// After a tone's end, how long the stream runs on: the samples still in the device and the
// DC blocker's fading tail are played before the thread is stopped.
constexpr double kPlayOut = 0.25;

void FillStream(void*, Uint8* stream, int length) {
    const int count = length / static_cast<int>(sizeof(int16_t));
    auto* out = reinterpret_cast<int16_t*>(stream);
    AlignStream(synth, Now());
    for (int done = 0; done < count;) {
        const int part = std::min(count - done, static_cast<int>(scratch.size()));
        RenderTones(synth, scratch.data(), part);
        for (int i = 0; i < part; ++i) {
            const float sample = std::clamp(scratch[static_cast<size_t>(i)], -1.0f, 1.0f);
            out[done + i] = static_cast<int16_t>(sample * 32767.0f);
        }
        done += part;
    }
}

}  // namespace

void OpenSpeaker() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportProblem(std::string("no sound: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 480;  // 10 ms
    wanted.callback = FillStream;
    SDL_AudioSpec got{};
    // No changes allowed: SDL then does its own buffering to 480 samples (letting the device
    // change the buffer size makes SDL 2.26 overrun its own buffer with some drivers).
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device == 0) {
        ReportProblem(std::string("no sound: ") + SDL_GetError());
        return;
    }
    synth.rate = got.freq;
    // The stream runs one buffer and a margin behind the game, so each tone is known before
    // its samples are due.
    synth.lead = static_cast<double>(got.samples) / got.freq + 0.008;
    scratch.assign(4096, 0.0f);
    SDL_PauseAudioDevice(device, 0);
}

void CloseSpeaker() {
    if (device != 0) {
        if (held) {
            SDL_UnlockAudioDevice(device);  // the thread must run to end
            held = false;
        }
        SDL_CloseAudioDevice(device);
        device = 0;
    }
}

void SoundTone(const ToneSpan& tone) {
    if (device == 0) {
        return;
    }
    if (held) {
        // The stream stood still since the last tone: its next samples are the game's now,
        // however short the rest was.
        synth.anchored = false;
        AlignStream(synth, Now());
        held = false;
    } else {
        SDL_LockAudioDevice(device);
    }
    AddTone(synth, tone);
    SDL_UnlockAudioDevice(device);
    quietFrom = std::max(quietFrom, tone.end + synth.lead + kPlayOut);
}

void RestSpeaker(double now) {
    if (device == 0 || held || now < quietFrom) {
        return;
    }
    SDL_LockAudioDevice(device);
    if (TonesPending(synth)) {
        SDL_UnlockAudioDevice(device);
        // The stream runs behind: look again a little later, not at every turn of a loop.
        quietFrom = now + kPlayOut;
        return;
    }
    held = true;  // the lock stays taken until the next tone
}

double SpeakerRestDue() {
    return device != 0 && !held ? quietFrom : 1e300;
}

}  // namespace desktop

namespace desktop {

void SetSpeakerLevel(float level) {
    if (device != 0) {
        SDL_LockAudioDevice(device);
    }
    SetToneGain(synth, level);
    if (device != 0) {
        SDL_UnlockAudioDevice(device);
    }
}

void HoldSpeaker(bool hold) {
    if (device != 0) {
        SDL_PauseAudioDevice(device, hold ? 1 : 0);
    }
}

}  // namespace desktop
