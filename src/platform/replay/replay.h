// Replays: every game's machine answers, recorded beside the game, and played back.
//
// Nothing differs from one game to the next but what the machine answers: the keys PollKey
// hands out, the clock readings, the random generator's state when the game starts, the
// settings in force and the data files read. The machine layer wraps the backend's PollKey and
// Clock (which each backend defines as DevicePollKey and DeviceClock) and keeps those answers;
// played back, the same answers make the same game happen again, tick for tick.
//
// A game runs from the first level picture read after the menu (the playfield of the start
// level) to the read of vorna.scr that follows it (the score table). Its replay is kept as
// last.vrp, and as scoreN.vrp while its score is row N of the table, all in the player's folder;
// they are written after the table, so a replay never takes the room the table needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- The backend's own answers (each backend defines them) -----------------------------
std::string DevicePollKey();
float DeviceClock();

// ---- The file (replay_file.cpp) ----------------------------------------------------------
// Format 2 carries the day of a game of the day after the version; format 1, the first, has no
// day and is still read (its games are ordinary ones).
constexpr uint8_t kReplayFormat = 2;
// A replay longer than this is not a replay (a day of play packs into far less).
constexpr size_t kLongestReplay = 4u << 20;

struct ReplayDataFile {
    std::string name;  // the bare name the game opened
    uint32_t reach;    // how many bytes the game asked for
    uint64_t digest;   // of the bytes it got
};

struct Replay {
    std::string version;       // the game's, as "1.0.0"
    std::string day;           // a game of the day: its date in UTC, "2027-01-02"; else ""
    uint32_t randomState = 0;  // the generator's state as the game began
    int32_t startTicks = 0;    // the first clock reading of the game, in ticks since midnight
    std::string settings;      // vorna.ini as the game read or last wrote it: its settings
    std::vector<ReplayDataFile> files;
    uint32_t answers = 0;        // PollKey and Clock answers in the stream
    std::string stream;          // the answers, packed (see replay_stream.cpp)
    uint64_t pictureDigest = 0;  // the frame and colours as the game ended
};

// The file's bytes, with the check sum that closes it.
std::string EncodeReplay(const Replay& replay);
// Reads a replay as hostile input: every length and count is checked against what is left, the
// check sum against the bytes, the answer stream token by token. Returns "" or what is wrong,
// in words for the player.
std::string DecodeReplay(std::string_view bytes, Replay& replay);

// FNV-1a, 64 bits: file digests, the picture digest and the check sum.
uint64_t Digest64(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);
// The frame and the colour table as shown.
uint64_t PictureDigest();

// ---- The answer stream (replay_stream.cpp) -----------------------------------------------
enum class AnswerKind : uint8_t { kPoll, kClock };
struct Answer {
    AnswerKind kind;
    std::string key;     // a poll's keystroke, "" for none
    uint32_t ticks = 0;  // a clock reading in ticks since midnight
    float raw = 0.0f;    // a clock reading as given
};

struct StreamWriter {
    std::string bytes;
    uint32_t count = 0;
    uint32_t startTicks = 0;  // the first clock reading
    uint32_t lastTicks = 0;
    bool haveTicks = false;
    // Packing state: up to three answers not yet packed (empty poll, same tick, next tick),
    // and the run being counted.
    int held[3] = {};
    int heldCount = 0;
    int runKind = -1;
    int runCount = 0;
};
void WritePoll(StreamWriter& writer, const std::string& key);
void WriteClock(StreamWriter& writer, float value);
// Closes the last run; the writer's bytes are then the whole stream.
void FinishStream(StreamWriter& writer);

struct StreamReader {
    std::string_view bytes;
    size_t at = 0;
    uint32_t lastTicks = 0;
    uint64_t elapsed = 0;  // ticks since the first clock reading
    int runKind = -1;      // the symbols of the run being read out
    int runLeft = 0;
    int phase = 0;  // which answer of a pair or triple is due
};
void StartStream(StreamReader& reader, std::string_view bytes, uint32_t startTicks);
// The next answer; false at the end of the stream, or (with `problem` set) at a bad token.
bool NextAnswer(StreamReader& reader, Answer& answer, std::string& problem);

// The longest step of the clock between two readings of a game: a minute. A game reads the
// clock many times a tick; a machine stopped for longer (its process suspended) makes a game that
// no player could pace, and its replay is not kept.
constexpr uint32_t kLongestClockStep = 1092;

// The clock value a reading of `ticks` shows.
float TicksClock(uint32_t ticks);

// ---- The game of the day (replay_daily.cpp) -----------------------------------------------
// Every player's game of one day starts the generator from the same state, made from the date
// alone, so its pieces are the same wherever it is played; an ordinary game keeps its seed from
// the clock.
// Today's date in UTC, "2027-01-02".
std::string TodayUtc();
// Whether `day` is a real date written as TodayUtc writes one.
bool IsDayText(std::string_view day);
// The generator's state a game of `day` starts from (24 bits, as the generator keeps it).
uint32_t DailyRandomState(std::string_view day);
// "" when the replay is an ordinary game, or a game of the day it names played as every
// player's game of that day is (from the day's state, its settings at start level 1 and no
// start rows); else why not, in words for the player.
std::string DailyReplayProblem(const Replay& replay);

// ---- Recording --------------------------------------------------------------------------
// Off until the program's entry turns it on (the tests' machine records nothing unless asked).
void SetRecording(bool on);
// At the program's end: the replay of a game whose table was never written (the program
// stopped at the name entry, or failed to save it) is kept as last.vrp.
void FinishRecording();
// The file layer tells of every file it read for the game: its bare name, the reach asked for
// and the bytes returned.
void NoteFileRead(const std::string& name, size_t reach, const std::vector<uint8_t>& bytes);
// The file layer tells of every file the game replaces, with its new content (the settings
// written by the options, the score table after a game): once the new content is on the disk
// beside the file, before it takes the file's place, and once it has.
void NoteFileWriting(const std::string& name, std::string_view content);
void NoteFileWritten(const std::string& name, std::string_view content);
// The next game is a game of `day`, played with `settings` (vorna.ini's text as that game
// takes it) whatever the file says; the game after it is an ordinary one again.
void NoteDayGame(const std::string& day, const std::string& settings);
// Each answer of the backend, noted while a game is being recorded.
void RecordPoll(const std::string& key);
void RecordClock(float clock);
// The random generator's state, taken as a game begins and set again to play it back.
uint32_t RandomState();
void SetRandomState(uint32_t state);

// ---- Playing back -----------------------------------------------------------------------
// A game played from a replay ended by a key of the watcher.
struct ReplayStopped {};
// The game asked for something other than what was recorded.
struct ReplayDiverged {
    std::string what;
};

// Checks that this game and its data can play the replay: "" or why not.
std::string CheckReplayFits(const Replay& replay);
// From now on PollKey and Clock answer from the replay. Paced: each clock reading waits until
// as much real time has passed since the start as had passed in the game, and any key of the
// watcher ends the game (ReplayStopped). Otherwise as fast as the machine goes.
void BeginPlayback(const Replay& replay, bool paced);
// Whether every recorded answer has been given.
bool PlaybackFinished();
void EndPlayback();
