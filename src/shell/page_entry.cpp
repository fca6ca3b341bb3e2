// The page's program: the two folders, the game (or a replay the page asked for), then the page
// is told that it has ended.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>

#include "base/errors.h"
#include "game/game.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "platform/web/web_backend.h"
#include "shell/replay_playback.h"
#include "shell/shell.h"

// clang-format off
EM_JS(void, VornaEnded, (int status), { Module.vornaEnded(status); });
// The replay the page wants watched instead of a game ("" for a game); the page puts it there.
EM_JS(void, VornaReplayWanted, (char* path, int size), {
    stringToUTF8(Module.vornaReplayFile || "", path, size);
});
// Whether the page's "Today's game" asked for this start to be the game of the day; asked once.
EM_JS(int, VornaDayGameWanted, (), {
    return Module.vornaTakeDayGame ? (Module.vornaTakeDayGame() ? 1 : 0) : 0;
});
EM_JS(void, VornaReplayEnded, (const char* figures, const char* problem), {
    Module.vornaReplayEnded(UTF8ToString(figures), UTF8ToString(problem));
});
// clang-format on

namespace {

// Watches a replay on the canvas; the page is told what it came to, or why it was refused.
int WatchOnPage(const std::string& file) {
    ReplayOutcome outcome;
    try {
        outcome = WatchReplay(file, true);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    web::ShowFrame();
    const bool played = outcome.refusal.empty() && outcome.failure == 0;
    const std::string figures = played ? ReplayFigures(outcome, false) : "";
    std::string problem = outcome.refusal.empty() ? "" : "refused: " + outcome.refusal;
    if (outcome.failure != 0) {
        problem = "cannot be played here (error " + std::to_string(outcome.failure) + ")";
    } else if (played && !outcome.stopped && !outcome.asRecorded) {
        problem = "did not end as recorded: " + outcome.difference;
    }
    VornaReplayEnded(figures.c_str(), problem.c_str());
    if (!outcome.refusal.empty()) {
        return 3;
    }
    return outcome.failure != 0 ? outcome.failure : (problem.empty() ? 0 : 1);
}

}  // namespace

// For the page's offer to send the game to the world table: the last game's figures as a
// replay's report gives them ("score 120 rows 12 level 2"), "" before any game of this run. The
// page asks while the program waits (the high-score table), never while a game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorna_last_game_figures() {
    static std::string figures;
    ReplayOutcome game;
    game.stats = GameStats();
    figures = game.stats.Level == 0 ? "" : ReplayFigures(game, false);
    return figures.c_str();
}

int main() {
    // Emscripten's processes start with a mask that takes every permission from a new file, so
    // a file the game writes could not be read back; the mask of an ordinary login instead.
    ::umask(022);
    // The data is preloaded into /vorna; the player's folder is the one the page keeps in
    // IndexedDB, given its first vorna.ini and vorna.scr on the first visit.
    ChooseFolders("", "/vorna", "/player");
    char wanted[256] = {};
    VornaReplayWanted(wanted, sizeof wanted);
    const std::string replay = wanted;
    // Asked before a replay is watched, so a wish left by a start that watched one instead is
    // gone too.
    const bool dayGame = VornaDayGameWanted() != 0;
    if (!replay.empty()) {
        const int status = WatchOnPage(replay);
        VornaEnded(status);
        return status;
    }
    if (dayGame) {
        WantDayGame(TodayUtc());
    }
    // Every game is recorded into the player's folder (last.vrp and the table's replays).
    SetRecording(true);
    const int status = RunVorna();
    FinishRecording();
    web::ShowFrame();  // the text console the game leaves behind
    VornaEnded(status);
    return status;
}
