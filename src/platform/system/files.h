// Where the game's files live, and how the system's errors become the game's error codes.
//
// Two folders: the data folder holds what the build makes (pictures, palettes, shapes); the
// player's folder holds what the player makes (vorna.ini, vorna.scr, desktop.ini, screenshots).
// The game opens bare names; the name alone decides the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Absolute paths once chosen; "." for both until then.
extern std::string DataFolder;
extern std::string PlayerFolder;

// Chooses both folders. executablePath is the program's own file ("" asks the system); an empty
// option means automatic:
// - data: the executable's folder when it holds the data (a portable game folder), else the
//   installed data folder ../share/vorna beside the executable's bin folder, wherever the
//   installed tree has moved;
// - player: the game folder itself when the data comes from it (or from --data-dir) and that
//   folder is writable and holds its own vorna.ini (portable mode); else
//   $XDG_DATA_HOME/vorna, or ~/.local/share/vorna without it, or for a player without any
//   home a private $TMPDIR/vorna-UID (/tmp without TMPDIR). That folder is made, with the
//   first vorna.ini and vorna.scr, when the game first needs it.
// The current folder plays no part. Nothing is written here and no error is raised. When no one
// chooses, the first file the game opens chooses automatically.
void ChooseFolders(const std::string& executablePath, const std::string& dataDirOption,
                   const std::string& saveDirOption);
// One folder for everything, nothing made in it: a portable game folder, or a test's scratch
// folder.
void UseOneFolder(const std::string& folder);
// The path of a player's file (desktop.ini, a screenshot), after making the player's folder
// with its first files if it is still missing; a failure to make it shows when the file is
// written.
std::string PlayerPath(const std::string& bareName);
// Two lines for the usage text: where the data files and the player's files are.
std::string DescribeFolders();
// The usage text's lines on how the folders are chosen, indented by two spaces.
std::string FolderRules();

// The folder in which a bare name lives: the player's folder for vorna.ini, vorna.scr,
// desktop.ini, gamecontrollerdb.txt and the replays (*.vrp), in any letter case; the data folder
// for everything else.
const std::string& FolderOf(const std::string& bareName);
// Whether a bare name is one of the player's files (the names FolderOf puts in the player's
// folder): never a data file, whichever folders are chosen.
bool IsPlayerFileName(const std::string& bareName);
// Makes the player's folder and its first vorna.ini and vorna.scr when the folders were chosen
// automatically or by --save-dir and the run has not done so yet; the file layer calls it
// before it opens a player's file. Raises the error code (with its line on standard error)
// when the folder cannot be made.
void PreparePlayerFolder();

// A file of the desktop's own that the game can do without (desktop.ini, the gamepad
// mappings), read the one way every file is: without blocking, a regular file only, never past
// `cap` bytes. Nothing is made for it.
struct OptionalFile {
    std::string path;
    bool found = false;  // false: there is no such file, and nothing was said
    bool whole = true;   // false: longer than the cap, and `bytes` holds only its first part
    std::string bytes;
};
// Raises the error code, with its line on standard error, when the name is taken by something
// that cannot be read (a folder, a pipe, a file the player may not read).
OptionalFile ReadOptionalFile(const std::string& bareName, size_t cap);
// A file the player names by a path of their own (a replay to watch), read the same way; `whole`
// is false when it goes on past `cap`. Raises the error code, with its line on standard error,
// when it is missing or cannot be read.
std::string ReadNamedFile(const std::string& path, size_t cap, bool& whole);

// A new file in the player's folder under the first free name of STEM SUFFIX, STEM-2 SUFFIX,
// STEM-3 SUFFIX, ...: written whole beside it and given its name only while nothing else has
// that name, so no file is ever replaced or written through. Returns its path; raises the error
// code (with its line) when it cannot be written.
std::string WriteNewPlayerFile(const std::string& stem, const std::string& suffix,
                               std::string_view content);

// The replays, files of the game's own making in the player's folder, are never reached through
// a link: a link under the name is replaced by the file itself, so whatever it points to is never
// written. Otherwise as ReplaceFile.
void ReplaceOwnFile(const std::string& bareName, std::string_view content);
// Gives the player's file `from` the name `to`, replacing whatever had it (a link itself, never
// its target). Raises the error code, with its line, when the system refuses.
void MovePlayerFile(const std::string& from, const std::string& to);
// Removes a player's file (a link itself, never its target); a missing one is no error.
void RemovePlayerFile(const std::string& bareName);

// Maps an errno value of a failed file operation to the game's error code.
int16_t ErrorCodeFromErrno(int error);
// Writes "vorna: cannot ACTION PATH: REASON" to standard error and raises the code.
[[noreturn]] void FileFailure(const char* action, const std::string& path, const char* reason,
                              int16_t code);
// The same with the system's reason and code for errno.
[[noreturn]] void FileFailure(const char* action, const std::string& path, int error);

// The system's reader (files_posix.cpp, files_windows.cpp): the first `reach` bytes of the
// regular file at `path`, without blocking on a pipe; `longer` tells whether it goes on past
// them. False only for a missing file when `missingIsQuiet`; a folder, a pipe, a device or a
// failed read raises its code with its line.
bool ReadRegularFile(const std::string& path, bool missingIsQuiet, size_t reach, std::string& bytes,
                     bool& longer);

// A file opened for raw bytes is missing at `path` and reads as no bytes: the first time in the
// run for that path, a line on standard error names it.
void NoteMissingRawFile(const std::string& path);

// For a system call broken off by a signal: a stop request ends the program as a stop
// (ProgramExit); otherwise the caller tries the call again.
void OnInterrupted();

// The path a bare name opens: the exact name in its folder when it exists, else an entry of
// that folder that matches it without regard to letter case, else the exact name. The player's
// folder is made first unless `prepare` is false.
std::string ResolveFileName(const std::string& name, bool prepare = true);

// The temporary files of the game's saves: ".NAME.vorna-save-Ab3dE9" beside NAME. Only the game
// makes names with this marker, so only these are ever cleared away.
constexpr const char* kTemporaryMarker = ".vorna-save-";
