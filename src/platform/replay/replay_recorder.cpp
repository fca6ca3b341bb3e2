// The recorder: watches the files the game reads and writes to see a game begin and end, keeps
// every answer of the machine in between, and keeps the replays in the player's folder.
//
// The machine sees no menu: it sees files. A game begins with the first level picture read
// while no game runs (the playfield of the start level), and ends with the score table's
// reading that follows it, when the new score is checked. The table is read once more and
// written while the other games of the player are kept out; that last reading and the writing
// tell at which row, if any, the score entered the table, and the rows' replays are moved with
// the rows (replay_rows.cpp) before the other games may look.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/version.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/replay/replay_rows.h"
#include "platform/system/files.h"

namespace {

// After the game: its table is read again and written (kAwaitingTable), and its new content is
// put in place (kTableSaving).
enum class Phase { kIdle, kRecording, kAwaitingTable, kTableSaving };

bool recording = false;
int busy = 0;  // the recorder's own file work (nested), which it does not watch
Phase phase = Phase::kIdle;
std::map<std::string, ReplayDataFile> dataRead;  // every data file read in this run
// vorna.ini as this run last read or wrote it: the settings the next game plays with, whatever
// the file on the disk says meanwhile.
std::optional<std::string> settingsInForce;
// The next game is a game of the day: its day and the settings it plays with.
std::string dayOfNextGame;
std::string dayGameSettings;
Replay game;
StreamWriter writer;
std::vector<int> tableSeen;  // the scores of the table's last reading, sorted
std::string lastReplay;      // the ended game's replay, not yet kept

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

// The ten scores of a table file as the game reads them: a name line, then a number line.
std::vector<int> TableScores(std::string_view bytes) {
    std::vector<std::string> lines(1);
    for (const char byte : bytes) {
        if (byte == '\r') {
            lines.emplace_back();
        } else if (byte != '\n' || !lines.back().empty()) {
            lines.back().push_back(byte);
        }
    }
    std::vector<int> scores;
    for (size_t i = 1; i < lines.size() && scores.size() < kTableRows; i += 2) {
        scores.push_back(std::atoi(lines[i].c_str()));
    }
    return scores;
}

// The recorder's files are no part of the game: a failure to keep one (the reason is on
// standard error already) never ends a game. Returns whether the work was done.
template <typename Work>
bool Quietly(const Work& work) {
    ++busy;
    bool done = false;
    try {
        work();
        done = true;
    } catch (const VornaError&) {
    }
    --busy;
    return done;
}

// ---- The replays kept ---------------------------------------------------------------------------
void WriteLast() {
    ReplaceOwnFile("last.vrp", lastReplay);
}
void RemoveLast() {
    RemovePlayerFile("last.vrp");
}

// Once the new table is on the disk beside the old one, before it takes its place: the plan of
// the move and last.vrp, from which the new row's replay is taken. The table's own room is
// taken by then, so they never cost it; and a game killed from here on leaves what the next
// one needs to finish the move.
void PrepareReplays() {
    if (RowsMovePlanned()) {
        Quietly(WriteRowsMovePlan);
    }
    if (!Quietly(WriteLast)) {
        // An older game's replay is no longer the last game's.
        Quietly(RemoveLast);
        ReportProblem("the replay of this game is dropped; its score and the settings are kept");
    }
}

// Once the table has taken its place: the new score's row gets the game's replay, the rows
// below it the replays of the rows above them, and the tenth's replay leaves with its score.
void MoveReplays() {
    if (RowsMovePlanned()) {
        Quietly(CarryOutRowsMove);
    }
}

// ---- A game ------------------------------------------------------------------------------
void StartGame(const ReplayDataFile& first) {
    // A run that never read its settings (recording turned on late) records no game. Settings
    // too long for a replay are found when the game ends, and said.
    const std::string day = std::exchange(dayOfNextGame, {});
    const std::string daySettings = std::exchange(dayGameSettings, {});
    if (!settingsInForce) {
        phase = Phase::kIdle;
        return;
    }
    game = Replay{};
    writer = StreamWriter{};
    game.version = VORNA_VERSION;
    game.randomState = RandomState();
    game.settings = *settingsInForce;
    if (!day.empty()) {
        game.day = day;
        game.settings = daySettings;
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

// Best first, as the game sorts its table (ten numbers: an insertion sort is all it takes).
std::vector<int> SortedScores(std::string_view table) {
    std::vector<int> scores = TableScores(table);
    for (size_t i = 1; i < scores.size(); ++i) {
        for (size_t j = i; j > 0 && scores[j - 1] < scores[j]; --j) {
            std::swap(scores[j - 1], scores[j]);
        }
    }
    return scores;
}

void EndGame() {
    FinishStream(writer);
    game.startTicks = static_cast<int32_t>(writer.startTicks);
    game.answers = writer.count;
    game.stream = std::move(writer.bytes);
    game.pictureDigest = PictureDigest();
    lastReplay = EncodeReplay(game);
    // The table is read again, under the lock, before it is written: that reading is the one
    // the new score's row is found against.
    tableSeen.clear();
    phase = Phase::kAwaitingTable;
    // Only what the players can play is kept (a game whose clock jumped, its machine stopped
    // for minutes, is not).
    Replay check;
    if (const std::string problem = DecodeReplay(lastReplay, check); !problem.empty()) {
        ReportProblem("the replay of this game is dropped: it would be " + problem);
        phase = Phase::kIdle;
    }
}

// The table about to be saved after the game: the first row whose score differs from the
// reading just before (made under the same lock) is the new score's; none when the score did
// not enter.
void TableWriting(std::string_view table) {
    const std::vector<int> after = SortedScores(table);
    int row = 0;
    if (after.size() == kTableRows && tableSeen.size() == kTableRows) {
        for (int i = 0; i < kTableRows && row == 0; ++i) {
            if (after[i] != tableSeen[i]) {
                row = i + 1;
            }
        }
    }
    // A move another game left unfinished goes with the table still in place.
    Quietly(FinishBrokenRowsMove);
    if (row == 0) {
        DropRowsMove();
    } else {
        Quietly([&] { PlanRowsMove(row, table, lastReplay); });
    }
    PrepareReplays();
    phase = Phase::kTableSaving;
}

}  // namespace

void SetRecording(bool on) {
    recording = on;
    phase = Phase::kIdle;
    dataRead.clear();
    settingsInForce.reset();
    dayOfNextGame.clear();
    dayGameSettings.clear();
    if (on) {
        // A move of the rows' replays broken off in an earlier run is finished now.
        Quietly(FinishBrokenRowsMoveOfEarlierRun);
    }
}

void FinishRecording() {
    if (!recording) {
        return;
    }
    try {
        if (phase == Phase::kAwaitingTable) {
            // The game's table was never written (the program ended at the name entry): its
            // replay is kept all the same.
            DropRowsMove();
            PrepareReplays();
        } else if (phase == Phase::kTableSaving && RowsMovePlanned()) {
            // The table could not take its place: the rows stay as they are.
            Quietly(RemoveRowsMovePlan);
        }
    } catch (const ProgramExit&) {
    }
    phase = Phase::kIdle;
}

void NoteDayGame(const std::string& day, const std::string& settings) {
    if (recording) {
        dayOfNextGame = day;
        dayGameSettings = settings;
    }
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

void NoteFileWriting(const std::string& name, std::string_view content) {
    if (recording && !busy && Is(name, "vorna.scr") && phase == Phase::kAwaitingTable) {
        TableWriting(content);
    }
}

void NoteFileWritten(const std::string& name, std::string_view content) {
    if (!recording || busy) {
        return;
    }
    if (Is(name, "vorna.ini")) {
        settingsInForce = std::string(content);
    } else if (Is(name, "vorna.scr") && phase == Phase::kTableSaving) {
        MoveReplays();
        phase = Phase::kIdle;
    }
}

void NoteFileRead(const std::string& name, size_t reach, const std::vector<uint8_t>& bytes) {
    if (!recording || busy) {
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (Is(name, "vorna.scr")) {
        if (phase == Phase::kRecording) {
            EndGame();
        } else if (phase == Phase::kAwaitingTable) {
            tableSeen = SortedScores(text);
        }
        return;
    }
    if (Is(name, "vorna.ini")) {
        settingsInForce = std::string(text);
        return;
    }
    if (IsPlayerFileName(name)) {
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
