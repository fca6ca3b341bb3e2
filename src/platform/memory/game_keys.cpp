// Whether a game's keys are in force, for the machines that add keys of the player's own.
#include "platform/platform.h"

namespace {

bool inForce = false;

}  // namespace

void SetGameKeysInForce(bool on) {
    inForce = on;
}

bool GameKeysInForce() {
    return inForce;
}
