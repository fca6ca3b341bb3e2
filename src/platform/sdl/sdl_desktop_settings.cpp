// desktop.ini in the player's folder: read once at the start, written back atomically when a
// setting changed (the window on leaving, full screen), and the sound level it sets.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/common/files.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "base/errors.h"

namespace desktop {

DesktopSettings Desk;

namespace {

std::string fileText;  // the file as read or last written
bool muted = false;

// Beside the game's own settings; only writing makes the player's folder.
std::string SettingsPath() {
    return FolderOf("desktop.ini") + "/desktop.ini";
}

bool ReadText(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    char chunk[4096];
    size_t got = 0;
    // A settings file is small; a huge one is not read past its first megabyte.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < (1u << 20)) {
        text.append(chunk, got);
    }
    std::fclose(file);
    return true;
}

}  // namespace

void LoadDesktopSettings() {
    std::string text;
    if (!ReadText(SettingsPath(), text)) {
        Desk = DesktopSettings{};
        fileText.clear();
        return;  // not there yet: the defaults, and the file is written on leaving
    }
    std::vector<std::string> problems;
    Desk = ParseDesktopSettings(text, problems);
    fileText = text;
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "vorna: %s\n", problem.c_str());
    }
    std::fflush(stderr);
}

void SaveDesktopSettings() {
    const std::string text = UpdateDesktopSettings(fileText, Desk);
    if (text == fileText) {
        return;
    }
    fileText = text;  // tried once: a failure is not said again
    try {
        ReplaceFile("desktop.ini", text);
    } catch (const VornaError&) {
        // The file layer has said on standard error what stood in the way. The desktop's own
        // settings are a comfort: losing them never ends the game.
    }
}

void RememberedWindowPlace(const SDL_Rect& usable, SDL_Rect& place) {
    if (Desk.windowWidth > 0 && Desk.windowHeight > 0) {
        // A window larger than the desktop it opens on now is made to fit.
        place.w = std::min(Desk.windowWidth, std::max(kMinWindowSize, usable.w));
        place.h = std::min(Desk.windowHeight, std::max(kMinWindowSize * 3 / 4, usable.h));
    }
    if (!Desk.windowPlaced) {
        return;
    }
    // The place is kept only where some of the window's top stays on one of the displays, so
    // a display unplugged since does not leave the window out of sight.
    const SDL_Point corner{Desk.windowX + std::min(place.w, 64) / 2, Desk.windowY + 8};
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&corner, &bounds)) {
            place.x = Desk.windowX;
            place.y = Desk.windowY;
            return;
        }
    }
}

void NoteWindow() {
    SDL_Rect place;
    if (!WindowPlace(place)) {
        return;
    }
    Desk.fullScreen = InFullScreen();
    if (place.w >= kMinWindowSize && place.h >= kMinWindowSize * 3 / 4) {
        Desk.windowWidth = std::min(place.w, kMaxWindowSize);
        Desk.windowHeight = std::min(place.h, kMaxWindowSize);
    }
    Desk.windowPlaced = true;
    Desk.windowX = std::clamp(place.x, -kMaxWindowPlace, kMaxWindowPlace);
    Desk.windowY = std::clamp(place.y, -kMaxWindowPlace, kMaxWindowPlace);
}

void ApplySoundLevel() {
    SetSpeakerLevel(muted ? 0.0f : static_cast<float>(Desk.volume) / 100.0f);
}

void ToggleMute(SDL_Window* window) {
    muted = !muted;
    ApplySoundLevel();
    if (window) {
        SDL_SetWindowTitle(window, muted ? "Vorna (sound muted: F8)" : "Vorna");
    }
}

}  // namespace desktop
