// The scratch game folder of the fuzz targets and the fresh state each run starts from.
#include "workspace.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "display/display.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "base/errors.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "targets.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Empty until Prepare has made the folder, which is how a second Prepare knows to do nothing.
// Holds no closing slash, so paths are built as work + "/" + name.
std::string work;
std::map<std::string, std::string> pristine;  // every file of the folder as generated

// The shell's globals as Initialize leaves them, saved once by Prepare and put back by BeginRun.
// Another global that a run can change needs a field here and a copy in both places. The arrays
// are copied by the size of the global, so their dimensions here must match it.
struct Globals {
    int16_t startLevel, startLines, soundOn, levelFades;
    int16_t savedPalette[256][4];
    BoardGrid board;
    int16_t pieceShape[8][5][5][5];
};
Globals start;

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWhole(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Runs at exit, where an escaping exception would end in std::terminate, so a failed removal goes
// into an error code instead.
void RemoveWork() {
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

}  // namespace

// Unwinds the step under test; Run catches the Finding and hands its text back as the verdict.
// Call it only inside a step given to Verdict or MustWork.
void Fail(const std::string& what) {
    throw Finding{what};
}

const std::string& WorkFolder() {
    return work;
}

// Only the first call counts: a later one returns at once, even when it names another directory.
void Prepare(const std::string& gameDirectory) {
    if (!work.empty()) {
        return;
    }
    // Memory-backed where there is such a folder: every save is flushed to its disk.
    std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    pattern += "/vorna-fuzz-XXXXXX";
    // mkdtemp writes the real name over the six X's in place, so the string becomes the folder's
    // path and is kept only after success.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("vorna fuzz: mkdtemp");
        std::abort();
    }
    work = pattern;
    std::atexit(RemoveWork);
    for (const auto& entry : fs::directory_iterator(gameDirectory)) {
        const std::string name = entry.path().filename();
        // The programs beside the data are no data.
        if (!entry.is_regular_file() || name == "vorna" || name == "vorna-pic") {
            continue;
        }
        pristine[name] = ReadWhole(entry.path());
        WriteWhole(work + "/" + name, pristine[name]);
    }
    if (pristine.count("vorna.pce") == 0 || pristine.count("Title_1.vrn") == 0) {
        std::fprintf(stderr, "vorna fuzz: %s holds no game data\n", gameDirectory.c_str());
        std::abort();
    }
    headless::Reset(work);
    try {
        Initialize();
    } catch (const VornaError& error) {
        std::fprintf(stderr, "vorna fuzz: the game data fails to start: %d\n", error.code);
        std::abort();
    }
    // Taken after Initialize, so the snapshot includes the tables it built and BeginRun need not
    // run it again.
    start.startLevel = StartLevel;
    start.startLines = StartLines;
    start.soundOn = SoundOn;
    start.levelFades = LevelFades;
    std::memcpy(start.savedPalette, SavedPalette, sizeof SavedPalette);
    start.board = Board;
    std::memcpy(start.pieceShape, PieceShape, sizeof PieceShape);
}

// Needs Prepare first, and comes before any PutFile of the run, since it deletes or overwrites
// files put earlier. Files are put back first, then the machine is reset, then the globals, and
// last the screen.
void BeginRun(double virtualSecondsLimit) {
    // Whatever the run before left: files it made go, files it changed come back.
    if (DIR* dir = ::opendir(work.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const auto known = pristine.find(name);
            // A name the data set never had was made by a run, such as in.png or game.vrp.
            if (known == pristine.end()) {
                fs::remove_all(work + "/" + name);
            }
        }
        ::closedir(dir);
    }
    for (const auto& [name, content] : pristine) {
        // Only a few files change in a run; the rest are compared cheaply by size first.
        std::error_code error;
        // A file the last run deleted sets the error instead of throwing, and is then written
        // anew.
        const auto size = fs::file_size(work + "/" + name, error);
        if (error || size != content.size() || name == "vorna.ini" || name == "vorna.scr" ||
            name.rfind("Title", 0) == 0) {
            WriteWhole(work + "/" + name, content);
        }
    }
    headless::Reset(work);
    headless::SetTimeLimit(virtualSecondsLimit);
    StartLevel = start.startLevel;
    StartLines = start.startLines;
    SoundOn = start.soundOn;
    LevelFades = start.levelFades;
    std::memcpy(SavedPalette, start.savedPalette, sizeof SavedPalette);
    Board = start.board;
    std::memcpy(PieceShape, start.pieceShape, sizeof PieceShape);
    EnterGraphicsMode();
    // The palette target expects the screen to show SavedPalette after this call, so the saved
    // colours must be back before it.
    SetPalette(1);
}

void PutFile(const std::string& name, std::string_view content) {
    WriteWhole(work + "/" + name, content);
}

std::vector<uint8_t> GetFile(const std::string& name) {
    const std::string content = ReadWhole(work + "/" + name);
    return {content.begin(), content.end()};
}

