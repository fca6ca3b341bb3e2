// The recorder: watches the files the game reads to see a game begin and end, keeps every
// answer of the machine in between, and keeps the replays in the player's folder.
//
// The machine sees no menu: it sees files. A game begins with the first level picture read
// while no game runs (the playfield of the start level), and ends with the score table's
// reading that follows it, when the new score is checked; a later reading that shows the table
// changed (the table's screen) tells at which row the score entered it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/errors.h"
#include "platform/common/files.h"
#include "platform/common/replay.h"
#include "platform/platform.h"
#include "shell/version.h"

namespace {

enum class Phase { kIdle, kRecording, kAwaitingTable };

bool recording = false;
bool busy = false;  // the recorder's own file work, which it does not watch
Phase phase = Phase::kIdle;
std::map<std::string, ReplayDataFile> dataRead;  // every data file read in this run
Replay game;
StreamWriter writer;
std::vector<int> tableBefore;  // the scores as the ended game found them, sorted
std::string lastReplay;

constexpr int kTableRows = 10;

// The same name in any letter case, as the file layer matches names.
bool Is(std::string_view name, std::string_view other) {
    return name.size() == other.size() &&
           std::equal(name.begin(), name.end(), other.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsLevelPicture(const std::string& name) {
    return name.size() > 3 && Is(std::string_view(name).substr(0, 3), "lev") &&
           std::isdigit(static_cast<unsigned char>(name[3]));
}

bool IsReplayName(const std::string& name) {
    return name.size() > 4 && Is(std::string_view(name).substr(name.size() - 4), ".vrp");
}

std::string RowReplayName(int row) {
    return "score" + std::to_string(row) + ".vrp";
}

// The ten scores of a table file as the game reads them: a name line, then a number line.
std::vector<int> TableScores(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines(1);
    for (const uint8_t byte : bytes) {
        if (byte == '\r') {
            lines.emplace_back();
        } else if (byte != '\n' || !lines.back().empty()) {
            lines.back().push_back(static_cast<char>(byte));
        }
    }
    std::vector<int> scores;
    for (size_t i = 1; i < lines.size() && scores.size() < kTableRows; i += 2) {
        scores.push_back(std::atoi(lines[i].c_str()));
    }
    return scores;
}

// The recorder's files are no part of the game: a failure to keep one (the reason is on
// standard error already) never ends a game.
template <typename Work>
void Quietly(Work work) {
    busy = true;
    try {
        work();
    } catch (const VornaError&) {
    }
    busy = false;
}

void StartGame(const ReplayDataFile& first) {
    game = Replay{};
    writer = StreamWriter{};
    game.version = VORNA_VERSION;
    game.randomState = RandomState();
    bool settingsRead = false;
    Quietly([&] {
        const std::vector<uint8_t> settings = ReadFile("vorna.ini", kLongestFile + 1);
        game.settings.assign(settings.begin(), settings.end());
        settingsRead = true;
    });
    if (!settingsRead || game.settings.size() > 1024) {
        phase = Phase::kIdle;  // a game whose settings cannot be kept is not recorded
        return;
    }
    // The shapes and the start palette are read once at start-up and used by every game.
    for (const char* kept : {"vorna.pce", "vorna.pal"}) {
        if (const auto found = dataRead.find(kept); found != dataRead.end()) {
            game.files.push_back(found->second);
        }
    }
    game.files.push_back(first);
    phase = Phase::kRecording;
}

void EndGame(const std::vector<uint8_t>& table) {
    FinishStream(writer);
    game.startTicks = static_cast<int32_t>(writer.startTicks);
    game.answers = writer.count;
    game.stream = std::move(writer.bytes);
    game.pictureDigest = PictureDigest();
    lastReplay = EncodeReplay(game);
    tableBefore = TableScores(table);
    std::stable_sort(tableBefore.begin(), tableBefore.end(), std::greater<>());
    Quietly([] { ReplaceFile("last.vrp", lastReplay); });
    phase = Phase::kAwaitingTable;
}

// A reading of the table after the game: once it has changed, the first row whose score
// changed is the new score's. The rows below it move down one, and the tenth leaves the table
// with its replay. Returns false while the table is still the one the game found (it is read
// again before it is written).
bool KeepTableReplay(const std::vector<uint8_t>& table) {
    const std::vector<int> after = TableScores(table);
    if (after.size() != kTableRows || tableBefore.size() != kTableRows) {
        return true;
    }
    int row = 0;
    for (int i = 0; i < kTableRows && row == 0; ++i) {
        if (after[i] != tableBefore[i]) {
            row = i + 1;
        }
    }
    if (row == 0) {
        return false;
    }
    Quietly([row] {
        std::remove(PlayerPath(RowReplayName(kTableRows)).c_str());
        for (int i = kTableRows - 1; i >= row; --i) {
            std::rename(PlayerPath(RowReplayName(i)).c_str(),
                        PlayerPath(RowReplayName(i + 1)).c_str());
        }
        ReplaceFile(RowReplayName(row), lastReplay);
    });
    return true;
}

}  // namespace

void SetRecording(bool on) {
    recording = on;
    phase = Phase::kIdle;
    dataRead.clear();
}

void RecordPoll(const std::string& key) {
    if (phase == Phase::kRecording) {
        WritePoll(writer, key);
    }
}

void RecordClock(float clock) {
    if (phase == Phase::kRecording) {
        WriteClock(writer, clock);
    }
}

void NoteFileRead(const std::string& name, size_t reach, const std::vector<uint8_t>& bytes) {
    if (!recording || busy) {
        return;
    }
    if (Is(name, "vorna.scr")) {
        if (phase == Phase::kRecording) {
            EndGame(bytes);
        } else if (phase == Phase::kAwaitingTable && KeepTableReplay(bytes)) {
            phase = Phase::kIdle;
        }
        return;
    }
    if (Is(name, "vorna.ini") || Is(name, "desktop.ini") || Is(name, "gamecontrollerdb.txt") ||
        IsReplayName(name)) {
        return;
    }
    const ReplayDataFile file{name, static_cast<uint32_t>(reach),
                              Digest64(bytes.data(), bytes.size())};
    dataRead[name] = file;
    if (phase == Phase::kRecording) {
        const bool known = std::any_of(game.files.begin(), game.files.end(),
                                       [&](const ReplayDataFile& f) { return f.name == name; });
        if (!known && game.files.size() < 200) {
            game.files.push_back(file);
        }
    } else if (IsLevelPicture(name)) {
        StartGame(file);
    }
}
