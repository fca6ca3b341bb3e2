// The soak's replays, played back as the player's would be.
#include "soak/soak_replays.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/headless/headless.h"
#include "shell/replay_playback.h"
#include "support/fixture.h"

namespace {

std::string Figures(const Stats& stats) {
    return "score " + std::to_string(stats.Points) + " rows " + std::to_string(stats.Lines) +
           " level " + std::to_string(stats.Level);
}

// These are the counters Figures prints, so when this returns false the two figures in the message
// differ visibly.
bool SameStats(const Stats& a, const Stats& b) {
    return a.Lines == b.Lines && a.Points == b.Points && a.Level == b.Level;
}

// A failed open makes the write do nothing and returns false too. The flush comes before the state
// is read, since buffered bytes may fail only when they go out.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

bool TakeNewReplay(SoakReplays& replays) {
    std::ifstream in(replays.folder + "/last.vrp", std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Unchanged bytes mean the next replay has not been written yet. With no game waiting,
    // lastSeen stays as it was, so a later call can still take this file.
    if (bytes == replays.lastSeen || replays.waiting.empty()) {
        return false;
    }
    replays.lastSeen = bytes;
    replays.kept.push_back({replays.waiting.front(), std::move(bytes)});
    replays.waiting.pop_front();
    return true;
}

std::string PlayBackKeptReplays(SoakReplays& replays) {
    // Moved out first, so an early return on a fault also forgets the games not yet played back.
    const std::vector<SoakReplays::Kept> kept = std::move(replays.kept);
    replays.kept.clear();
    const std::string watched = replays.folder + "/watched.vrp";
    for (const SoakReplays::Kept& game : kept) {
        // Without keepIn each replay overwrites the same watched.vrp; with it, game 12 goes to
        // game12.vrp.
        std::string path = watched;
        if (!replays.keepIn.empty()) {
            path = replays.keepIn + "/game" + std::to_string(game.end.game) + ".vrp";
        }
        if (!WriteWhole(path, game.bytes)) {
            return "the replay of game " + std::to_string(game.end.game) +
                   " cannot be written to " + path;
        }
        // A fresh machine and a fresh program, as when the player watches it later.
        headless::Reset(replays.folder);
        headless::SetTimeLimit(1e9);
        ResetGlobals();
        const ReplayOutcome outcome = WatchReplay(path, false);
        std::string wrong;
        if (!outcome.asRecorded) {
            wrong = OutcomeLine("replay", path, outcome);
            // The line break is dropped because the message goes on after it.
            if (!wrong.empty() && wrong.back() == '\n') {
                wrong.pop_back();
            }
        } else if (!SameStats(outcome.stats, game.end.stats)) {
            wrong = "it came to " + Figures(outcome.stats) + ", and the game ended at " +
                    Figures(game.end.stats);
        }
        if (!wrong.empty()) {
            return "the replay of game " + std::to_string(game.end.game) +
                   " did not play back as recorded: " + wrong +
                   (replays.keepIn.empty() ? " (VORNA_SOAK_REPLAYS=DIR keeps the replays)" : "");
        }
    }
    // Reached only when every replay matched; after a fault watched.vrp stays in the folder.
    std::error_code ignored;
    std::filesystem::remove(watched, ignored);
    return "";
}
