// The error report's reason for a player who cannot see standard error: a game started from a
// desktop's menu has it going nowhere anybody reads. The lines the game writes there are kept
// as they go out, and after the report a message box shows them with where to read on.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

namespace desktop {
namespace {

constexpr size_t kKeptLines = 6;
constexpr size_t kLongestLine = 400;

std::deque<std::string> keptLines;  // the game's own lines ("vorna: ..."), the newest last
std::string partLine;               // a line still being written

// Everything written to standard error goes on to it unchanged; the game's lines are kept too.
ssize_t WriteThrough(void*, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(STDERR_FILENO, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;  // nobody reads it: the lines are still kept below
        }
        done += static_cast<size_t>(wrote);
    }
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n') {
            if (partLine.size() < kLongestLine) {
                partLine += bytes[i];
            }
            continue;
        }
        if (partLine.rfind("vorna: ", 0) == 0) {
            keptLines.push_back(partLine);
            if (keptLines.size() > kKeptLines) {
                keptLines.pop_front();
            }
        }
        partLine.clear();
    }
    return static_cast<ssize_t>(size);
}

// Put in place before the program's first line, so that whatever writes to stderr (the file
// layer, SDL, this backend) is kept. A terminal shows the lines itself: nothing is done there.
bool KeepErrorLines() {
    if (::isatty(STDERR_FILENO)) {
        return false;
    }
    cookie_io_functions_t functions{};
    functions.write = WriteThrough;
    FILE* stream = fopencookie(nullptr, "w", functions);
    if (!stream) {
        return false;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);  // in order with anything written to the fd itself
    stderr = stream;
    return true;
}

const bool keepingLines = KeepErrorLines();

// Where the README is: installed beside the data (share/doc/vorna beside share/vorna), or at
// the top of the source tree that built a game folder.
std::string ReadmePlace() {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const char* relative : {"../doc/vorna/README.md", "../../README.md"}) {
        const fs::path path = fs::path(DataFolder) / relative;
        if (fs::is_regular_file(path, error)) {
            return fs::weakly_canonical(path, error).string();
        }
    }
    return "";
}

// The box's process group, its own and SDL's for the box, ended as a whole.
void EndTheBox(int) {
    ::kill(0, SIGKILL);
}

// Shows the box in a process of its own and waits for the player's OK, or for a stop signal,
// which closes the box and ends the wait at once. The box's process (and the one SDL starts
// for it) is a group of its own, so it goes as a whole; it leaves without any clean-up of this
// process's, whose window and connection it shares.
void ShowBox(const std::string& title, const std::string& text) {
    std::fflush(nullptr);
    const pid_t game = ::getpid();
    const pid_t box = ::fork();
    if (box < 0) {
        return;
    }
    if (box == 0) {
        ::setpgid(0, 0);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        // The box goes with the game, however the game ends (a signal it does not handle,
        // SIGKILL): the system tells this process, which then ends its whole group.
        std::signal(SIGUSR1, EndTheBox);
        if (::prctl(PR_SET_PDEATHSIG, SIGUSR1) != 0 || ::getppid() != game) {
            EndTheBox(0);
        }
        // The box talks to the display on a connection of its own; what SDL sends around it (the
        // cursor, raising the window) would go down this process's connection, which is the
        // game's too, and break it there. It goes nowhere instead, and so does what this process
        // would say when it then finds that connection gone.
        const int shared = WindowSystemSocket();
        const int sink = ::open("/dev/null", O_WRONLY);
        if (sink >= 0) {
            if (shared >= 0) {
                ::dup2(sink, shared);
            }
            ::dup2(sink, STDERR_FILENO);
        }
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
        ::_exit(0);
    }
    ::setpgid(box, box);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(box, &status, WNOHANG);
        if (done == box || (done < 0 && errno != EINTR)) {
            return;
        }
        if (StopRequested()) {
            if (::kill(-box, SIGTERM) != 0) {
                ::kill(box, SIGKILL);  // no group of its own after all
            }
            ::waitpid(box, &status, 0);
            return;
        }
        const timespec pause{0, 50'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

// What the box says: the error, the game's last lines on standard error, and where the table
// of error numbers is.
std::string ErrorBoxText(int16_t code) {
    std::string text = "Vorna stopped with error " + std::to_string(code) + ".\n";
    if (!keptLines.empty()) {
        text += "\n";
        for (const std::string& line : keptLines) {
            text += line + "\n";
        }
    }
    const std::string readme = ReadmePlace();
    text +=
        "\nWhat each error number means and what to do about it is in the table of the\n"
        "README's section \"Your files\"" +
        (readme.empty() ? std::string(".") : ":\n" + readme) + "\n";
    return text;
}

}  // namespace
}  // namespace desktop

using namespace desktop;

void ExplainError(int16_t code) {
    // A display that goes from now on (while the box shows, or at the way out) ends the game
    // with the error's own code.
    SetDisplayLostStatus(code);
    if (!keepingLines) {
        return;  // a terminal has shown the reason already
    }
    const std::string title = "Vorna: error " + std::to_string(code);
    const std::string text = ErrorBoxText(code);
    // The tests read what the box would say: on their virtual display nobody would close it.
    const char* record = std::getenv("VORNA_ERROR_BOX_RECORD");
    if (record && *record) {
        if (FILE* file = std::fopen(record, "a")) {
            std::fprintf(file, "%s\n%s", title.c_str(), text.c_str());
            std::fclose(file);
        }
        return;
    }
    // Without a window there is no display to show a box on either (and asking an X server
    // that never answers would hang the game at its end).
    if (HaveWindow()) {
        ShowBox(title, text);
    }
}
