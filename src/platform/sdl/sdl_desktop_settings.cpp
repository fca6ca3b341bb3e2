// desktop.ini in the player's folder: read once at the start, written back atomically when a
// setting changed (the window on leaving, full screen), and the sound level it sets.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "platform/pc/window_place.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

namespace desktop {

DesktopSettings Desk;

namespace {

// A settings file is small; one past this size is not the game's to rewrite.
constexpr size_t kMostSettingsBytes = 1u << 20;

std::string fileText;  // the file as read or last written
bool muted = false;
// Only a file the game read whole (or one not there yet) is ever written: writing back a part
// would lose the rest, and a file that could not be read at all would lose everything.
bool mayWrite = true;

}  // namespace

void LoadDesktopSettings() {
    Desk = DesktopSettings{};
    fileText.clear();
    mayWrite = true;
    OptionalFile file;
    try {
        // Beside the game's own settings; only writing makes the player's folder.
        file = ReadOptionalFile("desktop.ini", kMostSettingsBytes);
    } catch (const VornaError&) {
        // What stands in the way is said on standard error.
        mayWrite = false;
        ReportProblem(
            "the desktop settings are the defaults for now; desktop.ini is left as it is");
        return;
    }
    if (!file.found) {
        return;  // not there yet: the defaults, and the file is written on leaving
    }
    std::string_view text = file.bytes;
    if (!file.whole) {
        mayWrite = false;
        ReportProblem(file.path +
                      ": longer than 1 MiB, so only its first 1 MiB is read, and the game "
                      "never writes it back (that would lose the rest)");
        // The last line read may be cut; it is left out.
        text = text.substr(0, text.rfind('\n') + 1);
    }
    std::vector<std::string> problems;
    Desk = ParseDesktopSettings(text, problems);
    fileText = file.bytes;
    // "desktop.ini line 3: ..." named by its whole path.
    constexpr std::string_view kName = "desktop.ini";
    for (const std::string& problem : problems) {
        ReportProblem(problem.starts_with(kName) ? file.path + ":" + problem.substr(kName.size())
                                                 : problem);
    }
}

void SaveDesktopSettings() {
    if (!mayWrite) {
        return;
    }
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

void RememberedWindowPlace(SDL_Rect& place) {
    // Every display's usable area and scale, the main one first; a display that cannot say
    // where it is is left out.
    std::vector<DisplayArea> displays;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(display, &bounds) == 0 ||
            SDL_GetDisplayBounds(display, &bounds) == 0) {
            displays.push_back({{bounds.x, bounds.y, bounds.w, bounds.h}, DisplayScale(display)});
        }
    }
    // A size kept is at the scale it was left at; the first run's is at the main display's.
    const bool sized = Desk.windowWidth > 0 && Desk.windowHeight > 0;
    const Rect remembered{Desk.windowX, Desk.windowY, sized ? Desk.windowWidth : place.w,
                          sized ? Desk.windowHeight : place.h};
    const int scale = sized ? Desk.windowScale : DisplayScale(0);
    const WindowPlan plan = PlanWindow(remembered, scale, Desk.windowPlaced, displays);
    place = {plan.place.x, plan.place.y, plan.place.w, plan.place.h};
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
        // With the scale of the display it is on, so a start on a display of another scale
        // shows it as large again. Where the desktop has no scale, a scale the file had stays.
        const int scale = DisplayScale(WindowDisplay());
        if (scale > 0) {
            Desk.windowScale = scale;
        }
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
