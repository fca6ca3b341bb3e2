// The machine the game runs on: display, text, keyboard, clock, speaker, random numbers, files.
//
// Three backends implement the device half of this header and one is chosen at link time:
// platform/headless (memory only, a virtual clock, scripted keys, recorded tones: the tests and
// the replay tool), platform/sdl (the desktop, Linux and Windows: a real window, real time, real
// sound) and platform/web (the browser page). The two with a real screen and speaker build on
// the PC models of platform/pc (colour levels, tick clock, key buffer, tone synthesis, frame
// composition). All three share the rest:
//   platform/memory  the PC's memory: screen memory (frame buffer, colour table, text grid, line
//                    entry), the font, the random numbers, the game keys;
//   platform/system  the system layer: files, their safe replacement, the two folders, the
//                    system calls and the problem report, each part _posix or _windows where
//                    the systems differ;
//   platform/replay  the replays: their format, the answer stream, the file, the recorder, and
//                    the machine's answers of a game played back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kConsoleColumns = 80;
constexpr int kConsoleRows = 25;
constexpr int kTextColumns = 40;  // the 8 x 8 grid of the graphics mode
constexpr int kTextRows = 25;

// The BIOS clock: 1193182 / 65536 ticks a second, 0x1800B0 ticks from midnight to midnight.
constexpr double kTickSeconds = 65536.0 / 1193182.0;
constexpr int32_t kTicksPerDay = 0x1800B0;
constexpr double kDaySeconds = kTicksPerDay * kTickSeconds;
// Mode 13h refreshes 70.086 times a second.
constexpr double kRetraceHz = 70.086;

// ---- Display (common) -------------------------------------------------------------------
// Enter the 320 x 200 x 256 mode: the frame is cleared to index 0 and the text colour is 15.
void EnterGraphicsMode();
// Leave for the 80 x 25 text console, which starts cleared, cursor top left, colour 7.
void EnterTextMode();
bool InGraphicsMode();
// One colour-table entry. Components are handed on as they are; the display uses their low six
// bits, as the VGA does.
void WriteColour(int index, uint8_t red, uint8_t green, uint8_t blue);
// Outline and filled rectangles between two corner pixels, both corners included; the colour is
// a palette index taken modulo 256.
void OutlineRect(int x1, int y1, int x2, int y2, int colour);
void FillRect(int x1, int y1, int x2, int y2, int colour);
// An image block of width x height palette indices, top row first, replacing what it covers.
// The caller makes sure it fits the screen.
void DrawImage(int x, int y, int width, int height, const uint8_t* pixels);

// ---- Text (common): the console in text mode, the 8 x 8 grid in graphics mode -----------
void ClearConsole();
// Text mode: one of the 16 text colours. Graphics mode: a palette index.
void SetTextColour(int colour);
// 1-based row and column.
void SetTextPosition(int row, int column);
// Prints at the text position; a line end moves the position to column 1 of the next row.
void PrintText(std::string_view text, bool lineEnd);
// Line entry with echo at the text position, Backspace and Enter; the position then moves to
// the start of the next row. Returns the typed characters.
std::string ReadLine();

// ---- Device (backend) -------------------------------------------------------------------
// Returns at the start of the next vertical retrace; the frame drawn so far is shown.
void WaitRetrace();
// Takes one keystroke from the keyboard buffer: "" when none waits, one character for an
// ordinary key, two characters (0 and the scan code) for an extended key.
std::string PollKey();
// Seconds since midnight, advancing in BIOS ticks, starting again at 0 at midnight.
float Clock();
// Waits until the tone before has finished sounding, starts this one and returns at once.
void Tone(int hertz, float ticks);

struct MemoryFigures {
    int32_t stringSpace;
    int32_t arraySpace;
    int32_t stackSpace;
};
// Three free-memory byte counts for the start-up report.
MemoryFigures FreeMemory();
// Whether the process has been told to stop (SIGTERM, SIGINT): a call that such a signal broke
// off ends the program as a stop, not as an error.
bool StopRequested();

// After the error report: a machine whose player may not see standard error (a game started
// from a desktop's menu) shows the report's reason there too, and what to do about it.
void ExplainError(int16_t code);

// A game is being played (its pause included): its own keys are in force. The desktop adds the
// player's extra keys for them then, and only then; the menus and the name entry keep theirs.
void SetGameKeysInForce(bool inForce);
bool GameKeysInForce();

// How the player asked the machine to run, from the command line; set before the game starts.
struct MachineOptions {
    bool fullScreen = false;  // the window starts in full screen
    bool windowed = false;    // the window starts as a window, whatever the last run left
    bool noSound = false;     // the speaker stays silent; tones still take their time
};
void SetMachineOptions(const MachineOptions& options);

// ---- Random numbers (common) ------------------------------------------------------------
void SeedRandom(float seed);
// Uniform in [0, 1).
float Random();

// ---- Files (common) ---------------------------------------------------------------------
// Names are bare names; the file layer alone knows in which folder each lives. A name is
// matched exactly first, then without regard to letter case, as on the system the data files
// were made for. Failures raise the matching error code and name the file on standard error.
// Only regular files are read (links to them are followed): a folder, a pipe or a device under
// a game's name is error 75 at once.
//
// No file of the game is longer than a half-screen picture; nothing past that is ever read.
constexpr size_t kLongestFile = 32011;
// The file's first `reach` bytes, or all of it when shorter; error 53 when it does not exist.
std::vector<uint8_t> ReadFile(const std::string& name, size_t reach);
// The same for a file opened for raw bytes (the palettes): a missing file reads as no bytes, so
// its colours are black, and the first time in a run a line on standard error names it. Nothing
// is made in its place: the data folder is never written, whether it may be or not.
std::vector<uint8_t> ReadRawFile(const std::string& name, size_t reach);
// Replaces the file's whole content atomically (a temporary file beside it, flushed, then
// renamed over it), so a failed or interrupted write leaves the previous file intact.
void ReplaceFile(const std::string& name, std::string_view content);
// A file of the game that holds what its format cannot have: says on standard error which file
// it is (its whole path) and what was wrong with it ("line 7: ..."), then raises the code.
[[noreturn]] void BadFileContent(const std::string& name, const std::string& problem, int16_t code);

// Two games of the same player may run at once. While a PlayerFilesLock lives, no other game
// holds one on the same player's folder, so a read, change and write of a player's file
// between its making and its end sees and keeps what the other game wrote. A game that holds
// the lock for long (a hung one) is waited for a few seconds only, then the save goes ahead.
struct PlayerFilesLock {
    PlayerFilesLock();
    ~PlayerFilesLock();
    PlayerFilesLock(const PlayerFilesLock&) = delete;
    PlayerFilesLock& operator=(const PlayerFilesLock&) = delete;
    int handle = -1;
};

// ---- Messages (common) ------------------------------------------------------------------
// The one way the program tells the player what went wrong: "vorna: TEXT" and a line end on
// standard error. Control bytes, line ends and bytes that are no text are shown escaped
// ("\n", "\x1b"), so a file's line or a folder's name can never act on the terminal or hide
// part of the message.
void ReportProblem(std::string_view text);
// The last six lines ReportProblem wrote ("vorna: ..."), the oldest first: what an error box
// shows where standard error may lead nowhere.
std::vector<std::string> RecentProblemLines();
// The text as ReportProblem shows it.
std::string EscapedText(std::string_view text);
