// Whether a graphics card draws OpenGL on the X display. The only sure way to know is to open
// OpenGL and read its renderer's name; but an OpenGL the processor emulates stays loaded once
// opened (a compiler, tens of MiB, a thread per core), so a child process opens it, answers
// with one byte and is gone. It starts before this process starts its own video and runs while
// that starts, so the answer is there about when the window is made.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_window.h"

namespace desktop {
namespace {

constexpr int kAnswerMilliseconds = 3000;  // a display that slow gets the processor's picture
constexpr char kGraphicsCard = 'g';

pid_t child = -1;
int answerPipe = -1;

// In the child: a hidden window on the X display and the renderer SDL would choose for it.
bool AskOpenGl() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info;
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_ACCELERATED) != 0 && !EmulatedOpenGl(renderer);
}

[[noreturn]] void RunChild(int answer, pid_t parent) {
    // Gone with the game, whatever ends it; and silent: what OpenGL says is not the game's.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(0);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    const char byte = AskOpenGl() ? kGraphicsCard : 'c';
    [[maybe_unused]] const ssize_t sent = write(answer, &byte, 1);
    // No exit handlers, no flushing of buffers copied from the game: those are the game's.
    _exit(0);
}

}  // namespace

// Whether the X display will be the one the window opens on, so that asking about its OpenGL
// is worth a child process.
bool GpuProbeWanted() {
    const char* display = std::getenv("DISPLAY");
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return display && *display && (!named || !*named || std::string(named) == "x11");
}

void StartGpuProbe() {
    if (child >= 0) {
        return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t parent = getpid();
    const pid_t forked = fork();
    if (forked == 0) {
        close(ends[0]);
        RunChild(ends[1], parent);
    }
    close(ends[1]);
    if (forked < 0) {
        close(ends[0]);
        return;
    }
    child = forked;
    answerPipe = ends[0];
}

bool GpuProbeAnswer() {
    if (child < 0) {
        return false;
    }
    char byte = 0;
    pollfd watch{answerPipe, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&watch, 1, kAnswerMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || read(answerPipe, &byte, 1) != 1) {
        byte = 0;
    }
    close(answerPipe);
    answerPipe = -1;
    // Answered or stuck: either way its work is done.
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    child = -1;
    return byte == kGraphicsCard;
}

}  // namespace desktop
