// PollKey and Clock as the game sees them: the backend's answers, noted while a game is
// recorded, or the answers of a replay while one plays back.
#include <cctype>
#include <cmath>
#include <string_view>

#include "base/errors.h"
#include "base/version.h"
#include "platform/memory/screen_memory.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"

namespace {

// The palettes are the files the game opens for raw bytes (vorna.pal, save.pal, NAME.pal).
bool IsPaletteName(const std::string& name) {
    constexpr std::string_view kEnding = ".pal";
    if (name.size() <= kEnding.size()) {
        return false;
    }
    for (size_t i = 0; i < kEnding.size(); ++i) {
        const char c = name[name.size() - kEnding.size() + i];
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(c))) != kEnding[i]) {
            return false;
        }
    }
    return true;
}

enum class Mode { kLive, kFast, kPaced };

Mode mode = Mode::kLive;
Replay playing;
StreamReader reader;
uint64_t given = 0;  // answers handed out so far
bool finished = false;
// Pacing: the device's tick at the game's first clock reading.
bool paceStarted = false;
uint32_t deviceStart = 0;
uint32_t deviceElapsed = 0;

uint32_t TicksOf(float clock) {
    const double ticks = std::round(static_cast<double>(clock) / kTickSeconds);
    return ticks < 0 ? 0 : static_cast<uint32_t>(ticks);
}

uint32_t TicksBetween(uint32_t from, uint32_t to) {
    return (to + kTicksPerDay - from % kTicksPerDay) % kTicksPerDay;
}

const char* KindName(AnswerKind kind) {
    return kind == AnswerKind::kPoll ? "a key poll" : "a clock reading";
}

Answer Take(AnswerKind wanted) {
    Answer answer;
    std::string problem;
    if (finished || !NextAnswer(reader, answer, problem)) {
        finished = true;
        throw ReplayDiverged{"the game asked for " + std::string(KindName(wanted)) +
                             " after the last of the " + std::to_string(given) +
                             " recorded answers"};
    }
    ++given;
    if (answer.kind != wanted) {
        throw ReplayDiverged{"the game asked for " + std::string(KindName(wanted)) +
                             " where answer " + std::to_string(given) + " was " +
                             KindName(answer.kind)};
    }
    return answer;
}

// A key of the watcher ends a paced replay.
void WatchForKey() {
    if (!DevicePollKey().empty()) {
        throw ReplayStopped{};
    }
}

// Waits until as many ticks have passed on the device as had passed in the game. The device
// is asked only when the game has gone past what it last said: answers within one tick go at
// once, as they did in the game, and the device rests in its clock until each next tick.
void Pace(const Answer& answer) {
    if (answer.raw != TicksClock(answer.ticks)) {
        return;  // a reading that is no whole tick keeps no pace
    }
    const uint32_t due = TicksBetween(static_cast<uint32_t>(playing.startTicks), answer.ticks);
    if (paceStarted && deviceElapsed >= due) {
        return;
    }
    for (;;) {
        const uint32_t device = TicksOf(DeviceClock());
        if (!paceStarted) {
            paceStarted = true;
            deviceStart = device;
        }
        deviceElapsed = TicksBetween(deviceStart, device);
        WatchForKey();
        if (deviceElapsed >= due) {
            return;
        }
    }
}

}  // namespace

std::string PollKey() {
    if (mode == Mode::kLive) {
        std::string key = DevicePollKey();
        RecordPoll(key);
        return key;
    }
    // A paced game looks for the watcher's key while it waits for the time (Pace).
    Answer answer = Take(AnswerKind::kPoll);
    if (!answer.key.empty()) {
        // As the backend notes the keys it hands out: a program that took a key is busy.
        NoteKeyTaken();
    }
    return answer.key;
}

float Clock() {
    if (mode == Mode::kLive) {
        const float clock = DeviceClock();
        RecordClock(clock);
        return clock;
    }
    const Answer answer = Take(AnswerKind::kClock);
    if (mode == Mode::kPaced) {
        Pace(answer);
    }
    return answer.raw;
}

std::string CheckReplayFits(const Replay& replay) {
    if (replay.version != VORNA_VERSION) {
        return "it was made by vorna " + replay.version + ", and this is vorna " VORNA_VERSION;
    }
    for (const ReplayDataFile& file : replay.files) {
        bool same = false;
        try {
            // A palette the game read as no bytes may have been missing, and a missing palette
            // reads as no bytes again; any other file must be there as it was.
            const bool missingPalette =
                file.digest == Digest64(nullptr, 0) && IsPaletteName(file.name);
            const std::vector<uint8_t> bytes = missingPalette ? ReadRawFile(file.name, file.reach)
                                                              : ReadFile(file.name, file.reach);
            same = Digest64(bytes.data(), bytes.size()) == file.digest;
        } catch (const VornaError&) {
            return "it was made with other data files: " + file.name + " cannot be read here";
        }
        if (!same) {
            return "it was made with other data files: " + file.name + " differs";
        }
    }
    return "";
}

void BeginPlayback(const Replay& replay, bool paced) {
    playing = replay;
    StartStream(reader, playing.stream, static_cast<uint32_t>(playing.startTicks));
    given = 0;
    finished = false;
    paceStarted = false;
    deviceElapsed = 0;
    mode = paced ? Mode::kPaced : Mode::kFast;
}

bool PlaybackFinished() {
    return given == playing.answers;
}

void EndPlayback() {
    mode = Mode::kLive;
}
