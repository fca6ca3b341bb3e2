// The one random generator: a 24-bit linear congruential sequence, seeded from the clock.
#include <cstring>

#include "platform/platform.h"
#include "platform/replay/replay.h"

namespace {
uint32_t state = 0x50000;
}

void SeedRandom(float seed) {
    uint32_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    state = (bits ^ (bits >> 8) ^ (bits >> 16)) & 0xFFFFFF;
}

float Random() {
    state = (state * 16598013u + 12820163u) & 0xFFFFFF;
    return static_cast<float>(state) / 16777216.0f;
}

uint32_t RandomState() {
    return state;
}

void SetRandomState(uint32_t given) {
    state = given & 0xFFFFFF;
}