// Decides which game errors Verdict accepts as a proper refusal of bad input. A code added here is
// no longer reported as a finding.
bool ReportableCode(int code) {
    static constexpr int kCodes[] = {kIllegalFunctionCall, kOverflow,      kOutOfMemory,
                                     kOutOfStringSpace,    kBadFileNumber, kFileNotFound,
                                     kBadFileMode,         kDeviceIOError, kDiskFull,
                                     kInputPastEnd,        kBadFileName,   kTooManyFiles,
                                     kPermissionDenied,    kDiskNotReady,  kPathFileAccessError,
                                     kPathNotFound};
    for (int known : kCodes) {
        if (known == code) {
            return true;
        }
    }
    return false;
}

namespace {

// Turns every way a step can end into text, empty meaning fine. The flag is set only when the step
// returns normally, so an accepted error gives an empty text with the flag still false. The
// project's own exception types are caught before the general handlers, which would otherwise blur
// their messages.
std::string Run(const std::function<void()>& step, bool errorIsFault, bool* returned = nullptr) {
    try {
        step();
        if (returned) {
            *returned = true;
        }
        return "";
    } catch (const Finding& finding) {
        return finding.what;
    } catch (const VornaError& error) {
        if (errorIsFault) {
            return "refused with error " + std::to_string(error.code);
        }
        return ReportableCode(error.code)
                   ? ""
                   : "error " + std::to_string(error.code) + " is no code the game reports";
    } catch (const headless::TimeLimitReached&) {
        return "still running after " + std::to_string(headless::Now()) + " virtual seconds";
    } catch (const ProgramExit& exit) {
        return "program exit " + std::to_string(exit.status) + " on the headless machine";
    } catch (const std::exception& other) {
        return std::string("escaped the error trap: ") + other.what();
    } catch (...) {
        return "escaped the error trap: an unknown exception";
    }
}

}  // namespace

std::string Verdict(const std::function<void()>& step) {
    return Run(step, false);
}
// Callers test the flag rather than the text: when it is false the data was not read, and the
// text, empty for an accepted refusal, is the target's whole answer.
std::string Verdict(const std::function<void()>& step, bool& read) {
    read = false;
    return Run(step, false, &read);
}
// For steps whose input was already accepted: here even a reportable game error is a fault. A
// Finding inside comes back as text, so a caller nested in another step has to pass it to Fail
// again.
std::string MustWork(const std::function<void()>& step) {
    return Run(step, true);
}

// Returns the time one gap after the last key: three keys from 5.0 with gap 1.0 go in at 5, 6 and
// 7, and 8 comes back.
double QueueKeys(double at, double gap, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        headless::QueueKey(at, key);
        at += gap;
    }
    return at;
}

void CheckWell() {
    auto wallAt = [](int col, int row) {
        if (Board(col, row) != -1) {
            Fail("board cell " + std::to_string(col) + "," + std::to_string(row) +
                 " is no longer wall: " + std::to_string(Board(col, row)));
        }
        // Each wall cell is a bevelled block in the three wall colours.
        const int colour = headless::Pixel(ColX[col] + 5, RowY[row] + 4);
        if (colour < PieceColor[9] || colour > PieceColor[9] + 2) {
            Fail("wall cell " + std::to_string(col) + "," + std::to_string(row) + " shows colour " +
                 std::to_string(colour));
        }
    };
    for (int row = 1; row <= 20; ++row) {
        wallAt(0, row);
        wallAt(12, row);
        for (int col = 1; col <= 11; ++col) {
            const int v = Board(col, row);
            // The second range is the first plus 32 (1 to 33, 25 to 57). Values 26 to 32 and the
            // wall's -1 are refused inside the well.
            if (!(v == 0 || (v >= 1 && v <= 25) || (v >= 33 && v <= 57))) {
                Fail("well cell " + std::to_string(col) + "," + std::to_string(row) + " holds " +
                     std::to_string(v));
            }
        }
    }
    // The floor row takes in both bottom corners, which the side walls above, ending at row 20,
    // leave out.
    for (int col = 0; col <= 12; ++col) {
        wallAt(col, 21);
    }
}

std::vector<std::string> Unpack(const uint8_t* data, size_t size, size_t parts) {
    std::vector<std::string> out(parts);
    size_t at = 0;
    for (size_t i = 0; i < parts; ++i) {
        if (i + 1 == parts) {
            out[i].assign(reinterpret_cast<const char*>(data) + at, size - at);
            break;
        }
        // A single byte left over cannot hold a length, so it is dropped and this part and the
        // later ones stay empty.
        if (at + 2 > size) {
            break;
        }
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        // A length beyond the input is cut to what is left: 03 00 'a' 'b' gives "ab". This keeps
        // `at` within `size`, so the subtractions cannot wrap.
        length = std::min(length, size - at);
        out[i].assign(reinterpret_cast<const char*>(data) + at, length);
        at += length;
    }
    return out;
}

// The reverse of Unpack, given the same number of parts: "ab" and "c" become 02 00 'a' 'b' 'c'.
std::string Pack(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size()) {
            // Two bytes count to 65535 at most, so a longer part is cut to that; the last part has
            // no length and no limit. A length of 300 is stored as 2C 01.
            const size_t length = std::min<size_t>(parts[i].size(), 0xFFFF);
            out.push_back(static_cast<char>(length & 0xFF));
            out.push_back(static_cast<char>(length >> 8));
            out.append(parts[i], 0, length);
        } else {
            out.append(parts[i]);
        }
    }
    return out;
}

}  // namespace fuzz
