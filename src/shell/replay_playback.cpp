// Watching a recorded game: what the program did before its game began, then the game and its
// game-over box with the machine answering from the replay.
#include "shell/replay_playback.h"

#include <cinttypes>
#include <cstdio>

#include "base/errors.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "shell/shell.h"

namespace {

// Read as every file is, so a pipe or a device under the name is refused at once and a huge
// file costs no more than the longest replay; the reason is on standard error.
std::string ReadWhole(const std::string& path, std::string& bytes) {
    bool whole = true;
    try {
        bytes = ReadNamedFile(path, kLongestReplay, whole);
    } catch (const VornaError& error) {
        return error.code == kFileNotFound ? "cannot be opened" : "cannot be read";
    }
    if (!whole) {
        return "is too long for a replay";
    }
    return "";
}

double GameSeconds(const Replay& replay) {
    StreamReader reader;
    StartStream(reader, replay.stream, static_cast<uint32_t>(replay.startTicks));
    Answer answer;
    std::string problem;
    uint32_t last = static_cast<uint32_t>(replay.startTicks);
    while (NextAnswer(reader, answer, problem)) {
        if (answer.kind == AnswerKind::kClock && answer.raw == TicksClock(answer.ticks)) {
            last = answer.ticks;
        }
    }
    const uint32_t ticks =
        (last + kTicksPerDay - static_cast<uint32_t>(replay.startTicks)) % kTicksPerDay;
    return ticks * kTickSeconds;
}

}  // namespace

ReplayOutcome WatchReplay(const std::string& path, bool paced) {
    ReplayOutcome outcome;
    std::string bytes;
    Replay replay;
    if (std::string problem = ReadWhole(path, bytes); !problem.empty()) {
        outcome.refusal = problem;
        return outcome;
    }
    if (std::string problem = DecodeReplay(bytes, replay); !problem.empty()) {
        outcome.refusal = problem;
        return outcome;
    }
    if (std::string problem = DailyReplayProblem(replay); !problem.empty()) {
        outcome.refusal = problem;
        return outcome;
    }
    outcome.day = replay.day;
    if (std::string problem = CheckReplayFits(replay); !problem.empty()) {
        outcome.refusal = problem;
        return outcome;
    }
    outcome.gameSeconds = GameSeconds(replay);
    // What the start-up left in force when the game began. The game read them once, so
    // settings it could not read are no game's: the replay is at fault, not the player's file.
    int16_t code = 0;
    if (std::string problem = TakeSettings(
            std::vector<uint8_t>(replay.settings.begin(), replay.settings.end()), code);
        !problem.empty()) {
        outcome.refusal = "malformed: its settings: " + problem;
        return outcome;
    }
    try {
        BuildTables();
        InitColors();
        InitPieces();
        InitVGA();
    } catch (const VornaError& error) {
        outcome.refusal =
            "the data files cannot be read (error " + std::to_string(error.code) + ")";
        return outcome;
    }
    SetRandomState(replay.randomState);
    BeginPlayback(replay, paced);
    // A game of the day is played back as one, however it ends.
    struct DayGameWatched {
        explicit DayGameWatched(bool day) { DayGameInPlay = day; }
        ~DayGameWatched() { DayGameInPlay = false; }
        DayGameWatched(const DayGameWatched&) = delete;
        DayGameWatched& operator=(const DayGameWatched&) = delete;
    } dayGame(!replay.day.empty());
    try {
        // As the menu leaves the screen when its choice is a game.
        SetPalette(2);
        PlayGame();
        GameOverBox();
    } catch (const ReplayStopped&) {
        outcome.stopped = true;
    } catch (const ReplayDiverged& diverged) {
        outcome.difference = diverged.what;
    } catch (const VornaError& error) {
        // The recorded game never met an error (its replay would not have been kept): this
        // machine failed (its window cannot open, a data file went), and the code is its.
        EndPlayback();
        outcome.failure = error.code;
        return outcome;
    } catch (...) {
        EndPlayback();
        throw;
    }
    const bool allGiven = PlaybackFinished();
    EndPlayback();
    outcome.stats = GameStats();
    outcome.picture = PictureDigest();
    if (!outcome.stopped && outcome.difference.empty()) {
        if (!allGiven) {
            outcome.difference = "the game ended before the last recorded answer";
        } else if (outcome.picture != replay.pictureDigest) {
            outcome.difference = "the last picture is not the recorded one";
        }
    }
    outcome.asRecorded = !outcome.stopped && outcome.difference.empty();
    return outcome;
}

std::string OutcomeLine(const std::string& player, const std::string& path,
                        const ReplayOutcome& outcome) {
    std::string what;
    if (!outcome.refusal.empty()) {
        what = "refused: " + outcome.refusal;
    } else if (outcome.failure != 0) {
        what = "cannot be played here (error " + std::to_string(outcome.failure) + ")";
    } else if (!outcome.stopped && !outcome.asRecorded) {
        what = "did not end as recorded: " + outcome.difference;
    } else {
        return "";
    }
    return player + ": " + EscapedText(path + ": " + what) + "\n";
}

std::string ReplayFigures(const ReplayOutcome& outcome, bool withPicture) {
    std::string text = outcome.day.empty() ? "" : "game of " + outcome.day + "\n";
    text += "score " + std::to_string(outcome.stats.Points) + " rows " +
            std::to_string(outcome.stats.Lines) + " level " + std::to_string(outcome.stats.Level) +
            "\n";
    if (withPicture) {
        char digest[32];
        std::snprintf(digest, sizeof digest, "picture %016" PRIx64 "\n", outcome.picture);
        text += digest;
    }
    return text;
}
